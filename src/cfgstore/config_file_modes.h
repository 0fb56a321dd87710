// The modes the configuration folder and storage open their files with, and the file system they use.
#pragma once

#include "platform/core/file_system.h"

namespace korvane {

inline constexpr int config_mode_read = core::open_read | core::open_share_read;                         // 264
inline constexpr int config_mode_read_write = core::open_read | core::open_write;                        // 24
inline constexpr int config_mode_write_create = core::open_read | core::open_write | core::open_create;  // 26

inline core::IFileSystem& config_file_system() { return *core::current_file_system(); }

}  // namespace korvane

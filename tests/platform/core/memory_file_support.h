// Helpers of the tests that read and write files held in memory.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/file.h"

namespace core_test {

// The whole content of a file, read from its start.
inline std::string file_bytes(core::IFile* file) {
    std::string bytes(file->size(), '\0');
    file->seek(0, core::seek_begin);
    file->read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// A new memory file holding the bytes, positioned at its start.
inline core::InterfacePtr<core::IFile> file_with(const std::string& bytes) {
    auto file = core::create_memory_file();
    file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file->seek(0, core::seek_begin);
    return file;
}

}  // namespace core_test

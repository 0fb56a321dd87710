// The start-up directory settings: the application-data folders of the user and of all users,
// each with the maker's subfolder, published as process settings.
#pragma once

#include "platform/core/wstring.h"

namespace korvane {

// The setting names, set in the null scope; each value is a directory ending in a separator.
inline constexpr const char16_t* setting_dir_app_data = u"Dir/AppData";
inline constexpr const char16_t* setting_dir_common_app_data = u"Dir/CommonAppData";

// The maker's subfolder: two path components, each followed by a separator.
inline constexpr const char16_t* maker_subfolder = u"Z7/Z7k5/";

// The application-data folder (of all users when `common`) from the process's special-folder
// provider, ending in exactly one separator when it had none. When the provider cannot tell the
// folder (or gives no usable path), the folder is built on its system directory:
// "<dir>/Application Data/" or "<dir>/All Users/Application Data/".
core::wstring get_special_folder_path(bool common);

// get_special_folder_path(common) followed by the maker's subfolder.
core::wstring append_maker_subfolder(bool common);

}  // namespace korvane

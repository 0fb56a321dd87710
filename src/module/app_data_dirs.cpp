// The first start-up routine: "Dir/AppData" and "Dir/CommonAppData" from the special folders.
#include "module/app_data_dirs.h"

#include <cassert>
#include <memory>
#include <optional>
#include <string>

#include "module/startup_routines.h"
#include "platform/core/exception.h"
#include "platform/core/settings.h"
#include "platform/core/special_folders.h"
#include "platform/core/text.h"

namespace korvane {

namespace {

bool ends_in_separator(const std::string& path) { return !path.empty() && (path.back() == '/' || path.back() == '\\'); }

// The provider's folder as wide text, or no value when it is missing, empty or not valid text
// (an unreadable path must not stop the start-up: the fallback folder serves instead).
std::optional<core::wstring> provider_folder(core::SpecialFolders& folders, bool common) {
    std::optional<std::string> folder = folders.applicationData(common);
    if (!folder || folder->empty()) return std::nullopt;
    try {
        return core::widen(*folder);
    } catch (const core::Exception&) {
        return std::nullopt;
    }
}

std::string fallback_folder(core::SpecialFolders& folders, bool common) {
    std::string path = folders.systemDirectory();
    if (!ends_in_separator(path)) path += '/';
    path += common ? "All Users/Application Data/" : "Application Data/";
    return path;
}

}  // namespace

core::wstring get_special_folder_path(bool common) {
    std::shared_ptr<core::SpecialFolders> folders = core::special_folders();
    assert(folders);
    std::optional<core::wstring> path = provider_folder(*folders, common);
    // The fallback is built by the program from the system directory; should that directory not
    // be valid text either, widen's error is the clearest report there is.
    if (!path) path = core::widen(fallback_folder(*folders, common));
    if (path->empty() || (path->back() != u'/' && path->back() != u'\\')) *path += u'/';
    return *path;
}

core::wstring append_maker_subfolder(bool common) { return get_special_folder_path(common) + maker_subfolder; }

void set_app_data_dirs(core::SCOM_Process* process) {
    assert(process != nullptr);
    core::InterfacePtr<core::ISettings> settings;
    // The host offers the settings service; a process without one has nowhere to publish to.
    if (process->queryInterface(core::ISettings::iid, settings.putVoid()) != core::S_OK || !settings) return;
    settings->set(setting_dir_app_data, core::null_guid, core::Value(append_maker_subfolder(false)));
    settings->set(setting_dir_common_app_data, core::null_guid, core::Value(append_maker_subfolder(true)));
}

}  // namespace korvane

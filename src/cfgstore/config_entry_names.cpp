// The naming rules of configuration folders.
#include "cfgstore/config_entry_names.h"

#include "platform/core/guid_text.h"

namespace korvane {

namespace {

constexpr core::wstring_view staged_extension = u".new";

}  // namespace

bool is_staged_name(core::wstring_view name) {
    // The name must be longer than the extension: ".new" alone (4 characters) would stand for an
    // entry without a name, so it is not staged, while "a.new" (5) is.
    if (name.size() <= staged_extension.size()) return false;
    return core::equals_nocase(name.substr(name.size() - staged_extension.size()), staged_extension);
}

core::wstring staged_name(core::wstring_view name) {
    core::wstring staged(name);
    // Staging twice changes nothing: "version.new" stays as it is and never becomes
    // "version.new.new".
    if (!is_staged_name(name)) staged += staged_extension;
    return staged;
}

core::wstring unstaged_name(core::wstring_view stagedName) {
    if (!is_staged_name(stagedName)) return core::wstring(stagedName);
    return core::wstring(stagedName.substr(0, stagedName.size() - staged_extension.size()));
}

bool is_single_entry_name(core::wstring_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    // Separators and the colon could lead into another folder, drive or scheme.
    return name.find_first_of(u"/\\:") == core::wstring_view::npos;
}

core::wstring object_files_mask(const core::GUID& id) { return core::to_string(id) + u".*"; }

}  // namespace korvane

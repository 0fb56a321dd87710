// The names of a configuration folder: entries, markers, staged copies ("name.new"), the masks
// that list them, and the maps keyed by name without regard to letter case.
#pragma once

#include <unordered_map>
#include <unordered_set>

#include "platform/core/case_fold.h"
#include "platform/core/guid.h"
#include "platform/core/wstring.h"

namespace korvane {

namespace config_entry {
inline constexpr const char16_t* version = u"version";
inline constexpr const char16_t* versions = u"versions";
inline constexpr const char16_t* metadata = u"metadata";
inline constexpr const char16_t* deleted = u"deleted";
inline constexpr const char16_t* uuids = u"uuids";
inline constexpr const char16_t* root_stream = u"root";
inline constexpr const char16_t* commit_marker = u"commit";
inline constexpr const char16_t* convert_phase_marker = u"convertPhase";
inline constexpr const char16_t* erase_save_marker = u"erase_save";
inline constexpr const char16_t* every = u"*";
inline constexpr const char16_t* every_staged = u"*.new";
inline constexpr const char16_t* deleted_lists = u"deleted.*";
}  // namespace config_entry

template <class Value>
using NameMap = std::unordered_map<core::wstring, Value, core::NoCaseHash, core::NoCaseEqual>;
using NameSet = std::unordered_set<core::wstring, core::NoCaseHash, core::NoCaseEqual>;

// "version" stages as "version.new"; a name whose extension is already "new" (any case) stays.
core::wstring staged_name(core::wstring_view name);
// Whether the name is a staged copy (its extension is "new", any case).
bool is_staged_name(core::wstring_view name);
// The entry a staged copy stands for ("version.new" → "version").
core::wstring unstaged_name(core::wstring_view stagedName);
// Whether a name can only reach a file of the folder itself: not empty, not "." or "..", and
// without "/", "\" or ":". Names read from a stored list are checked with it before any removal.
bool is_single_entry_name(core::wstring_view name);
// "{id}.*": every file of one metadata object.
core::wstring object_files_mask(const core::GUID& id);

}  // namespace korvane

// The brace-list forms of the configuration folder's small entries: "version", "versions",
// "deleted" and the container's "root" stream. Readers skip what follows the items they know.
#pragma once

#include <cstdint>
#include <vector>

#include "cfgstore/config_entry_names.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"

namespace korvane {

// { { major, minor } }
void write_format_version(core::ListOutStream& out, uint32_t major, uint32_t minor);
void read_format_version(core::ListInStream& in, uint32_t& major, uint32_t& minor);

// What the rights of a saved configuration rest on: its id, the ids of its roles and of its
// objects with rights nodes. `present` is false when "versions" holds no such record.
struct StoredRights {
    bool present = false;
    core::GUID configuration{};
    std::vector<core::GUID> roles;
    std::vector<core::GUID> objects;
};

// { 1, n, n × name, version }; format 0 wrote every name as a serialized URL. Names are written
// in name order, so that one map always gives one text. After the pairs, a present rights record
// adds { "rights", configuration id, { n, n × role id }, { m, m × object id } }, which readers of
// the pairs alone skip.
void write_entry_versions(core::ListOutStream& out, const NameMap<core::GUID>& versions,
                          const StoredRights& rights = {});
void read_entry_versions(core::ListInStream& in, NameMap<core::GUID>& versions);
void read_entry_versions(core::ListInStream& in, NameMap<core::GUID>& versions, StoredRights& rights);

// { 1, configuration id, n, n × name, version }
void write_root_stream(core::ListOutStream& out, const core::GUID& configurationId,
                       const NameMap<core::GUID>& versions);
void read_root_stream(core::ListInStream& in, core::GUID& configurationId, NameMap<core::GUID>& versions);

// n, then n × name, flag, at the top level. The flag is true for a deletion since the last commit
// of new entries, false for one still to reach the configuration folder.
void write_deleted_list(core::ListOutStream& out, const NameMap<bool>& deleted);
void read_deleted_list(core::ListInStream& in, NameMap<bool>& deleted);

}  // namespace korvane

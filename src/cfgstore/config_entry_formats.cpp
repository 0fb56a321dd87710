// Writers and readers of the small entries of a configuration folder.
#include "cfgstore/config_entry_formats.h"

#include <algorithm>

#include "platform/core/url.h"

namespace korvane {

namespace {

// The tag of the rights record in "versions".
constexpr const char16_t* rights_record_tag = u"rights";

// The result points at the map's own pairs instead of copying them, so it is good only while the
// map lives and loses no entry.
template <class Value>
std::vector<const typename NameMap<Value>::value_type*> in_name_order(const NameMap<Value>& map) {
    std::vector<const typename NameMap<Value>::value_type*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return core::compare(a->first, b->first) < 0; });
    return entries;
}

// The count goes first because the pairs lie flat in the enclosing list, with no braces of their
// own to end them.
void put_versions(core::ListOutStream& out, const NameMap<core::GUID>& versions) {
    out.put(static_cast<unsigned>(versions.size()));
    for (const auto* entry : in_name_order(versions)) {
        out.put(entry->first);
        out.put(entry->second);
    }
}

// Adds to the map without clearing it. A name that comes twice, even in another letter case, keeps
// the later version.
void get_versions(core::ListInStream& in, unsigned format, NameMap<core::GUID>& versions) {
    const unsigned count = in.getUnsigned();
    for (unsigned i = 0; i < count; ++i) {
        core::wstring name;
        if (format != 0) {
            name = in.getString();
        } else {
            // Format 0 holds a serialized URL where later formats hold a string; its text becomes
            // the key, so callers see one kind of name.
            core::URL url;
            url.deserialize(in);
            name = url.text();
        }
        versions[name] = in.getGUID();
    }
}

}  // namespace

void write_format_version(core::ListOutStream& out, uint32_t major, uint32_t minor) {
    out.putBeginOfList();
    out.putBeginOfList();
    out.put(static_cast<unsigned>(major));
    out.put(static_cast<unsigned>(minor));
    out.putEndOfList();
    out.putEndOfList();
}

void read_format_version(core::ListInStream& in, uint32_t& major, uint32_t& minor) {
    in.getBeginOfList();
    in.getBeginOfList();
    major = in.getUnsigned();
    minor = in.getUnsigned();
    in.getEndOfList();
    in.getEndOfList();
}

void write_entry_versions(core::ListOutStream& out, const NameMap<core::GUID>& versions, const StoredRights& rights) {
    out.putBeginOfList();
    out.put(1u);
    put_versions(out, versions);
    // Written only when present. With two roles and no objects the record reads { "rights", id, {
    // 2, r1, r2 }, { 0 } }: an empty list still gets its count, since the reader opens both lists.
    if (rights.present) {
        out.putBeginOfList();
        out.put(core::wstring(rights_record_tag));
        out.put(rights.configuration);
        for (const std::vector<core::GUID>* ids : {&rights.roles, &rights.objects}) {
            out.putBeginOfList();
            out.put(static_cast<unsigned>(ids->size()));
            for (const core::GUID& id : *ids) out.put(id);
            out.putEndOfList();
        }
        out.putEndOfList();
    }
    out.putEndOfList();
}

// Parses the rights record as well and drops it.
void read_entry_versions(core::ListInStream& in, NameMap<core::GUID>& versions) {
    StoredRights rights;
    read_entry_versions(in, versions, rights);
}

void read_entry_versions(core::ListInStream& in, NameMap<core::GUID>& versions, StoredRights& rights) {
    // The rights start from nothing, while the versions are added to what the caller's map holds.
    rights = {};
    in.getBeginOfList();
    const unsigned format = in.getUnsigned();
    get_versions(in, format, versions);
    while (in.hasMoreItems()) {
        if (in.peekItemKind() != core::ListItemKind::list) {
            in.skipItem();
            continue;
        }
        in.getBeginOfList();
        // The kind is looked at before the string is taken, as a foreign record may begin with
        // something else. Once one rights record has been read, a further one is passed over.
        if (in.peekItemKind() == core::ListItemKind::string && in.getString() == rights_record_tag && !rights.present) {
            rights.configuration = in.getGUID();
            for (std::vector<core::GUID>* ids : {&rights.roles, &rights.objects}) {
                in.getBeginOfList();
                in.getUnsigned();  // the count: the ids that follow are the list
                while (in.hasMoreItems()) ids->push_back(in.getGUID());
                in.getEndOfList();
            }
            // Set after both id lists are read, so a list that breaks off midway never counts as a
            // present record.
            rights.present = true;
        }
        // Passes over the rest of a foreign record, or items added after the two lists, so that
        // the closing brace is next.
        in.skipListContent();
        in.getEndOfList();
    }
    in.getEndOfList();
}

void write_root_stream(core::ListOutStream& out, const core::GUID& configurationId,
                       const NameMap<core::GUID>& versions) {
    out.putBeginOfList();
    out.put(1u);
    out.put(configurationId);
    put_versions(out, versions);
    out.putEndOfList();
}

// The id is set before the pairs are read: on a throw the caller's variables may be half filled.
void read_root_stream(core::ListInStream& in, core::GUID& configurationId, NameMap<core::GUID>& versions) {
    in.getBeginOfList();
    const unsigned format = in.getUnsigned();
    configurationId = in.getGUID();
    get_versions(in, format, versions);
    in.skipListContent();
    in.getEndOfList();
}

void write_deleted_list(core::ListOutStream& out, const NameMap<bool>& deleted) {
    out.put(static_cast<unsigned>(deleted.size()));
    for (const auto* entry : in_name_order(deleted)) {
        out.put(entry->first);
        out.put(entry->second);
    }
}

// No list encloses the items, so the count alone tells where they end.
void read_deleted_list(core::ListInStream& in, NameMap<bool>& deleted) {
    const unsigned count = in.getUnsigned();
    for (unsigned i = 0; i < count; ++i) {
        core::wstring name = in.getString();
        deleted[name] = in.getBool();
    }
}

}  // namespace korvane

// The stored list's operations, its brace-list form and its class record (plain or aggregated, no
// category, no name).
#include "metadata/registry/stored_list.h"

#include "module/class_registrar.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/persistence_storage.h"

namespace korvane {

namespace {

constexpr int stored_list_version = 1;
constexpr size_t id_map_size_hint = 100;

void put_entry(core::ListOutStream& out, const StoredListEntry& entry) {
    out.put(entry.first);
    out.put(entry.second);
    out.put(entry.third);
    out.put(entry.id);
}

StoredListEntry get_entry(core::ListInStream& in) {
    StoredListEntry entry;
    entry.first = in.getString();
    entry.second = in.getString();
    entry.third = in.getString();
    entry.id = in.getGUID();
    return entry;
}

const ClassRegistrar stored_list_record{
    core::make_class_record(CLSID_StoredList, &core::create_instance<StoredListObject>)};

}  // namespace

StoredListObject::StoredListObject() { ids_.reserve(id_map_size_hint); }

bool StoredListObject::findId(const core::wstring& name, core::GUID& out) {
    auto found = ids_.find(name);
    if (found == ids_.end()) {
        out = core::GUID{};
        return false;
    }
    out = found->second;
    return true;
}

void StoredListObject::saveTo(core::ListOutStream& out) const {
    out.putBeginOfList();
    out.put(stored_list_version);
    out.put(static_cast<unsigned>(entries_.size()));
    for (const StoredListEntry& entry : entries_) put_entry(out, entry);
    out.put(static_cast<unsigned>(strings_.size()));
    for (const core::wstring& text : strings_) out.put(text);
    out.put(static_cast<unsigned>(ids_.size()));
    for (const auto& [name, id] : ids_) {
        out.put(name);
        out.put(id);
    }
    put_entry(out, header_);
    out.putEndOfList();
}

void StoredListObject::loadFrom(core::ListInStream& in) {
    in.getBeginOfList();
    const int version = in.getInt();
    const int entries = in.getInt();
    entries_.clear();
    for (int i = 0; i < entries; ++i) entries_.push_back(get_entry(in));
    const int strings = in.getInt();
    strings_.clear();
    for (int i = 0; i < strings; ++i) strings_.push_back(in.getString());
    const int ids = in.getInt();
    ids_.clear();
    for (int i = 0; i < ids; ++i) {
        core::wstring name = in.getString();
        setId(name, in.getGUID());  // a later pair of the same name replaces an earlier one
    }
    if (version >= 1) header_ = get_entry(in);
    in.getEndOfList();  // skips what follows the known items
}

void StoredListObject::save(core::IOutPersistenceStorage* storage) { saveTo(storage->stream()); }

void StoredListObject::load(core::IInPersistenceStorage* storage) { loadFrom(storage->stream()); }

void StoredListObject::destroy() {
    ContentObject::destroy();
    entries_.clear();
    strings_.clear();
    ids_.clear();
}

}  // namespace korvane

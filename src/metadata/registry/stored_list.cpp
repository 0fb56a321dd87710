// The stored list's operations, its brace-list form and its class record (plain or aggregated, no
// category, no name).
#include "metadata/registry/stored_list.h"

#include "module/class_registrar.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/persistence_storage.h"

namespace korvane {

namespace {

// Keeps entries, strings, a name-to-id map and a header in memory and turns them into one brace
// list and back. Saving and loading both go through saveTo and loadFrom, which must handle the
// items in the same order, since each group is found only by its position and the count before it.
// The map's bucket layout decides the order in which its pairs are written.
constexpr int stored_list_version = 1;
// The hint leads to the first 193 buckets. Changing it would change the order in which saveTo
// writes the pairs.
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

NameIdBuckets::NameIdBuckets() : buckets_(core::bucket_count_for(id_map_size_hint)) {}

core::GUID& NameIdBuckets::operator[](const core::wstring& name) {
    auto& chain = buckets_[core::hash_nocase(name) % buckets_.size()];
    for (auto& [held, id] : chain)
        if (core::equals_nocase(held, name)) return id;
    // Checked only after the lookup failed, so replacing an existing id never grows the table.
    // With 193 buckets, the 194th name triggers the growth.
    if (size_ + 1 > buckets_.size()) {
        std::vector<std::vector<std::pair<core::wstring, core::GUID>>> grown(core::bucket_count_for(size_ + 1));
        for (auto& old : buckets_)
            for (auto& entry : old) {
                auto& to = grown[core::hash_nocase(entry.first) % grown.size()];
                to.insert(to.begin(), std::move(entry));
            }
        buckets_ = std::move(grown);
    }
    // The bucket is looked up again because growth replaces the vector and leaves the earlier
    // chain reference dangling.
    auto& into = buckets_[core::hash_nocase(name) % buckets_.size()];
    ++size_;
    // The returned reference holds only until the next insertion, which may shift this chain or
    // rebuild the buckets.
    return into.insert(into.begin(), {name, core::GUID{}})->second;
}

const core::GUID* NameIdBuckets::find(const core::wstring& name) const {
    for (const auto& [held, id] : buckets_[core::hash_nocase(name) % buckets_.size()])
        if (core::equals_nocase(held, name)) return &id;
    return nullptr;
}

void NameIdBuckets::clear() {
    for (auto& chain : buckets_) chain.clear();
    size_ = 0;
}

StoredListObject::StoredListObject() = default;

// Looks up through find and not operator[], so asking for an unknown name doesn't enter it. On a
// miss the caller's id is reset and keeps no stale value.
bool StoredListObject::findId(const core::wstring& name, core::GUID& out) {
    const core::GUID* found = ids_.find(name);
    if (found == nullptr) {
        out = core::GUID{};
        return false;
    }
    out = *found;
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
    ids_.forEach([&](const core::wstring& name, const core::GUID& id) {
        out.put(name);
        out.put(id);
    });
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
        // The name is read in its own statement because C++ doesn't fix the order in which call
        // arguments are evaluated, and the name precedes its id in the list.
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

// korvane::StoredListObject: the stored list, a data object of other components (entries, strings,
// a header and a case-insensitive name-to-id map) kept as one brace list.
#pragma once

#include <utility>
#include <vector>

#include "cfgstore/content_object.h"
#include "interfaces/stored_list.h"
#include "platform/core/case_fold.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/serializable_object.h"

namespace korvane {

// A name-to-id map whose order is its stored order: chained buckets (a new name goes in front of
// its bucket's chain), a bucket being the name's hash_nocase modulo the bucket count; 193 buckets
// at first, grown before an insertion that would make the names outnumber them, to the next count
// of core::bucket_count_for, moving each chain's names in order to the front of their new buckets.
class NameIdBuckets {
public:
    NameIdBuckets();
    // The id of the name (found without regard to case), entered when missing.
    core::GUID& operator[](const core::wstring& name);
    const core::GUID* find(const core::wstring& name) const;
    size_t size() const { return size_; }
    void clear();
    // Bucket by bucket, each in chain order.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const auto& chain : buckets_)
            for (const auto& [name, id] : chain) visit(name, id);
    }

private:
    std::vector<std::vector<std::pair<core::wstring, core::GUID>>> buckets_;
    size_t size_ = 0;
};

class StoredListObject final : public ContentObject<IStoredList, core::ISerializableObject> {
public:
    StoredListObject();

    void addEntry(const StoredListEntry& entry) override { entries_.push_back(entry); }
    void getEntries(std::vector<StoredListEntry>& out) override { out = entries_; }
    void addString(const core::wstring& text) override { strings_.push_back(text); }
    void getStrings(std::vector<core::wstring>& out) override { out = strings_; }
    void setId(const core::wstring& name, const core::GUID& id) override { ids_[name] = id; }
    bool findId(const core::wstring& name, core::GUID& out) override;
    void setHeader(const StoredListEntry& header) override { header_ = header; }
    void getHeader(StoredListEntry& out) override { out = header_; }

    // ISerializableObject: {1, n, entries…, m, strings…, k, (name, id)…, header}. A list of
    // version 0 has no header and keeps the current one; items after the known ones are skipped.
    const core::GUID* classId() override { return &CLSID_StoredList; }
    void save(core::IOutPersistenceStorage* storage) override;
    void load(core::IInPersistenceStorage* storage) override;
    void saveTo(core::ListOutStream& out) const;
    void loadFrom(core::ListInStream& in);

    void destroy() override;

private:
    std::vector<StoredListEntry> entries_;
    std::vector<core::wstring> strings_;
    NameIdBuckets ids_;
    StoredListEntry header_;
};

}  // namespace korvane

// korvane::StoredListObject: the stored list, a data object of other components (entries, strings,
// a header and a case-insensitive name-to-id map) kept as one brace list.
#pragma once

#include <unordered_map>
#include <vector>

#include "cfgstore/content_object.h"
#include "interfaces/stored_list.h"
#include "platform/core/case_fold.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/serializable_object.h"

namespace korvane {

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
    std::unordered_map<core::wstring, core::GUID, core::NoCaseHash, core::NoCaseEqual> ids_;
    StoredListEntry header_;
};

}  // namespace korvane

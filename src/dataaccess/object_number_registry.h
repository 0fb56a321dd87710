// korvane::ObjectNumberRegistry: the object-number registry of a configuration ("DBNames").
#pragma once

#include <map>
#include <utility>

#include "interfaces/object_numbers.h"
#include "platform/core/object.h"

namespace korvane {

class ObjectNumberRegistry final : public core::Implements<IObjectNumbers> {
public:
    static constexpr core::GUID clsid = CLSID_ObjectNumberRegistry;

    void init(const core::URL& base, bool writable) override;
    void nameOf(core::wstring& out, const core::GUID& id, const core::wstring& purpose) override;
    uint32_t numberOf(const core::GUID& id, const core::wstring& purpose) override;
    void entryOf(ObjectNumberEntry& out, const core::GUID& id, const core::wstring& purpose) override;
    void emptyList(std::vector<ObjectNumberEntry>& out, int32_t) override { out.clear(); }
    void purge(IDBSchema* schema) override;
    void save() override;
    void commit() override;
    void discard() override;
    void load() override;

    uint32_t lastNumber() const { return lastNumber_; }

private:
    struct Entry {
        core::GUID id;
        core::wstring purpose;
        core::wstring name;
        uint32_t number = 0;
    };
    // (id bytes in storage order, purpose folded to one case)
    using Key = std::pair<std::string, core::wstring>;
    static Key keyOf(const core::GUID& id, const core::wstring& purpose);

    // The entry of the pair; on a miss a writable registry adds it, a read-only one answers null.
    const Entry* find(const core::GUID& id, const core::wstring& purpose);
    void insert(Entry entry);

    bool writable_ = false;
    core::URL mainURL_;
    core::URL newURL_;
    uint32_t lastNumber_ = 0;
    std::map<Key, Entry> byKey_;
    std::map<core::wstring, Key> byName_;  // folded name -> key
};

}  // namespace korvane

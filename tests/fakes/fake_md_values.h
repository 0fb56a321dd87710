// The metadata values of the configuration, until their own folder lands: references, reference
// lists (saved as {0, n, id, ...}) and content parts, registered under their class ids by
// register_fake_md_values; and a content store (RecordingContentStore) that keeps one content object
// per key, made by class id and loaded from the entry text of that key (a new empty one while the
// entry is absent), written back by saveContent, recording what it is asked.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fakes/text_storages.h"
#include "interfaces/config_storage.h"
#include "interfaces/md_object.h"
#include "platform/core/class_record.h"
#include "platform/core/guid_text.h"
#include "platform/core/object.h"
#include "platform/core/scom_process.h"
#include "platform/core/serializable_object.h"
#include "platform/core/text.h"

namespace korvane::testing {

// What the content parts ask of their root's content store.
class ITestContentStore : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{7A0C3E51-6F2B-4C8D-9E1A-3B5D7F9A1C20}");
    virtual core::InterfacePtr<core::IUnknown> loadObject(const core::wstring& key, const core::GUID& classId,
                                                          bool* loaded) = 0;
    virtual core::InterfacePtr<core::IUnknown> readObject(const core::wstring& key, const core::GUID& classId) = 0;
    virtual bool saveObject(const core::wstring& key) = 0;
};

class FakeMDObjectRef final : public core::Implements<IMDContentItem> {
  public:
    explicit FakeMDObjectRef(const core::GUID& id = {}) : id_(id) {}
    core::GUID attributeId() override { return id_; }

  private:
    core::GUID id_;
};

class FakeMDObjectRefFactory final : public core::Implements<IMDObjectRefFactory> {
  public:
    core::Value& create(core::Value& out, const core::GUID* id) override {
        out = core::Value(core::InterfacePtr<IMDContentItem>(new FakeMDObjectRef(id != nullptr ? *id : core::GUID{})));
        return out;
    }
};

// The ids of a list's references, in order (null for an item that is no reference).
inline std::vector<core::GUID> ref_ids(IMDRefList* list) {
    std::vector<core::GUID> ids;
    for (int32_t i = 0; list != nullptr && i < list->count(); ++i) {
        auto reference = list->item(i).getObject<IMDContentItem>();
        ids.push_back(reference ? reference->attributeId() : core::GUID{});
    }
    return ids;
}

class FakeMDRefList final : public core::Implements<IMDRefList, core::ISerializableObject> {
  public:
    std::vector<core::Value> items;
    int32_t count() override { return static_cast<int32_t>(items.size()); }
    core::Value item(int32_t index) override {
        return index >= 0 && index < count() ? items[static_cast<size_t>(index)] : core::Value();
    }
    core::GUID classId() override { return core::make_guid("{9CD510D7-ABFC-11D4-9434-004095E12FC7}"); }
    void save(core::IOutPersistenceStorage* storage) override {
        core::ListOutStream& out = storage->stream();
        out.putBeginOfList();
        out.put(0);
        out.put(count());
        for (const core::GUID& id : ref_ids(this)) out.put(id);
        out.putEndOfList();
    }
    void load(core::IInPersistenceStorage* storage) override {
        core::ListInStream& in = storage->stream();
        in.getBeginOfList();
        in.getInt();
        const int n = in.getInt();
        items.clear();
        for (int i = 0; i < n; ++i)
            items.emplace_back(core::InterfacePtr<IMDContentItem>(new FakeMDObjectRef(in.getGUID())));
        in.getEndOfList();
    }
};

class FakeMDRefListFactory final : public core::Implements<IMDObjectRefListFactory> {
  public:
    core::InterfacePtr<IMDRefList> create(const std::vector<core::Value>& items) override {
        core::InterfacePtr<FakeMDRefList> list(new FakeMDRefList());
        list->items = items;
        return core::InterfacePtr<IMDRefList>(list.get());
    }
};

// A content part: its key is the owner's id text, "." and the sub-index in hexadecimal; the content
// comes from the store of the root above the owner.
class FakeMDContentPart final : public core::Implements<IMDContentPart> {
  public:
    void bind(IMDObject* owner, uint32_t subIndex) override {
        owner_ = owner;
        subIndex_ = subIndex;
    }
    core::InterfacePtr<core::IUnknown> loadContent(const core::GUID& classId, bool* loaded) override {
        if (loaded != nullptr) *loaded = false;
        auto store = contentStore();
        return store ? store->loadObject(contentKey(), classId, loaded) : nullptr;
    }
    bool saveContent() override {
        if (auto store = contentStore()) store->saveObject(contentKey());
        return true;
    }
    core::InterfacePtr<core::IUnknown> loadContentUncached(const core::GUID& classId) override {
        auto store = contentStore();
        return store ? store->readObject(contentKey(), classId) : nullptr;
    }
    core::wstring contentKey() override {
        if (owner_ == nullptr) return {};
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", subIndex_);
        return core::to_string(owner_->id()) + u"." + core::from_utf8(hex);
    }
    IMDObject* owner() const { return owner_; }

  private:
    core::InterfacePtr<ITestContentStore> contentStore() {
        IMDObject* top = owner_;
        while (top != nullptr) {
            IMDOwner* link = top->getOwner();
            IMDObject* parent = link != nullptr ? link->owner() : nullptr;
            if (parent == nullptr || parent == top) break;
            top = parent;
        }
        auto root = core::query_interface<IConfiguration>(top);
        return root ? core::query_interface<ITestContentStore>(root->contentStorage()) : nullptr;
    }

    IMDObject* owner_ = nullptr;  // the owner holds the part
    uint32_t subIndex_ = 0;
};

// Registers the reference, list and content-part classes with the process.
inline void register_fake_md_values(core::SCOM_Process& process) {
    static const core::SCOM_ClassRecord records[] = {
        core::make_class_record(CLSID_MDObjectRefFactory, &core::create_instance<FakeMDObjectRefFactory>),
        core::make_class_record(CLSID_MDObjectRefListFactory, &core::create_instance<FakeMDRefListFactory>),
        core::make_class_record(CLSID_MDContentPart, &core::create_instance<FakeMDContentPart>),
    };
    for (const core::SCOM_ClassRecord& record : records) process.registerClass(record);
}

// A content store: objects by key, entries as list texts. Its calls are recorded as
// "load <key> <class>", "read <key> <class>", "save <key>".
class RecordingContentStore final : public core::Implements<IConfigStorage, ITestContentStore> {
  public:
    std::map<core::wstring, core::wstring> entries;
    std::vector<std::string> calls;

    void open(const core::URL&, int32_t, int32_t, const core::URL&) override {}
    core::InterfacePtr<core::IUnknown> metadata() override { return nullptr; }
    void reset() override {}
    bool hasRight(const core::GUID&, const core::GUID&, const std::vector<core::GUID>&) override { return false; }

    core::InterfacePtr<core::IUnknown> loadObject(const core::wstring& key, const core::GUID& classId,
                                                  bool* loaded) override {
        calls.push_back("load " + core::to_utf8(key) + " " + core::to_utf8(core::to_string(classId)));
        auto& object = cache_[key];
        if (!object) object = make(key, classId, loaded);
        return object;
    }
    core::InterfacePtr<core::IUnknown> readObject(const core::wstring& key, const core::GUID& classId) override {
        calls.push_back("read " + core::to_utf8(key) + " " + core::to_utf8(core::to_string(classId)));
        return entries.count(key) != 0 ? make(key, classId, nullptr) : nullptr;
    }
    bool saveObject(const core::wstring& key) override {
        calls.push_back("save " + core::to_utf8(key));
        auto cached = cache_.find(key);
        auto persist = cached != cache_.end() ? core::query_interface<core::ISerializableObject>(cached->second.get())
                                              : nullptr;
        if (!persist) return false;
        auto out = out_storage();
        persist->save(out.get());
        entries[key] = out->text();
        return true;
    }

  private:
    core::InterfacePtr<core::IUnknown> make(const core::wstring& key, const core::GUID& classId, bool* loaded) {
        auto object = core::current_process()->createObject<core::IUnknown>(classId);
        auto entry = entries.find(key);
        auto persist = core::query_interface<core::ISerializableObject>(object.get());
        if (persist && entry != entries.end()) {
            persist->load(in_storage(entry->second).get());
            if (loaded != nullptr) *loaded = true;
        }
        return object;
    }

    std::map<core::wstring, core::InterfacePtr<core::IUnknown>> cache_;
};

}  // namespace korvane::testing

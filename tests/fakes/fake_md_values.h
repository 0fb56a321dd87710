// The metadata values of the configuration, until their own folder lands: references, reference
// lists (saved as {0, n, id, ...}) and contents, registered under their class ids by
// register_fake_md_values; and a configuration storage (RecordingContentStore) that keeps one content
// object per entry, made by class id and loaded from the entry's text (a new empty one while the
// entry is absent), written back by saveObject, recording what it is asked. A content's entry URL
// has the entry name "<owner id>.<number in hexadecimal>" as its path; stores key by that name.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fakes/config_storage_stub.h"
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

// The entry name of a content's URL: the last part of its path.
inline core::wstring entry_name(const core::URL& url) {
    const core::wstring& path = url.path();
    const size_t slash = path.find_last_of(u'/');
    return slash == core::wstring::npos ? path : path.substr(slash + 1);
}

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
    void getItems(std::vector<core::Value>& out) override { out = items; }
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

// A content: its entry is named by the owner's id text, "." and the number in hexadecimal, and
// lives in the storage of the root above the owner.
class FakeMDContent final : public core::Implements<IMDContent> {
  public:
    void attach(IMDObject* owner, uint32_t number) override {
        owner_ = owner;
        number_ = number;
    }
    core::InterfacePtr<core::IUnknown> loadObject(const core::GUID& classId, bool* created) override {
        if (created != nullptr) *created = false;
        IConfigStorage* store = storage();
        return store != nullptr ? store->loadObject(url(), classId, created) : nullptr;
    }
    bool saveObject() override {
        if (IConfigStorage* store = storage()) store->saveObject(url());
        return true;
    }
    core::InterfacePtr<core::IUnknown> readObject(const core::GUID& classId) override {
        IConfigStorage* store = storage();
        return store != nullptr ? store->readObject(url(), classId) : nullptr;
    }
    bool writeObject(core::IUnknown* object) override {
        if (IConfigStorage* store = storage()) store->writeObject(url(), object);
        return true;
    }
    bool removeEntry() override {
        if (IConfigStorage* store = storage()) store->removeEntry(url());
        return true;
    }
    core::InterfacePtr<core::IFile> openEntry() override {
        IConfigStorage* store = storage();
        return store != nullptr ? store->openEntry(url()) : nullptr;
    }
    bool writeEntry(core::InterfacePtr<core::IFile> file) override {
        if (IConfigStorage* store = storage()) store->writeEntry(url(), file.get());
        return true;
    }
    bool entryExists() override {
        IConfigStorage* store = storage();
        return store != nullptr && store->entryExists(url());
    }
    core::GUID entryVersion() override {
        IConfigStorage* store = storage();
        return store != nullptr ? store->entryVersion(url()) : core::GUID{};
    }
    void setEntryVersion(const core::GUID& version) override {
        if (IConfigStorage* store = storage()) store->setEntryVersion(url(), version);
    }
    core::URL url() override {
        if (owner_ == nullptr) return {};
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", number_);
        return core::URL(u"", core::to_string(owner_->id()) + u"." + core::from_utf8(hex));
    }

  private:
    IConfigStorage* storage() {
        IMDObject* top = owner_;
        while (top != nullptr) {
            IMDOwner* link = top->getOwner();
            IMDObject* parent = link != nullptr ? link->owner() : nullptr;
            if (parent == nullptr || parent == top) break;
            top = parent;
        }
        auto root = core::query_interface<IConfiguration>(top);
        return root ? root->contentStorage() : nullptr;
    }

    IMDObject* owner_ = nullptr;  // the owner holds the content
    uint32_t number_ = 0;
};

// Registers the reference, list and content classes with the process.
inline void register_fake_md_values(core::SCOM_Process& process) {
    static const core::SCOM_ClassRecord records[] = {
        core::make_class_record(CLSID_MDObjectRefFactory, &core::create_instance<FakeMDObjectRefFactory>),
        core::make_class_record(CLSID_MDObjectRefListFactory, &core::create_instance<FakeMDRefListFactory>),
        core::make_class_record(CLSID_MDContent, &core::create_instance<FakeMDContent>),
    };
    for (const core::SCOM_ClassRecord& record : records) process.registerClass(record);
}

// A configuration storage of contents: objects by entry name, entries as list texts. Its calls are
// recorded as "load <entry> <class>", "read <entry> <class>", "save <entry>".
class RecordingContentStore final : public core::Implements<ConfigStorageStub> {
  public:
    std::map<core::wstring, core::wstring> entries;
    std::vector<std::string> calls;

    core::InterfacePtr<core::IUnknown> loadObject(const core::URL& url, const core::GUID& classId,
                                                  bool* created) override {
        const core::wstring key = entry_name(url);
        calls.push_back("load " + core::to_utf8(key) + " " + core::to_utf8(core::to_string(classId)));
        if (created != nullptr) *created = false;
        auto& object = cache_[key];
        if (!object) object = make(key, classId, created);
        return object;
    }
    core::InterfacePtr<core::IUnknown> readObject(const core::URL& url, const core::GUID& classId) override {
        const core::wstring key = entry_name(url);
        calls.push_back("read " + core::to_utf8(key) + " " + core::to_utf8(core::to_string(classId)));
        return entries.count(key) != 0 ? make(key, classId, nullptr) : nullptr;
    }
    void saveObject(const core::URL& url) override {
        const core::wstring key = entry_name(url);
        calls.push_back("save " + core::to_utf8(key));
        auto cached = cache_.find(key);
        auto persist = cached != cache_.end() ? core::query_interface<core::ISerializableObject>(cached->second.get())
                                              : nullptr;
        if (!persist) return;
        auto out = out_storage();
        persist->save(out.get());
        entries[key] = out->text();
    }

  private:
    core::InterfacePtr<core::IUnknown> make(const core::wstring& key, const core::GUID& classId, bool* created) {
        auto object = core::current_process()->createObject<core::IUnknown>(classId);
        auto entry = entries.find(key);
        auto persist = core::query_interface<core::ISerializableObject>(object.get());
        if (persist && entry != entries.end()) {
            persist->load(in_storage(entry->second).get());
        } else if (created != nullptr) {
            *created = true;
        }
        return object;
    }

    std::map<core::wstring, core::InterfacePtr<core::IUnknown>> cache_;
};

}  // namespace korvane::testing

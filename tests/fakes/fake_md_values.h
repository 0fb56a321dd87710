// Helpers of tests over metadata values: the entry name of a content's URL, the ids of a reference
// list, and a configuration storage (RecordingContentStore) that keeps one content object per
// entry, made by class id and loaded from the entry's text (a new empty one while the entry is
// absent), written back by saveObject, recording what it is asked.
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

// The ids of a list's references, in order (null for an item that is no reference).
inline std::vector<core::GUID> ref_ids(IMDRefList* list) {
    std::vector<core::GUID> ids;
    for (uint32_t i = 0; list != nullptr && i < list->count(); ++i) {
        auto reference = list->itemAt(i).getObject<IMDContentItem>();
        ids.push_back(reference ? reference->attributeId() : core::GUID{});
    }
    return ids;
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
        auto persist =
            cached != cache_.end() ? core::query_interface<core::ISerializableObject>(cached->second.get()) : nullptr;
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

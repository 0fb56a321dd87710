// Stand-ins for the metadata services the global context's accessors reach through the process:
// a small object tree, its navigation service, the metadata service with enumerations, the value
// factory and the message-output service. Until the metadata folders land.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "fakes/config_storage_stub.h"
#include "fakes/md_object_stub.h"
#include "globalctx/shared_routines.h"
#include "interfaces/md_object.h"
#include "interfaces/md_service.h"
#include "interfaces/message_output.h"
#include "platform/core/class_record.h"
#include "platform/core/object.h"
#include "platform/core/scom_process.h"

namespace korvane::testing {

// A metadata object with an id, an owner (not counted) and children.
class FakeMDNode : public core::Implements<MDObjectStub<IMDObject>> {
public:
    IMDObject* findChild(const core::GUID&, const core::GUID& id) override {
        for (auto& child : children)
            if (child->id() == id) return child.get();
        return nullptr;
    }
    const core::GUID* getId() override { return &id_; }

    // A new child with that id, owned by this node.
    core::InterfacePtr<FakeMDNode> add(const core::GUID& id) {
        core::InterfacePtr<FakeMDNode> child(new FakeMDNode());
        child->id_ = id;
        child->owner = this;
        children.push_back(child);
        return child;
    }

    core::GUID id_{};
    core::wstring fullNameText;  // what the navigator gives as its full name
    FakeMDNode* owner = nullptr;
    std::vector<core::InterfacePtr<FakeMDNode>> children;
};

// The configuration root: a node that also answers IConfiguration.
class EmptyStorage final : public core::Implements<ConfigStorageStub> {};

class FakeMDRoot : public core::Implements<ConfigurationStub, MDObjectStub<IMDObject>> {
public:
    IMDObject* findChild(const core::GUID& classId, const core::GUID& id) override {
        return tree->findChild(classId, id);
    }
    const core::GUID* getId() override { return &tree->id_; }
    core::GUID id() { return tree->id_; }
    // A root of a storage (an empty one), as a configuration read from its storage is until the
    // storage lets it go.
    IConfigStorage* contentStorage() override { return storage.get(); }
    // The root's children hang under `tree`, whose owner chain ends at this root.
    core::InterfacePtr<FakeMDNode> tree{new FakeMDNode()};
    core::InterfacePtr<IConfigStorage> storage{core::make_object<EmptyStorage, IConfigStorage>()};
};

// The navigation service: counts its live instances; walks FakeMDNode trees.
class FakeMDNavigator : public core::Implements<MDNavigatorStub> {
public:
    FakeMDNavigator() {
        ++live;
        ++made;
    }
    ~FakeMDNavigator() override { --live; }

    int32_t childPosition(IMDObject*, const core::GUID&, const core::GUID&) override { return -1; }
    core::wstring& fullName(core::wstring& out, IMDObject* object, int32_t, bool, std::string_view, bool,
                            bool) override {
        auto* node = dynamic_cast<FakeMDNode*>(object);
        out = node != nullptr ? node->fullNameText : core::wstring();
        return out;
    }
    IConfiguration* rootOf(IMDObject* object) override {
        if (object == nullptr) return nullptr;
        if (auto root = core::query_interface<IConfiguration>(object)) return root.get();
        auto* node = dynamic_cast<FakeMDNode*>(object);
        while (node != nullptr && node->owner != nullptr) node = node->owner;
        return node != nullptr ? rootOfTree(node) : nullptr;
    }
    IMDObject* objectById(IMDObject* scope, const core::GUID& id) override {
        IConfiguration* root = rootOf(scope);
        if (root == nullptr) return nullptr;
        if (root->id() == id) return korvane::md_object_of(root);
        auto* top = static_cast<FakeMDRoot*>(root);
        return search(top->tree.get(), id);
    }

    static inline std::atomic<int> live{0};
    static inline std::atomic<int> made{0};
    static inline std::vector<FakeMDRoot*> roots;  // the roots the navigator knows

private:
    static IConfiguration* rootOfTree(FakeMDNode* top) {
        for (FakeMDRoot* root : roots)
            if (root->tree.get() == top) return root;
        return nullptr;
    }
    static IMDObject* search(FakeMDNode* node, const core::GUID& id) {
        for (auto& child : node->children) {
            if (child->id_ == id) return child.get();
            if (IMDObject* found = search(child.get(), id)) return found;
        }
        return nullptr;
    }
};

// The metadata service with the enumerations a test registers.
class FakeMDService : public core::Implements<MDServiceStub> {
public:
    const MDPropertyInfo* findProperty(const core::GUID& id) override {
        for (const MDPropertyInfo& p : properties)
            if (p.id == id) return &p;
        return nullptr;
    }
    MDEnumInfo* findEnum(const core::GUID& typeId) override {
        for (MDEnumInfo& e : enums)
            if (e.typeId == typeId) return &e;
        return nullptr;
    }
    void enumIds(std::vector<core::GUID>& out) override {
        out.clear();
        for (const MDEnumInfo& e : enums) out.push_back(e.typeId);
    }
    static inline std::vector<MDPropertyInfo> properties;
    static inline std::vector<MDEnumInfo> enums;
};

// The value factory: an enumeration value is given as the name (English) of its value record.
class FakeEnumValueFactory : public core::Implements<IEnumValueFactory> {
public:
    FakeEnumValueFactory() { ++live; }
    ~FakeEnumValueFactory() override { --live; }
    void create(core::Value& out, const core::GUID& typeId, const int32_t* ordinal) override {
        out = core::Value();
        auto service = core::current_service<IMDService>();
        MDEnumInfo* info = service ? service->findEnum(typeId) : nullptr;
        if (info == nullptr || ordinal == nullptr) return;
        for (MDEnumValue* v : info->values)
            if (v->ordinal == *ordinal) out = core::Value(v->names[0]);
    }
    static inline std::atomic<int> live{0};
};

// The message-output service: records "status:text".
class FakeMessageOutput : public core::Implements<IMessageOutput> {
public:
    void message(const char16_t* text, int32_t status) override {
        messages.push_back(std::to_string(status) + ":" + core::to_utf8(text ? text : u""));
    }
    static inline std::vector<std::string> messages;
};

inline constexpr core::GUID CLSID_FakeMDService = core::make_guid("{5F0C3A10-2B7E-4E61-9D04-7A1B3C5D9E01}");
inline constexpr core::GUID CLSID_FakeMessageOutput = core::make_guid("{5F0C3A11-2B7E-4E61-9D04-7A1B3C5D9E01}");

// Registers the navigator and the value factory (by the system's class ids) and the two services
// (by their categories) with `process`.
inline void register_fake_metadata(core::SCOM_Process& process) {
    static const core::SCOM_ClassRecord records[] = {
        core::make_class_record(CLSID_MDNavigator, &core::create_instance<FakeMDNavigator>),
        core::make_class_record(CLSID_EnumValueFactory, &core::create_instance<FakeEnumValueFactory>),
        core::make_class_record(CLSID_FakeMDService, &core::create_instance<FakeMDService>, core::class_kind_service,
                                &IMDService::iid),
        core::make_class_record(CLSID_FakeMessageOutput, &core::create_instance<FakeMessageOutput>,
                                core::class_kind_service, &IMessageOutput::iid),
    };
    for (const core::SCOM_ClassRecord& record : records) process.registerClass(record);
}

}  // namespace korvane::testing

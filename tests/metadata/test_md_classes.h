// Test metadata classes of other modules: a part of the configuration root (order 200) whose child
// classes are Template and three test classes: objects with BasedOn of the BasedOnHolder category,
// objects with BasedOn of no category, and objects of the IdSetSource category that answer
// IMDIdSetSource with the ids they are given. register_test_md_classes enters them in the
// metadata service (before any root is made). register_tabular_owner_classes adds a second part
// whose one child class owns tabular parts and answers IMDReferenceOwner.
#pragma once

#include <set>

#include "interfaces/md_service.h"
#include "metadata/core/md_class.h"
#include "metadata/core/md_object.h"

namespace metadata_test {

inline constexpr core::GUID test_part_class = core::make_guid("{6A1D0001-0000-4000-8000-000000000001}");
inline constexpr core::GUID holder_class = core::make_guid("{6A1D0001-0000-4000-8000-000000000002}");
inline constexpr core::GUID plain_class = core::make_guid("{6A1D0001-0000-4000-8000-000000000003}");
inline constexpr core::GUID id_set_class = core::make_guid("{6A1D0001-0000-4000-8000-000000000004}");
inline constexpr core::GUID test_object_component = core::make_guid("{6A1D0001-0000-4000-8000-0000000000FF}");
// A second part (order 300) listing owners of tabular parts, whose records have a reference type.
inline constexpr core::GUID owner_part_class = core::make_guid("{6A1D0001-0000-4000-8000-000000000005}");
inline constexpr core::GUID owner_class = core::make_guid("{6A1D0001-0000-4000-8000-000000000006}");
inline constexpr core::GUID owner_reference_type = core::make_guid("{6A1D0001-0000-4000-8000-000000000007}");

// An object of a test class; BasedOn (ordinal 3) holds a reference list.
class TestMDObject : public korvane::MDObject {
public:
    explicit TestMDObject(const core::GUID& classId) : MDObject(classId, test_object_component) {}

protected:
    bool getClassProperty(int32_t ordinal, core::Value& out) override {
        if (ordinal != 3) return false;
        out = core::Value(basedOn_);
        return true;
    }
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override {
        if (ordinal != 3) return false;
        auto list = value.getObject<korvane::IMDRefList>();
        accepted = static_cast<bool>(list);
        if (list) basedOn_ = list;
        return true;
    }

private:
    core::InterfacePtr<korvane::IMDRefList> basedOn_;
};

// The part: its children see the root as their parent.
class TestPartObject final : public TestMDObject {
public:
    TestPartObject() : TestMDObject(test_part_class) {}
    void initNew() override { initNewData(); }

protected:
    korvane::IMDObject* ownerSeenByChildren() override {
        korvane::IMDObject* root = ownerObject().get();
        return root != nullptr ? root : static_cast<korvane::IMDObject*>(this);
    }
};

class TestIdSetObject final : public TestMDObject, public korvane::IMDIdSetSource {
public:
    TestIdSetObject() : TestMDObject(id_set_class) {}
    KORVANE_MD_OBJECT_UNKNOWN
    void collectIds(std::set<core::GUID>& out) override { out.insert(ids.begin(), ids.end()); }

    std::set<core::GUID> ids;

protected:
    void* findInterface(const core::GUID& riid) override {
        if (riid == korvane::IMDIdSetSource::iid) return static_cast<korvane::IMDIdSetSource*>(this);
        return MDObject::findInterface(riid);
    }
};

// An owner of tabular parts.
class TestOwnerObject final : public TestMDObject, public korvane::IMDReferenceOwner {
public:
    TestOwnerObject() : TestMDObject(owner_class) {}
    KORVANE_MD_OBJECT_UNKNOWN
    core::GUID referenceTypeId() override { return owner_reference_type; }

protected:
    void* findInterface(const core::GUID& riid) override {
        if (riid == korvane::IMDReferenceOwner::iid) return static_cast<korvane::IMDReferenceOwner*>(this);
        return MDObject::findInterface(riid);
    }
};

// The part of the owners: its children see the root as their parent.
class TestOwnerPartObject final : public TestMDObject {
public:
    TestOwnerPartObject() : TestMDObject(owner_part_class) {}
    void initNew() override { initNewData(); }

protected:
    korvane::IMDObject* ownerSeenByChildren() override {
        korvane::IMDObject* root = ownerObject().get();
        return root != nullptr ? root : static_cast<korvane::IMDObject*>(this);
    }
};

class TestMDClass final : public korvane::MDClass {
public:
    TestMDClass(const core::GUID& classId, std::initializer_list<core::GUID> children,
                std::initializer_list<core::GUID> categories) {
        info_.classId = classId;
        info_.addProperty(korvane::md_property::based_on, 3);
        info_.setNames({u"TestClass", u"ТестовыйКласс"}, 0, {u"TestClasses", u"ТестовыеКлассы"}, 0);
        for (const core::GUID& child : children) info_.addChildClass(child);
        for (const core::GUID& category : categories) info_.addCategory(category);
    }
    korvane::MDObjectOut& createObject(korvane::MDObjectOut& out) override {
        korvane::MDObject* object = nullptr;
        if (info_.classId == test_part_class) object = new TestPartObject();
        else if (info_.classId == owner_part_class) object = new TestOwnerPartObject();
        else if (info_.classId == owner_class) object = new TestOwnerObject();
        else if (info_.classId == id_set_class) object = new TestIdSetObject();
        else object = new TestMDObject(info_.classId);
        out = core::InterfacePtr<korvane::IMDObject>(static_cast<korvane::IMDObject*>(object));
        return out;
    }
};

inline void register_test_md_classes(korvane::IMDService* service) {
    const auto add = [&](korvane::IMDClass* mdClass) {
        service->registerClass(core::InterfacePtr<korvane::IMDClass>(mdClass).get());
    };
    add(new TestMDClass(holder_class, {}, {korvane::md_category::based_on_holder}));
    add(new TestMDClass(plain_class, {}, {}));
    add(new TestMDClass(id_set_class, {}, {korvane::md_category::id_set_source}));
    add(new TestMDClass(test_part_class, {korvane::CLSID_MDTemplate, holder_class, plain_class, id_set_class}, {}));
    service->addConfigurationPart(test_part_class, 200);
}

// The owner classes of tabular parts and their part; before any root is made.
inline void register_tabular_owner_classes(korvane::IMDService* service) {
    const auto add = [&](korvane::IMDClass* mdClass) {
        service->registerClass(core::InterfacePtr<korvane::IMDClass>(mdClass).get());
    };
    add(new TestMDClass(owner_class, {korvane::CLSID_MDTabularPart}, {}));
    add(new TestMDClass(owner_part_class, {owner_class}, {}));
    service->addConfigurationPart(owner_part_class, 300);
}

}  // namespace metadata_test

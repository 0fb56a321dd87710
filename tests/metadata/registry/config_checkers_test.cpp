// The checkers of this module over stand-in trees: the filter-content rule, and the objects a path reaches.
#include <gtest/gtest.h>

#include "fakes/md_object_stub.h"
#include "interfaces/config_check.h"
#include "platform/core/guid_text.h"
#include "platform/core/object.h"
#include "platform/core/type_ids.h"
#include "support/started_module.h"

using namespace korvane;

namespace {

const core::GUID CLSID_FilterContentChecker = core::make_guid("{26BDEEAF-3867-42BF-BE69-ED1B5537915B}");
const core::GUID root_id = core::make_guid("{00000000-0000-0000-0000-0000000000F0}");
const core::GUID criterion_id = core::make_guid("{00000000-0000-0000-0000-0000000000F1}");
const core::GUID content_property = core::make_guid("{E1E8EA40-0906-11D6-A3C7-0050BAE0A776}");
const core::GUID type_property = core::make_guid("{B1053250-ABE6-11D4-9434-004095E12FC7}");

// Length 0 stands for an unlimited string in the cases below, and any other length for a limited
// one.
core::TypeDomainPattern string_type(uint32_t length) {
    core::TypeDomainPattern type(core::type_id_string);
    type.setStringQualifiers(core::StringQualifiers(length, true));
    return type;
}

// A typed metadata object (an attribute the criterion's content refers to).
class TypedObject final : public core::Implements<korvane::testing::MDTypedObjectStub<IMDTypedObject>> {
public:
    const core::GUID* getId() override { return &id_; }
    // Set by the test to the same id as the content item, which is what links the two.
    core::GUID id_;
};

// A content item: a metadata reference to an id, or (reference false) some other value.
class ContentItem final : public core::Implements<IMDContentItem> {
public:
    const core::GUID* getId() override { return &id_; }
    core::GUID id_;
};
// Offers nothing but IUnknown, so the checker cannot take it for a metadata reference.
class OtherValue final : public core::Implements<core::IUnknown> {};

class CheckedCriterion final : public core::Implements<korvane::testing::FilterObjectStub> {
public:
    // A fixed id, since each tree holds one criterion and the errors are expected to name it.
    const core::GUID* getId() override { return &criterion_id; }
};

class Root final : public core::Implements<korvane::testing::MDObjectStub<IMDObject>> {
public:
    const core::GUID* getId() override { return &root_id; }
    // Criteria are the only children, so a walk over other classes finds nothing.
    int32_t childCount(const core::GUID& classId) override {
        return classId == CLSID_MDFilterCriterion ? static_cast<int32_t>(criteria_.size()) : 0;
    }
    IMDObject* child(const core::GUID& classId, int32_t position) override {
        // Other classes and positions outside the list give null, so the cast to an index below
        // sees only valid positions.
        if (!(classId == CLSID_MDFilterCriterion) || position < 0 || position >= static_cast<int32_t>(criteria_.size()))
            return nullptr;
        return criteria_[static_cast<size_t>(position)].get();
    }
    std::vector<core::InterfacePtr<IMDObject>> criteria_;
};

// An object without a type (a metadata object that is not typed).
class UntypedObject final : public core::Implements<korvane::testing::MDObjectStub<IMDObject>> {
public:
    const core::GUID* getId() override { return &id_; }
    core::GUID id_;
};

// One content item of a case: the referenced object's type; `reference` false gives a value that
// is no metadata reference, `walked` false an id that the walk did not meet, `typed` false an
// object without a type.
struct Item {
    // The flags default to the usual case, so a row that gives just a type means a reference to a
    // typed object that the walk met.
    core::TypeDomainPattern type;
    bool reference = true;
    bool walked = true;
    bool typed = true;
};

// reportedItems holds indexes into items. An index appears twice when one item gives two errors.
struct Case {
    const char* what;
    std::vector<Item> items;
    std::vector<size_t> reportedItems;  // the item of each error, in order
};

using ConfigCheckersTest = test_support::StartedModuleTest;

// The criterion's type is a string of length 25 in each row. An item is reported when it brings an
// unlimited string, the excluded binary type, or no type in common with the criterion.
TEST_F(ConfigCheckersTest, ReportsUnusableContentItemsOnTheCriterion) {
    // One type with two separate faults, an unlimited string and the excluded binary type. It is
    // therefore reported twice, as {0, 0}.
    core::TypeDomainPattern both = string_type(0);
    both.add(core::type_id_binary_data);
    // In "several items" the string of length 10 shares the string type with the criterion and
    // passes. The unlimited string at index 1 and the number at index 2 are reported, which gives
    // {1, 2}. An item whose object cannot be found or has no type is passed over, but a typed
    // object with an empty type is reported.
    const Case cases[] = {
        {"empty content", {}, {}},
        {"unlimited string", {{string_type(0)}}, {0}},
        {"string the criterion shares", {{string_type(25)}}, {}},
        {"no common type", {{core::TypeDomainPattern(core::type_id_number)}}, {0}},
        {"unlimited string and the excluded type", {{both}}, {0, 0}},
        {"excluded type alone", {{core::TypeDomainPattern(core::type_id_binary_data)}}, {0}},
        {"no metadata reference", {{string_type(0), false}}, {}},
        {"an object the walk did not meet", {{string_type(0), true, false}}, {}},
        {"several items",
         {{string_type(10)}, {string_type(0)}, {core::TypeDomainPattern(core::type_id_number)}},
         {1, 2}},
        {"a typed object whose type lists nothing", {{core::TypeDomainPattern()}}, {0}},
        {"an object without a type", {{core::TypeDomainPattern(), true, true, false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto criterion = core::make_object<CheckedCriterion, IMDObject>();
        auto* filter = static_cast<CheckedCriterion*>(criterion.get());
        filter->type_ = string_type(25);
        ObjectsById objects;
        std::vector<core::GUID> itemIds;
        for (size_t i = 0; i < c.items.size(); ++i) {
            const Item& item = c.items[i];
            core::GUID id = core::make_guid("{00000000-0000-0000-0000-000000000100}");
            // Makes the ids distinct within a row: item 0 gets 1 in the first field, item 1 gets
            // 2. The root and the criterion have 0 there, so no id collides with theirs.
            id.Data1 = static_cast<uint32_t>(i + 1);
            // Stored before the branch on reference, so that itemIds keeps the same indexes as
            // items even when an item gets no object.
            itemIds.push_back(id);
            if (!item.reference) {
                // The content still gets an entry, but no object goes into the map, as there is no
                // id to look up.
                filter->content_.push_back(core::make_object<OtherValue, core::IUnknown>());
                continue;
            }
            auto reference = core::make_object<ContentItem, core::IUnknown>();
            static_cast<ContentItem*>(reference.get())->id_ = id;
            filter->content_.push_back(reference);
            core::InterfacePtr<IMDObject> object;
            if (item.typed) {
                object = core::make_object<TypedObject, IMDObject>();
                static_cast<TypedObject*>(object.get())->id_ = id;
                static_cast<TypedObject*>(object.get())->type_ = item.type;
            } else {
                object = core::make_object<UntypedObject, IMDObject>();
                static_cast<UntypedObject*>(object.get())->id_ = id;
            }
            // The map is the checker's only way from an id to its object. Leaving the object out
            // gives a reference that leads nowhere, and the object itself ends with this pass of
            // the loop.
            if (item.walked) objects.emplace(id, object);
        }
        auto root = core::make_object<Root, IMDObject>();
        static_cast<Root*>(root.get())->criteria_.push_back(criterion);

        auto checker = process_->createObject<IConfigChecker>(CLSID_FilterContentChecker);
        ASSERT_TRUE(checker);
        CheckErrorList errors;
        checker->check(root.get(), &objects, &errors);
        // Has to stop the test on a mismatch, because the loop below uses the error index to read
        // reportedItems.
        ASSERT_EQ(errors.size(), c.reportedItems.size());
        for (size_t e = 0; e < errors.size(); ++e) {
            // The error itself names the criterion and its content property. The item at fault
            // appears only as the single related entry, with its type property and no text.
            EXPECT_EQ(errors[e].objectId, criterion_id);
            EXPECT_EQ(errors[e].propertyId, content_property);
            EXPECT_EQ(errors[e].text, u"M5068");
            ASSERT_EQ(errors[e].related.size(), 1u);
            EXPECT_EQ(errors[e].related[0].objectId, itemIds[c.reportedItems[e]]);
            EXPECT_EQ(errors[e].related[0].propertyId, type_property);
            EXPECT_EQ(errors[e].related[0].text, u"");
        }
    }
}

// A tree object that checks itself by appending an error named after it; its children are of one
// class.
const core::GUID child_class = core::make_guid("{00000000-0000-0000-0000-0000000000C1}");
class SelfChecking final : public core::Implements<korvane::testing::MDObjectStub<IMDObject>, ISelfCheck> {
public:
    // Only the text is filled, with the object's name, so the list of texts shows which objects
    // were asked and in what order.
    void check(CheckErrorList* errors) override { errors->push_back(CheckError{{}, {}, name_, {}}); }
    int32_t childCount(const core::GUID& classId) override {
        return classId == child_class ? static_cast<int32_t>(children_.size()) : 0;
    }
    IMDObject* child(const core::GUID& classId, int32_t position) override {
        // Unlike Root above, a position out of range throws here, so the runner must stay below
        // childCount().
        return classId == child_class ? children_.at(static_cast<size_t>(position)).get() : nullptr;
    }
    core::wstring name_;
    std::vector<core::InterfacePtr<IMDObject>> children_;
};

// Takes the children by value and moves them in, so a whole tree can be written as one nested
// expression.
core::InterfacePtr<IMDObject> self_checking(const core::wstring& name,
                                            std::vector<core::InterfacePtr<IMDObject>> children = {}) {
    auto object = core::make_object<SelfChecking, IMDObject>();
    static_cast<SelfChecking*>(object.get())->name_ = name;
    static_cast<SelfChecking*>(object.get())->children_ = std::move(children);
    return object;
}

// The tree is a root with children a and b, and a has the child a1. Each step of a path goes from
// the objects reached so far to their children of one class.
TEST_F(ConfigCheckersTest, TheObjectCheckRunnerAsksWhatItsPathsReach) {
    const core::GUID CLSID_ObjectCheckRunner = core::make_guid("{F7268067-DDC9-4A43-8439-423415814BAE}");
    auto root = self_checking(u"root", {self_checking(u"a", {self_checking(u"a1")}), self_checking(u"b")});
    // The same key goes with each added and removed path, so the rows differ only in the paths.
    const core::GUID key = core::make_guid("{00000000-0000-0000-0000-0000000000A1}");
    // The rows hold pointers to these paths, so they have to outlive the loop below.
    const CheckPath empty;
    const CheckPath down{child_class};
    const CheckPath twoDown{child_class, child_class};
    // A path with one step, unlike the empty one. No object has children of the null class, so it
    // reaches nothing.
    const CheckPath nowhere{core::GUID{}};
    struct Case {
        const char* what;
        std::vector<const CheckPath*> added;
        std::vector<const CheckPath*> removed;
        std::vector<core::wstring> checked;
    };
    // With twoDown added before empty the result is a1 and then root, so the order of adding
    // decides and not the depth in the tree. Within one path the objects come in child order, as a
    // and b do.
    const Case cases[] = {
        {"no path", {}, {}, {}},
        {"the empty path reaches the root", {&empty}, {}, {u"root"}},
        {"one level down, in child order", {&down}, {}, {u"a", u"b"}},
        {"two levels down", {&twoDown}, {}, {u"a1"}},
        {"a class that leads nowhere", {&nowhere}, {}, {}},
        {"a path given twice is kept once", {&down, &down}, {}, {u"a", u"b"}},
        {"paths in the order added", {&twoDown, &empty}, {}, {u"a1", u"root"}},
        {"a removed path", {&down, &empty}, {&down}, {u"root"}},
        {"removing a path never added", {&empty}, {&twoDown}, {u"root"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new runner for each row, so no path is carried over from the row before.
        auto runner = process_->createObject<IPathChecker>(CLSID_ObjectCheckRunner);
        ASSERT_TRUE(runner);
        EXPECT_EQ(runner->classId(), CLSID_ObjectCheckRunner);
        // All paths are added before the first is removed, so a removal finds the complete set.
        for (const CheckPath* path : c.added) runner->addPath(&key, path);
        for (const CheckPath* path : c.removed) runner->removePath(&key, path);
        CheckErrorList errors;
        // No object map is passed: the runner finds its objects through the tree alone.
        runner->check(root.get(), nullptr, &errors);
        std::vector<core::wstring> checked;
        for (const CheckError& error : errors) checked.push_back(error.text);
        EXPECT_EQ(checked, c.checked);
    }
}

}  // namespace

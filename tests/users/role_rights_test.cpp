// The rights table of a role: objects made on demand, binding and resynchronising against the
// catalogue, the saved list, references and the content-object links.
#include "users/role_rights.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <vector>

#include "interfaces/config_storage.h"
#include "platform/core/file.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/persistence_storage.h"
#include "users/rights_catalogue.h"
#include "users_test_support.h"

namespace {

using core::GUID;
using korvane::IObjectRights;
using korvane::IRightsCatalogue;
using korvane::IRoleRights;
using korvane::RoleRights;
using users_test::guid_of;
namespace right_ids = korvane::right_ids;

const GUID object1 = guid_of(11);
const GUID object2 = guid_of(12);
const GUID role_graph_key = guid_of(90);

// A storage's site that holds the object it was given to until it is detached.
class HoldingSite final : public core::Implements<korvane::IConfigStorageSite> {
public:
    explicit HoldingSite(core::IUnknown* object) : held(object) {}
    void detach() override {
        ++detached;
        held = nullptr;
    }
    int detached = 0;
    core::InterfacePtr<core::IUnknown> held;
};

class RoleRightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalogue_ = core::make_object<korvane::RightsCatalogue, IRightsCatalogue>();
        auto graph = catalogue_->createGraph(role_graph_key);
        graph->add(core::null_guid, right_ids::read);
        graph->add(right_ids::read, right_ids::view);
        catalogue_->addNode(object1, core::null_guid, role_graph_key);
        catalogue_->addNode(object2, core::null_guid, role_graph_key);
        table_ = core::InterfacePtr<RoleRights>(new RoleRights());
        table_->setRoleId(guid_of(5));
    }
    core::InterfacePtr<IRightsCatalogue> catalogue_;
    core::InterfacePtr<RoleRights> table_;  // goes before the catalogue it may be bound to
};

core::wstring text_of(const RoleRights& table) {
    core::ListOutStream out;
    table.saveTo(out);
    return out.text();
}

core::InterfacePtr<RoleRights> table_from(const core::wstring& text) {
    core::InterfacePtr<RoleRights> table(new RoleRights());
    core::ListInStream in(text);
    table->loadFrom(in);
    return table;
}

std::vector<GUID> object_ids(IRoleRights& table) {
    std::vector<GUID> ids{guid_of(77)};  // cleared first
    table.objectIds(ids);
    return ids;
}

const core::wstring id11 = u"1000000b-1234-4567-8900-00000000000b";
const core::wstring id12 = u"1000000c-1234-4567-8900-00000000000c";
const core::wstring read_text = u"1c87578f-9e09-4ec0-a991-5629c87b1588";
const core::wstring view_text = u"aa6448f2-be0f-42ea-ba26-1af7f52b5b65";
const core::wstring use_text = u"c6de80da-a4f7-4ce9-bbeb-0b00ea564ec1";

TEST_F(RoleRightsTest, ObjectsAreMadeOnDemandWhileBound) {
    EXPECT_FALSE(table_->rightsFor(object1));  // unbound
    table_->bind(catalogue_.get());
    auto rights = table_->rightsFor(object1);
    ASSERT_TRUE(rights);
    EXPECT_EQ(-1, rights->get(right_ids::read)) << "a new map grants nothing";
    EXPECT_EQ(-1, rights->get(right_ids::view));
    EXPECT_EQ(rights, table_->rightsFor(object1));  // the same map again
    EXPECT_FALSE(table_->rightsFor(guid_of(13)));   // no node for it
    EXPECT_EQ(std::vector<GUID>{object1}, object_ids(*table_));
}

TEST_F(RoleRightsTest, SavesItsObjectsInOrderAndLoadsThemBack) {
    table_->bind(catalogue_.get());
    table_->rightsFor(object2)->set(right_ids::read, -1);
    table_->rightsFor(object1)->set(right_ids::read, 1);
    table_->rightsFor(object1)->set(right_ids::view, -1);
    const core::wstring expected = u"{1,{2,{" + id11 + u",{0," + read_text + u",1," + view_text + u",-1}},{" + id12 +
                                   u",{0," + read_text + u",-1," + view_text + u",-1}}}}";
    EXPECT_EQ(expected, text_of(*table_));

    // Through the persistence storages, as the configuration stores it.
    auto file = core::create_memory_file();
    auto out = core::open_out_persistence_storage(file.get());
    table_->save(out.get());
    core::close_persistence_storage(out.get());
    file->seek(0, core::seek_begin);
    auto in = core::open_in_persistence_storage(file.get());
    core::InterfacePtr<RoleRights> loaded(new RoleRights());
    loaded->load(in.get());
    EXPECT_EQ(expected, text_of(*loaded));
    EXPECT_FALSE(loaded->rightsFor(object1)->graph());  // not bound until the table is
}

TEST_F(RoleRightsTest, ReadsTolerantly) {
    struct Case {
        const char* what;
        core::wstring text;
        core::wstring expected;
    };
    const Case cases[] = {
        {"version 0 reads nothing more", u"{0,{1,{" + id11 + u",{0}}}}", u"{1,{0}}"},
        {"the count is not used", u"{1,{5,{" + id11 + u",{0," + read_text + u",-1}}}}",
         u"{1,{1,{" + id11 + u",{0," + read_text + u",-1}}}}"},
        {"a repeated object keeps its first map",
         u"{1,{2,{" + id11 + u",{0," + read_text + u",-1}},{" + id11 + u",{0," + read_text + u",1}}}}",
         u"{1,{1,{" + id11 + u",{0," + read_text + u",-1}}}}"},
        {"later items are skipped", u"{1,{1,{" + id11 + u",{0},7}},\"x\"}", u"{1,{1,{" + id11 + u",{0}}}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, text_of(*table_from(c.text)));
    }
    const core::wstring bad_texts[] = {u"{1}", u"{1,{1,{1}}}", u"{1,{1,{" + id11, u"{-1}"};
    for (const core::wstring& bad : bad_texts) {
        EXPECT_THROW(table_from(bad), core::ListStreamException) << core::to_utf8(bad);
    }
}

TEST_F(RoleRightsTest, BindingDropsLostObjectsAndDeniesWhatTheTableDoesNotHold) {
    // Saved when object 2 still existed and the graph had Use instead of View.
    auto table = table_from(u"{1,{3,{" + id11 + u",{0," + read_text + u",-1," + use_text + u",-1}},{" + id12 + u",{0," +
                            read_text + u",-1}},{" + u"10000063-1234-4567-8900-000000000063,{0}}}}");
    catalogue_->removeNode(object2);
    table->bind(catalogue_.get());
    EXPECT_EQ(std::vector<GUID>{object1}, object_ids(*table));
    auto rights = table->rightsFor(object1);
    EXPECT_EQ(-1, rights->get(right_ids::read));
    EXPECT_EQ(-1, rights->get(right_ids::view)) << "new in the graph: the table does not grant it";
    // Saved again, the table writes the right new to the graph as denied.
    EXPECT_EQ(u"{1,{1,{" + id11 + u",{0," + read_text + u",-1," + view_text + u",-1}}}}", text_of(*table));

    // A granted right keeps its grant; a right that joins the graph later is denied.
    auto granting = table_from(u"{1,{1,{" + id11 + u",{0," + read_text + u",1," + view_text + u",1}}}}");
    granting->bind(catalogue_.get());
    catalogue_->node(object1)->graph()->add(right_ids::view, right_ids::edit);
    catalogue_->addNode(guid_of(13), core::null_guid, role_graph_key);  // renews the id: binds again
    granting->bind(catalogue_.get());
    auto granted = granting->rightsFor(object1);
    EXPECT_EQ(1, granted->get(right_ids::read));
    EXPECT_EQ(1, granted->get(right_ids::view));
    EXPECT_EQ(-1, granted->get(right_ids::edit));
    EXPECT_EQ(-1, granting->rightsFor(guid_of(13))->get(right_ids::read)) << "an object newer than the table";
}

// The values of a stored table as a reader that takes a right missing from an object's block as
// granted reads them: object -> right -> value, from the stored list form
// {1,{count,{object,{0,right,value,...}},...}}.
std::map<GUID, std::map<GUID, int>> read_missing_as_granted(const core::wstring& text) {
    std::map<GUID, std::map<GUID, int>> objects;
    core::ListInStream in(text);
    in.getBeginOfList();
    if (in.getUnsigned() != 0) {
        in.getBeginOfList();
        in.getUnsigned();
        while (in.hasMoreItems()) {
            in.getBeginOfList();
            auto& rights = objects[in.getGUID()];
            in.getBeginOfList();
            in.getUnsigned();
            while (in.hasMoreItems()) {
                const GUID right = in.getGUID();
                rights[right] = in.getInt();
            }
            in.getEndOfList();
            in.getEndOfList();
        }
        in.getEndOfList();
    }
    return objects;
}

int granted_or_missing(const std::map<GUID, int>& rights, const GUID& right) {
    const auto found = rights.find(right);
    return found == rights.end() ? 1 : found->second;
}

// A stored table names every right of each object it lists, -1 for those the role does not grant,
// so that a reader taking a missing right as granted grants what this one grants and nothing more
// (Read -> View -> Edit). A table stored before (denials left out) reads as it always did: what it
// leaves out is denied, and it is stored whole when saved again.
TEST_F(RoleRightsTest, StoredTablesDenyWhatTheRoleDoesNotGrantToEveryReader) {
    auto graph = catalogue_->node(object1)->graph();
    graph->add(right_ids::view, right_ids::edit);
    const GUID rights[] = {right_ids::read, right_ids::view, right_ids::edit};
    struct Case {
        const char* what;
        std::vector<std::pair<GUID, int>> sets;  // on object 1, in order
        std::vector<int> expected;               // Read, View, Edit
    };
    const Case cases[] = {
        {"only Read granted", {{right_ids::read, 1}}, {1, -1, -1}},
        {"View granted (Read with it)", {{right_ids::view, 1}}, {1, 1, -1}},
        {"Edit granted, then View denied", {{right_ids::edit, 1}, {right_ids::view, -1}}, {1, -1, -1}},
        {"Read denied", {{right_ids::read, -1}}, {-1, -1, -1}},
        {"nothing set", {}, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::InterfacePtr<RoleRights> table(new RoleRights());
        table->bind(catalogue_.get());
        auto values = table->rightsFor(object1);
        for (const auto& [right, value] : c.sets) values->set(right, value);
        // Through the persistence storages, as the configuration stores it.
        auto file = core::create_memory_file();
        auto out = core::open_out_persistence_storage(file.get());
        table->save(out.get());
        core::close_persistence_storage(out.get());
        file->seek(0, core::seek_begin);
        auto in = core::open_in_persistence_storage(file.get());
        core::InterfacePtr<RoleRights> loaded(new RoleRights());
        loaded->load(in.get());
        const auto other = read_missing_as_granted(text_of(*table));
        ASSERT_EQ(1u, other.count(object1));
        loaded->bind(catalogue_.get());
        for (size_t i = 0; i < std::size(rights); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.expected[i], values->get(rights[i]));
            EXPECT_EQ(c.expected[i], loaded->rightsFor(object1)->get(rights[i]));
            EXPECT_EQ(c.expected[i], granted_or_missing(other.at(object1), rights[i]));
        }
    }

    // Stored before: only Read, granted, on object 1; View and Edit left out.
    const core::wstring edit_text = u"b7bab52d-c1b1-4bd8-8276-02db08d42352";
    auto old = table_from(u"{1,{1,{" + id11 + u",{0," + read_text + u",1}}}}");
    EXPECT_EQ(1, old->rightsFor(object1)->get(right_ids::read));  // unbound: the stored values
    EXPECT_EQ(-1, old->rightsFor(object1)->get(right_ids::view));
    EXPECT_EQ(u"{1,{1,{" + id11 + u",{0," + read_text + u",1}}}}", text_of(*old));
    old->bind(catalogue_.get());
    EXPECT_EQ(1, old->rightsFor(object1)->get(right_ids::read));
    EXPECT_EQ(-1, old->rightsFor(object1)->get(right_ids::view));
    EXPECT_EQ(-1, old->rightsFor(object1)->get(right_ids::edit));
    std::map<GUID, core::wstring> ordered = {{right_ids::read, read_text + u",1"},
                                             {right_ids::view, view_text + u",-1"},
                                             {right_ids::edit, edit_text + u",-1"}};
    core::wstring block;
    for (const auto& [right, text] : ordered) block += u"," + text;
    EXPECT_EQ(u"{1,{1,{" + id11 + u",{0" + block + u"}}}}", text_of(*old));
}

TEST_F(RoleRightsTest, BindsAgainOnlyWhenTheCatalogueChanged) {
    table_->bind(catalogue_.get());
    auto rights = table_->rightsFor(object1);
    rights->set(right_ids::read, -1);
    auto graph = rights->graph();
    graph->add(core::null_guid, right_ids::use);  // graphs do not renew the catalogue id

    rights->set(right_ids::use, 1);  // the right the graph gained

    table_->bind(catalogue_.get());  // same catalogue, same id: nothing is redone
    EXPECT_EQ(3u, static_cast<korvane::ObjectRights&>(*rights).values().size());
    graph->assign({right_ids::read, right_ids::view}, {{0, 1}});  // Use leaves the graph

    catalogue_->addNode(guid_of(13), core::null_guid, role_graph_key);  // renews the id
    table_->bind(catalogue_.get());
    EXPECT_EQ(2u, static_cast<korvane::ObjectRights&>(*rights).values().size()) << "Use went with the graph";
    EXPECT_EQ(-1, rights->get(right_ids::read));
    EXPECT_EQ(-1, rights->get(right_ids::use));

    table_->setRoleId(guid_of(6));  // unbinds
    EXPECT_FALSE(table_->rightsFor(guid_of(13)));
}

TEST_F(RoleRightsTest, ReferencesAreReportedAndRenamed) {
    class Visitor : public core::Implements<korvane::IReferenceVisitor> {
    public:
        void reference(const GUID& id, int flags) override {
            seen.push_back(id);
            EXPECT_EQ(0, flags);
        }
        bool rename(GUID& id) override {
            auto found = renames.find(id);
            if (found == renames.end()) return false;
            id = found->second;
            return true;
        }
        std::vector<GUID> seen;
        std::map<GUID, GUID> renames;
    };
    table_->bind(catalogue_.get());
    table_->rightsFor(object1)->set(right_ids::read, -1);
    table_->rightsFor(object2);
    core::InterfacePtr<Visitor> visitor(new Visitor());

    table_->reportReferences(visitor.get(), guid_of(1));  // another kind: nothing
    EXPECT_TRUE(visitor->seen.empty());
    table_->reportReferences(visitor.get(), korvane::IReferenceVisitor::iid);
    EXPECT_EQ((std::vector<GUID>{object1, object2}), visitor->seen);

    table_->renameReferences(visitor.get(), korvane::IReferenceVisitor::iid);  // no change
    EXPECT_EQ((std::vector<GUID>{object1, object2}), object_ids(*table_));

    visitor->renames = {{object1, guid_of(20)}};
    table_->renameReferences(visitor.get(), korvane::IReferenceVisitor::iid);
    EXPECT_EQ((std::vector<GUID>{object2, guid_of(20)}), object_ids(*table_));
    EXPECT_EQ(-1, table_->rightsFor(guid_of(20))->get(right_ids::read));

    visitor->renames = {{guid_of(20), object2}};  // two maps under one id: the later stays
    table_->renameReferences(visitor.get(), korvane::IReferenceVisitor::iid);
    EXPECT_EQ(std::vector<GUID>{object2}, object_ids(*table_));
    EXPECT_EQ(-1, table_->rightsFor(object2)->get(right_ids::read));
}

TEST(RoleRights, IsAContentObjectOfItsClass) {
    auto table = core::make_object<RoleRights, IRoleRights>();
    auto same = core::query_interface<IRoleRights>(table.get());
    core::InterfacePtr<IRoleRights> asContent;
    table->queryInterface(IRoleRights::role_content_iid, asContent.putVoid());
    EXPECT_EQ(table.get(), asContent.get());
    auto serializable = core::query_interface<core::ISerializableObject>(table.get());
    ASSERT_TRUE(serializable);
    EXPECT_EQ(korvane::CLSID_RoleRights, *serializable->classId());
    EXPECT_TRUE(core::is_null(table->roleId()));
    EXPECT_TRUE(object_ids(*table).empty());

    // The owner holds the content and the content its owner, and the storage's site holds the
    // content too: destroy ends both cycles.
    auto owner = core::make_object<RoleRights, IRoleRights>();
    auto ownerLink = core::query_interface<korvane::IContentOwner>(owner.get());
    auto contentOwner = core::query_interface<korvane::IContentOwner>(table.get());
    auto lifetime = core::query_interface<korvane::IContentLifetime>(table.get());
    core::InterfacePtr<HoldingSite> site(new HoldingSite(table.get()));
    contentOwner->setOwner(owner.get());
    core::query_interface<korvane::IConfigStorageClient>(table.get())->setSite(site.get());
    ownerLink->setOwner(table.get());
    EXPECT_EQ(static_cast<core::IUnknown*>(static_cast<IRoleRights*>(owner.get())), contentOwner->owner());
    lifetime->destroy();
    EXPECT_FALSE(contentOwner->owner());
    EXPECT_EQ(1, site->detached);
    EXPECT_FALSE(site->held);
    core::query_interface<korvane::IContentLifetime>(owner.get())->destroy();
}

}  // namespace

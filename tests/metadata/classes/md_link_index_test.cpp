// The metadata link index over configurations with test classes of other modules: BasedOn lists
// resolved by walks or from caches, the inverse question, users by id sets, and a second
// configuration with the same ids beside the cached one.
#include "metadata/classes/md_link_index.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "metadata/metadata_test_support.h"
#include "metadata/test_md_classes.h"

using namespace korvane;
using metadata_test::holder_class;
using metadata_test::id_set_class;
using metadata_test::plain_class;
using metadata_test::test_part_class;

namespace {

using Objects = std::vector<core::InterfacePtr<IMDObject>>;

core::GUID id_of(uint32_t n) {
    core::GUID id{};
    id.Data1 = n;
    return id;
}

std::vector<core::GUID> ids_of(const Objects& objects) {
    std::vector<core::GUID> ids;
    for (const auto& object : objects) ids.push_back(object->id());
    return ids;
}

std::vector<core::GUID> sorted(std::vector<core::GUID> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

class MDLinkIndexTest : public metadata_test::ValuesTest {
protected:
    void SetUp() override {
        ValuesTest::SetUp();
        metadata_test::register_test_md_classes(service());
        index_ = core::current_service<IMDLinkIndex>();
    }
    void TearDown() override {
        if (index_) index_->clear();
        index_ = nullptr;
        ValuesTest::TearDown();
    }
    // An object of the class with that id under the test part of the root, naming `basedOn`.
    IMDObject* put(IConfiguration* root, const core::GUID& classId, uint32_t id, std::vector<uint32_t> basedOn = {}) {
        auto object = md_create_object(service(), classId);
        object->setId(id_of(id));
        std::vector<core::Value> references;
        for (uint32_t target : basedOn) {
            const core::GUID targetId = id_of(target);
            references.emplace_back();
            make_md_ref(references.back(), &targetId);
        }
        object->setPropertyById(md_property::based_on, core::Value(make_md_ref_list(references)));
        root->findPart(test_part_class)->insertChild(-1, object.get());
        return object.get();
    }
    // A root with A (1), B (2), holders H1 (10: A, B, a missing 99) and H2 (11: A), a plain object
    // naming A (12) and an id set holding A (20).
    core::InterfacePtr<IConfiguration> linkedRoot() {
        auto root = storedRoot();
        put(root.get(), plain_class, 1);
        put(root.get(), plain_class, 2);
        put(root.get(), holder_class, 10, {1, 2, 99});
        put(root.get(), holder_class, 11, {1});
        put(root.get(), plain_class, 12, {1});
        auto users = put(root.get(), id_set_class, 20);
        static_cast<metadata_test::TestIdSetObject*>(users)->ids = {id_of(1)};
        return root;
    }
    IMDObject* find(IConfiguration* root, uint32_t id) { return root->objectWithId(id_of(id)).get(); }

    core::InterfacePtr<IMDLinkIndex> index_;
};

TEST_F(MDLinkIndexTest, IsMadeOnlyInsideAnAggregate) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(core::E_FAIL, core::create_aggregate_only<MDLinkIndex>(nullptr, IMDLinkIndex::iid, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(core::E_POINTER, core::create_aggregate_only<MDLinkIndex>(nullptr, IMDLinkIndex::iid, nullptr));
    ASSERT_TRUE(index_);
    EXPECT_EQ(index_.get(), core::current_service<IMDLinkIndex>().get());
}

TEST_F(MDLinkIndexTest, WalksResolveBasedOnListsInOrder) {
    auto root = linkedRoot();
    Objects out;
    index_->basedOnList(find(root.get(), 10), out);
    EXPECT_EQ((std::vector<core::GUID>{id_of(1), id_of(2)}), ids_of(out));
    // A walk appends.
    index_->basedOnList(find(root.get(), 11), out);
    EXPECT_EQ((std::vector<core::GUID>{id_of(1), id_of(2), id_of(1)}), ids_of(out));
    out.clear();
    index_->basedOnThis(find(root.get(), 1), out);
    EXPECT_EQ((std::vector<core::GUID>{id_of(10), id_of(11)}), sorted(ids_of(out)));
}

TEST_F(MDLinkIndexTest, CachesAnswerUntilCleared) {
    auto root = linkedRoot();
    index_->rebuild(korvane::md_object_of(root.get()));
    Objects out{core::InterfacePtr<IMDObject>(find(root.get(), 2))};
    index_->basedOnThis(find(root.get(), 1), out);  // the cached list replaces the contents
    EXPECT_EQ((std::vector<core::GUID>{id_of(10), id_of(11)}), sorted(ids_of(out)));
    out.clear();
    index_->basedOnThis(find(root.get(), 2), out);
    EXPECT_EQ(std::vector<core::GUID>{id_of(10)}, ids_of(out));

    // H2 now names B; a second rebuild keeps the entries of the first.
    const core::GUID b = id_of(2);
    core::Value reference;
    make_md_ref(reference, &b);
    find(root.get(), 11)->setPropertyById(md_property::based_on, core::Value(make_md_ref_list({reference})));
    index_->rebuild(korvane::md_object_of(root.get()));
    out.clear();
    index_->basedOnList(find(root.get(), 11), out);
    EXPECT_EQ(std::vector<core::GUID>{id_of(1)}, ids_of(out));

    index_->clear();
    out.clear();
    index_->basedOnList(find(root.get(), 11), out);
    EXPECT_EQ(std::vector<core::GUID>{id_of(2)}, ids_of(out));
    out.clear();
    index_->basedOnThis(find(root.get(), 2), out);
    EXPECT_EQ((std::vector<core::GUID>{id_of(10), id_of(11)}), sorted(ids_of(out)));
}

TEST_F(MDLinkIndexTest, UsersAreTheIdSetsHoldingTheObject) {
    auto root = linkedRoot();
    Objects out;
    index_->usersOf(find(root.get(), 1), out);
    EXPECT_EQ(std::vector<core::GUID>{id_of(20)}, ids_of(out));
    out.clear();
    index_->usersOf(find(root.get(), 2), out);
    EXPECT_TRUE(out.empty());
    auto lone = md_create_object(service(), plain_class);  // no root
    index_->usersOf(lone.get(), out);
    index_->basedOnList(lone.get(), out);
    index_->basedOnThis(lone.get(), out);
    EXPECT_TRUE(out.empty());
    // An object without a BasedOn property has an empty list.
    index_->basedOnList(root->findPart(CLSID_MDMainPart), out);
    EXPECT_TRUE(out.empty());
}

TEST_F(MDLinkIndexTest, AnotherConfigurationWithTheSameIdsIsWalked) {
    auto first = linkedRoot();
    auto second = storedRoot();
    put(second.get(), plain_class, 1);
    put(second.get(), plain_class, 2);
    put(second.get(), holder_class, 10, {2});
    index_->rebuild(korvane::md_object_of(first.get()));

    Objects out;
    index_->basedOnList(find(second.get(), 10), out);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(find(second.get(), 2), out[0].get());
    out.clear();
    index_->basedOnThis(find(second.get(), 1), out);
    EXPECT_TRUE(out.empty());
    // The first configuration is still answered from the caches.
    index_->basedOnList(find(first.get(), 10), out);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(find(first.get(), 1), out[0].get());
}

}  // namespace

// The rights of the top-level classes on the real rights catalogue: Interface declares Use and its
// objects enter the catalogue while attached; a Role hands out its rights table from the content
// store, shared or a copy, stamped with its current id.
#include <gtest/gtest.h>

#include "interfaces/rights.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/guid_text.h"
#include "platform/core/text.h"

using namespace korvane;

namespace {

class TopLevelRightsTest : public metadata_test::ValuesTest {};

TEST_F(TopLevelRightsTest, InterfaceDeclaresUseUnderTheConfiguration) {
    auto root = storedRoot();
    IRightsCatalogue* catalogue = root->rightsTable();
    ASSERT_NE(nullptr, catalogue);
    auto classNode = catalogue->node(CLSID_MDInterface);
    ASSERT_TRUE(classNode);
    std::vector<core::GUID> rights;
    classNode->graph()->items(rights);
    // Declared once: a second declaration would have added Use again.
    EXPECT_EQ(std::vector<core::GUID>{right_ids::use}, rights);
    EXPECT_EQ(CLSID_MDInterface, classNode->graph()->key());
    EXPECT_EQ(CLSID_MDConfiguration, catalogue->parentNode(CLSID_MDInterface));

    IMDObject* object =
        metadata_test::ValuesTest::add(korvane::md_object_of(root.get()), CLSID_MDInterface);
    std::vector<core::GUID> children;
    catalogue->childNodes(CLSID_MDInterface, children);
    EXPECT_EQ(std::vector<core::GUID>{object->id()}, children);
    object->detach();
    children.clear();
    catalogue->childNodes(CLSID_MDInterface, children);
    EXPECT_TRUE(children.empty());
    EXPECT_FALSE(catalogue->node(object->id()));
}

TEST_F(TopLevelRightsTest, RoleHandsOutItsTableStampedWithItsId) {
    auto root = storedRoot();
    IMDObject* role = add(korvane::md_object_of(root.get()), CLSID_MDRole);
    auto rights = core::query_interface<IRoleObject>(role);
    ASSERT_TRUE(rights);
    const std::string key = core::to_utf8(core::to_string(role->id())) + ".0";
    const std::string tableClass = core::to_utf8(core::to_string(CLSID_RoleRights));

    auto shared = rights->rightsTable(false);
    ASSERT_TRUE(shared);
    EXPECT_EQ(role->id(), shared->roleId());
    EXPECT_EQ(shared.get(), rights->rightsTable(false).get());
    // No entry yet: no copy of its own.
    EXPECT_FALSE(rights->rightsTable(true));
    EXPECT_TRUE(rights->saveContent());
    auto copy = rights->rightsTable(true);
    ASSERT_TRUE(copy);
    EXPECT_NE(shared.get(), copy.get());
    EXPECT_EQ(role->id(), copy->roleId());
    const std::vector<std::string> expected = {"load " + key + " " + tableClass, "load " + key + " " + tableClass,
                                               "read " + key + " " + tableClass, "save " + key,
                                               "read " + key + " " + tableClass};
    EXPECT_EQ(expected, store().calls);

    // Every table follows the role's current id.
    const core::GUID renamed = core::make_guid("{00000000-0000-0000-0000-0000000000C1}");
    role->setId(renamed);
    store().entries[u"{00000000-0000-0000-0000-0000000000C1}.0"] = store().entries.begin()->second;
    EXPECT_EQ(renamed, rights->rightsTable(false)->roleId());
    EXPECT_EQ(renamed, rights->rightsTable(true)->roleId());
}

TEST_F(TopLevelRightsTest, RoleWithoutAStoreHasNoTable) {
    auto root = newRoot();  // no content store
    IMDObject* role = add(korvane::md_object_of(root.get()), CLSID_MDRole);
    auto rights = core::query_interface<IRoleObject>(role);
    EXPECT_FALSE(rights->rightsTable(false));
    EXPECT_FALSE(rights->rightsTable(true));
    auto lone = md_create_object(service(), CLSID_MDRole);  // no root
    EXPECT_FALSE(core::query_interface<IRoleObject>(lone.get())->rightsTable(false));
}

}  // namespace

// The rights of the current user: ordinary users by their roles, the built-in user by the
// Administration right and the configuration's default role.
#include "users/user_rights.h"

#include <gtest/gtest.h>

#include "fakes/fake_md_roles.h"
#include "users/rights_catalogue.h"
#include "users/user_login.h"
#include "users_test_support.h"

namespace {

using core::GUID;
using korvane::InfoBaseUser;
using users_test::guid_of;
namespace right_ids = korvane::right_ids;

// Checks the decision on a user's right to an object, using a real rights catalogue over a fake
// configuration. The catalogue is attached and given its graph and node first; the roles' tables
// are then bound to it and filled. An ordinary session is decided by the user's roles, a built-in
// one by the default role, apart from Administration. The session flag picks the path, not the
// user's id.
TEST(UserRights, ByRolesOrForTheBuiltInUserByTheDefaultRole) {
    const GUID object = guid_of(10), reader = guid_of(20), denier = guid_of(21);
    core::InterfacePtr<korvane::testing::FakeMDConfiguration> configuration(
        new korvane::testing::FakeMDConfiguration());
    auto catalogue = core::make_object<korvane::RightsCatalogue, korvane::IRightsCatalogue>();
    catalogue->attach(configuration.get());
    // The graph holds the read right alone, which puts right_ids::use outside it for the object
    // added next.
    catalogue->createGraph(guid_of(90))->add(core::null_guid, right_ids::read);
    catalogue->addNode(object, core::null_guid, guid_of(90));
    auto& granting = configuration->addRole(reader);
    granting.stored->bind(catalogue.get());
    // In a role's table 1 grants the right and -1, used for the other role below, denies it.
    granting.stored->rightsFor(object)->set(right_ids::read, 1);
    auto& denying = configuration->addRole(denier);
    denying.stored->bind(catalogue.get());
    denying.stored->rightsFor(object)->set(right_ids::read, -1);
    const GUID empty = guid_of(22);
    configuration->addRole(empty);  // a table that stores nothing
    auto check = core::query_interface<korvane::IRightsCheck>(catalogue.get());

    InfoBaseUser ordinary;
    ordinary.id = guid_of(1);
    ordinary.roles = {denier};
    InfoBaseUser nobody;
    nobody.id = guid_of(2);
    InfoBaseUser unstored;
    unstored.id = guid_of(3);
    unstored.roles = {empty};
    InfoBaseUser builtin;
    builtin.id = korvane::builtin_user_id;
    builtin.roles = {reader};  // not consulted for the built-in user
    InfoBaseUser impostor;     // a stored record with the built-in id: its roles decide
    impostor.id = korvane::builtin_user_id;
    impostor.roles = {denier};

    struct Case {
        const char* what;
        // Kept by reference, so the users above must outlive the table of cases.
        const InfoBaseUser& user;
        bool builtinSession;
        GUID right;
        GUID defaultRole;
        bool expected;
    };
    // The inputs are set against each other so that a wrong source shows. Ordinary users get
    // reader as the default role, which grants read, yet false is expected: their default role has
    // no say. The built-in user holds reader himself but is denied when the default role is
    // denier. With a null default role he is granted the right.
    const Case cases[] = {
        {"ordinary user, denied by the role", ordinary, false, right_ids::read, reader, false},
        {"ordinary user, a right outside the graph", ordinary, false, right_ids::use, reader, false},
        {"ordinary user, Administration", ordinary, false, right_ids::administration, reader, false},
        {"user without roles", nobody, false, right_ids::read, reader, false},
        {"role whose table stores nothing", unstored, false, right_ids::read, reader, false},
        {"built-in user, Administration", builtin, true, right_ids::administration, denier, true},
        {"built-in user, no default role", builtin, true, right_ids::read, core::null_guid, true},
        {"built-in user, default role grants", builtin, true, right_ids::read, reader, true},
        {"built-in user, default role denies", builtin, true, right_ids::read, denier, false},
        {"built-in id outside an empty list, Administration", impostor, false, right_ids::administration,
         core::null_guid, false},
        {"built-in id outside an empty list, by its roles", impostor, false, right_ids::read, core::null_guid, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, korvane::user_has_right(c.user, c.builtinSession, object, c.right, *check, c.defaultRole))
            << c.what;
    }
}

}  // namespace

// The file infobase through its main interface IInfoBase, as the host and the other subsystems
// reach it: the connection facts, the nested modes, log-in and the database component.
#include <gtest/gtest.h>

#include <functional>

#include "infobase/file_infobase.h"
#include "infobase/infobase_exception.h"
#include "infobase/infobase_service.h"
#include "infobase_test_support.h"
#include "interfaces/active_user.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_params.h"
#include "interfaces/infobase_user.h"
#include "platform/core/result.h"

using namespace korvane;

namespace {

using infobase_test::error_code;
using infobase_test::file_string;

// Drives a file infobase through IInfoBase, obtained by queryInterface from the concrete object
// that InfoBaseService connects. Each test works in its own temporary directory, creates the
// infobase there with open mode 2 and a locale, and then follows one part of its life: the facts
// of a connection, the nesting of modes, or log-in before the database is opened. Refusals are
// compared by infobase error code.
core::InterfacePtr<IInfoBase> main_interface(FileInfoBase* infoBase) {
    core::InterfacePtr<IInfoBase> result;
    EXPECT_EQ(core::S_OK, infoBase->queryInterface(IInfoBase::iid, result.putVoid()));
    return result;
}

}  // namespace

TEST(InfoBaseInterface, AnswersTheConnectionFacts) {
    infobase_test::TempDir dir;
    // Assigning null drops this connection at once. The infobase then exists on disk for the
    // second connect, and activeUsers() below lists one user, not two.
    InfoBaseService::connectFile(file_string(dir.file("ib"), u"Locale=en_US"), 2, u"Config") = nullptr;
    auto infoBase = InfoBaseService::connectFile(file_string(dir.file("ib")), 3, u"Z7K5");
    auto ib = main_interface(infoBase.get());
    ASSERT_TRUE(ib);
    EXPECT_EQ(file_string(dir.file("ib")), ib->connectionString());
    EXPECT_EQ(0, ib->openMode()) << "mode 3 is taken as 0";
    EXPECT_EQ(u"Z7K5", ib->applicationId());
    EXPECT_EQ(infoBase->hostName(), ib->hostName());
    EXPECT_NE(0, ib->connectionId());
    // The second connection string names no locale, so this value comes from what was stored when
    // the infobase was created.
    EXPECT_EQ("en_US", ib->params().localeName);
    EXPECT_EQ(100, ib->logInfo().eventLogSetting);
    EXPECT_TRUE(ib->eventLog());

    const std::vector<ActiveUser> users = ib->activeUsers();
    ASSERT_EQ(1u, users.size());
    EXPECT_EQ(ib->connectionId(), users[0].connectId);
    EXPECT_EQ(u"Z7K5", users[0].appId);
}

TEST(InfoBaseInterface, NestsExclusiveAndSharedModes) {
    infobase_test::TempDir dir;
    auto infoBase = InfoBaseService::connectFile(file_string(dir.file("ib"), u"Locale=en_US"), 2, u"Config");
    auto ib = main_interface(infoBase.get());
    ASSERT_TRUE(ib);
    ib->beginExclusive();
    // Begin returns the depth reached and end returns the depth left, so the second begin gives 2
    // and the first end gives 1. An end with nothing open stays at 0 and does not go negative.
    EXPECT_EQ(2, ib->beginExclusive());
    // Shared mode inside exclusive is refused, and the refusal leaves the depth alone: the next
    // endExclusive() still returns 1.
    EXPECT_EQ(13, error_code([&] { ib->beginShared(); }));
    EXPECT_EQ(1, ib->endExclusive());
    ib->endExclusive();
    EXPECT_EQ(0, ib->endExclusive()) << "nothing left to leave";

    ib->beginShared();
    EXPECT_EQ(2, ib->beginShared());
    // The opposite nesting has its own code, 12, and likewise leaves the shared depth at 2.
    EXPECT_EQ(12, error_code([&] { ib->beginExclusive(); }));
    EXPECT_EQ(1, ib->endShared());
    ib->endShared();
    EXPECT_EQ(0, ib->endShared());
}

TEST(InfoBaseInterface, LogsInAndOpensTheDatabaseComponent) {
    infobase_test::TempDir dir;
    auto infoBase = InfoBaseService::connectFile(file_string(dir.file("ib"), u"Locale=en_US"), 2, u"Config");
    auto ib = main_interface(infoBase.get());
    ASSERT_TRUE(ib);
    InfoBaseUser user;
    EXPECT_FALSE(ib->currentUser(user));
    // Opening the database before log-in raises code 18 and leaves no database component behind.
    EXPECT_EQ(18, error_code([&] { ib->openDatabase(0); }));
    EXPECT_FALSE(ib->database());

    // No users have been added to this new infobase, so an empty name and password log in.
    ib->logIn(u"", u"");
    EXPECT_TRUE(ib->currentUser(user));
    ib->openDatabase(0);
    auto database = ib->database();
    ASSERT_TRUE(database);
    // Both routes must lead to the same component, since a second one would have a state of its
    // own.
    EXPECT_EQ(infoBase->database().get(), database.get());
    EXPECT_EQ(0, database->openMode());
    ib->closeDatabase();
    EXPECT_FALSE(ib->database());
}

// The file infobase's work objects on a real infobase: the database component and the access
// levels it sets, the object manager bound to it, the object-number registry, and maintenance.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fakes/marked_messages.h"
#include "infobase/file_infobase.h"
#include "infobase/infobase_exception.h"
#include "infobase/infobase_service.h"
#include "infobase_test_support.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase_maintenance.h"
#include "interfaces/object_numbers.h"
#include "platform/core/icontext.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"
#include "platform/host/recording_stand_ins.h"
#include "platform/host/script_engine.h"

using namespace korvane;

namespace {

using infobase_test::error_code;
using infobase_test::file_string;

core::InterfacePtr<FileInfoBase> open_logged_in(const infobase_test::TempDir& dir) {
    InfoBaseService::connect(file_string(dir.file("ib"), u"Locale=en_US"), 2, u"Config") = nullptr;
    auto infoBase = InfoBaseService::connect(file_string(dir.file("ib")), 0, u"");
    infoBase->logIn(u"", u"");
    return infoBase;
}

TEST(FileInfoBaseWork, NothingOpensBeforeLogIn) {
    infobase_test::TempDir dir;
    InfoBaseService::connect(file_string(dir.file("ib"), u"Locale=en_US"), 2, u"Config") = nullptr;
    auto infoBase = InfoBaseService::connect(file_string(dir.file("ib")), 0, u"");
    EXPECT_EQ(18, error_code([&] { infoBase->openDatabase(0); }));
    EXPECT_EQ(18, error_code([&] { infoBase->openObjectManager(); }));
    EXPECT_EQ(18, error_code([&] { infoBase->openConfiguration(); }));
    EXPECT_FALSE(infoBase->database());
}

TEST(FileInfoBaseWork, DatabaseComponentAndAccessLevels) {
    infobase_test::TempDir dir;
    auto infoBase = open_logged_in(dir);
    infoBase->openDatabase(0);
    auto database = infoBase->database();
    ASSERT_TRUE(database);
    EXPECT_EQ(lodrix::access_database_mode0, infoBase->engine()->accessLevel());
    EXPECT_EQ(0, database->mode());
    infoBase->openDatabase(1);
    EXPECT_EQ(database.get(), infoBase->database().get()) << "made once, opened again";
    EXPECT_EQ(lodrix::access_shared, infoBase->engine()->accessLevel());
    EXPECT_EQ(1, database->mode());
    infoBase->closeDatabase();
    EXPECT_FALSE(infoBase->database());
    EXPECT_EQ(lodrix::access_open, infoBase->engine()->accessLevel());

    // Shared mode entered with the component open keeps the level of its mode.
    infoBase->openDatabase(0);
    infoBase->beginShared();
    EXPECT_EQ(lodrix::access_database_mode0, infoBase->engine()->accessLevel());
    infoBase->endShared();
    EXPECT_EQ(lodrix::access_database_mode0, infoBase->engine()->accessLevel());
    infoBase->closeDatabase();
    EXPECT_EQ(lodrix::access_open, infoBase->engine()->accessLevel());

    // Shared mode stays shared after the component goes.
    infoBase->beginShared();
    infoBase->openDatabase(1);
    infoBase->closeDatabase();
    EXPECT_EQ(lodrix::access_shared, infoBase->engine()->accessLevel());
    infoBase->endShared();

    // Exclusive mode is kept by both.
    infoBase->beginExclusive();
    infoBase->openDatabase(0);
    EXPECT_EQ(lodrix::access_exclusive, infoBase->engine()->accessLevel());
    infoBase->closeDatabase();
    EXPECT_EQ(lodrix::access_exclusive, infoBase->engine()->accessLevel());
    infoBase->endExclusive();
    EXPECT_EQ(lodrix::access_open, infoBase->engine()->accessLevel());
}

TEST(FileInfoBaseWork, ObjectManagerFollowsTheDatabaseComponent) {
    infobase_test::TempDir dir;
    auto infoBase = open_logged_in(dir);
    infoBase->openDatabase(0);
    infoBase->openObjectManager();
    auto manager = infoBase->objectManager();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->classes().empty()) << "no class providers without a configuration";
    core::InterfacePtr<IStoredObject> object;
    uint8_t id[16] = {1};
    manager->object(object, TableRecordRef(5, id));
    EXPECT_FALSE(object);
    core::InterfacePtr<ICodeLock> lock;
    manager->acquireCodeLock(lock, core::GUID(), u"000001");
    EXPECT_TRUE(lock);
    lock = nullptr;
    // The database component's transactions reach the manager.
    auto database = infoBase->database();
    database->beginTransaction();
    database->rollbackTransaction();
    infoBase->openObjectManager();
    EXPECT_NE(manager.get(), infoBase->objectManager().get()) << "opening again replaces it";
    infoBase->closeObjectManager();
    EXPECT_FALSE(infoBase->objectManager());
    infoBase->closeDatabase();
}

TEST(FileInfoBaseWork, ConfigurationOpensTheObjectNumbers) {
    infobase_test::TempDir dir;
    auto infoBase = open_logged_in(dir);
    infoBase->openConfiguration();
    auto numbers = infoBase->objectNumbers();
    ASSERT_TRUE(numbers);
    infoBase->openConfiguration();
    EXPECT_NE(numbers.get(), infoBase->objectNumbers().get()) << "opening again replaces the registry";
    infoBase->resetConfiguration();
    infoBase->closeConfiguration();
    EXPECT_FALSE(infoBase->objectNumbers());
    EXPECT_FALSE(infoBase->configurationRoot());
}

TEST(FileInfoBaseWork, MaintenanceRunsUnderExclusiveMode) {
    infobase_test::TempDir dir;
    auto infoBase = open_logged_in(dir);
    auto maintenance = core::query_interface<IInfoBaseMaintenance>(static_cast<IInfoBaseWork*>(infoBase.get()));
    ASSERT_TRUE(maintenance);
    maintenance->check();
    maintenance->compact();
    EXPECT_EQ(lodrix::access_open, infoBase->engine()->accessLevel());
}

class ScriptEnvironmentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        process_ = host::start_process();
        // The host's message table would replace the marked texts the other tests of this program read.
        core::register_message_table(&korvane::testing::marked_message);
        host::register_recording_stand_ins(*process_, false, true);
        host::clear_recorded_calls();
    }
    void TearDown() override { host::stop_process(*process_); }
    static size_t count(const std::vector<std::string>& calls, const std::string& text) {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), text));
    }
    core::InterfacePtr<core::SCOM_Process> process_;
};

TEST_F(ScriptEnvironmentTest, ExternalConnectionSymbolsAndTheGlobalExtensions) {
    infobase_test::TempDir dir;
    auto infoBase = open_logged_in(dir);
    EXPECT_EQ(18, error_code([&] {
        auto other = InfoBaseService::connect(file_string(dir.file("ib")), 0, u"");
        other->openScriptEnvironment(1);
    }));
    host::clear_recorded_calls();
    infoBase->openScriptEnvironment(1);
    const auto calls = host::recorded_calls();
    EXPECT_EQ(count(calls, "engine.defineSymbol ExternalConnection"), 1u);
    EXPECT_EQ(count(calls, "engine.defineSymbol Server"), 1u);
    EXPECT_EQ(count(calls, "engine.defineSymbol Client"), 0u);
    auto global = core::query_interface<core::IContext>(infoBase->globalContext().get());
    ASSERT_TRUE(global);
    EXPECT_GT(global->getNProps(), 0) << "the global extension's properties are merged";
    infoBase->closeScriptEnvironment();
    EXPECT_FALSE(infoBase->globalContext());
}

TEST_F(ScriptEnvironmentTest, AFailureTakesTheEnvironmentDown) {
    infobase_test::TempDir dir;
    auto infoBase = open_logged_in(dir);
    process_->revokeClass(host::CLSID_ScriptEngine);
    EXPECT_THROW(infoBase->openScriptEnvironment(0), core::Exception);
    EXPECT_FALSE(infoBase->globalContext());
}

}  // namespace

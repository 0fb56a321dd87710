// A module's class list: tail order, registration as one, revocation at unload.
#include "platform/core/scom_module.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/core/object.h"
#include "platform/core/scom_process.h"

namespace {

using namespace core;

// Follows a module's class records from being linked in, through registration with a process, to
// unload. The fixture links three records, all creating the same class, into a new module before
// each test. They share one callback that counts up on start and down on stop, so a test can see
// how many records were told.
class IRegisteredThing : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{F1000000-0000-0000-0000-000000000001}");
};
class RegisteredThing : public Implements<IRegisteredThing> {};

constexpr GUID thing_clsids[] = {
    make_guid("{F2000000-0000-0000-0000-000000000001}"),
    make_guid("{F2000000-0000-0000-0000-000000000002}"),
    make_guid("{F2000000-0000-0000-0000-000000000003}"),
};

int g_started = 0;
void count_object_main(bool starting) { g_started += starting ? 1 : -1; }

struct ModuleFixture : ::testing::Test {
    void SetUp() override {
        for (size_t i = 0; i < records.size(); ++i) {
            records[i] = make_class_record(thing_clsids[i], &create_instance<RegisteredThing>);
            records[i].objectMain = &count_object_main;
            register_class_record(module, records[i]);
        }
    }
    // Declared before the module and so destroyed after it; the module's list points at these very
    // elements.
    std::array<SCOM_ClassRecord, 3> records{};
    SCOM_Module module;
};

TEST_F(ModuleFixture, RecordsKeepTheOrderOfTheirRegistrars) {
    ASSERT_EQ(module.records().size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(module.records()[i], &records[i]);
    // A record appended again stays where it is (the list would otherwise loop).
    register_class_record(module, records[0]);
    // This record is already the tail, so linking it again must not make it point at itself.
    register_class_record(module, records[2]);
    EXPECT_EQ(module.records().size(), 3u);
    EXPECT_EQ(records[2].next, nullptr);
}

TEST_F(ModuleFixture, RegistersAndRevokesAsOne) {
    auto process = SCOM_Process::create();
    module.registerAll(process.get());
    EXPECT_EQ(process->registeredClasses(), (std::vector<GUID>{thing_clsids[0], thing_clsids[1], thing_clsids[2]}));
    module.revokeAll(process.get());
    EXPECT_TRUE(process->registeredClasses().empty());
    module.registerAll(nullptr);
    module.revokeAll(nullptr);
}

TEST_F(ModuleFixture, StartAndStopNotifyEveryRecordOnce) {
    // The counter is global and another test moves it too, so it is set to a known value first.
    g_started = 0;
    module.initialize();
    // A second start must not notify again: the count stays at 3, one for each record.
    module.initialize();
    EXPECT_EQ(g_started, 3);
    module.cleanup();
    EXPECT_EQ(g_started, 0);
}

TEST_F(ModuleFixture, UnloadWithoutRevokingStillRevokes) {
    auto process = SCOM_Process::create();
    module.initialize();
    module.registerAll(process.get());
    module.cleanup();
    EXPECT_TRUE(process->registeredClasses().empty());
    // The module held the process while registered; it holds it no longer.
    process->addRef();
    // The test's own reference plus the addRef make 2, so release returns 1 only if the module has
    // let go.
    EXPECT_EQ(process->release(), 1u);
}

}  // namespace

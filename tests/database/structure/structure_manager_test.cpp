// The structure manager serves one data file at a time: which client may claim it for which
// engine connection, and what a claim for another data file drops.
#include "database/structure/structure_manager.h"

#include <gtest/gtest.h>

#include "schema/db_schema.h"

namespace korvane {
namespace {

// Engine connections known by address only: the manager never reaches them.
IEngineConnection* connection(uintptr_t n) { return reinterpret_cast<IEngineConnection*>(n * 64); }

class DataFileClaim : public ::testing::Test {
protected:
    core::InterfacePtr<DBStructureManager> manager_{new DBStructureManager()};
};

TEST_F(DataFileClaim, TheFirstClaimAndRepeatedOnesForTheSameFileHold) {
    manager_->addClient();
    manager_->addClient();
    EXPECT_TRUE(manager_->claimDataFile(connection(1)));
    EXPECT_TRUE(manager_->claimDataFile(connection(1)));
}

TEST_F(DataFileClaim, AnotherFileIsRefusedWhileOtherClientsWorkAndKeepsTheirSchema) {
    manager_->addClient();
    manager_->addClient();
    ASSERT_TRUE(manager_->claimDataFile(connection(1)));
    auto schema = DBSchema::create();
    manager_->reset(schema.get());
    EXPECT_FALSE(manager_->claimDataFile(connection(2)));
    EXPECT_TRUE(manager_->storedSchema());
    EXPECT_TRUE(manager_->claimDataFile(connection(1)));
}

TEST_F(DataFileClaim, TheOnlyClientMovesToAnotherFileAndItsSchemaGoes) {
    manager_->addClient();
    ASSERT_TRUE(manager_->claimDataFile(connection(1)));
    auto schema = DBSchema::create();
    manager_->reset(schema.get());
    const uint64_t before = manager_->version();
    EXPECT_TRUE(manager_->claimDataFile(connection(2)));
    EXPECT_FALSE(manager_->storedSchema());
    EXPECT_FALSE(manager_->currentSchema());
    EXPECT_NE(manager_->version(), before);
}

TEST_F(DataFileClaim, TheClaimGoesWithTheLastClient) {
    manager_->addClient();
    manager_->addClient();
    ASSERT_TRUE(manager_->claimDataFile(connection(1)));
    manager_->releaseClient();
    manager_->releaseClient();
    manager_->addClient();
    manager_->addClient();
    EXPECT_TRUE(manager_->claimDataFile(connection(2)));
    EXPECT_FALSE(manager_->claimDataFile(connection(1)));
}

}  // namespace
}  // namespace korvane

// The classes of the database folder through the process once the module is loaded: the
// process-wide services and the codec by class id.
#include <gtest/gtest.h>

#include "database/run/line_number_service.h"
#include "database/run/uuid_service.h"
#include "fakes/marked_messages.h"
#include "interfaces/db_structure_manager.h"
#include "interfaces/value_literal_codec.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"
#include "support/started_module.h"

using namespace korvane;

namespace {

class DatabaseClasses : public test_support::StartedModuleTest {};

TEST_F(DatabaseClasses, ServicesAreProcessWideAndTheCodecIsMadeByClassId) {
    auto manager = core::current_service<IDBStructureManager>();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager.get(), core::current_service<IDBStructureManager>().get());
    auto uuids = core::current_service<IUuidService>();
    ASSERT_TRUE(uuids);
    uint8_t slots[32] = {};
    uuids->createUuids(2, slots);
    EXPECT_NE(std::memcmp(slots, slots + 16, 16), 0);

    core::InterfacePtr<IValueLiteralCodec> codec;
    ASSERT_EQ(core::S_OK, process_->createObject(CLSID_ValueLiteralCodec, IValueLiteralCodec::iid, codec.putVoid()));
    LiteralTextBuffer buffer;
    codec->writeString(buffer, u"a\"b");
    EXPECT_EQ(buffer.str(), u"\"a\"\"b\"");

    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(core::E_FAIL, process_->createObject(CLSID_DBStructureManager, IDBStructureManager::iid, &out));
    EXPECT_EQ(out, nullptr);
}

// The line-number service answers its writes beside its category's interface, asked of the
// service, so that the record writer keeps the lines of a write in progress counted on.
TEST_F(DatabaseClasses, TheLineNumberServiceAnswersItsWritesBesideItsTable) {
    auto service = core::current_service<ILineNumberService>();
    ASSERT_TRUE(service);
    core::InterfacePtr<ILineNumberWrites> writes;
    ASSERT_EQ(core::S_OK, process_->queryService(ILineNumberService::iid, ILineNumberWrites::iid, writes.putVoid()));
    ASSERT_TRUE(writes);
    const uint8_t owner[16] = {0x5A};
    EXPECT_EQ(service->nextLineNumber(nullptr, u"_Goods_Lines", owner, nullptr, 0), 1);
    const uint64_t write = writes->beginWrite();
    EXPECT_NE(write, 0u);
    EXPECT_EQ(writes->nextLineNumberInWrite(nullptr, u"_Goods_Lines", owner, nullptr, 0, write), 2);
    writes->endWrite(write);
    EXPECT_EQ(service->nextLineNumber(nullptr, u"_Goods_Lines", owner, nullptr, 0), 3);
}

}  // namespace

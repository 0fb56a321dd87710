// The random-number service: a process service whose numbers cover the 32 bits.
#include "platform/core/random_service.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/core/class_record.h"
#include "platform/core/scom_process.h"

namespace {

TEST(RandomServiceTest, TheProcessServiceGivesDistinctNumbersOverAllBits) {
    static const core::SCOM_ClassRecord record = core::make_class_record(
        core::CLSID_Random, &core::create_random_instance, core::class_kind_service, &core::IRandom::iid);
    auto process = core::SCOM_Process::create();
    ASSERT_EQ(process->registerClass(record), core::S_OK);
    core::InterfacePtr<core::IRandom> random;
    ASSERT_EQ(process->queryInterface(core::IRandom::iid, random.putVoid()), core::S_OK);
    std::set<uint32_t> seen;
    uint32_t anyBits = 0, allBits = ~0u;
    for (int i = 0; i < 64; ++i) {
        const uint32_t n = random->random();
        seen.insert(n);
        anyBits |= n;
        allBits &= n;
    }
    // A repeat among 64 draws, or a bit that never (or always) shows, would mean a broken source;
    // for a uniform source either happens with a chance far below 1e-9.
    EXPECT_GT(seen.size(), 60u);
    EXPECT_EQ(anyBits, ~0u);
    EXPECT_EQ(allBits, 0u);
    random = nullptr;
    process->releaseServices();
}

}  // namespace

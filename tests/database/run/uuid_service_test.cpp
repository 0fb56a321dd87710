// The sequential UUID service: rising ids in blocks, the fallback without a generator, a failing
// generator reported, and creation only inside the process's aggregate.
#include "database/run/uuid_service.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "platform/core/exception.h"

using namespace korvane;

namespace {

// The order in which sequential ids rise: the node bytes, then the time from its top down.
std::array<uint8_t, 16> rising_key(const uint8_t* id) {
    return {id[10], id[11], id[12], id[13], id[14], id[15], id[8], id[9],
            id[7],  id[6],  id[5],  id[4],  id[3],  id[2],  id[1], id[0]};
}

core::InterfacePtr<UuidService> make_service() { return core::InterfacePtr<UuidService>(new UuidService()); }

TEST(UuidService, BlocksOfRisingIds) {
    auto service = make_service();
    std::vector<uint8_t> slots(64 * 16 * 2);
    service->createUuids(64, slots.data());
    service->createUuids(64, slots.data() + 64 * 16);
    for (size_t i = 1; i < 128; ++i) EXPECT_LT(rising_key(&slots[(i - 1) * 16]), rising_key(&slots[i * 16])) << i;
}

TEST(UuidService, CountZeroWritesNothing) {
    auto service = make_service();
    uint8_t slot[16] = {7};
    service->createUuids(0, slot);
    EXPECT_EQ(slot[0], 7);
}

TEST(UuidService, WithoutGeneratorIdsAreRandomAndDistinct) {
    auto service = make_service();
    service->setGenerator(nullptr);
    std::vector<uint8_t> slots(16 * 16);
    service->createUuids(16, slots.data());
    std::set<std::string> distinct;  // the ids as byte strings
    for (size_t i = 0; i < 16; ++i) distinct.emplace(&slots[i * 16], &slots[i * 16] + 16);
    EXPECT_EQ(distinct.size(), 16u);
}

TEST(UuidService, AFailingGeneratorIsReported) {
    auto service = make_service();
    service->setGenerator([]() -> core::GUID { throw core::Exception(u"no clock"); });
    uint8_t slot[16] = {};
    EXPECT_THROW(service->createUuids(1, slot), core::Exception);
}

TEST(UuidService, ExistsOnlyInsideAnAggregate) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(core::E_FAIL, core::create_aggregate_only<UuidService>(nullptr, IUuidService::iid, &out));
    EXPECT_EQ(out, nullptr);
}

}  // namespace

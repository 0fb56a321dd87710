// The sequential UUID service: ids from the platform's time-ordered generator (Windows memory
// layout, rising with every call), under one mutex so that a block is never interleaved.
#include "database/run/uuid_service.h"

#include <cstring>

#include "module/class_registrar.h"
#include "platform/core/uuid.h"

namespace korvane {

namespace {
const ClassRegistrar uuid_service_record{core::make_class_record(
    CLSID_UuidService, &core::create_aggregate_only<UuidService>, core::class_kind_service, &IUuidService::iid)};
}  // namespace

UuidService::UuidService() : generator_(&core::create_sequential_UUID) {}

void UuidService::setGenerator(Generator generator) {
    std::lock_guard<std::mutex> lock(mutex_);
    generator_ = std::move(generator);
}

void UuidService::createUuids(uint32_t count, uint8_t* slots) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (uint32_t i = 0; i < count; ++i) {
        const core::GUID id = generator_ ? generator_() : core::create_UUID();
        static_assert(sizeof id == 16, "a UUID is 16 bytes");
        std::memcpy(slots + 16 * static_cast<size_t>(i), &id, 16);
    }
}

}  // namespace korvane

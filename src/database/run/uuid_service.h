// korvane::UuidService: the process-wide service that hands out blocks of new sequential 16-byte
// ids for new records (the database component asks for 64 at a time).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/core/guid.h"
#include "platform/core/object.h"
#include "platform/core/unknown.h"

namespace korvane {

class IUuidService : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{E43D4038-7058-4C95-8DD9-24E2DA5C41D4}");
    // Fills count consecutive 16-byte slots in ascending order; a failing generator is reported
    // (its exception passes to the caller) and the slots after the failure are left as they were.
    virtual void createUuids(uint32_t count, uint8_t* slots) = 0;  // slot 3
};

inline constexpr core::GUID CLSID_UuidService = core::make_guid("{A36EC9AF-30BE-4257-927A-9170ED4B710B}");

class UuidService : public core::Implements<IUuidService> {
public:
    // The generator of one id; null falls back to random ids (core::create_UUID).
    using Generator = std::function<core::GUID()>;

    UuidService();
    void createUuids(uint32_t count, uint8_t* slots) override;
    // Replaces the generator (tests; the default is the platform's sequential generator).
    void setGenerator(Generator generator);

private:
    std::mutex mutex_;
    Generator generator_;
};

}  // namespace korvane

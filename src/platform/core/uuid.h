// Creation of fresh GUIDs: random (version 4) and sequential, time-ordered (version 1 layout).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/core/guid.h"

namespace core {

// Fills `size` bytes with random data.
using RandomSource = std::function<void(uint8_t* out, size_t size)>;

// A fresh random GUID (version 4, RFC 4122 variant) from the operating system's random source.
// Raises core::Exception when the system gives no random bytes (never a weak or zero id).
GUID create_UUID();

// Replaces the random source (tests make ids deterministic with it); an empty source restores the
// operating system's. Returns the source that was installed before (empty for the system's).
RandomSource set_uuid_random_source(RandomSource source);

// Sequential GUIDs in the Windows memory layout of a time-based id: Data1, Data2 and Data3 hold
// the low, middle and high parts of a 60-bit count of 100-ns intervals since 1582-10-15 (Data3 with
// version 1), then two bytes of clock sequence and six of node, both fixed for the generator.
// Consecutive ids have strictly rising times even when the clock stands still or goes back, so the
// id "node bytes, then the time bytes from the most significant down" rises with every call.
// When the clock gives no usable time the generator falls back to create_UUID().
class SequentialUuidGenerator {
public:
    // The count of 100-ns intervals since 1582-10-15, or none when the clock cannot tell.
    using Clock = std::function<std::optional<uint64_t>()>;

    // The system clock, a random node (marked as not a hardware address) and clock sequence.
    SequentialUuidGenerator();
    SequentialUuidGenerator(Clock clock, const uint8_t node[6], uint16_t clockSequence);

    GUID next();

    static std::optional<uint64_t> system_time();

private:
    std::mutex mutex_;
    Clock clock_;
    uint8_t node_[6];
    uint16_t clockSequence_;
    uint64_t last_ = 0;
};

// The process-wide sequential generator.
GUID create_sequential_UUID();

}  // namespace core

// korvane::TickStamp: the object cache's clock, strictly increasing stamps of about a microsecond
// made from the 32-bit millisecond tick counter.
#pragma once

#include <cstdint>

namespace korvane {

class TickStamp {
public:
    explicit TickStamp(uint32_t tickAtCreation) : tick_(tickAtCreation) {}

    // The next stamp for the counter reading `tick`: (wraps * 2^32 + tick) * 1000 + sequence,
    // raised to one above the previous stamp when the counter stood still or went back.
    uint64_t next(uint32_t tick);

private:
    uint64_t last_ = 0;
    uint32_t tick_;
    uint32_t sequence_ = 1;
    uint32_t wraps_ = 0;
};

}  // namespace korvane

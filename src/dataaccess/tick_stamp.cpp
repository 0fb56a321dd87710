// The object cache's clock.
#include "dataaccess/tick_stamp.h"

namespace korvane {

uint64_t TickStamp::next(uint32_t tick) {
    if (tick < tick_) {
        // The counter wrapped (it runs over after about 49 days).
        ++wraps_;
        sequence_ = 1;
        tick_ = tick;
    } else if (tick == tick_) {
        ++sequence_;
    } else {
        sequence_ = 1;
        tick_ = tick;
    }
    uint64_t value = ((static_cast<uint64_t>(wraps_) << 32) + tick_) * 1000 + sequence_;
    // Many stamps within one millisecond would otherwise run into the next millisecond's values.
    if (value <= last_) value = last_ + 1;
    last_ = value;
    return value;
}

}  // namespace korvane

// Fresh GUIDs from the operating system's random source and from a time-ordered generator.
#include "platform/core/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>

#include "platform/core/exception.h"

namespace core {

namespace {

// Makes ids from two supplies: random bytes, taken from an installed source or else from
// getrandom, and a clock whose readings are forced upward. create_UUID shapes 16 random bytes into
// an id, while SequentialUuidGenerator::next packs time, clock sequence and node, and turns to
// create_UUID when it has no time to use. The random source is process-wide state behind this
// mutex; each generator guards its own last time with another.
std::mutex g_sourceMutex;
RandomSource g_source;  // empty: the operating system's

void system_random(uint8_t* out, size_t size) {
    size_t done = 0;
    while (done < size) {
        // getrandom may deliver fewer bytes than asked, so each pass continues at `done`; a call
        // interrupted by a signal is simply repeated.
        const ssize_t n = getrandom(out + done, size - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            throw Exception(u"the operating system gives no random bytes for a new id");
        }
    }
}

void random_bytes(uint8_t* out, size_t size) {
    RandomSource source;
    {
        std::lock_guard<std::mutex> lock(g_sourceMutex);
        // The copy is called after the lock is released, so a source may itself call
        // set_uuid_random_source without deadlock.
        source = g_source;
    }
    if (source) {
        source(out, size);
    } else {
        system_random(out, size);
    }
}

// The 100-ns intervals between 1582-10-15 (the start of time-based ids) and 1970-01-01.
constexpr uint64_t kGregorianToUnix = 0x01B21DD213814000ull;
constexpr uint64_t kMaxTime = (uint64_t{1} << 60) - 1;

}  // namespace

GUID create_UUID() {
    uint8_t b[16];
    random_bytes(b, sizeof b);
    GUID g;
    g.Data1 =
        static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
    g.Data2 = static_cast<uint16_t>(b[4] << 8 | b[5]);
    // The top four bits carry the version: bytes AB CD give 0xABCD, then 0x0BCD, then 0x4BCD.
    g.Data3 = static_cast<uint16_t>(((b[6] << 8 | b[7]) & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
    g.Data4[0] = static_cast<uint8_t>((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

RandomSource set_uuid_random_source(RandomSource source) {
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    RandomSource previous = std::move(g_source);
    g_source = std::move(source);
    return previous;
}

std::optional<uint64_t> SequentialUuidGenerator::system_time() {
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks =
        std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(since1970).count();
    if (ticks < 0) return std::nullopt;
    const uint64_t t = static_cast<uint64_t>(ticks) + kGregorianToUnix;
    if (t > kMaxTime) return std::nullopt;
    return t;
}

SequentialUuidGenerator::SequentialUuidGenerator() : clock_(&SequentialUuidGenerator::system_time) {
    uint8_t b[8];
    random_bytes(b, sizeof b);
    for (int i = 0; i < 6; ++i) node_[i] = b[i];
    node_[0] |= 0x01;  // the multicast bit marks a node that is not a network card's address
    clockSequence_ = static_cast<uint16_t>(b[6] << 8 | b[7]);
}

SequentialUuidGenerator::SequentialUuidGenerator(Clock clock, const uint8_t node[6], uint16_t clockSequence)
    : clock_(std::move(clock)), clockSequence_(clockSequence) {
    for (int i = 0; i < 6; ++i) node_[i] = node[i];
}

GUID SequentialUuidGenerator::next() {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::optional<uint64_t> now = clock_ ? clock_() : std::nullopt;
    if (!now || *now > kMaxTime || last_ >= kMaxTime) {
        // last_ stays as it was, so a later usable reading resumes the rising order.
        lock.unlock();
        return create_UUID();
    }
    // Never repeat or go back: a standing or stepped-back clock continues from the last id.
    const uint64_t t = *now > last_ ? *now : last_ + 1;
    // With last_ at 500, readings of 500, 480 and 510 give 501, 502 and 510.
    last_ = t;
    GUID g;
    g.Data1 = static_cast<uint32_t>(t);
    g.Data2 = static_cast<uint16_t>(t >> 32);
    g.Data3 = static_cast<uint16_t>(((t >> 48) & 0x0FFF) | 0x1000);
    // Only 14 bits of the clock sequence survive, because the top two bits hold the variant:
    // 0xFFFF is stored as BF FF.
    g.Data4[0] = static_cast<uint8_t>(0x80 | ((clockSequence_ >> 8) & 0x3F));
    g.Data4[1] = static_cast<uint8_t>(clockSequence_);
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = node_[i];
    return g;
}

GUID create_sequential_UUID() {
    // Built on the first call, so a random source installed later does not change its node or
    // clock sequence.
    static SequentialUuidGenerator generator;
    return generator.next();
}

}  // namespace core

// The computer name, the process account's identity, and the 32-bit millisecond tick count.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/wstring.h"

namespace core {

// The computer's name: the host name, cut to its first 15 characters.
wstring computer_name();
// The same rule over a given host name (UTF-8; bytes that are not UTF-8 become '?').
wstring computer_name_of(std::string_view hostName);
// The process runs on a system with wide-character calls: always.
inline bool is_win_nt() { return true; }

// The security identity of an account as bytes ("SID"). Stored identities are compared with
// same_identity(), in which an empty identity matches nothing, so that a missing stored value can
// never log anybody in.
using SecurityId = std::vector<uint8_t>;
bool same_identity(const SecurityId& stored, const SecurityId& current);

// The identity of the account that runs the process.
class OsIdentity {
public:
    virtual ~OsIdentity() = default;
    // The account's identity: the 4 bytes of the effective user id, little-endian.
    virtual SecurityId processIdentity() = 0;
    // The account's login name (empty when the system does not know it).
    virtual wstring accountName() = 0;
};

std::shared_ptr<OsIdentity> os_identity();
// Replaces the identity source (null: back to the real one).
void set_os_identity(std::shared_ptr<OsIdentity> identity);

// Milliseconds of a steady clock, cut to 32 bits: it wraps after about 49.7 days.
uint32_t tick_count();
// Milliseconds from `earlier` to `later`, right across one wrap of the count.
inline uint32_t ticks_between(uint32_t earlier, uint32_t later) { return later - earlier; }

}  // namespace core

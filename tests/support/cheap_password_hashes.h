// Included by a test program whose fixtures make users: the passwords they store are hashed at the
// hashing library's lowest cost, so that each log-in of a case checks its hash in a fraction of the
// interactive level's time and memory. What is hashed, stored and checked is otherwise the same.
#pragma once

#include "platform/core/password_hash.h"

namespace test_support {

// Set while the program starts, before any case runs (an inline variable: one per program,
// whichever files include this).
inline const bool cheap_password_hashes = [] {
    core::use_password_hash_cost(core::PasswordHashCost::minimum());
    return true;
}();

}  // namespace test_support

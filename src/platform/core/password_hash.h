// Password hashes for storage: salted argon2id strings, checked in constant time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/wstring.h"

namespace core {

// How much work and memory one hash costs. The default is the interactive level of the hashing
// library (a fraction of a second, 64 MiB); `minimum` exists for tests of code that only needs a
// valid hash and must not be used for stored secrets.
struct PasswordHashCost {
    uint64_t operations;
    uint64_t memoryBytes;

    static PasswordHashCost interactive();
    static PasswordHashCost minimum();
};

// The cost of a hash whose caller names none: `interactive`, unless this process chose another with
// use_password_hash_cost. Nothing outside the process can choose it: no setting, file or
// environment variable reads it, and the system's own code never calls the setter. A test program
// chooses the minimum so that the users its fixtures make log in without the real cost each time
// (a hash names its own cost, so a log-in checks a stored hash at the cost it was made with).
PasswordHashCost default_password_hash_cost();
void use_password_hash_cost(const PasswordHashCost& cost);

// A self-describing hash string ("$argon2id$v=19$m=...,t=...,p=1$<salt>$<hash>", ASCII) of the
// secret's UTF-8 bytes with a fresh random salt, so equal secrets give different strings. Raises
// core::Exception when the hash cannot be made (memory refused); never returns a weak value.
std::string hash_password(wstring_view secret, const PasswordHashCost& cost);
std::string hash_password(wstring_view secret);  // at default_password_hash_cost()

// Whether `secret` is the secret behind `hash`. Malformed or foreign hash strings answer false.
// The comparison inside takes the same time wherever the two differ.
bool verify_password(std::string_view hash, wstring_view secret);

// Whether the text is whole in the form hash_password writes (parameters, salt and hash; not
// whether it verifies anything): a text that only begins like one is not a hash.
bool is_password_hash(std::string_view text);

// Whether `hash` was made with other parameters than `cost` (it should be renewed at the next
// chance to hash the secret again). A malformed hash answers true.
bool password_hash_needs_renewal(std::string_view hash, const PasswordHashCost& cost = PasswordHashCost::interactive());

// Equality of two byte strings in a time that depends only on their lengths, not on where they
// differ (for comparing secrets that are not hashed).
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace core

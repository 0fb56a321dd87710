// Password hashes on the hashing library's argon2id: the only place where secrets are hashed.
#include "platform/core/password_hash.h"

#include <sodium.h>

#include <cstring>
#include <mutex>

#include "platform/core/exception.h"

namespace core {

namespace {

constexpr std::string_view hash_prefix = "$argon2id$";

void ensure_library() {
    static std::once_flag once;
    static int result = 0;
    std::call_once(once, [] { result = sodium_init(); });
    // 1 means it was already set up elsewhere; only a negative answer is a failure.
    if (result < 0) throw Exception(u"the hashing library cannot start");
}

// The secret as UTF-8 in a buffer that is wiped when it goes.
class SecretBytes {
public:
    explicit SecretBytes(wstring_view secret) : bytes_(to_utf8(secret)) {}
    ~SecretBytes() {
        if (!bytes_.empty()) sodium_memzero(bytes_.data(), bytes_.size());
    }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    const char* data() const { return bytes_.data(); }
    unsigned long long size() const { return bytes_.size(); }

private:
    std::string bytes_;
};

// The decimal number that follows `key` ("m=", "t=" or "p=") in a hash string; 0 when absent.
uint64_t parameter(std::string_view hash, std::string_view key) {
    const size_t at = hash.find(key);
    if (at == std::string_view::npos) return 0;
    uint64_t value = 0;
    for (size_t i = at + key.size(); i < hash.size() && hash[i] >= '0' && hash[i] <= '9'; ++i) {
        // More digits than any cost has: as high as it gets, never wrapped round to a small one.
        if (value > (UINT64_MAX - 9) / 10) return UINT64_MAX;
        value = value * 10 + static_cast<uint64_t>(hash[i] - '0');
    }
    return value;
}

// Whether a well-formed hash string costs no more than the highest level the library names: one
// lane (all the library writes), at most that level's passes and memory (m counts KiB).
bool within_verifiable_cost(std::string_view hash) {
    const std::string_view parameters = hash.substr(0, hash.find('$', hash_prefix.size() + 5));
    return parameter(parameters, "p=") == 1 &&
           parameter(parameters, "t=") <= crypto_pwhash_argon2id_OPSLIMIT_SENSITIVE &&
           parameter(parameters, "m=") * 1024 <= crypto_pwhash_argon2id_MEMLIMIT_SENSITIVE;
}

}  // namespace

PasswordHashCost PasswordHashCost::interactive() {
    return {crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE};
}

PasswordHashCost PasswordHashCost::minimum() {
    return {crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
}

namespace {

// Both parts change together under the lock; a reader takes the pair under it too. Constant
// initialisation: a program's own initialisers may set it before this file's would run.
std::mutex default_cost_mutex;
PasswordHashCost default_cost{crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE};

}  // namespace

PasswordHashCost default_password_hash_cost() {
    std::lock_guard lock(default_cost_mutex);
    return default_cost;
}

void use_password_hash_cost(const PasswordHashCost& cost) {
    std::lock_guard lock(default_cost_mutex);
    default_cost = cost;
}

std::string hash_password(wstring_view secret) { return hash_password(secret, default_password_hash_cost()); }

std::string hash_password(wstring_view secret, const PasswordHashCost& cost) {
    ensure_library();
    SecretBytes bytes(secret);
    char out[crypto_pwhash_argon2id_STRBYTES] = {};
    if (crypto_pwhash_argon2id_str(out, bytes.data(), bytes.size(), cost.operations,
                                   static_cast<size_t>(cost.memoryBytes)) != 0) {
        throw Exception(u"the password hash could not be made (not enough memory)");
    }
    return std::string(out);
}

bool verify_password(std::string_view hash, wstring_view secret) {
    ensure_library();
    if (!is_password_hash(hash) || hash.size() >= crypto_pwhash_argon2id_STRBYTES) return false;
    // The string names its own cost; one beyond what any hash of ours costs (a damaged or hostile
    // stored text) would hold the caller for hours or ask for more memory than there is.
    if (!within_verifiable_cost(hash)) return false;
    // The library reads a zero-terminated string.
    char stored[crypto_pwhash_argon2id_STRBYTES] = {};
    std::memcpy(stored, hash.data(), hash.size());
    SecretBytes bytes(secret);
    return crypto_pwhash_argon2id_str_verify(stored, bytes.data(), bytes.size()) == 0;
}

namespace {

// Takes `word` from the front of `text`.
bool take(std::string_view& text, std::string_view word) {
    if (text.substr(0, word.size()) != word) return false;
    text.remove_prefix(word.size());
    return true;
}

// Takes a decimal number of 1 to 10 digits from the front of `text`.
bool take_number(std::string_view& text) {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 10) return false;
    text.remove_prefix(digits);
    return true;
}

// Takes `length` characters of unpadded base64 from the front of `text`.
bool take_base64(std::string_view& text, size_t length) {
    if (text.size() < length) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letter && c != '+' && c != '/') return false;
    }
    text.remove_prefix(length);
    return true;
}

}  // namespace

bool is_password_hash(std::string_view text) {
    // The whole form hash_password writes: "$argon2id$v=19$m=M,t=T,p=P$" then the salt and the hash
    // in unpadded base64 (16 and 32 bytes), nothing after them.
    constexpr size_t hash_bytes = 32;  // what the library's string form holds
    constexpr size_t salt_chars = (crypto_pwhash_argon2id_SALTBYTES * 4 + 2) / 3;
    constexpr size_t hash_chars = (hash_bytes * 4 + 2) / 3;
    if (text.size() >= crypto_pwhash_argon2id_STRBYTES) return false;
    return take(text, hash_prefix) && take(text, "v=19$m=") && take_number(text) && take(text, ",t=") &&
           take_number(text) && take(text, ",p=") && take_number(text) && take(text, "$") &&
           take_base64(text, salt_chars) && take(text, "$") && take_base64(text, hash_chars) && text.empty();
}

bool password_hash_needs_renewal(std::string_view hash, const PasswordHashCost& cost) {
    ensure_library();
    if (!is_password_hash(hash) || hash.size() >= crypto_pwhash_argon2id_STRBYTES) return true;
    char stored[crypto_pwhash_argon2id_STRBYTES] = {};
    std::memcpy(stored, hash.data(), hash.size());
    return crypto_pwhash_argon2id_str_needs_rehash(stored, cost.operations, static_cast<size_t>(cost.memoryBytes)) != 0;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    ensure_library();
    // The lengths are not secret enough to hide (they show in the time of any comparison); the
    // contents are compared without an early exit.
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace core

// korvane::InfoBaseUser: one infobase user as the users file stores it, and its list form.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/guid.h"
#include "platform/core/system_info.h"
#include "platform/core/wide_text_io.h"
#include "platform/core/wstring.h"

namespace core {
class ListInStream;
class ListOutStream;
}  // namespace core

namespace korvane {

// The list reader takes no empty items, but the users file writes an empty SID as one. The file's
// text is read with every empty item replaced by this mark, which no other item can hold.
inline constexpr char16_t empty_item_mark = u'~';
// The text with empty_item_mark put into every empty item (between a comma and the next comma or
// closing brace, outside strings).
core::wstring mark_empty_items(core::wstring_view text);

// A record is a value: copies copy every field. Fields are in the order of the list form.
struct InfoBaseUser {
    // What `password` holds. Records written before passwords were hashed have no form item and
    // hold the clear text; the next save turns them into hashes.
    enum PasswordForm : uint32_t {
        password_clear = 0,     // the clear text (only in memory, or read from an older file)
        password_argon2id = 1,  // a salted argon2id hash of the upper-cased password
    };

    core::GUID id{};
    core::wstring name;
    core::wstring password;
    core::wstring fullName;
    core::GUID auxId{};  // kept and written unchanged; nothing reads it
    std::vector<core::GUID> roles;
    core::GUID languageId{};  // null: the configuration's default language
    bool passwordLogin = true;
    bool listed = true;
    core::SecurityId osAccountSid;
    bool osLogin = false;
    uint32_t passwordForm = password_clear;

    // Sets a new clear password; it is hashed before it is stored.
    void setPassword(core::wstring clear);
    // Replaces a clear password by its hash (of the upper-cased text, since log-in ignores letter
    // case); a hashed one is kept as it is.
    void hashPassword();
    bool passwordIsHashed() const { return passwordForm == password_argon2id; }
    // Whether `given` is this user's password, letter case ignored, compared in constant time.
    // A password of an unknown form matches nothing.
    bool passwordMatches(core::wstring_view given) const;

    // Writes the record's list: id, name, password, full name, aux id, {count, roles...},
    // language, password log-in, listed, SID (bare upper-case hex, empty when there is none),
    // OS log-in, password form. `underlying` is the output `out` writes into: an empty SID is an
    // empty item, which the list writer does not make itself.
    void save(core::ListOutStream& out, core::WideOutput& underlying) const;
    // Resets to the default record, then reads a record of any form written so far (items 1-6
    // alone, then 7, 8-10, 11 and 12 as later forms added them) from text prepared by
    // mark_empty_items, skipping items of later forms.
    // Malformed text, including a SID with an odd number of digits, raises ListStreamException.
    void load(core::ListInStream& in);

    friend bool operator==(const InfoBaseUser&, const InfoBaseUser&) = default;
};

}  // namespace korvane

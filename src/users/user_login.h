// Log-in against the users list: which record a name and password admit, and the names offered.
#pragma once

#include <optional>
#include <vector>

#include "interfaces/infobase_user.h"

namespace korvane {

// The user an infobase without users admits, with full rights.
inline constexpr core::GUID builtin_user_id = core::make_guid("{071523A4-516F-4FCE-BA4B-0D11AB7A1893}");
// The password that, with an empty name, asks for log-in as the account that runs the process.
inline constexpr char16_t os_login_password[] = u"#OSLOGON#";

// The record that log-in admits, or none:
// - a name: the first user, in file order, allowed to log in by password whose name and password
//   equal the given ones without regard to letter case (passwords compared through their hashes,
//   in constant time); a name that finds nobody still pays for one hash check;
// - no name and no users at all: the built-in user (a default record with builtin_user_id);
// - no name and os_login_password (letter case ignored): the first user allowed to log in by
//   account whose stored identity is `account` (an empty identity on either side matches nobody).
// A stored record with builtin_user_id is never admitted: it would be taken for the built-in user.
std::optional<InfoBaseUser> find_login_user(const std::vector<InfoBaseUser>& users, core::wstring_view name,
                                            core::wstring_view password, const core::SecurityId& account);

// The hash that a log-in naming nobody checks its password against (made at the cost of the
// hashes that saves make, so that both answers take the same time).
const char* unknown_user_password_hash();

// Whether two user names are one name for the users list: equal by the fold (how the manager
// finds a name) or by the upper case (how log-in finds it). The manager refuses a second user
// with such a name, so that no log-in name fits two users.
bool user_names_clash(core::wstring_view a, core::wstring_view b);

// The names offered at log-in: those of the listed users, in file order.
std::vector<core::wstring> listed_user_names(const std::vector<InfoBaseUser>& users);

}  // namespace korvane

// Finding the user that a log-in names.
#include "users/user_login.h"

#include "platform/core/case_fold.h"
#include "platform/core/password_hash.h"

namespace korvane {

namespace {

// A hash at the cost every save uses, of a text nobody is given. A log-in whose name finds nobody
// checks its password against it, so that an unknown name costs the time of a wrong password and
// the answer's delay does not tell which names exist.
constexpr const char* unknown_user_hash =
    "$argon2id$v=19$m=65536,t=2,p=1$Sf9Z8+XcYtyy/EHAF0l8/Q$hRs6j8RsGRnoG+YCBiUtT7O4RWB7vin4SvULg2JT7OY";

}  // namespace

const char* unknown_user_password_hash() { return unknown_user_hash; }

std::optional<InfoBaseUser> find_login_user(const std::vector<InfoBaseUser>& users, core::wstring_view name,
                                            core::wstring_view password, const core::SecurityId& account) {
    if (!name.empty()) {
        const core::wstring wanted = core::to_upper(name);
        bool checked = false;
        for (const InfoBaseUser& user : users) {
            // The name is checked first: only the user named pays for a hash comparison.
            if (!user.passwordLogin || user.id == builtin_user_id || core::to_upper(user.name) != wanted) continue;
            if (user.passwordMatches(password)) return user;
            checked = true;
        }
        if (!checked) (void)core::verify_password(unknown_user_hash, core::to_upper(password));
        return std::nullopt;
    }
    if (users.empty()) {
        InfoBaseUser builtin;
        builtin.id = builtin_user_id;
        return builtin;
    }
    if (!core::equals_nocase(password, os_login_password)) return std::nullopt;
    for (const InfoBaseUser& user : users) {
        if (user.osLogin && user.id != builtin_user_id && core::same_identity(user.osAccountSid, account)) return user;
    }
    return std::nullopt;
}

bool user_names_clash(core::wstring_view a, core::wstring_view b) {
    return core::equals_nocase(a, b) || core::to_upper(a) == core::to_upper(b);
}

std::vector<core::wstring> listed_user_names(const std::vector<InfoBaseUser>& users) {
    std::vector<core::wstring> names;
    for (const InfoBaseUser& user : users) {
        if (user.listed) names.push_back(user.name);
    }
    return names;
}

}  // namespace korvane

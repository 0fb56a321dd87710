// Finding the user that a log-in names.
#include "users/user_login.h"

#include "platform/core/case_fold.h"

namespace korvane {

std::optional<InfoBaseUser> find_login_user(const std::vector<InfoBaseUser>& users,
                                            core::wstring_view name, core::wstring_view password,
                                            const core::SecurityId& account) {
    if (!name.empty()) {
        const core::wstring wanted = core::to_upper(name);
        for (const InfoBaseUser& user : users) {
            // The name is checked first: only the user named pays for a hash comparison.
            if (!user.passwordLogin || core::to_upper(user.name) != wanted) continue;
            if (user.passwordMatches(password)) return user;
        }
        return std::nullopt;
    }
    if (users.empty()) {
        InfoBaseUser builtin;
        builtin.id = builtin_user_id;
        return builtin;
    }
    if (!core::equals_nocase(password, os_login_password)) return std::nullopt;
    for (const InfoBaseUser& user : users) {
        if (user.osLogin && core::same_identity(user.osAccountSid, account)) return user;
    }
    return std::nullopt;
}

std::vector<core::wstring> listed_user_names(const std::vector<InfoBaseUser>& users) {
    std::vector<core::wstring> names;
    for (const InfoBaseUser& user : users) {
        if (user.listed) names.push_back(user.name);
    }
    return names;
}

}  // namespace korvane

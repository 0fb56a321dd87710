// korvane::UserMngr: the users manager of one infobase; every operation reads the users file anew.
#pragma once

#include <vector>

#include "interfaces/user_mngr.h"
#include "platform/core/object.h"
#include "users/users_file_store.h"

namespace korvane {

// Keeps no users between calls, so managers in several processes see each other's changes at
// their next call. Changes run under the infobase's write lock; without an infobase (tools and
// tests on a plain directory) under an exclusive open of "users.usr.lck" beside the file.
class UserMngr : public core::Implements<IUserMngr> {
public:
    void init(const core::URL& directory, IInfoBase* infobase) override;
    std::vector<InfoBaseUser> readAll() override;
    void write(const InfoBaseUser& user) override;
    void remove(const core::GUID& id) override;
    InfoBaseUser findByName(const core::wstring& name) override;
    InfoBaseUser findById(const core::GUID& id) override;

    // The users list in an open file, which stays open: replaces its whole content with the
    // scrambled list (clear passwords hashed); fills `users` anew from it (a null file gives no
    // users; damaged bytes raise core::ListStreamException).
    static void saveUsers(core::IFile* file, const std::vector<InfoBaseUser>& users);
    static void loadUsers(core::IFile* file, std::vector<InfoBaseUser>& users);

    // How long a file in use is waited for (tests shorten it).
    void setBusyFileRetry(BusyFileRetry retry) { retry_ = retry; }
    const core::URL& fileUrl() const { return fileUrl_; }

private:
    class WriteLockScope;

    UsersFileStore store() const { return UsersFileStore(fileUrl_, retry_); }

    core::URL fileUrl_;
    core::IUnknown* infobase_ = nullptr;  // not counted: the infobase owns its managers
    BusyFileRetry retry_;
};

}  // namespace korvane

// The users manager: list, find, add or change, and remove users in the users file.
#include "users/user_mngr.h"

#include <algorithm>
#include <ctime>

#include "interfaces/infobase.h"
#include "interfaces/infobase_write_lock.h"
#include "platform/core/case_fold.h"
#include "platform/core/exception_object.h"
#include "platform/core/file_system.h"
#include "users/user_login.h"
#include "users/user_mngr_exception.h"
#include "users/users_file.h"

namespace korvane {

// Holds the writers' lock for one changing operation and gives it back on every path.
class UserMngr::WriteLockScope {
public:
    WriteLockScope(core::IUnknown* infobase, const UsersFileStore& store) {
        if (infobase != nullptr) lock_ = core::query_interface<IInfoBaseWriteLock>(infobase);
        if (lock_) {
            try {
                lock_->lockForWrite();
            } catch (const core::Exception& e) {
                // The infobase's refusal; another error (a wait for another thread's transaction
                // that ran out) passes as it is.
                if (e.kind() != IInfoBaseWriteLock::refusal_kind) throw;
                throw UserMngrException(UserMngrException::write_lock_refused, {}, core::make_exception_object(e));
            }
            return;
        }
        // Without an infobase, writers in a plain directory meet at an exclusive open of the
        // lock file; a holder that dies releases it with its process.
        if (store.onDisk()) {
            lockFile_ = store.open(store.lockUrl(), core::open_read | core::open_write | core::open_create);
        }
    }
    ~WriteLockScope() {
        if (lock_) lock_->unlockForWrite();
    }
    WriteLockScope(const WriteLockScope&) = delete;
    WriteLockScope& operator=(const WriteLockScope&) = delete;

private:
    core::InterfacePtr<IInfoBaseWriteLock> lock_;
    core::InterfacePtr<core::IFile> lockFile_;
};

void UserMngr::init(const core::URL& directory, IInfoBase* infobase) {
    // The URL names a folder even when the caller left out its trailing separator; otherwise the
    // file would land beside the folder instead of inside it.
    core::URL folder = directory;
    if (!folder.empty() && !folder.endsWithSeparator()) {
        folder = core::URL(folder.scheme(), folder.path() + u"/");
    }
    fileUrl_ = folder.combine(u"users.usr");
    infobase_ = infobase;
}

void UserMngr::saveUsers(core::IFile* file, const std::vector<InfoBaseUser>& users) {
    UsersFile::writeAll(*file, UsersFile::encode(users, static_cast<uint32_t>(std::time(nullptr))));
}

void UserMngr::loadUsers(core::IFile* file, std::vector<InfoBaseUser>& users) {
    users.clear();
    if (file == nullptr) return;
    users = UsersFile::decode(UsersFile::readAll(*file));
}

std::vector<InfoBaseUser> UserMngr::readAll() { return store().read(); }

void UserMngr::write(const InfoBaseUser& user) {
    // The built-in user is the user of an empty list only; a stored user with its id would be
    // taken for it.
    if (user.id == builtin_user_id) throw UserMngrException(UserMngrException::reserved_id, user.name);
    // The password is hashed before the writers' lock is taken: hashing is slow on purpose, and
    // every other writer of the infobase waits while the lock is held.
    InfoBaseUser stored = user;
    stored.hashPassword();
    UsersFileStore file = store();
    WriteLockScope lock(infobase_, file);
    std::vector<InfoBaseUser> users = file.read();
    for (const InfoBaseUser& present : users) {
        if (present.id != stored.id && user_names_clash(present.name, stored.name)) {
            throw UserMngrException(UserMngrException::duplicate_name, stored.name);
        }
    }
    auto same =
        std::find_if(users.begin(), users.end(), [&](const InfoBaseUser& present) { return present.id == stored.id; });
    if (same != users.end()) {
        *same = std::move(stored);
    } else {
        users.push_back(std::move(stored));
    }
    file.replace(users);
}

void UserMngr::remove(const core::GUID& id) {
    UsersFileStore file = store();
    WriteLockScope lock(infobase_, file);
    std::vector<InfoBaseUser> users = file.read();
    auto found =
        std::find_if(users.begin(), users.end(), [&](const InfoBaseUser& present) { return present.id == id; });
    if (found != users.end()) users.erase(found);
    // Rewritten even when nothing was removed: the file is always left in the current form.
    file.replace(users);
}

InfoBaseUser UserMngr::findByName(const core::wstring& name) {
    for (InfoBaseUser& user : readAll()) {
        if (core::equals_nocase(user.name, name)) return user;
    }
    return InfoBaseUser();
}

InfoBaseUser UserMngr::findById(const core::GUID& id) {
    for (InfoBaseUser& user : readAll()) {
        if (user.id == id) return user;
    }
    return InfoBaseUser();
}

}  // namespace korvane

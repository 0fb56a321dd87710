// The code lock object over the temporary database's code-lock rows.
#include "infobase/code_lock_object.h"

#include <cassert>

#include "infobase/temp_database.h"

namespace korvane {

CodeLockObject::~CodeLockObject() = default;

void CodeLockObject::init(core::IUnknown* infoBase, TempDatabase* tempDatabase) {
    heldLocks_.clear();
    infoBase_ = infoBase;
    tempDatabase_ = tempDatabase;
}

bool CodeLockObject::lockCode(const core::GUID& id, const core::wstring& code) {
    assert(tempDatabase_ != nullptr);
    Key key{id, code};
    if (heldLocks_.count(key) != 0) return false;
    core::InterfacePtr<lodrix::ILockHandle> handle;
    // Only a lock whose transaction committed is held: a refused commit leaves nothing to hold.
    if (!tempDatabase_->lockCode(id, code, handle) || !handle) return false;
    heldLocks_.emplace(std::move(key), std::move(handle));
    return true;
}

void CodeLockObject::unlockCode(const core::GUID& id, const core::wstring& code) {
    auto it = heldLocks_.find(Key{id, code});
    if (it == heldLocks_.end()) return;
    core::InterfacePtr<lodrix::ILockHandle> handle = std::move(it->second);
    heldLocks_.erase(it);
    // Codes that differ in letter case or only beyond the row's width share the row: it stays
    // while such a code is still held.
    for (const auto& [held, ignored] : heldLocks_)
        if (held.id == id && TempDatabase::shareCodeLockRow(held.code, code)) return;
    if (tempDatabase_ != nullptr) tempDatabase_->unlockCode(id, code, handle.get());
}

}  // namespace korvane

// Bookmark: the identity of one record (IBookmark), from which a record lock is taken.
#pragma once

#include <memory>

#include "platform/core/object.h"
#include "platform/engine/interfaces.h"

namespace lodrix {

class DatabaseCore;

class Bookmark : public core::Implements<IBookmark> {
public:
    Bookmark(std::shared_ptr<DatabaseCore> core, int64_t tableId, bool temporary, int64_t recordId);

    // True when the record no longer exists (removed, its table dropped, or the database closed).
    bool isEmpty() override;
    // Locks the record for as long as the handle lives; error_record_locked when another
    // connection holds its lock. Records of tables without RECORDLOCK give a handle that locks
    // nothing.
    void lock(core::InterfacePtr<ILockHandle>& out) override;

    int64_t tableId() const { return tableId_; }
    bool temporary() const { return temporary_; }
    int64_t recordId() const { return recordId_; }

private:
    std::shared_ptr<DatabaseCore> core_;
    int64_t tableId_;
    bool temporary_;
    int64_t recordId_;
};

}  // namespace lodrix

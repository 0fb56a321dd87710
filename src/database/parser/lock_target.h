// SqlLockTarget: what a LOCK or UNLOCK statement names: the table, the record key (table number
// and 16-byte id of the reference literal) and the lock key of WITH LOCK KEY.
#pragma once

#include "interfaces/db_schema.h"
#include "interfaces/table_record_ref.h"
#include "platform/core/wstring.h"

namespace korvane {

struct SqlLockTarget {
    core::InterfacePtr<IDBTable> table;
    TableRecordRef key;
    core::wstring lockKey;
};

}  // namespace korvane

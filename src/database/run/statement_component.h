// korvane::StatementComponent: what the statement runners, the record writer and the dump ask of
// the database component they work for: its engine connection, dates, locks, transactions and
// change sets. The component (`DataBaseImpl`, database/data_base_impl.h) is the one
// implementation; the stages below it know it by this class alone.
#pragma once

#include <cstdint>

#include "interfaces/data_base.h"
#include "interfaces/date_converter.h"
#include "interfaces/engine_connection.h"
#include "interfaces/object_lock_table.h"
#include "interfaces/statement_position.h"
#include "interfaces/table_record_ref.h"
#include "platform/core/wide_rope.h"

namespace korvane {

class DataBaseImpl;

class StatementComponent {
public:
    virtual ~StatementComponent() = default;

    // The component's own entry operations (IDataBase) that statements call.
    virtual int32_t beginTransaction() = 0;
    virtual bool commitTransaction() = 0;
    virtual void rollbackTransaction() = 0;
    virtual int32_t transactionDepth() = 0;
    virtual int32_t scopeCount() = 0;
    virtual void executeRope(core::InterfacePtr<IRecordReader>& out, const core::WideRope& text) = 0;

    virtual IEngineConnection* engine() const = 0;
    // The component itself, as the process's line-number service takes it.
    virtual DataBaseImpl* dataBaseImpl() = 0;
    // The date converter of the attached connection (null before attach).
    virtual IDateConverter* dateConverter() const = 0;
    // Whether the converter leaves dates as they are (the file engine's), so that writes may copy
    // date cells without asking it.
    virtual bool datesUnchanged() const = 0;
    virtual int32_t dbmsKind() const = 0;
    // The connection's locale text, written after string columns stored into a table (empty on the
    // file engine).
    virtual core::wstring localeText() const { return {}; }
    virtual IObjectLockTable* lockTable() const = 0;
    // The component's identity as a lock holder.
    virtual LockOwner lockOwner() const = 0;
    virtual int32_t exclusiveDepth() const = 0;
    // DataBaseException 7 (message 454) while broken.
    virtual void checkNotBroken() const = 0;
    // Whether changes are noted now: a transaction is open and the change sets exist.
    virtual bool collectsChanges() const = 0;
    // While a transaction is open and the change sets exist, the change goes into both.
    virtual void recordTableChange(uint32_t tableNumber) = 0;
    virtual void recordAdded(const TableRecordRef& ref) = 0;
    virtual void recordChanged(const TableRecordRef& ref) = 0;
    virtual void recordDeleted(const TableRecordRef& ref) = 0;
    virtual void setSchemaChanged() = 0;
    // Hands the listener's change set to the transaction listener (when there is one and it is
    // not empty).
    virtual void applyListenerChanges() = 0;
    // The position of the statement being run, for the errors raised about it.
    virtual IStatementPosition* statementPosition() = 0;
};

}  // namespace korvane

// The dialect a statement text is written in (engine SQL for the file engine, Transact-SQL for
// SQL Server): typed literals, empty values, casts and lock hints that differ between the two.
#pragma once

#include <cstdint>

#include "interfaces/db_schema.h"
#include "platform/core/wstring.h"
#include "stmtmodel/sql_fragment.h"
#include "stmttext/column_type_text.h"

namespace korvane {

class IDateConverter;

// How a table stands in the statement, for its lock hint.
struct LockHintQuery {
    int32_t transactionDepth = 0;       // the component's open transactions
    bool outermostHasKeyField = false;  // the outermost parent of the table has a key field
    bool forUpdate = false;             // the current block's FOR UPDATE applies to the table
};

class SqlDialect {
public:
    // dates, the connection's date converter, writes every date literal; it may be null when no
    // date literal is ever written (tests of other texts).
    SqlDialect(int32_t dbmsKind, IDateConverter* dates, int32_t yearOffset);

    int32_t dbmsKind() const { return dbmsKind_; }
    bool isSqlServer() const { return dbmsKind_ == dbms_sql_server; }
    int32_t yearOffset() const { return yearOffset_; }
    IDateConverter* dates() const { return dates_; }

    core::wstring columnTypeText(const SqlTypeComponent& component, bool tableNumber) const;

    // The literal of a boolean value text "1", "0" or anything else (a null value).
    core::wstring boolLiteral(core::wstring_view valueText) const;
    // Appends the literal of a value text of a type kind. NUMERIC and DATETIME texts are checked
    // (a number, 14 digits) and refused otherwise: they are written without quotes.
    void writeTypedLiteral(core::wstring_view valueText, int32_t kind, core::wstring& out) const;
    // The value column of a constant: its literal; on SQL Server a NUMERIC is cast to its type.
    SqlFragmentRef constantValueFragment(core::wstring_view literalText, const SqlTypeComponent& component) const;
    // The empty value of a component (the ELSE of aggregates, conversions).
    SqlFragmentRef emptyValueFragment(const SqlTypeComponent& component, bool tableNumber) const;
    // The fragment unchanged when the components agree in length, scale, varying and flag and the
    // source is not of kind 0; else cast to the target's column type.
    SqlFragmentRef castToComponent(const SqlTypeComponent& source, const SqlTypeComponent& target, bool tableNumber,
                                   const SqlFragmentRef& fragment) const;
    // The value of COUNT: cast to NUMERIC(10,0) on SQL Server.
    SqlFragmentRef countResult(const SqlFragmentRef& count) const;
    // DATEPART(part, date); on SQL Server the year is taken back by the year offset and the
    // result cast to NUMERIC(10,0).
    SqlFragmentRef datePartFragment(const SqlFragmentRef& part, const SqlFragmentRef& date) const;
    // The hint written after a table's name in a FROM list (empty on the file engine).
    core::wstring tableLockHint(const LockHintQuery& query) const;

private:
    int32_t dbmsKind_;
    IDateConverter* dates_;
    int32_t yearOffset_;
};

}  // namespace korvane

// The dialect-dependent texts of the statement writers.
#include "stmttext/sql_dialect.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "interfaces/date_converter.h"
#include "platform/core/exception.h"
#include "schema/database_exception.h"
#include "stmttext/fragment_builders.h"

namespace korvane {

// Writes the pieces of statement text that differ between the file engine and SQL Server. Two
// routes lead through it: the text methods return or append plain strings, and the fragment
// methods wrap such strings in literal, cast or subtract nodes for the statement tree. Literals of
// constants and of empty values both go through writeTypedLiteral, so quoting and date conversion
// are settled in one place. The object's methods are const and read the kind of DBMS, the date
// converter and the year offset given at construction. The converter is held as a plain pointer,
// so it must outlive its use here.
SqlDialect::SqlDialect(int32_t dbmsKind, IDateConverter* dates, int32_t yearOffset)
    : dbmsKind_(dbmsKind), dates_(dates), yearOffset_(yearOffset) {}

core::wstring SqlDialect::columnTypeText(const SqlTypeComponent& component, bool tableNumber) const {
    return korvane::columnTypeText(component, tableNumber, dbmsKind_);
}

// SQL Server gets booleans as one-byte binaries, so "1" gives 0x01 there and TRUE on the file
// engine. The typed NULL keeps that binary type. A DBMS of neither kind gets an empty text.
core::wstring SqlDialect::boolLiteral(core::wstring_view valueText) const {
    const bool isTrue = valueText == u"1";
    const bool isFalse = valueText == u"0";
    if (dbmsKind_ == dbms_file_engine) return isTrue ? u"TRUE" : isFalse ? u"FALSE" : u"NULL";
    if (dbmsKind_ == dbms_sql_server) return isTrue ? u"0x01" : isFalse ? u"0x00" : u"CAST(NULL AS BINARY(1))";
    return {};
}

void SqlDialect::writeTypedLiteral(core::wstring_view valueText, int32_t kind, core::wstring& out) const {
    switch (kind) {
        case sql_boolean:
            if (valueText.size() == 1) {
                out.append(boolLiteral(valueText));
                return;
            }
            out.append(valueText);
            return;
        case sql_numeric:
            // The value texts are those of the lexer's number and date-time tokens.
            out.append(valueText);
            return;
        case sql_datetime:
            // The converter is needed only here, so a dialect built without one works until the
            // first date, including the empty date of emptyValueFragment.
            if (dates_ == nullptr)
                throw DataBaseException(db_error_internal, u"A date literal is written without a date converter");
            dates_->writeDateLiteral(valueText, out);
            return;
        case sql_string:
            out.append(u"N'");
            // Quotes inside the value are doubled, so that a' b stays one literal, N'a'' b'.
            appendDoubledQuotes(valueText, out);
            out.push_back(u'\'');
            return;
        default:
            // The remaining kinds are written as they stand, which is why emptyValueFragment
            // passes binaries and references already in 0x form.
            if (valueText.empty()) out.append(u"NULL");
            else out.append(valueText);
            return;
    }
}

SqlFragmentRef SqlDialect::constantValueFragment(core::wstring_view literalText,
                                                 const SqlTypeComponent& component) const {
    core::wstring text;
    writeTypedLiteral(literalText, component.kind, text);
    SqlFragmentRef literal = makeLiteral(text);
    if (!isSqlServer() || component.kind != sql_numeric) return literal;
    // Transact-SQL gives a bare number the smallest type that holds it; the cast keeps the
    // precision and scale the statement model worked out.
    return makeFragment(SqlFragmentKind::Cast, {literal, makeLiteral(numericTypeText(component))});
}

SqlFragmentRef SqlDialect::emptyValueFragment(const SqlTypeComponent& component, bool tableNumber) const {
    core::wstring valueText;
    bool cast = false;
    switch (component.kind) {
        case sql_boolean: valueText = u"0"; break;
        case sql_numeric:
            valueText = u"0";
            cast = true;
            break;
        case sql_datetime: valueText = u"00010101000000"; break;
        case sql_string:
            // A fixed length is carried by the literal itself: length 3 gives three spaces, or
            // 0x000000 for a binary. A varying or unsized value has an empty literal that shows no
            // length, so it is cast to the column type.
            if (component.length > 0 && !component.varying)
                valueText.assign(static_cast<size_t>(component.length), u' ');
            else cast = true;
            break;
        case sql_binary:
            valueText = u"0x";
            if (component.length > 0 && !component.varying)
                valueText.append(static_cast<size_t>(component.length) * 2, u'0');
            else cast = true;
            break;
        case sql_ref:
            valueText = u"0x";
            // Two hex digits make a byte: 4 bytes for a table number, 16 for a reference.
            valueText.append(tableNumber ? 8 : 32, u'0');
            break;
        default: return makeLiteral("NULL");
    }
    core::wstring text;
    writeTypedLiteral(valueText, component.kind, text);
    SqlFragmentRef literal = makeLiteral(text);
    if (!cast) return literal;
    return makeFragment(SqlFragmentKind::Cast, {literal, makeLiteral(columnTypeText(component, tableNumber))});
}

SqlFragmentRef SqlDialect::castToComponent(const SqlTypeComponent& source, const SqlTypeComponent& target,
                                           bool tableNumber, const SqlFragmentRef& fragment) const {
    const bool same = source.length == target.length && source.scale == target.scale &&
                      source.varying == target.varying && source.flag == target.flag;
    // Kinds are not compared with each other here, only a source of sql_kind_none is forced into
    // the cast.
    if (same && source.kind != sql_kind_none) return fragment;
    auto* f = new SqlFragment(SqlFragmentKind::Cast, fragment ? fragment->scope() : scope_constant, 2u);
    SqlFragmentRef ref(f);
    f->setChild(0, fragment);
    f->setChild(1, makeLiteral(columnTypeText(target, tableNumber)));
    return ref;
}

SqlFragmentRef SqlDialect::countResult(const SqlFragmentRef& count) const {
    return isSqlServer() ? castToCountType(count) : count;
}

// The subtraction goes inside the cast: with an offset of 2000, a stored year 4024 becomes 2024
// and is then cast. Only a part whose text is exactly YEAR is shifted; month, day and the others
// are just cast.
SqlFragmentRef SqlDialect::datePartFragment(const SqlFragmentRef& part, const SqlFragmentRef& date) const {
    SqlFragmentRef result = makeFragment(SqlFragmentKind::DatePart, {part, date});
    if (!isSqlServer()) return result;
    // The SQL Server database stores dates shifted by the year offset.
    if (part && part->hasText() && part->text() == u"YEAR")
        result = makeFragment(SqlFragmentKind::Subtract,
                              {result, makeLiteral(core::ascii_to_wide(std::to_string(yearOffset_)))});
    return castToCountType(result);
}

core::wstring SqlDialect::tableLockHint(const LockHintQuery& query) const {
    if (!isSqlServer()) return {};
    // Tested first, so outside a transaction neither the key field nor FOR UPDATE has an effect.
    if (query.transactionDepth == 0) return u" WITH(NOLOCK)";
    core::wstring hint = query.outermostHasKeyField ? u" WITH(REPEATABLEREAD" : u" WITH(SERIALIZABLE";
    // The parenthesis is still open here, so the second hint joins the same list:
    // WITH(SERIALIZABLE, UPDLOCK).
    if (query.forUpdate) hint.append(u", UPDLOCK");
    hint.push_back(u')');
    return hint;
}

}  // namespace korvane

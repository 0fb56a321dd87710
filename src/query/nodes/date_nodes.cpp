// DATETIME and the period boundaries.
#include "query/nodes/date_nodes.h"

#include <algorithm>

#include "listsettings/list_settings_functions.h"
#include "platform/core/numeric.h"
#include "platform/core/type_ids.h"
#include "query/compiler/query_terms.h"
#include "query/compiler/select_exception.h"

namespace korvane::query {

namespace {

// Builds dates from numbers and finds the first and last second of the period around a date, both
// as values computed here and as engine SQL. Evaluation works on core::Date, while SQL for a
// boundary comes from a text template per period, in which each "@" is replaced by the operand's
// SQL. The two routes must agree, so a change to a period's rule belongs in both period_end and
// end_template. DATETIME nodes take their query from check, which also enforces three or six
// arguments; evaluate repeats that count test because it can run on a node that was not checked.
core::TypeDomainPattern date_type(uint32_t parts) {
    core::TypeDomainPattern type(core::type_id_date);
    // Zero means a date type without qualifiers.
    if (parts) type.setDateQualifiers(core::DateQualifiers(parts));
    return type;
}

// The period word of a kind, or none outside 1 to 10.
const QueryTerm* period_term(int32_t period) {
    static const QueryTerm terms[] = {termSecond, termMinute,  termHour, termDay,     termWeek,
                                      termMonth,  termQuarter, termYear, termTendays, termHalfyear};
    // The table follows the PeriodKind values, shifted by one: kind 9 reads entry 8, the ten-days
    // word. A new kind must be added to both in the same place.
    return period >= periodSecond && period <= periodHalfYear ? &terms[period - 1] : nullptr;
}

// The most characters the engine SQL of one period boundary may have. A boundary writes its
// operand up to nine times (DAY three times), so boundaries nested in one another write it 3^depth
// times and more: past this size the statement is refused (error 65) before it grows further,
// which allows some eight levels of DAY around a field.
constexpr size_t max_boundary_text = 1000000;

// The engine SQL of a boundary: `pattern` with every "@" replaced by the operand's SQL.
core::wstring fill(core::wstring_view pattern, const core::wstring& x) {
    const auto uses = static_cast<size_t>(std::count(pattern.begin(), pattern.end(), u'@'));
    // The size is worked out before anything is built, so an oversized text is refused without
    // being allocated. The markers themselves are counted too, which makes the figure slightly
    // high and the reservation below sufficient.
    if (pattern.size() + uses * x.size() > max_boundary_text) throw_select_exception(select_too_complex, {});
    core::wstring text;
    text.reserve(pattern.size() + uses * x.size());
    for (char16_t c : pattern) {
        // Inserted text is not scanned again, so an "@" inside the operand's own SQL, say in a
        // string literal, stays as it is.
        if (c == u'@') text += x;
        else text += c;
    }
    return text;
}

// The day of the date ("D") and the first day of its month ("M") in the ten-days templates.
constexpr char16_t day_of[] = u"DATEPART(DAY, @)";
constexpr char16_t first_of_month[] = u" MAKEDATE(DATEPART(YEAR, @), DATEPART(MONTH, @), 1)";
// This fragment continues an opened "DATEADD(SECOND, " and closes that call itself. It goes back
// to Monday midnight, with Monday as weekday 1: for a Wednesday at 10:20:30 it subtracts 30 + 1200
// + 36000 + 172800 = 210030 seconds.
constexpr char16_t week_back[] =
    u"-DATEPART(SECOND, @) - 60 * DATEPART(MINUTE, @) - 3600 * DATEPART(HOUR, @) - 86400 * (DATEPART(WEEKDAY, @) - 1), "
    u"@)";

// There is no template for periodSecond, because emitSql returns the operand before asking for
// one.
core::wstring begin_template(int32_t period) {
    const core::wstring d = day_of;
    switch (period) {
        case periodMinute: return u" DATEADD(SECOND, -DATEPART(SECOND, @), @) ";
        case periodHour: return u" DATEADD(SECOND, -DATEPART(SECOND, @) - 60 * DATEPART(MINUTE, @), @) ";
        case periodDay: return u" MAKEDATE(DATEPART(YEAR, @), DATEPART(MONTH, @), DATEPART(DAY, @)) ";
        case periodWeek: return core::wstring(u" DATEADD(SECOND, ") + week_back + u" ";
        case periodMonth: return u" MAKEDATE(DATEPART(YEAR, @), DATEPART(MONTH, @), 1) ";
        // The quarter's first month is (quarter - 1) * 3 + 1, so quarter 3 starts in month 7.
        case periodQuarter: return u" MAKEDATE(DATEPART(YEAR, @), (DATEPART(QUARTER, @) - 1) * 3 + 1, 1) ";
        case periodYear: return u" MAKEDATE(DATEPART(YEAR, @), 1, 1) ";
        case periodTenDays:
            // Days 1 to 10 start at 1, 11 to 20 at 11, and the rest at 21, so the 20th still
            // belongs to the second part.
            return u" MAKEDATE(DATEPART(YEAR, @), DATEPART(MONTH, @), CASE WHEN " + d + u" <= 10 THEN 1 WHEN " + d +
                   u" > 10 AND " + d + u" <= 20 THEN 11 WHEN " + d + u" > 20 THEN 21 END) ";
        case periodHalfYear:
            return u" MAKEDATE(DATEPART(YEAR, @), CASE WHEN DATEPART(MONTH, @) <= 6 THEN 1 ELSE 7 END, 1) ";
        default: return {};
    }
}

core::wstring end_template(int32_t period) {
    const core::wstring d = day_of;
    switch (period) {
        case periodMinute: return u" DATEADD(SECOND, 59 - DATEPART(SECOND, @), @) ";
        // An hour ends at its second 3599: at 10:20:45 the call adds 3599 - 45 - 1200 = 2354
        // seconds and lands on 10:59:59.
        case periodHour: return u" DATEADD(SECOND, 3599 - DATEPART(SECOND, @) - 60 * DATEPART(MINUTE, @), @) ";
        case periodDay: return u" MAKEDATE(DATEPART(YEAR, @), DATEPART(MONTH, @), DATEPART(DAY, @), 23, 59, 59) ";
        case periodWeek:
            // Monday midnight plus one week less one second is Sunday 23:59:59.
            return core::wstring(u" DATEADD(SECOND, -1, DATEADD(WEEK, 1, DATEADD(SECOND, ") + week_back + u")) ";
        case periodMonth:
            // Stepping back one second from the next month's start avoids a table of month lengths
            // and handles leap years: February 2024 ends on the 29th.
            return u" DATEADD(SECOND, -1, DATEADD(MONTH, 1, MAKEDATE(DATEPART(YEAR, @), DATEPART(MONTH, @), 1))) ";
        case periodQuarter:
            return u" DATEADD(SECOND, -1, DATEADD(QUARTER, 1, MAKEDATE(DATEPART(YEAR, @), (DATEPART(QUARTER, @) - 1) "
                   u"* 3 + 1, 1))) ";
        case periodYear: return u" MAKEDATE(DATEPART(YEAR, @), 12, 31, 23, 59, 59) ";
        case periodTenDays:
            // The last part ends on the month's final day, found by the same step back from the
            // next month; the others end on fixed days 10 and 20.
            return u" MAKEDATE(DATEPART(YEAR, @), DATEPART(MONTH, @), CASE WHEN " + d + u" <= 10 THEN 10 WHEN " + d +
                   u" > 10 AND " + d + u" <= 20 THEN 20 WHEN " + d + u" > 20 THEN " +
                   u"DATEPART(DAY, DATEADD(SECOND, -1, DATEADD(MONTH, 1, " + first_of_month + u")))" +
                   u" END, 23, 59, 59) ";
        case periodHalfYear:
            return u" MAKEDATE(DATEPART(YEAR, @), CASE WHEN DATEPART(MONTH, @) <= 6 THEN 6 ELSE 12 END, CASE WHEN "
                   u"DATEPART(MONTH, @) <= 6 THEN 30 ELSE 31 END, 23, 59, 59) ";
        default: return {};
    }
}

// Whether the argument is a number already known while the statement is written.
bool known_number(ExprNode* argument) {
    if (!argument) return false;
    const core::GUID& kind = argument->kindId();
    // Only bare constants and parameters count. A constant expression such as 1 + 1 does not, and
    // the kind test keeps evaluate from being called on it.
    if (kind != node_kind::constant && kind != node_kind::parameter) return false;
    return argument->evaluate().isNumber();
}

}  // namespace

core::Date period_end(const core::Date& date, int32_t period) {
    switch (period) {
        case periodMinute: return date.endOfMinute();
        case periodHour: return date.endOfHour();
        case periodDay: return date.endOfDay();
        case periodWeek: return date.endOfWeek();
        case periodMonth: return date.endOfMonth();
        case periodQuarter: return date.endOfQuart();
        case periodYear: return date.endOfYear();
        case periodTenDays: {
            const int day = date.day();
            // Day 21 onwards runs to the end of the month; day 20 still ends on the 20th at
            // 23:59:59.
            if (day > 20) return date.endOfMonth();
            return core::Date(date.year(), date.month(), day <= 10 ? 10 : 20, 23, 59, 59);
        }
        case periodHalfYear:
            return date.month() <= 6 ? core::Date(date.year(), 6, 30, 23, 59, 59)
                                     : core::Date(date.year(), 12, 31, 23, 59, 59);
        default: return date;
    }
}

// --- DATETIME

ExprNodeRef DateTimeNode::clone() const {
    // The local reference keeps the copied list alive while its raw pointer is handed to the new
    // node.
    ExprNodeRef arguments = operand_ ? operand_->clone() : nullptr;
    auto* copy = new DateTimeNode(arguments.get());
    copy->query_ = query_;
    return ExprNodeRef(copy);
}

// Language 0 serves a node whose check has not run or whose query is gone.
int32_t DateTimeNode::errorLanguage() const { return query_ ? get_language() : 0; }

void DateTimeNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    query_ = &translator;
    UnaryExprNode::check(translator, scope, flag);
    // The node's single operand is the argument list, so the arguments are counted on the list and
    // not on this node.
    const int32_t count = operandCount() ? operand_->operandCount() : 0;
    if (count != 3 && count != 6) throw_select_exception(7, query_term(termDatetime, get_language()));
}

bool DateTimeNode::checkUsage(int32_t usage, QueryTranslator&) { return (usage & usageValueMask) != 0; }

core::wstring DateTimeNode::emitSql(int32_t usage, SqlSources* sources, bool, uint32_t options) {
    if (!operand_) return {};
    bool numbers = true;
    // One argument that is not a known number switches the whole call: DATETIME(2024, 1, 5)
    // becomes MAKEDATE as soon as the year is a field. The loop stops at the first such argument.
    for (int32_t i = 0; i < operand_->operandCount() && numbers; ++i) numbers = known_number(operand_->operand(i));
    return core::wstring(numbers ? u"DATETIME(" : u"MAKEDATE(") + operand_->emitSql(usage, sources, false, options) +
           u")";
}

core::TypeDomainPattern DateTimeNode::resultType() {
    const bool withTime = operand_ && operand_->operandCount() == 6;
    return date_type(withTime ? core::DateQualifiers::date_time : core::DateQualifiers::date);
}

bool DateTimeNode::isConstant() const {
    if (!operand_) return false;
    for (int32_t i = 0; i < operand_->operandCount(); ++i) {
        ExprNode* argument = operand_->operand(i);
        if (!argument || !argument->isConstant()) return false;
    }
    return true;
}

// Numbers are cut to whole ones, so 3.9 counts as 3. One too large for 32 bits only clears `fits`,
// and the error follows after the remaining arguments have been tested for being numbers.
core::Value DateTimeNode::evaluate() {
    const int32_t count = operand_ ? operand_->operandCount() : 0;
    if (count != 3 && count != 6) throw_select_exception(7, query_term(termDatetime, errorLanguage()));
    // With three arguments the time parts keep their zeros, which the test for the first moment
    // below relies on.
    int parts[6] = {1, 1, 1, 0, 0, 0};
    bool fits = true;
    for (int32_t i = 0; i < count; ++i) {
        ExprNode* argument = operand_->operand(i);
        const std::optional<core::Numeric> number = argument ? argument->evaluate().getNumeric() : std::nullopt;
        if (!number) throw_select_exception(7, u"DATETIME");
        const std::optional<int32_t> whole = number->truncate(0).tryToInt32();
        if (whole) parts[i] = *whole;
        else fits = false;
    }
    const core::Date date = !fits        ? core::Date()
                            : count == 3 ? core::Date(parts[0], parts[1], parts[2])
                                         : core::Date(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    if (!date.isEmpty()) return core::Value(date);
    // An empty date is the result both of impossible numbers and of 1, 1, 1, so the parts decide
    // which it was. `fits` is needed here because an oversized argument leaves its default in
    // place: 1, 1, 99999999999 would otherwise pass as 1, 1, 1.
    const bool first =
        fits && parts[0] == 1 && parts[1] == 1 && parts[2] == 1 && parts[3] == 0 && parts[4] == 0 && parts[5] == 0;
    if (!first) throw_select_exception(7, query_term(termDatetime, errorLanguage()));
    return core::Value(date);
}

core::wstring DateTimeNode::print(int32_t language, uint32_t options) {
    return core::wstring(query_term(termDatetime, language)) + u"(" +
           (operand_ ? operand_->print(language, options) : core::wstring()) + u")";
}

// --- BEGINOFPERIOD, ENDOFPERIOD

bool PeriodBoundaryNode::checkUsage(int32_t usage, QueryTranslator& translator) {
    // The boundary may stand wherever its operand may; without an operand it is refused.
    return operand_ && operand_->checkUsage(usage, translator);
}

core::Value PeriodBoundaryNode::evaluate() {
    const std::optional<core::Date> date = operand_ ? operand_->evaluate().getDate() : std::nullopt;
    if (!date) return {};
    return core::Value(isEnd() ? period_end(*date, period_) : period_begin(*date, period_));
}

core::wstring PeriodBoundaryNode::emitSql(int32_t usage, SqlSources* sources, bool literal, uint32_t options) {
    if (!operand_) return {};
    // The operand is written once and its text then repeated for each marker, so its emitSql runs
    // a single time however often the template uses it.
    const core::wstring x = operand_->emitSql(usage, sources, literal, options);
    // Dates are handled in whole seconds, so a second begins and ends at the date itself.
    if (period_ == periodSecond) return x;
    return fill(isEnd() ? end_template(period_) : begin_template(period_), x);
}

core::wstring PeriodBoundaryNode::print(int32_t language, uint32_t options) {
    core::wstring text = query_term(isEnd() ? termEndofperiod : termBeginofperiod, language);
    text += u'(';
    if (operand_) text += operand_->print(language, options);
    text += u", ";
    // A kind outside 1 to 10 leaves the place after the comma blank.
    if (const QueryTerm* word = period_term(period_)) text += query_term(*word, language);
    text += u')';
    return text;
}

bool PeriodBoundaryNode::equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const {
    // BEGINOFPERIOD and ENDOFPERIOD have different kinds, so only the period is compared here
    // before the operands. The cast relies on `other` being of the same kind.
    return period_ == static_cast<const PeriodBoundaryNode&>(other).period_ &&
           UnaryExprNode::equalsSameKind(other, from, to);
}

ExprNodeRef BeginOfPeriodNode::clone() const {
    ExprNodeRef operand = operand_ ? operand_->clone() : nullptr;
    return ExprNodeRef(new BeginOfPeriodNode(operand.get(), period_));
}

// From a day upwards the period begins at midnight, so the type carries a date alone; shorter
// periods keep a time. An unknown kind gets no qualifiers.
core::TypeDomainPattern BeginOfPeriodNode::resultType() {
    if (period_ >= periodSecond && period_ <= periodHour) return date_type(core::DateQualifiers::date_time);
    if (period_ >= periodDay && period_ <= periodHalfYear) return date_type(core::DateQualifiers::date);
    return date_type(0);
}

ExprNodeRef EndOfPeriodNode::clone() const {
    ExprNodeRef operand = operand_ ? operand_->clone() : nullptr;
    return ExprNodeRef(new EndOfPeriodNode(operand.get(), period_));
}

// The time part is needed for every period, since even a year ends at 23:59:59.
core::TypeDomainPattern EndOfPeriodNode::resultType() { return date_type(core::DateQualifiers::date_time); }

}  // namespace korvane::query

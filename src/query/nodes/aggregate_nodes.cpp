// The aggregates.
#include "query/nodes/aggregate_nodes.h"

#include <functional>
#include <set>
#include <string_view>
#include <unordered_set>

#include "interfaces/record_set.h"
#include "listsettings/list_settings_functions.h"
#include "platform/core/case_fold.h"
#include "platform/core/type_ids.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/compiler/value_order.h"

namespace korvane::query {

namespace {

constexpr uint32_t bit(int32_t kind) { return 1u << kind; }
// The range is tested before the shift because shifting a 32-bit value by a negative count or by
// 32 and more is undefined. A kind outside 0 to 31 is simply in no mask.
bool has_kind(uint32_t kinds, int32_t kind) { return kind >= 0 && kind < 32 && (kinds & bit(kind)); }

// Booleans, numbers, dates, strings and references: what MIN, MAX and the totals of a period take.
constexpr uint32_t ordered_kinds =
    bit(totalsBoolean) | bit(totalsNumeric) | bit(totalsDate) | bit(totalsString) | bit(totalsReference);

// References are in neither set: check() passes allowsReferences() separately for them.
const std::unordered_set<int> numbers_only{core::Type::Number};
const std::unordered_set<int> simple_types{core::Type::Null, core::Type::Boolean, core::Type::Number,
                                           core::Type::String, core::Type::Date};

// The rank of a kind in the order of MIN and MAX; 0 for the kinds they ignore.
int ordered_rank(int32_t kind) {
    // The rank decides between values of different kinds before their contents are looked at: any
    // string is above any number, whatever the two hold. Only the order of the ranks matters, so
    // the gap before 8 has no effect. NULL falls to 0, which is how MIN and MAX skip it.
    switch (kind) {
        case totalsUndefined: return 1;
        case totalsBoolean: return 2;
        case totalsNumeric: return 3;
        case totalsDate: return 4;
        case totalsString: return 5;
        case totalsReference: return 8;
        default: return 0;
    }
}

core::TypeDomainPattern with_numeric_qualifiers(core::TypeDomainPattern type, bool nonNegative) {
    type.setNumericQualifiers(core::NumericQualifiers(0, 0, nonNegative));
    return type;
}

// Strings without their trailing blanks: COUNT DISTINCT takes "abc" and "abc  " as one value.
core::wstring_view without_trailing_blanks(core::wstring_view text) {
    // The result is a view into the caller's text, so it must not outlive that text. A string of
    // blanks alone becomes empty and so equals the empty string.
    size_t length = text.size();
    while (length > 0 && text[length - 1] == u' ') --length;
    return text.substr(0, length);
}

// The hash of a byte string for the distinct binary values.
struct BytesHash {
    size_t operator()(const std::vector<uint8_t>& bytes) const {
        // The view is built with an explicit length, so zero bytes inside the value are hashed
        // like any others.
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
};

// The inherited result holds the running sum, not the average; the division by count waits for
// accumulatorResult().
struct AvgAccumulator final : TotalsAccumulator {
    int32_t count = 0;
};

struct SumFirstAccumulator final : TotalsAccumulator {
    // Kept apart from the result because a first row without a usable value leaves the result NULL
    // and still counts as the first.
    bool taken = false;
};

// One container per kind, so values of different kinds are never merged: the number 1 and the
// boolean true are two distinct values.
struct DistinctAccumulator final : TotalsAccumulator {
    bool undefinedSeen = false;
    std::unordered_set<core::Numeric> numbers;
    std::unordered_set<uint64_t> dates;
    std::unordered_set<core::wstring, core::NoCaseHash, core::NoCaseEqual> strings;
    std::unordered_set<std::vector<uint8_t>, BytesHash> bytes;
    std::set<TableRecordRef> references;
    bool booleans[2] = {false, false};

    // The flags add 0 or 1 each. With the numbers 1 and 2, the boolean true and an undefined value
    // seen, the size is 2 + 1 + 1 = 4.
    size_t size() const {
        return numbers.size() + dates.size() + strings.size() + bytes.size() + references.size() + booleans[0] +
               booleans[1] + (undefinedSeen ? 1 : 0);
    }
};

void take(TotalsValue& running, const TotalsValue& value) { running = value; }

}  // namespace

// Both values must be of the same kind: only a.kind is examined, and the matching member of b is
// read unchecked. MIN and MAX ensure this by comparing ranks first. Callers may use just the sign
// of the result, and a kind without a case compares as equal.
int compare_totals_values(const TotalsValue& a, const TotalsValue& b) {
    switch (a.kind) {
        case totalsBoolean: return static_cast<int>(a.boolean) - static_cast<int>(b.boolean);
        case totalsNumeric: return core::Numeric::compare(a.numeric, b.numeric);
        case totalsDate: return date_less(a.date, b.date) ? -1 : (date_greater(a.date, b.date) ? 1 : 0);
        case totalsString: return core::compare_nocase(a.string, b.string);
        case totalsReference:
            return ref_less(a.reference, b.reference) ? -1 : (ref_greater(a.reference, b.reference) ? 1 : 0);
        default: return 0;
    }
}

// --- the family

void AggregateNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    UnaryExprNode::check(translator, scope, flag);
    const std::unordered_set<int>* allowed = allowedTypes();
    // An aggregate without an operand, printed as (*), has no type to check, and a null set from
    // allowedTypes() means that the aggregate accepts any type.
    if (!operand_ || !allowed) return;
    auto context = translator.context();
    if (!check_operand_types(context.get(), operand_->resultType(), *allowed, allowsReferences(), false))
        throw_select_exception(7, query_term(keyword(), get_language()));
}

bool AggregateNode::checkUsage(int32_t usage, QueryTranslator& translator) {
    // The operand is checked as a selected expression whatever the usage of the aggregate itself.
    // Its refusal raises error 7 at once, while a wrong place for the aggregate is reported to the
    // caller as false.
    if (operand_ && !operand_->checkUsage(usageSelect, translator)) throw_select_exception(7, u"");
    return (usage & usageAggregateMask) != 0;
}

core::wstring AggregateNode::emitSql(int32_t usage, SqlSources* sources, bool, uint32_t options) {
    const core::wstring_view name = sqlName();
    // An aggregate without an SQL name yields empty text, and its operand is then not emitted at
    // all. print() has no such case, since it takes the keyword instead.
    if (name.empty()) return {};
    core::wstring text(name);
    if (!operand_) return text + u"(*)";
    text += distinct() ? u"(DISTINCT " : u"(";
    text += operand_->emitSql(usage, sources, false, options);
    text += u')';
    return text;
}

core::wstring AggregateNode::print(int32_t language, uint32_t options) {
    core::wstring text(query_term(keyword(), language));
    if (!operand_) return text + u"(*)";
    text += u'(';
    if (distinct()) {
        text += query_term(termDistinct, language);
        text += u' ';
    }
    text += operand_->print(language, options);
    text += u')';
    return text;
}

core::TypeDomainPattern AggregateNode::resultType() {
    // By default an aggregate has the type of its operand. The counts replace this with a number,
    // and SUM and AVG keep the type but reset its numeric qualifiers.
    return operand_ ? operand_->resultType() : core::TypeDomainPattern();
}

core::InterfacePtr<IQueryExpression> AggregateNode::asValue() {
    // The downcast holds because the node being wrapped is this one, an AggregateNode.
    return wrap_node(this, WrapperKind::aggregate,
                     [](ExprNode& node) { return static_cast<AggregateNode&>(node).aggregateCode(); });
}

std::shared_ptr<TotalsAccumulator> AggregateNode::createAccumulator() { return std::make_shared<TotalsAccumulator>(); }

void AggregateNode::accumulateRow(IRecordReader* row, int32_t column, TotalsAccumulator* accumulator) {
    if (!row || !accumulator) return;
    TotalsValue value;
    // kindsRead() tells the reader which kinds this aggregate wants, and accumulateValue() does
    // the adding, so a subclass can often override just those two. A cell that cannot be read
    // leaves the accumulator as it was.
    if (read_totals_cell(*row, column, kindsRead(), value)) accumulateValue(value, accumulator);
}

// --- SUM

// A sum is a number of any digits and scale, whatever it adds: a total is shown as it is.
core::TypeDomainPattern SumNode::resultType() { return with_numeric_qualifiers(AggregateNode::resultType(), false); }

const std::unordered_set<int>* SumNode::allowedTypes() const { return &numbers_only; }
uint32_t SumNode::kindsRead() const { return bit(totalsNumeric); }

namespace {

// A number added to a running sum (which starts NULL).
void add_to_sum(TotalsValue& running, const core::Numeric& number) {
    // The first number is assigned and later ones are added: 5 and then 3 take the sum from NULL
    // to 5 to 8. A sum that met no number therefore stays NULL instead of becoming 0.
    if (running.kind == totalsNull) {
        running.kind = totalsNumeric;
        running.numeric = number;
    } else if (running.kind == totalsNumeric) {
        running.numeric += number;
    }
}

}  // namespace

void SumNode::accumulateValue(const TotalsValue& value, TotalsAccumulator* accumulator) {
    if (!accumulator || value.kind != totalsNumeric) return;
    add_to_sum(accumulator->result, value.numeric);
}

void SumNode::accumulateRow(IRecordReader* row, int32_t column, TotalsAccumulator* accumulator) {
    // As AggregateNode::accumulateRow reads and accumulateValue adds, without the value between.
    if (!row || !accumulator || row->typeKind(column) != totalsNumeric) return;
    core::Numeric number;
    // A number that the reader announces but does not give is left out entirely; AVG treats the
    // same cell differently and counts it.
    if (row->getNumeric(column, number)) add_to_sum(accumulator->result, number);
}

// Chooses the aggregate that replaces SUM for an operand whose traits ask for the first or the
// last value. Flag 8 is tested first and wins if both are set; with neither flag, or without an
// operand, the result is null. The new node gets a clone, so the two trees share no operand. The
// clone's temporary reference ends with the statement, so the constructor has to take its own.
ExprNodeRef SumNode::totalsAggregate() {
    if (!operand_) return nullptr;
    FieldTraits traits;
    operand_->fieldTraits(traits);
    if (traits.flag & 8) return ExprNodeRef(new SumFirstNode(operand_->clone().get()));
    if (traits.flag & 0x10) return ExprNodeRef(new SumLastNode(operand_->clone().get()));
    return nullptr;
}

// --- COUNT

core::TypeDomainPattern CountNode::resultType() {
    // The operand's type plays no part: a count of strings is still a number, and one that cannot
    // be negative.
    return with_numeric_qualifiers(core::TypeDomainPattern(core::type_id_number), true);
}

const std::unordered_set<int>* CountNode::allowedTypes() const { return &simple_types; }

void CountNode::accumulateValue(const TotalsValue& value, TotalsAccumulator* accumulator) {
    // NULL is not counted, but an undefined value is, since its kind differs from NULL. The result
    // stays NULL until the first counted value makes it 1.
    if (!accumulator || value.kind == totalsNull) return;
    TotalsValue& running = accumulator->result;
    if (running.kind == totalsNull) {
        running.kind = totalsNumeric;
        running.numeric = core::Numeric(1);
    } else {
        running.numeric += core::Numeric(1);
    }
}

// --- COUNT DISTINCT

core::TypeDomainPattern CountDistinctNode::resultType() {
    return with_numeric_qualifiers(core::TypeDomainPattern(core::type_id_number), true);
}

const std::unordered_set<int>* CountDistinctNode::allowedTypes() const { return &simple_types; }

// Binary values are added to the ordered kinds because counting distinct values needs equality
// alone, not an order.
uint32_t CountDistinctNode::kindsRead() const { return ordered_kinds | bit(totalsBytes); }

std::shared_ptr<TotalsAccumulator> CountDistinctNode::createAccumulator() {
    // This type is required: accumulateValue() casts to it and silently ignores any other
    // accumulator.
    return std::make_shared<DistinctAccumulator>();
}

void CountDistinctNode::accumulateValue(const TotalsValue& value, TotalsAccumulator* accumulator) {
    auto* sets = dynamic_cast<DistinctAccumulator*>(accumulator);
    if (!sets) return;
    switch (value.kind) {
        case totalsUndefined: sets->undefinedSeen = true; break;
        case totalsBoolean: sets->booleans[value.boolean ? 1 : 0] = true; break;
        case totalsNumeric: sets->numbers.insert(value.numeric); break;
        case totalsDate: sets->dates.insert(value.date.ticks()); break;
        case totalsString: {
            // The set compares without case, so "abc", "ABC" and "abc  " together leave one entry,
            // spelled as the first that arrived.
            sets->strings.emplace(without_trailing_blanks(value.string));
            break;
        }
        case totalsBytes: sets->bytes.insert(value.bytes); break;
        case totalsReference: sets->references.insert(value.reference); break;
        default: break;
    }
    // The count is recomputed after every value, so the result is current without a closing step:
    // 1, 1, "a" and "A " give 2. This also runs for a NULL passed in, which adds nothing to the
    // sets but turns a NULL result into the number 0.
    sets->result.kind = totalsNumeric;
    sets->result.numeric = core::Numeric(static_cast<int64_t>(sets->size()));
}

// --- MAX, MIN

const std::unordered_set<int>* MaxNode::allowedTypes() const { return &simple_types; }
uint32_t MaxNode::kindsRead() const { return ordered_kinds; }

void MaxNode::accumulateValue(const TotalsValue& value, TotalsAccumulator* accumulator) {
    const int rank = ordered_rank(value.kind);
    if (!accumulator || rank == 0) return;
    TotalsValue& running = accumulator->result;
    const int runningRank = ordered_rank(running.kind);
    // A higher rank wins outright, so a date replaces the running number 100 without a comparison.
    // The contents are compared within one rank only, as compare_totals_values() requires. A NULL
    // result has rank 0, below every accepted value, so the first one is taken. The comparison is
    // strict, so of equal values the earlier stays: "abc" is kept when "ABC" follows.
    if (runningRank < rank || (runningRank == rank && compare_totals_values(value, running) > 0)) take(running, value);
}

const std::unordered_set<int>* MinNode::allowedTypes() const { return &simple_types; }
uint32_t MinNode::kindsRead() const { return ordered_kinds; }

void MinNode::accumulateValue(const TotalsValue& value, TotalsAccumulator* accumulator) {
    const int rank = ordered_rank(value.kind);
    if (!accumulator || rank == 0) return;
    TotalsValue& running = accumulator->result;
    const int runningRank = ordered_rank(running.kind);
    // The test for rank 0 has to stand on its own here: a NULL result ranks below everything, so
    // without it no value would ever be low enough to replace it. After that a lower rank wins
    // outright: the number 5 replaces the string "a".
    if (runningRank == 0 || runningRank > rank || (runningRank == rank && compare_totals_values(value, running) < 0))
        take(running, value);
}

// --- AVG

core::TypeDomainPattern AvgNode::resultType() { return with_numeric_qualifiers(AggregateNode::resultType(), false); }

const std::unordered_set<int>* AvgNode::allowedTypes() const { return &numbers_only; }
uint32_t AvgNode::kindsRead() const { return bit(totalsNumeric); }

std::shared_ptr<TotalsAccumulator> AvgNode::createAccumulator() { return std::make_shared<AvgAccumulator>(); }

void AvgNode::accumulateRow(IRecordReader* row, int32_t column, TotalsAccumulator* accumulator) {
    if (!row || !accumulator) return;
    TotalsValue value;
    if (read_totals_cell(*row, column, kindsRead(), value)) {
        accumulateValue(value, accumulator);
        return;
    }
    // A number the reader then does not give is counted all the same, and adds nothing.
    auto* average = dynamic_cast<AvgAccumulator*>(accumulator);
    // The reader's failure can still leave the kind set to numeric, and that is what is tested
    // here. For 10, such a cell and 20, the sum is 30 and the count 3, so the average is 10 and
    // not 15.
    if (average && value.kind == totalsNumeric) ++average->count;
}

void AvgNode::accumulateValue(const TotalsValue& value, TotalsAccumulator* accumulator) {
    auto* average = dynamic_cast<AvgAccumulator*>(accumulator);
    if (!average || value.kind != totalsNumeric) return;
    // The count and the sum move together here, whereas the sum starts from NULL and takes the
    // first number as it is.
    ++average->count;
    if (average->result.kind == totalsNull) {
        average->result.kind = totalsNumeric;
        average->result.numeric = value.numeric;
    } else {
        average->result.numeric += value.numeric;
    }
}

void AvgNode::accumulatorResult(TotalsAccumulator* accumulator, TotalsValue& out) {
    // The output is cleared first, so an average over no numbers comes out as an empty value, and
    // the test of count keeps the division from meeting a zero. The running sum is not changed, so
    // the result can be asked for again and more rows added afterwards.
    out = TotalsValue();
    auto* average = dynamic_cast<AvgAccumulator*>(accumulator);
    if (!average || average->count == 0) return;
    out.kind = totalsNumeric;
    out.numeric = average->result.numeric / core::Numeric(average->count);
}

// --- SUM of the first and of the last value

uint32_t PeriodSumNode::kindsRead() const { return ordered_kinds; }

std::shared_ptr<TotalsAccumulator> SumFirstNode::createAccumulator() { return std::make_shared<SumFirstAccumulator>(); }

void SumFirstNode::accumulateRow(IRecordReader* row, int32_t column, TotalsAccumulator* accumulator) {
    auto* first = dynamic_cast<SumFirstAccumulator*>(accumulator);
    if (!row || !first || first->taken) return;
    // Set before the cell is read, so the first row settles the result even when it holds nothing
    // usable: NULL, 5, 7 gives NULL, not 5. Rows must therefore arrive in the order that defines
    // which is first.
    first->taken = true;
    TotalsValue value;
    if (read_totals_cell(*row, column, kindsRead(), value) && has_kind(kindsRead(), value.kind))
        take(first->result, value);
}

// Each usable value overwrites the one before, so the row order decides the result here too. A row
// without a usable value is passed over, unlike in SumFirstNode: 5, 7, NULL gives 7.
void SumLastNode::accumulateRow(IRecordReader* row, int32_t column, TotalsAccumulator* accumulator) {
    if (!row || !accumulator) return;
    TotalsValue value;
    if (read_totals_cell(*row, column, kindsRead(), value) && has_kind(kindsRead(), value.kind))
        take(accumulator->result, value);
}

}  // namespace korvane::query

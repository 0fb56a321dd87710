// The aggregates: checks, usage, engine SQL and text, and the accumulation of totals from values
// and from the rows of a record set.
#include "query/nodes/aggregate_nodes.h"

#include <gtest/gtest.h>

#include <functional>

#include "fakes/marked_messages.h"
#include "platform/core/language.h"
#include "platform/core/numeric.h"
#include "query/nodes/node_test_support.h"
#include "schema/record_buffer.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// A field whose storage traits carry the given flags.
class TraitLeaf final : public ExprNode {
public:
    explicit TraitLeaf(int32_t flags) : flags_(flags) {}
    // The copy keeps the flags but is a new object, which lets a test tell a cloned operand from
    // the original by its address.
    ExprNodeRef clone() const override { return ExprNodeRef(new TraitLeaf(flags_)); }
    const core::GUID& kindId() const override { return typed_leaf_kind; }
    core::TypeDomainPattern resultType() override { return core::TypeDomainPattern(core::type_id_number); }
    void fieldTraits(FieldTraits& out) override {
        // Clears whatever the caller's structure held first, so that the flags are the one trait
        // set.
        out = FieldTraits();
        out.flag = flags_;
    }

private:
    int32_t flags_;
};

// One cell written into a record set.
using Cell = std::function<void(IRecordWriter&)>;
// Each maker returns a deferred write: the value is captured now and written when `over_rows` has
// a buffer to give. Null and undefined have makers of their own because the aggregates treat them
// differently: COUNT skips the first and counts the second.
Cell null_cell() {
    return [](IRecordWriter& w) { w.putNull(); };
}
Cell undefined_cell() {
    return [](IRecordWriter& w) { w.putUndefined(); };
}
// Captures the pointer and parses the text at the time of writing, so the text must outlive the
// cell, as a string literal does.
Cell number_cell(const char16_t* text) {
    return [text](IRecordWriter& w) { w.putNumeric(core::Numeric::fromString(text)); };
}
Cell string_cell(core::wstring text) {
    return [text](IRecordWriter& w) { w.putString(text); };
}
Cell boolean_cell(bool value) {
    return [value](IRecordWriter& w) { w.putBoolean(value); };
}
Cell date_cell(core::Date value) {
    return [value](IRecordWriter& w) { w.putDateTime(value); };
}

// Feeds one column of rows through accumulateRow and gives the result.
TotalsValue over_rows(ExprNode& aggregate, const std::vector<Cell>& cells) {
    // Each cell becomes a row of the single column V, which is the column 0 read below. Kinds may
    // be mixed from row to row.
    auto buffer = RecordBuffer::create();
    buffer->begin({u"V"});
    for (const Cell& cell : cells) {
        cell(*buffer);
        buffer->endRow();
    }
    // The running state lives in the accumulator and not in the node, so each call starts afresh
    // even when the same node is used again.
    auto accumulator = aggregate.createAccumulator();
    // Goes back to the start after writing; `next` then steps onto the first row. With no cells
    // `accumulateRow` is not called and the result is that of an untouched accumulator.
    buffer->reset();
    while (buffer->next()) aggregate.accumulateRow(buffer.get(), 0, accumulator.get());
    TotalsValue result;
    aggregate.accumulatorResult(accumulator.get(), result);
    return result;
}

// Sets the kind together with its own field, since readers such as `text_of` choose the field by
// the kind.
TotalsValue number_value(const char16_t* text) {
    TotalsValue value;
    value.kind = totalsNumeric;
    value.numeric = core::Numeric::fromString(text);
    return value;
}

TotalsValue string_value(core::wstring text) {
    TotalsValue value;
    value.kind = totalsString;
    value.string = std::move(text);
    return value;
}

// Leaves the value fields at their defaults, so it suits kinds without a value, or a Boolean meant
// to be false.
TotalsValue of_kind(int32_t kind) {
    TotalsValue value;
    value.kind = kind;
    return value;
}

// The other way into an accumulator: ready values through `accumulateValue`, with no record set.
// An aggregate implements the two ways separately, so both are tested.
TotalsValue over_values(ExprNode& aggregate, const std::vector<TotalsValue>& values) {
    auto accumulator = aggregate.createAccumulator();
    for (const TotalsValue& value : values) aggregate.accumulateValue(value, accumulator.get());
    TotalsValue result;
    aggregate.accumulatorResult(accumulator.get(), result);
    return result;
}

// Strings are put in quotes so that the string 5 ('5') cannot pass for the number 5. References
// and byte strings have no text here and come out as "?".
core::wstring text_of(const TotalsValue& value) {
    switch (value.kind) {
        case totalsNull: return u"NULL";
        case totalsUndefined: return u"UNDEFINED";
        case totalsBoolean: return value.boolean ? u"TRUE" : u"FALSE";
        case totalsNumeric: return value.numeric.toString();
        case totalsDate: return value.date.toString();
        case totalsString: return u"'" + value.string + u"'";
        default: return u"?";
    }
}

class AggregateNodesTest : public ::testing::Test {
protected:
    // The language set by a test outlives it. Without this reset, tests run after
    // `OperandTypeChecks` would see Russian function names in messages they expect in English.
    void TearDown() override { core::set_current_language(0); }

    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    ExprNodeRef number_ = leaf(u"N", core::TypeDomainPattern(core::type_id_number));
    // `string_` and `text_` differ in length alone, 10 against 0, and that decides the operand
    // checks: COUNT, MIN and MAX take the first and refuse the second.
    ExprNodeRef string_ = leaf(u"S", string_type(10));
    ExprNodeRef text_ = leaf(u"U", string_type(0));
};

TEST_F(AggregateNodesTest, SqlTextAndCodes) {
    struct Case {
        ExprNodeRef node;
        core::wstring sql;
        core::wstring english;
        core::wstring russian;
        // The code names the function and not the node class: SUM and its first and last forms all
        // answer 0, while COUNT(DISTINCT) and COUNT have different codes.
        int32_t code;
        // Whether results of parts can be aggregated again into the result of the whole. Sums 3
        // and 4 add up to 7, but the averages of {1, 2} and {6} are 1.5 and 6, whose average 3.75
        // is not the true 3.
        bool combines;
    };
    // A null operand stands for COUNT(*). The first and last forms of SUM give empty SQL, as they
    // work on rows already read, yet they print as a plain SUM.
    const Case cases[] = {
        {unary<SumNode>(number_), u"SUM(T.N)", u"SUM(N)", u"СУММА(N)", 0, true},
        {unary<CountDistinctNode>(number_), u"COUNT(DISTINCT T.N)", u"COUNT(DISTINCT N)", u"КОЛИЧЕСТВО(РАЗЛИЧНЫЕ N)", 1,
         false},
        {unary<CountNode>(number_), u"COUNT(T.N)", u"COUNT(N)", u"КОЛИЧЕСТВО(N)", 2, false},
        {unary<CountNode>(nullptr), u"COUNT(*)", u"COUNT(*)", u"КОЛИЧЕСТВО(*)", 2, false},
        {unary<MaxNode>(number_), u"MAX(T.N)", u"MAX(N)", u"МАКСИМУМ(N)", 3, true},
        {unary<MinNode>(number_), u"MIN(T.N)", u"MIN(N)", u"МИНИМУМ(N)", 4, true},
        {unary<AvgNode>(number_), u"AVG(T.N)", u"AVG(N)", u"СРЕДНЕЕ(N)", 5, false},
        {unary<SumFirstNode>(number_), u"", u"SUM(N)", u"СУММА(N)", 0, false},
        {unary<SumLastNode>(number_), u"", u"SUM(N)", u"СУММА(N)", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.english));
        EXPECT_EQ(c.node->emitSql(usageSelect, nullptr, false, 0), c.sql);
        // The first argument picks the language, 0 English and 1 Russian, so the current language
        // need not be switched.
        EXPECT_EQ(c.node->print(0, 0), c.english);
        EXPECT_EQ(c.node->print(1, 0), c.russian);
        auto wrapper = c.node->asValue().query<IQueryAggregateExpression>();
        // Must be an ASSERT, as the wrapper is used on the next line; a failure here ends the test
        // and leaves the later cases unrun.
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(wrapper->code(), c.code);
        EXPECT_EQ(c.node->combinesPartials(), c.combines);
        EXPECT_TRUE(c.node->containsAggregate());
        EXPECT_TRUE(c.node->isAggregate());
        EXPECT_FALSE(c.node->isConstant());
    }
}

TEST_F(AggregateNodesTest, ResultTypes) {
    const core::TypeDomainPattern sum = unary<SumNode>(number_)->resultType();
    EXPECT_TRUE(sum.isSingle(core::type_id_number));
    EXPECT_EQ(sum.numericQualifiers(), core::NumericQualifiers(0, 0, false));
    // A sum and an average are numbers of any digits and scale, whatever they add.
    core::TypeDomainPattern amount(core::type_id_number);
    // All three qualifiers differ from the (0, 0, false) expected of SUM and AVG, so passing on
    // any one of the operand's would be noticed.
    amount.setNumericQualifiers(core::NumericQualifiers(15, 2, true));
    EXPECT_EQ(unary<SumNode>(leaf(u"A", amount))->resultType().numericQualifiers(),
              core::NumericQualifiers(0, 0, false));
    EXPECT_EQ(unary<AvgNode>(leaf(u"A", amount))->resultType().numericQualifiers(),
              core::NumericQualifiers(0, 0, false));
    // MAX gives back one of the values it was fed, so it keeps the operand's type whole,
    // qualifiers included.
    EXPECT_EQ(unary<MaxNode>(leaf(u"A", amount))->resultType(), amount);
    const core::TypeDomainPattern count = unary<CountNode>(nullptr)->resultType();
    EXPECT_TRUE(count.isSingle(core::type_id_number));
    EXPECT_EQ(count.numericQualifiers(), core::NumericQualifiers(0, 0, true));
    // A count is a number whatever it counts: a string operand gives the same type as COUNT(*).
    EXPECT_EQ(unary<CountDistinctNode>(string_)->resultType(), count);
    EXPECT_EQ(unary<MaxNode>(string_)->resultType(), string_type(10));
    // Unlike SUM, the last form adds nothing up; it hands on a value and so keeps even a string
    // type.
    EXPECT_EQ(unary<SumLastNode>(string_)->resultType(), string_type(10));
}

TEST_F(AggregateNodesTest, OperandTypeChecks) {
    struct Case {
        ExprNodeRef node;
        core::wstring error;  // empty: accepted
    };
    // COUNT(DISTINCT) is reported under the name COUNT. The first form of SUM accepts even
    // `text_`, which the plain aggregates refuse.
    const Case cases[] = {
        {unary<SumNode>(string_), u"M4975 \"SUM\""},
        {unary<AvgNode>(string_), u"M4975 \"AVG\""},
        {unary<CountNode>(text_), u"M4975 \"COUNT\""},
        {unary<CountDistinctNode>(text_), u"M4975 \"COUNT\""},
        {unary<MinNode>(text_), u"M4975 \"MIN\""},
        {unary<MaxNode>(text_), u"M4975 \"MAX\""},
        {unary<SumNode>(number_), u""},
        {unary<CountNode>(string_), u""},
        {unary<MaxNode>(string_), u""},
        {unary<CountNode>(nullptr), u""},
        {unary<SumFirstNode>(text_), u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.node->print(0, 0)));
        // `select_error` runs the check and gives the code and text of the error raised, or -1 and
        // an empty text when there is none.
        const auto [code, text] = select_error([&] { c.node->check(*query_, nullptr, 0); });
        EXPECT_EQ(code, c.error.empty() ? -1 : 7);
        EXPECT_EQ(text, c.error);
    }
    // The function name in the message follows the current language at the moment of the error, so
    // the same check now names СУММА.
    core::set_current_language(1);
    EXPECT_EQ(select_error([&] { unary<SumNode>(string_)->check(*query_, nullptr, 0); }).second, u"M4975 \"СУММА\"");
}

TEST_F(AggregateNodesTest, Usage) {
    ExprNodeRef sum = unary<SumNode>(number_);
    for (int32_t usage : {usageSelect, usageOrder, usageValue}) EXPECT_TRUE(sum->checkUsage(usage, *query_));
    // A forbidden place is answered with false and not with an error; reporting it is left to the
    // caller.
    for (int32_t usage : {usageCondition, usageGroup, usageHaving}) EXPECT_FALSE(sum->checkUsage(usage, *query_));
    // COUNT(*) has no operand to ask, so the check must cope with a null one.
    EXPECT_TRUE(unary<CountNode>(nullptr)->checkUsage(usageSelect, *query_));
    // An operand without a value does raise an error, and its text lacks the function name that
    // `check` adds.
    EXPECT_EQ(select_error([&] { unary<MaxNode>(ExprNodeRef(new NoValueLeaf()))->checkUsage(usageSelect, *query_); }),
              std::make_pair(7, core::wstring(u"M4975")));
}

TEST_F(AggregateNodesTest, TotalsAggregateOfSum) {
    // The operand's flags choose the replacement: 8 gives the first form, 0x10 the last form.
    ExprNodeRef first = unary<SumNode>(ExprNodeRef(new TraitLeaf(8)))->totalsAggregate();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kindId(), node_kind::sum_first);
    EXPECT_NE(first->operand(0), nullptr);
    ExprNodeRef last = unary<SumNode>(ExprNodeRef(new TraitLeaf(0x10)))->totalsAggregate();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->kindId(), node_kind::sum_last);
    // An empty result means that the aggregate has no special form for totals: no flag set, an
    // operand that is a constant, or an aggregate other than SUM, even over a field with flag 8.
    EXPECT_FALSE(unary<SumNode>(ExprNodeRef(new TraitLeaf(0)))->totalsAggregate());
    EXPECT_FALSE(unary<SumNode>(constant(5))->totalsAggregate());
    EXPECT_FALSE(unary<MaxNode>(ExprNodeRef(new TraitLeaf(8)))->totalsAggregate());
    // The operand of the new node is a clone, not the SUM's own operand.
    ExprNodeRef field(new TraitLeaf(8));
    ExprNodeRef clone = unary<SumNode>(field)->totalsAggregate();
    // `field` is still held here, so its address cannot have been reused for the clone and the
    // comparison is meaningful.
    EXPECT_NE(clone->operand(0), field.get());
}

// A record set whose number cells answer their kind but give no number.
class UnreadableNumbers final : public RecordBuffer {
public:
    // Only the reading of the number fails; the cell's kind still comes from the base class and
    // says number.
    bool getNumeric(int32_t, core::Numeric&) override { return false; }
};

// AVG counts every cell of the number kind, also one whose number the reader does not give: that
// one adds nothing to the sum. SUM adds only what it reads.
TEST_F(AggregateNodesTest, AvgCountsANumberCellItCannotRead) {
    core::InterfacePtr<UnreadableNumbers> rows(new UnreadableNumbers());
    rows->begin({u"V"});
    rows->putNumeric(core::Numeric::fromString(u"4"));
    rows->endRow();
    rows->putNull();
    rows->endRow();
    // Repeats the reading half of `over_rows`, which makes a plain buffer of its own and so cannot
    // be given these rows.
    const auto run = [&](ExprNode& aggregate) {
        auto accumulator = aggregate.createAccumulator();
        // Needed because two aggregates read the same rows. Without it the second run would start
        // at the end, and SUM would give its expected NULL without having seen a row.
        rows->reset();
        while (rows->next()) aggregate.accumulateRow(rows.get(), 0, accumulator.get());
        TotalsValue result;
        aggregate.accumulatorResult(accumulator.get(), result);
        return result;
    };
    const TotalsValue average = run(*unary<AvgNode>(number_));
    EXPECT_EQ(average.kind, totalsNumeric);
    // The 4 is counted but not added, and the NULL is neither: 0 / 1 = 0. Had the cell not been
    // counted, the result would be NULL, as for AVG without numbers.
    EXPECT_EQ(average.numeric.toString(), u"0") << "counted once, nothing added";
    EXPECT_EQ(run(*unary<SumNode>(number_)).kind, totalsNull);
}

TEST_F(AggregateNodesTest, AccumulatingRows) {
    struct Case {
        const char* title;
        ExprNodeRef node;
        // The order of the cells matters: the first and last forms depend on it, and so do MIN and
        // MAX once an undefined value is among them.
        std::vector<Cell> cells;
        core::wstring result;
    };
    // MIN and MAX rank values of different kinds by kind: Boolean, then number, then string, so of
    // 5, 'a' and TRUE the least is TRUE and the greatest 'a'. COUNT DISTINCT also keeps kinds
    // apart: 1 and 1.00 are one value, TRUE twice is another and 2 a third, which gives 3. For
    // strings it ignores case and trailing spaces. The first form takes the first row even if it
    // is NULL, while the last form passes over a NULL and keeps the earlier 3.
    const Case cases[] = {
        {"COUNT of NULLs has no value", unary<CountNode>(number_), {null_cell(), null_cell()}, u"NULL"},
        {"COUNT DISTINCT of NULLs is 0", unary<CountDistinctNode>(number_), {null_cell(), null_cell()}, u"0"},
        {"COUNT counts undefined values",
         unary<CountNode>(number_),
         {undefined_cell(), null_cell(), number_cell(u"1")},
         u"2"},
        {"SUM", unary<SumNode>(number_), {number_cell(u"1.25"), null_cell(), number_cell(u"2")}, u"3.25"},
        {"SUM without numbers", unary<SumNode>(number_), {string_cell(u"a"), null_cell()}, u"NULL"},
        {"AVG", unary<AvgNode>(number_), {number_cell(u"1"), number_cell(u"2"), null_cell()}, u"1.5"},
        {"AVG without numbers", unary<AvgNode>(number_), {null_cell()}, u"NULL"},
        {"MIN: Boolean lowest",
         unary<MinNode>(number_),
         {number_cell(u"5"), string_cell(u"a"), boolean_cell(true)},
         u"TRUE"},
        {"MAX: string highest",
         unary<MaxNode>(number_),
         {number_cell(u"5"), string_cell(u"a"), boolean_cell(true)},
         u"'a'"},
        {"MIN of strings ignores case", unary<MinNode>(string_), {string_cell(u"b"), string_cell(u"A")}, u"'A'"},
        {"MAX of strings ignores case", unary<MaxNode>(string_), {string_cell(u"b"), string_cell(u"A")}, u"'b'"},
        {"MIN keeps undefined", unary<MinNode>(number_), {undefined_cell(), boolean_cell(false)}, u"UNDEFINED"},
        {"MAX takes undefined only first", unary<MaxNode>(number_), {number_cell(u"1"), undefined_cell()}, u"1"},
        {"MAX of dates",
         unary<MaxNode>(number_),
         {date_cell(core::Date(2003, 1, 2)), date_cell(core::Date(2004, 1, 1)), date_cell(core::Date(2003, 5, 1))},
         u"20040101000000"},
        {"COUNT DISTINCT of strings",
         unary<CountDistinctNode>(string_),
         {string_cell(u"abc"), string_cell(u"ABC"), string_cell(u"abc  ")},
         u"1"},
        {"COUNT DISTINCT undefined then 5",
         unary<CountDistinctNode>(number_),
         {undefined_cell(), number_cell(u"5")},
         u"2"},
        {"COUNT DISTINCT 5 then undefined",
         unary<CountDistinctNode>(number_),
         {number_cell(u"5"), undefined_cell()},
         u"2"},
        {"COUNT DISTINCT of numbers by value",
         unary<CountDistinctNode>(number_),
         {number_cell(u"1"), number_cell(u"1.00"), boolean_cell(true), boolean_cell(true), number_cell(u"2")},
         u"3"},
        {"SUM first of NULL, 3", unary<SumFirstNode>(number_), {null_cell(), number_cell(u"3")}, u"NULL"},
        {"SUM first of 3, 4", unary<SumFirstNode>(number_), {number_cell(u"3"), number_cell(u"4")}, u"3"},
        {"SUM last of 3, NULL", unary<SumLastNode>(number_), {number_cell(u"3"), null_cell()}, u"3"},
        {"SUM last of 3, 4", unary<SumLastNode>(number_), {number_cell(u"3"), number_cell(u"4")}, u"4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Comparing texts checks the kind and the value at once, since `text_of` spells each kind
        // differently.
        EXPECT_EQ(text_of(over_rows(*c.node, c.cells)), c.result);
    }
}

TEST_F(AggregateNodesTest, AccumulatingValues) {
    // Kind 2 is the Boolean one, with its value left at false; it ranks below the number and the
    // string here as it does over rows.
    EXPECT_EQ(text_of(over_values(*unary<MinNode>(number_), {number_value(u"5"), string_value(u"a"), of_kind(2)})),
              u"FALSE");
    EXPECT_EQ(text_of(over_values(*unary<CountDistinctNode>(number_), {of_kind(totalsUndefined), number_value(u"5")})),
              u"2");
    EXPECT_EQ(text_of(over_values(*unary<SumNode>(number_), {number_value(u"1"), number_value(u"2.5")})), u"3.5");
    // Even COUNT(*) passes over a null when it is fed values: of the three given, two are counted.
    EXPECT_EQ(text_of(over_values(*unary<CountNode>(nullptr), {of_kind(0), of_kind(1), number_value(u"1")})), u"2");
    // The totals of a period act on rows only.
    EXPECT_EQ(text_of(over_values(*unary<SumLastNode>(number_), {number_value(u"1")})), u"NULL");
}

class FixedReferences final : public core::Implements<ITotalsReferenceFactory> {
public:
    // Gives the reference's text in place of an object, so the test can compare the result with a
    // plain string.
    core::Value makeReference(const TableRecordRef& reference) override { return core::Value(reference.toText()); }
};

TEST_F(AggregateNodesTest, TotalsValueToValue) {
    core::InterfacePtr<ITotalsReferenceFactory> factory(new FixedReferences());
    // Starts from 7 so that the null found below proves that `toValue` wrote it. A new
    // `TotalsValue` is of the null kind.
    core::Value out(7);
    TotalsValue value;
    value.toValue(factory.get(), out);
    EXPECT_TRUE(out.isNull());
    value.kind = totalsUndefined;
    value.toValue(factory.get(), out);
    EXPECT_TRUE(out.isUndefined());
    value = number_value(u"2.5");
    value.toValue(factory.get(), out);
    EXPECT_EQ(out, core::Value(core::Numeric::fromString(u"2.5")));
    value = string_value(u"x");
    value.toValue(factory.get(), out);
    EXPECT_EQ(out, core::Value(u"x"));
    // The string "x" stays in `value` from the step before, so this also shows that the kind alone
    // decides which field is read.
    value.kind = totalsDate;
    value.date = core::Date(2003, 1, 1);
    value.toValue(factory.get(), out);
    EXPECT_EQ(out, core::Value(core::Date(2003, 1, 1)));
    value.kind = totalsBoolean;
    value.boolean = true;
    value.toValue(factory.get(), out);
    EXPECT_EQ(out, core::Value(true));
    value.kind = totalsReference;
    // Only the table number is set; the id keeps its zero bytes, hence 7, a colon and zeros in the
    // text.
    value.reference.tableNumber = 7;
    value.toValue(factory.get(), out);
    EXPECT_EQ(out, core::Value(u"7:00000000000000000000000000000000"));
    // Byte strings, and a reference without a factory, leave the value as it was.
    value.toValue(nullptr, out);
    // `out` still holds the text from the conversion before, and this is what shows that nothing
    // was written. The same goes for the byte string below, so the order of these steps matters.
    EXPECT_EQ(out, core::Value(u"7:00000000000000000000000000000000"));
    value.kind = totalsBytes;
    value.toValue(factory.get(), out);
    EXPECT_EQ(out, core::Value(u"7:00000000000000000000000000000000"));
}

}  // namespace
}  // namespace korvane::query

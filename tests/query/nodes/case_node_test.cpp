// CASE: text, engine SQL, result types, usage, composite results and select-list columns.
#include "query/nodes/case_node.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "listsettings/list_settings_functions.h"
#include "platform/core/language.h"
#include "query/nodes/aggregate_nodes.h"
#include "query/nodes/expr_key.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// A reference into `tables` tables: one component per table, written R0, R1, ...
class ReferenceLeaf final : public ExprNode {
public:
    ReferenceLeaf(core::wstring name, int32_t tables) : name_(std::move(name)), tables_(tables) {}
    ExprNodeRef clone() const override { return ExprNodeRef(new ReferenceLeaf(name_, tables_)); }
    const core::GUID& kindId() const override { return typed_leaf_kind; }
    int32_t componentCount() const override { return tables_; }
    void emitComponentSql(std::vector<core::wstring>& out) override {
        // Clearing first lets a caller pass the same vector again without keeping the earlier
        // texts.
        out.clear();
        // The index becomes a single character, so names end in a digit for up to ten tables;
        // index 10 would give ':'.
        for (int32_t i = 0; i < tables_; ++i) out.push_back(name_ + static_cast<char16_t>(u'0' + i));
    }
    // There is one type column for the whole reference, however many tables it has.
    core::wstring emitComponentColumn(QueryTranslator*) override { return name_ + u"_TYPE"; }

private:
    core::wstring name_;
    int32_t tables_;
};

// Builds a CASE from its parts: a null operand gives the searched form, a null otherwise leaves
// ELSE out. The parts are passed on as raw pointers while the handles here may be the last ones,
// so the node must keep its own hold on them.
ExprNodeRef make_case(ExprNodeRef operand, std::vector<std::pair<ExprNodeRef, ExprNodeRef>> branches,
                      ExprNodeRef otherwise) {
    auto* node = new CaseNode();
    // The handle takes the node before parts are attached, so the node is released if one of the
    // calls below throws.
    ExprNodeRef holder(node);
    if (operand) node->setOperand(operand.get());
    for (auto& [when, then] : branches) node->addBranch(when.get(), then.get());
    if (otherwise) node->setElse(otherwise.get());
    return holder;
}

class CaseNodeTest : public ::testing::Test {
protected:
    // The language outlives a test: ChecksAndUsage leaves it at 1, which would change the keyword
    // in messages that later tests compare.
    void TearDown() override { core::set_current_language(0); }

    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    ExprNodeRef c_ = leaf(u"C", core::TypeDomainPattern(core::type_id_boolean));
    ExprNodeRef n_ = leaf(u"N", core::TypeDomainPattern(core::type_id_number));
    const core::Value null_ = core::Value::null();
};

TEST_F(CaseNodeTest, TextAndSql) {
    // The same leaf is written T.C in SQL and plain C in text, and the text takes its keywords
    // from the language number given to print().
    ExprNodeRef searched = make_case(nullptr, {{c_, constant(1)}}, constant(0));
    EXPECT_EQ(searched->emitSql(usageSelect, nullptr, false, 0), u"CASE WHEN T.C THEN 1 ELSE 0 END");
    EXPECT_EQ(searched->print(0, 0), u"CASE WHEN C THEN 1 ELSE 0 END");
    EXPECT_EQ(searched->print(1, 0), u"ВЫБОР КОГДА C ТОГДА 1 ИНАЧЕ 0 КОНЕЦ");
    ExprNodeRef simple = make_case(n_, {{constant(1), constant(u"a")}, {constant(2), constant(u"b")}}, nullptr);
    EXPECT_EQ(simple->emitSql(usageSelect, nullptr, false, 0), u"CASE T.N WHEN 1 THEN \"a\" WHEN 2 THEN \"b\" END");
    EXPECT_EQ(simple->print(0, 0), u"CASE N WHEN 1 THEN \"a\" WHEN 2 THEN \"b\" END");
    // One operand and two WHEN/THEN pairs make 1 + 2 * 2 = 5. The searched form below has no
    // operand but an ELSE: 2 + 1 = 3.
    EXPECT_EQ(simple->operandCount(), 5);
    EXPECT_EQ(simple->operand(0), n_.get());
    EXPECT_EQ(searched->operandCount(), 3);
    EXPECT_FALSE(searched->isConstant());
}

TEST_F(CaseNodeTest, OperandsStandInTheirOrder) {
    // The parts are kept in named handles because the test compares pointers, not contents.
    ExprNodeRef w1 = constant(1), t1 = constant(u"a"), w2 = constant(2), t2 = constant(u"b"), e = constant(0);
    // The ELSE stands at index 1, ahead of the branches, although the text writes it last. With
    // both an operand and an ELSE, the first WHEN is therefore at index 2.
    ExprNodeRef simple = make_case(n_, {{w1, t1}, {w2, t2}}, e);
    ExprNodeRef searched = make_case(nullptr, {{c_, t1}}, nullptr);
    struct Case {
        ExprNode* node;
        std::vector<ExprNode*> operands;
    } cases[] = {
        {simple.get(), {n_.get(), e.get(), w1.get(), t1.get(), w2.get(), t2.get()}},
        {searched.get(), {c_.get(), t1.get()}},
    };
    for (const Case& c : cases) {
        // This must stop the test on a mismatch, since the loop below indexes the expected list by
        // the node's own count.
        ASSERT_EQ(c.node->operandCount(), static_cast<int32_t>(c.operands.size()));
        for (int32_t i = 0; i < c.node->operandCount(); ++i) EXPECT_EQ(c.node->operand(i), c.operands[i]) << i;
        // An index just outside either end gives null rather than an error.
        EXPECT_EQ(c.node->operand(-1), nullptr);
        EXPECT_EQ(c.node->operand(c.node->operandCount()), nullptr);
    }
}

TEST_F(CaseNodeTest, ResultTypes) {
    const core::TypeDomainPattern number(core::type_id_number);
    const core::TypeDomainPattern null_type(core::type_id_null);
    core::TypeDomainPattern number_and_null = number;
    // The merge changes its first argument in place, which is why number is copied before it.
    merge_type_domain_patterns(number_and_null, null_type);
    struct Case {
        const char* title;
        ExprNodeRef node;
        core::TypeDomainPattern type;
    };
    // The rows agree with results being taken in operand order, ELSE first and then the THEN
    // parts. A NULL taken first gives way to a later type, while a NULL taken after a type is
    // added to it. So THEN NULL ELSE 5 starts from the number and ends as number and null, while
    // THEN 5 ELSE NULL starts from the null and ends as number. Without branches the type is
    // empty, even with an ELSE.
    const Case cases[] = {
        {"THEN NULL ELSE 5", make_case(nullptr, {{c_, constant(null_)}}, constant(5)), number_and_null},
        {"THEN 5 ELSE NULL", make_case(nullptr, {{c_, constant(5)}}, constant(null_)), number},
        {"THEN NULL", make_case(nullptr, {{c_, constant(null_)}}, nullptr), null_type},
        {"THEN NULL THEN 5", make_case(nullptr, {{c_, constant(null_)}, {c_, constant(5)}}, nullptr), number},
        {"THEN 5 THEN NULL", make_case(nullptr, {{c_, constant(5)}, {c_, constant(null_)}}, nullptr), number_and_null},
        {"no branches", make_case(nullptr, {}, constant(5)), core::TypeDomainPattern()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.node->resultType(), c.type);
    }
}

TEST_F(CaseNodeTest, ChecksAndUsage) {
    // Usage as a condition depends on the results: boolean ones pass, and the numbers below make
    // checkUsage return false. A bad WHEN part raises an error instead.
    ExprNodeRef boolean = make_case(nullptr, {{c_, c_}}, constant(false));
    EXPECT_TRUE(boolean->checkUsage(usageCondition, *query_));
    ExprNodeRef number = make_case(nullptr, {{c_, constant(1)}}, constant(0));
    EXPECT_FALSE(number->checkUsage(usageCondition, *query_));
    EXPECT_TRUE(number->checkUsage(usageSelect, *query_));
    // The searched form asks its WHEN parts as conditions: a number there is refused.
    EXPECT_EQ(select_error([&] {
                  make_case(nullptr, {{n_, constant(1)}}, nullptr)->checkUsage(usageSelect, *query_);
              }),
              std::make_pair(7, core::wstring(u"M4975 \"CASE\"")));
    // The simple form asks them as values.
    EXPECT_TRUE(make_case(n_, {{n_, constant(1)}}, nullptr)->checkUsage(usageSelect, *query_));
    // A code of -1 stands for a check that raises nothing. Number and string results pass here;
    // the value table below is refused.
    EXPECT_EQ(select_error([&] { number->check(*query_, nullptr, 0); }).first, -1);
    EXPECT_EQ(select_error([&] {
                  make_case(nullptr, {{c_, leaf(u"S", string_type(0))}}, nullptr)->check(*query_, nullptr, 0);
              }).first,
              -1);
    core::TypeDomainPattern table(core::type_id_value_table);
    // The language is set before the check because the message names the keyword in the current
    // language, here ВЫБОР instead of CASE.
    core::set_current_language(1);
    EXPECT_EQ(select_error([&] {
                  make_case(nullptr, {{c_, leaf(u"V", table)}}, nullptr)->check(*query_, nullptr, 0);
              }),
              std::make_pair(7, core::wstring(u"M4975 \"ВЫБОР\"")));
    // The aggregate sits in a THEN part, so the search has to go into the branches.
    EXPECT_TRUE(make_case(nullptr, {{c_, unary<SumNode>(n_)}}, nullptr)->containsAggregate());
    EXPECT_FALSE(number->containsAggregate());
}

TEST_F(CaseNodeTest, CompositeResults) {
    ExprNodeRef node = make_case(
        nullptr, {{c_, ExprNodeRef(new ReferenceLeaf(u"A", 2))}, {c_, ExprNodeRef(new ReferenceLeaf(u"B", 3))}},
        nullptr);
    // The count adds up the results, 2 + 3 = 5, but the texts below number three, as many as the
    // widest result has. Don't use one as the size of the other.
    EXPECT_EQ(node->componentCount(), 5);
    EXPECT_TRUE(node->isComposite());
    std::vector<core::wstring> texts;
    node->emitComponentSql(texts);
    // Text i takes component i from each branch. A has components 0 and 1, so in the third text
    // its branch writes NULL while B still gives B2. The doubled space after CASE belongs to this
    // form; the plain SQL of a searched CASE has one.
    const std::vector<core::wstring> expected = {
        u"CASE  WHEN T.C THEN A0 WHEN T.C THEN B0 END",
        u"CASE  WHEN T.C THEN A1 WHEN T.C THEN B1 END",
        u"CASE  WHEN T.C THEN  NULL  WHEN T.C THEN B2 END",
    };
    EXPECT_EQ(texts, expected);
    // For a composite result the ordinary SQL is the component texts joined by ", ".
    EXPECT_EQ(node->emitSql(usageSelect, nullptr, false, 0), expected[0] + u", " + expected[1] + u", " + expected[2]);
    EXPECT_EQ(node->emitComponentColumn(query_.get()), u"CASE  WHEN T.C THEN A_TYPE WHEN T.C THEN B_TYPE END");
    // A result without components gives its own SQL at index 0 and NULL after.
    ExprNodeRef mixed = make_case(nullptr, {{c_, ExprNodeRef(new ReferenceLeaf(u"A", 2))}}, constant(0));
    // The vector still holds three texts from above; the two expected below show that it is
    // emptied first.
    mixed->emitComponentSql(texts);
    EXPECT_EQ(texts, (std::vector<core::wstring>{u"CASE  WHEN T.C THEN A0 ELSE 0 END",
                                                 u"CASE  WHEN T.C THEN A1 ELSE  NULL  END"}));
    // The constant has no type column of its own, so its ELSE becomes NULL.
    EXPECT_EQ(mixed->emitComponentColumn(query_.get()), u"CASE  WHEN T.C THEN A_TYPE ELSE  NULL  END");
}

TEST_F(CaseNodeTest, SelectColumns) {
    ExprNodeRef node = make_case(nullptr, {{c_, constant(1)}}, constant(0));
    // The number is the width of the row: a type column, the value and two NULLs fill 4. The first
    // flag asks for the type column, the second for aliases. Both results are constants without a
    // type column, so that CASE is NULL in both parts.
    EXPECT_EQ(node->emitSelectColumns(query_.get(), 4, true, false),
              u"CASE  WHEN T.C THEN  NULL  ELSE  NULL  END, CASE  WHEN T.C THEN 1 ELSE 0 END , NULL , NULL ");
    // Aliases go by position in the row. With the type column at 0, index 1 names the value and
    // index 2 the NULL that fills up the row; position 0 has no alias and is written without one.
    node->setAlias(1, u"F1");
    node->setAlias(2, u"F2");
    EXPECT_EQ(node->emitSelectColumns(query_.get(), 3, true, true),
              u"CASE  WHEN T.C THEN  NULL  ELSE  NULL  END, CASE  WHEN T.C THEN 1 ELSE 0 END  F1, NULL  F2");
    ExprNodeRef composite = make_case(nullptr, {{c_, ExprNodeRef(new ReferenceLeaf(u"A", 2))}}, nullptr);
    composite->setAlias(0, u"F0");
    composite->setAlias(1, u"F1");
    // Without a type column the components start at position 0, so F0 and F1 name them. The third
    // column is filler and has no alias.
    EXPECT_EQ(composite->emitSelectColumns(query_.get(), 3, false, true),
              u"CASE  WHEN T.C THEN A0 END F0, CASE  WHEN T.C THEN A1 END F1, NULL ");
}

TEST_F(CaseNodeTest, FoldingCloningAndComparing) {
    ExprNodeRef folded = make_case(nullptr, {{c_, constant(1)}}, nullptr);
    ExprNodeRef sum = make_case(n_, {{constant(1), unary<SumNode>(n_)}}, constant(0));
    ExprNodeRef copy = sum->clone();
    EXPECT_TRUE(ExprNode::isEqual(sum.get(), copy.get(), nullptr, nullptr));
    EXPECT_FALSE(ExprNode::isEqual(sum.get(), folded.get(), nullptr, nullptr));
    // The two differ in the ELSE alone, and a missing part is enough to make them unequal.
    EXPECT_FALSE(ExprNode::isEqual(sum.get(), make_case(n_, {{constant(1), unary<SumNode>(n_)}}, nullptr).get(),
                                   nullptr, nullptr));
    // The pair (from, to) counts as equal.
    ExprNodeRef other_operand = leaf(u"M", core::TypeDomainPattern(core::type_id_number));
    ExprNodeRef other = make_case(other_operand, {{constant(1), unary<SumNode>(n_)}}, constant(0));
    // N stands in sum twice, as the operand and inside SUM, while other has M as the operand only.
    // So the pair must match at the operand and N must still equal itself inside SUM.
    EXPECT_TRUE(ExprNode::isEqual(sum.get(), other.get(), n_.get(), other_operand.get()));
    // Replacing reaches every part.
    sum->replace(n_.get(), other_operand.get());
    // The expected CASE has M inside SUM too, so a replacement that stopped at the direct operands
    // would fail here.
    EXPECT_TRUE(ExprNode::isEqual(
        sum.get(), make_case(other_operand, {{constant(1), unary<SumNode>(other_operand)}}, constant(0)).get(), nullptr,
        nullptr));
}

// Among many CASE expressions, the equal of one is found by comparing it with its equals alone
// (as for operators and constants), whatever parts it has; one that differs in a part, or has a
// part the other lacks, is not found; a CASE with a part that has no key is compared with each.
TEST_F(CaseNodeTest, AnEqualCaseIsFoundAmongManyWithoutComparingEach) {
    // Within a form, i changes a single part: the operand, the THEN, the ELSE, or the second
    // branch's THEN. A key that left out one of these would give the 50 entries of that form the
    // same key.
    const auto shape = [](int i, int form) {
        switch (form) {
            case 0:  // simple, with ELSE
                return make_case(constant(i), {{constant(1), constant(u"a")}}, constant(u"b"));
            case 1:  // searched, without ELSE
                return make_case(nullptr, {{constant(true), constant(i)}}, nullptr);
            case 2:  // ELSE only of the two
                return make_case(nullptr, {{constant(true), constant(u"a")}}, constant(i));
            default:  // two branches, the second differing
                return make_case(nullptr, {{constant(true), constant(1)}, {constant(false), constant(i)}}, constant(0));
        }
    };
    constexpr int kEach = 50;
    std::vector<ExprNodeRef> entries;
    RepeatFinder finder;
    for (int form = 0; form < 4; ++form)
        for (int i = 0; i < kEach; ++i) {
            // Entries and finder are filled in step, because the position the finder returns is
            // used as an index into entries. The vector also keeps the nodes alive behind the raw
            // pointers.
            entries.push_back(shape(i, form));
            finder.add(entries.back().get());
        }
    // The leaf N is the part without a key. This entry goes in last, after 4 * 50 = 200 others, so
    // it stands at index 200.
    ExprNodeRef unkeyed = make_case(n_, {{constant(1), constant(u"a")}}, nullptr);
    entries.push_back(unkeyed);
    finder.add(unkeyed.get());
    // Counts how often the finder calls back for a real comparison, starting from zero at each
    // search.
    const auto find = [&](const ExprNode* node, int& compared) {
        compared = 0;
        return finder.find(node, entries.size(), [&](size_t at) {
            ++compared;
            return ExprNode::isEqual(entries[at].get(), node, nullptr, nullptr);
        });
    };
    for (int form = 0; form < 4; ++form)
        for (int i = 0; i < kEach; ++i) {
            int compared = 0;
            ExprNodeRef probe = shape(i, form);
            // Form 2 with i = 7, for example, is expected at 2 * 50 + 7 = 107.
            EXPECT_EQ(find(probe.get(), compared), form * kEach + i) << form << " " << i;
            EXPECT_LE(compared, 1) << form << " " << i;
            // Values from 50 up were never added, so a search for them must come back with -1.
            EXPECT_EQ(find(shape(kEach + i, form).get(), compared), -1) << form << " " << i;
        }
    int compared = 0;
    // An equal CASE without a key is still found, by comparison, at the last position.
    EXPECT_EQ(find(make_case(n_, {{constant(1), constant(u"a")}}, nullptr).get(), compared),
              static_cast<int32_t>(entries.size()) - 1);
    EXPECT_EQ(find(make_case(n_, {{constant(2), constant(u"a")}}, nullptr).get(), compared), -1);
    // The probe has no key, so the miss is known after comparing it with all 201 entries.
    EXPECT_EQ(compared, static_cast<int>(entries.size()));
}

}  // namespace
}  // namespace korvane::query

// The query's interfaces as outside components are built to them: IQuery's slots in their order and
// no more, the translator's own IQueryCompileDetails beside it, and a query object that offers only
// IQuery (built to that table) answered operation by operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/query.h"
#include "query/compiler/query_translator.h"
#include "support/vtable_slot.h"

namespace korvane::query {
namespace {

using test_support::slot_of;

// Pins the binary shape of the query interfaces by comparing virtual table slots with fixed
// numbers, then checks behaviour through those interfaces. The slot tests fill tables of SlotCase
// from slot_of and compare them row by row. A hand-written query that implements IQuery alone is
// then called through an IQuery reference, and its log shows which override each call reached.
// Last, a real translator is asked for both interfaces, the second one starting from the first.
struct SlotCase {
    const char* operation;
    size_t slot;
    size_t expected;
};

// The first operation an interface derived from IQuery would add: the slot after IQuery's last.
class AfterQuery : public IQuery {
public:
    // Pure virtual, since the class serves only to give slot_of a member to measure. An operation
    // appended to IQuery would push this one from slot 13 to 14 and fail the last row.
    virtual void next() = 0;
};

TEST(QueryInterfaceSlots, QueryHasItsOperationsInOrderAndNoMore) {
    using Q = IQuery;
    // Numbering starts at 3 because slots 0 to 2 are taken before IQuery's first own operation.
    // Inserting or swapping an operation shifts the numbers after it, which would break callers
    // built to the old table.
    const SlotCase cases[] = {
        {"setContext", slot_of(&Q::setContext), 3},
        {"setText", slot_of(&Q::setText), 4},
        {"getText", slot_of(&Q::getText), 5},
        {"execute", slot_of(&Q::execute), 6},
        {"setParameter", slot_of(&Q::setParameter), 7},
        {"compile", slot_of(&Q::compile), 8},
        {"compileExpression", slot_of(&Q::compileExpression), 9},
        {"parseParameters", slot_of(&Q::parseParameters), 10},
        {"sourceParameter", slot_of(&Q::sourceParameter), 11},
        {"setOption", slot_of(&Q::setOption), 12},
        {"(end of IQuery)", slot_of(&AfterQuery::next), 13},
    };
    // EXPECT rather than ASSERT lets one run report every shifted operation, each by its name.
    for (const SlotCase& c : cases) EXPECT_EQ(c.slot, c.expected) << c.operation;
}

TEST(QueryInterfaceSlots, CompileDetailsHaveTheirOwnInterface) {
    using D = IQueryCompileDetails;
    // Starts at 3 again: these operations have a table of their own and do not continue IQuery's
    // numbering.
    const SlotCase cases[] = {
        {"compileVirtualTableParameter", slot_of(&D::compileVirtualTableParameter), 3},
        {"errorOffset", slot_of(&D::errorOffset), 4},
    };
    for (const SlotCase& c : cases) EXPECT_EQ(c.slot, c.expected) << c.operation;
    // A shared iid would leave a request for one interface indistinguishable from a request for
    // the other.
    EXPECT_NE(IQueryCompileDetails::iid, IQuery::iid);
}

// Built only to IQuery's table: each operation records its name; nothing else is offered.
class TableQuery final : public core::Implements<IQuery> {
public:
    // Filled in call order, so one comparison checks both which operations ran and their sequence.
    std::vector<std::string> calls;
    void setContext(core::IUnknown*) override { calls.push_back("setContext"); }
    void setText(const core::wstring&) override { calls.push_back("setText"); }
    void getText(core::wstring& out) override {
        calls.push_back("getText");
        out = u"text";
    }
    void execute(core::InterfacePtr<core::IUnknown>&) override { calls.push_back("execute"); }
    void setParameter(const core::wstring&, const core::Value&) override { calls.push_back("setParameter"); }
    void compile(QueryDescription&, QueryDescriptionLists*) override { calls.push_back("compile"); }
    void compileExpression(core::Value&, const core::wstring&, bool, int32_t) override {
        calls.push_back("compileExpression");
    }
    void parseParameters(core::Value&, core::IUnknown*, const std::vector<core::wstring>&,
                         std::vector<core::Value>&) override {
        calls.push_back("parseParameters");
    }
    void sourceParameter(core::IUnknown*, int32_t, core::Value&) override { calls.push_back("sourceParameter"); }
    void setOption(int32_t) override { calls.push_back("setOption"); }
};

TEST(QueryInterfaceSlots, AQueryBuiltToTheTableAnswersEachOperationAndNoCompileDetails) {
    core::InterfacePtr<TableQuery> standIn(new TableQuery);
    // The calls go through IQuery so that they use its table; TableQuery is final, so calls on it
    // directly could be bound without one.
    IQuery& query = *standIn;
    core::Value value;
    std::vector<core::Value> values;
    core::InterfacePtr<core::IUnknown> result;
    core::wstring text;
    query.setContext(nullptr);
    query.setText(u"SELECT 1");
    query.getText(text);
    query.execute(result);
    query.setParameter(u"P", core::Value());
    query.compileExpression(value, u"1", false, 1);
    query.parseParameters(value, nullptr, {}, values);
    query.sourceParameter(nullptr, 0, value);
    query.setOption(1);
    const std::vector<std::string> expected{"setContext",      "setText",         "getText",
                                            "execute",         "setParameter",    "compileExpression",
                                            "parseParameters", "sourceParameter", "setOption"};
    EXPECT_EQ(standIn->calls, expected);
    // Shows that the out parameter came back through the interface call, which the log of names
    // cannot show.
    EXPECT_EQ(text, u"text");
    // The query must give an empty pointer here, so a caller has to test for compile details
    // before using them.
    EXPECT_FALSE(core::query_interface<IQueryCompileDetails>(standIn.get()));
}

TEST(QueryInterfaceSlots, TheTranslatorAnswersBothInterfaces) {
    core::InterfacePtr<QueryTranslator> translator = QueryTranslator::newTranslator();
    ASSERT_TRUE(translator);
    // The cast picks the IQuery base explicitly as the starting point of the request.
    auto query = core::query_interface<IQuery>(static_cast<IQuery*>(translator.get()));
    ASSERT_TRUE(query);
    // Asked from the IQuery pointer, the way an outside holder of a query would reach the details.
    auto details = core::query_interface<IQueryCompileDetails>(query.get());
    ASSERT_TRUE(details);
    // With nothing compiled yet, -1 stands for no error position, as 0 would be a real offset.
    EXPECT_EQ(details->errorOffset(), -1);
}

}  // namespace
}  // namespace korvane::query

// The script methods of the tabular-part value table, one table of cases over a table of (A, B)
// rows, then the definition, Load and Unload.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "globalctx/service_accessors.h"
#include "metadata/classes/tabular/tabular_part_value_table_def.h"
#include "metadata/classes/tabular/tabular_test_support.h"
#include "platform/core/context_exception.h"
#include "platform/core/format.h"
#include "platform/core/icontext_def_ext.h"
#include "platform/core/parameter_exception.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/structure.h"
#include "platform/core/value_array.h"
#include "platform/core/value_table_ds.h"
#include "platform/core/vt_context_def_base.h"

using namespace korvane;

namespace {

using Rows = std::vector<std::pair<int, int>>;

// What a call ends in: a result, a script error with a text, or a parameter report.
struct Outcome {
    // The default is fine, so an empty initializer list is a successful outcome. A bad index has
    // its own kind because ContextException marks it with bad_index_kind.
    enum Kind { fine, script, type_mismatch, value_mismatch, bad_index } kind = fine;
    core::wstring text;  // the script error's text, or the report's extra text
    // Counted from zero: the second argument of a call is parameter 1. It stays 0 and is not
    // compared for outcomes that are no parameter report.
    int32_t parameter = 0;
};

Outcome fine() { return {}; }
Outcome script(unsigned message) { return {Outcome::script, load_message(message), 0}; }
Outcome script_text(core::wstring text) { return {Outcome::script, std::move(text), 0}; }
Outcome type_mismatch(int32_t parameter) { return {Outcome::type_mismatch, u"", parameter}; }
// A message of 0 stands for a report without extra text; any other number is loaded and becomes
// the extra text, not the whole report.
Outcome value_mismatch(int32_t parameter, unsigned message = 0) {
    return {Outcome::value_mismatch, message != 0 ? load_message(message) : core::wstring(), parameter};
}
Outcome bad_index() { return {Outcome::bad_index, core::collect_error_bad_index(), 0}; }
// A bad offset is expected as a plain script error, unlike a bad index, so the two differ in kind
// as well as in text.
Outcome bad_offset() { return script_text(core::collect_error_bad_offset()); }

// The text the platform's report gives.
core::wstring report_text(Outcome::Kind kind, int32_t parameter, const core::wstring& extra) {
    // The report functions throw, and the text is taken from the caught exception. For a type
    // mismatch the second call is not reached, because the first has already thrown. The expected
    // text is thus built by the platform itself and not copied into the test.
    try {
        if (kind == Outcome::type_mismatch) core::parameter_type_mismatch(parameter, extra);
        core::parameter_value_mismatch(parameter, extra);
    } catch (const core::Exception& e) {
        return e.text();
    }
    return {};
}

class ScriptMethodsTest : public tabular_test::TabularTableTest {
protected:
    // The outcome of calling the method with the arguments.
    Outcome outcome(int32_t method, std::vector<core::Value> args, core::Value* result = nullptr) {
        // Turns whatever the call throws into an Outcome, so that one table can hold successes and
        // failures alike. The result is written only when the call returns; after a throw the
        // caller's value is left as it was. An exception of a type not caught here leaves the
        // function and fails the test.
        try {
            core::Value value = call(method, std::move(args));
            if (result != nullptr) *result = value;
            return fine();
        } catch (const core::ParameterException& e) {
            // Any reason other than TypeMismatch counts as a value mismatch.
            const auto kind = e.reason() == core::ParameterException::Reason::TypeMismatch ? Outcome::type_mismatch
                                                                                           : Outcome::value_mismatch;
            return {kind, e.text(), e.parameter()};
        } catch (const core::ContextException& e) {
            return {e.kind() == core::ContextException::bad_index_kind ? Outcome::bad_index : Outcome::script, e.text(),
                    0};
        }
    }
    // Wraps a row of the fixture's own table as a script value, for the methods that take a row in
    // place of an index.
    core::Value rowValue(int32_t index) { return core::Value(table_->row(index)); }
};

// One call and what must hold after it. The flag is set once the rows are in, then the arguments
// are made, the method is called, and both the outcome and the remaining rows are compared.
struct MethodCase {
    const char* name;
    bool readOnly;
    int32_t method;
    // The arguments, made once the rows (3,1),(1,2),(2,3) are in (a row of another table is made
    // by the fixture).
    std::function<std::vector<core::Value>(ScriptMethodsTest&)> args;
    Outcome expected;
    // For a refused call this is the starting content, which proves that the arguments were
    // checked before anything was changed.
    Rows after;  // the rows afterwards
};

// A holds 3, 1, 2, so sorting by A in either direction gives an order different from the start. B
// equals the line number of its row, and both columns add up to 6.
const Rows start{{3, 1}, {1, 2}, {2, 3}};

std::vector<core::Value> none(ScriptMethodsTest&) { return {}; }
// The returned function keeps its own copy of the arguments and hands out a new copy on each call,
// so a call that moves them away does not empty the case.
std::function<std::vector<core::Value>(ScriptMethodsTest&)> values(std::vector<core::Value> args) {
    return [args](ScriptMethodsTest&) { return args; };
}

// The fixture of the method table: a row of a second table bound like the first.
class ScriptMethodsTableTest : public ScriptMethodsTest {
public:
    // The second table is made on the first request and kept in the fixture, so it outlives the
    // returned value. Later requests give row 0 of the same table, holding (7, 7).
    core::Value otherRow() {
        if (!other_) {
            other_ = boundTable();
            fill(other_.get(), {{7, 7}});
        }
        return core::Value(other_->row(0));
    }
    // Makes the protected rowValue reachable for the lambdas of the case table, which work on the
    // fixture from outside.
    core::Value ownRow(int32_t index) { return rowValue(index); }

private:
    core::InterfacePtr<ITabularPartValueTable> other_;
};

TEST_F(ScriptMethodsTableTest, EachMethodChecksItsArgumentsAndTheReadOnlyFlag) {
    // The cast down holds because the cases run only inside tests of ScriptMethodsTableTest, whose
    // object is what the loop passes in.
    const auto other = [](ScriptMethodsTest& t) {
        return std::vector<core::Value>{static_cast<ScriptMethodsTableTest&>(t).otherRow()};
    };
    // Only the index is captured. The row itself is fetched when the arguments are made, after the
    // refill; a row taken while the table of cases is being built would not belong to the rows
    // under test.
    const auto own = [](int32_t i) {
        return [i](ScriptMethodsTest& t) {
            return std::vector<core::Value>{static_cast<ScriptMethodsTableTest&>(t).ownRow(i)};
        };
    };
    // The expected text is message 18 with the name A filled in, as A is the column given in both
    // lists of the GroupBy case.
    const core::wstring both = core::format(load_message(18), {core::FormatArg(core::wstring_view(u"A"))});
    // A malformed sort text is a value mismatch of parameter 0, while a well-formed one naming an
    // unknown column is script error 16. The second word of a piece reverses the order only when
    // it is desc in any case: "A upwards" sorts A as 1, 2, 3. GroupBy refuses the line number in
    // either list and under either name. Its plain case leaves the rows alone because 3, 1 and 2
    // in A are three groups, kept in their order.
    const MethodCase cases[] = {
        {"Sort A desc, B", false, core::vt_sort, values({core::Value(u"A desc, B")}), fine(), {{3, 1}, {2, 3}, {1, 2}}},
        {"Sort with DESC in capitals", false, core::vt_sort, values({core::Value(u"B DESC")}), fine(), {{2, 3}, {1, 2}, {3, 1}}},
        {"Sort with another word sorts ascending", false, core::vt_sort, values({core::Value(u"A upwards")}), fine(),
         {{1, 2}, {2, 3}, {3, 1}}},
        {"Sort of three words", false, core::vt_sort, values({core::Value(u"A x y")}), value_mismatch(0), start},
        {"Sort with an empty piece", false, core::vt_sort, values({core::Value(u"A,,B")}), value_mismatch(0), start},
        {"Sort by LineNumber alone", false, core::vt_sort, values({core::Value(u"LineNumber")}), value_mismatch(0), start},
        {"Sort by no column", false, core::vt_sort, values({core::Value(u"Z")}), script(16), start},
        {"Sort of no text", false, core::vt_sort, values({core::Value(1)}), type_mismatch(0), start},
        {"GroupBy", false, tp_group_by, values({core::Value(u"A"), core::Value(u"B")}), fine(), {{3, 1}, {1, 2}, {2, 3}}},
        {"GroupBy in both lists", false, tp_group_by, values({core::Value(u"A, B"), core::Value(u"A")}),
         script_text(both), start},
        {"GroupBy LineNumber", false, tp_group_by, values({core::Value(u"LineNumber")}), script(15), start},
        {"GroupBy LineNumber in the totals", false, tp_group_by, values({core::Value(u"A"), core::Value(u"НомерСтроки")}),
         script(15), start},
        {"GroupBy an unknown column", false, tp_group_by, values({core::Value(u"Z")}), script(16), start},
        {"GroupBy of no text", false, tp_group_by, values({core::Value(1)}), type_mismatch(0), start},
        {"GroupBy totals of no text", false, tp_group_by, values({core::Value(u"A"), core::Value(2)}), type_mismatch(1),
         start},
        {"Delete by index", false, core::vt_delete, values({core::Value(1)}), fine(), {{3, 1}, {2, 3}}},
        {"Delete a row", false, core::vt_delete, own(2), fine(), {{3, 1}, {1, 2}}},
        {"Delete at the count", false, core::vt_delete, values({core::Value(3)}), bad_index(), start},
        {"Delete at -1", false, core::vt_delete, values({core::Value(-1)}), bad_index(), start},
        {"Delete a row of another table", false, core::vt_delete, other, value_mismatch(0, 7022), start},
        {"Delete of no row", false, core::vt_delete, values({core::Value(u"x")}), type_mismatch(0), start},
        {"Move down", false, core::vt_move, values({core::Value(0), core::Value(2)}), fine(), {{1, 2}, {2, 3}, {3, 1}}},
        {"Move a row up", false, core::vt_move, [](ScriptMethodsTest& t) {
             // The second argument of Move is an offset, not a target: row 2 moved by -2 lands at
             // index 0 and pushes the other two down. From row 0, offsets -1 and 3 would give -1
             // and 3, both outside 0 to 2, and are refused. Starting from index 3 is a bad index
             // although 3 - 1 would be a valid target.
             return std::vector<core::Value>{static_cast<ScriptMethodsTableTest&>(t).ownRow(2), core::Value(-2)};
         }, fine(), {{2, 3}, {3, 1}, {1, 2}}},
        {"Move a row of another table", false, core::vt_move, [](ScriptMethodsTest& t) {
             return std::vector<core::Value>{static_cast<ScriptMethodsTableTest&>(t).otherRow(), core::Value(1)};
         }, value_mismatch(1, 701), start},
        {"Move to -1", false, core::vt_move, values({core::Value(0), core::Value(-1)}), bad_offset(), start},
        {"Move past the last row", false, core::vt_move, values({core::Value(0), core::Value(3)}), bad_offset(), start},
        {"Move from the count", false, core::vt_move, values({core::Value(3), core::Value(-1)}), bad_index(), start},
        {"Move by no number", false, core::vt_move, values({core::Value(0), core::Value(u"x")}), type_mismatch(1), start},
        {"IndexOf a row of another table", false, core::vt_index_of, other, fine(), start},
        {"Insert", false, core::vt_insert, values({core::Value(0)}), fine(), {{0, 0}, {3, 1}, {1, 2}, {2, 3}}},
        {"Insert of no number", false, core::vt_insert, values({core::Value(u"x")}), type_mismatch(0), start},
        {"Insert past the end", false, core::vt_insert, values({core::Value(4)}), bad_index(), start},
        {"Insert at an index beyond 32 bits", false, core::vt_insert, values({core::Value(int64_t{1} << 32)}),
         bad_index(), start},
        {"Clear", false, core::vt_clear, none, fine(), {}},
        {"Total by no column", false, core::vt_total, values({core::Value(u"Z")}), script(16), start},
        {"Find in no column", false, core::vt_find, values({core::Value(1), core::Value(u"A, Z")}), script(16), start},
        {"Find with no text", false, core::vt_find, values({core::Value(1), core::Value(5)}), type_mismatch(1), start},
        {"Get at the count", false, core::vt_get, values({core::Value(3)}), bad_index(), start},
        {"Load of a tabular-part table", false, tp_load, [](ScriptMethodsTest& t) {
             // Load wants a plain value table. Another tabular-part table does not answer that
             // interface, so it is refused by its type, even though its columns would match by
             // name.
             return std::vector<core::Value>{core::Value(t.boundTable())};
         }, type_mismatch(0), start},
        // A read-only table refuses every change and answers every reading.
        {"read-only Add", true, core::vt_add, none, script(95), start},
        {"read-only Insert", true, core::vt_insert, values({core::Value(0)}), script(95), start},
        {"read-only Delete", true, core::vt_delete, values({core::Value(0)}), script(95), start},
        {"read-only Clear", true, core::vt_clear, none, script(95), start},
        {"read-only Move", true, core::vt_move, values({core::Value(0), core::Value(1)}), script(95), start},
        {"read-only Sort", true, core::vt_sort, values({core::Value(u"A")}), script(95), start},
        {"read-only LoadColumn", true, core::vt_load_column, [](ScriptMethodsTest&) {
             // The array is empty, and the read-only error 95 is still the expected outcome: the
             // flag decides, not the content of the arguments.
             return std::vector<core::Value>{core::Value(core::make_value_array()), core::Value(u"A")};
         }, script(95), start},
        {"read-only GroupBy", true, tp_group_by, values({core::Value(u"A")}), script(95), start},
        {"read-only Load", true, tp_load, values({core::Value(core::make_value_table())}), script(95), start},
        {"read-only Find", true, core::vt_find, values({core::Value(2), core::Value(u"A")}), fine(), start},
        {"read-only FindRows", true, core::vt_find_rows, [](ScriptMethodsTest&) {
             // The filter A = 1 matches the row (1, 2), so the search has something to find while
             // the table is read-only.
             auto filter = core::make_structure();
             filter->insert(u"A", core::Value(1));
             return std::vector<core::Value>{core::Value(filter)};
         }, fine(), start},
        {"read-only Total", true, core::vt_total, values({core::Value(u"B")}), fine(), start},
        {"read-only UnloadColumn", true, core::vt_unload_column, values({core::Value(u"A")}), fine(), start},
        {"read-only Get", true, core::vt_get, values({core::Value(0)}), fine(), start},
        {"read-only Count", true, core::vt_count, none, fine(), start},
        {"read-only IndexOf", true, core::vt_index_of, own(1), fine(), start},
        {"read-only Unload", true, tp_unload, none, fine(), start},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left the flag on and other rows behind. The flag is lowered,
        // the rows are put back, and the case's own flag is set last, so each case starts from the
        // same content whatever ran before it.
        table_->setReadOnly(false);
        table_->clear();
        fill(start);
        table_->setReadOnly(c.readOnly);
        // The arguments are made here, after the refill, so that a row passed as an argument is
        // one of the rows now in the table.
        const Outcome got = outcome(c.method, c.args(*this));
        EXPECT_EQ(c.expected.kind, got.kind) << core::to_utf8(got.text);
        // For parameter reports the case holds only the extra text, so the full text is first
        // built by report_text. For script errors and bad indexes the case already holds the whole
        // text and is compared directly.
        if (c.expected.kind == Outcome::type_mismatch || c.expected.kind == Outcome::value_mismatch) {
            EXPECT_EQ(c.expected.parameter, got.parameter);
            EXPECT_EQ(report_text(c.expected.kind, c.expected.parameter, c.expected.text), got.text);
        } else if (c.expected.kind != Outcome::fine) {
            EXPECT_EQ(c.expected.text, got.text);
        }
        // Compared for every case, including the failing and the reading ones, so a method that
        // changes rows before it throws is caught here.
        EXPECT_EQ(c.after, rows());
    }
}

TEST_F(ScriptMethodsTableTest, ReadingMethodsAnswer) {
    fill(start);
    EXPECT_EQ(core::Value(3), call(core::vt_count));
    EXPECT_EQ(core::Value(1), call(core::vt_index_of, {ownRow(1)}));
    // A row of another table is no error for IndexOf, which answers -1, while Delete and Move
    // refuse such a row.
    EXPECT_EQ(core::Value(-1), call(core::vt_index_of, {otherRow()}));
    EXPECT_EQ(core::Value(6), call(core::vt_total, {core::Value(u"B")}));
    // A column object is accepted in place of a name. Id 1 is B, so the total is again 1 + 2 + 3 =
    // 6.
    EXPECT_EQ(core::Value(6), call(core::vt_total, {core::Value(table_->columnByID(1))}));
    EXPECT_EQ(2, call(core::vt_find, {core::Value(2), core::Value(u"A")}).getObject<core::IVTRowRO>()->index());
    // Without a column list all the stored columns are searched row by row. Row 0 holds 1 in B and
    // is found first; a search in A alone would give row 1.
    EXPECT_EQ(0, call(core::vt_find, {core::Value(1)}).getObject<core::IVTRowRO>()->index());
    EXPECT_EQ(core::Value(), call(core::vt_find, {core::Value(1), core::Value(u"LineNumber")}));
    // LineNumber is searched in no stored column: a row whose other cell holds the value is no
    // row of that line number (row 0 holds 3 in A, and is line 1).
    EXPECT_EQ(core::Value(), call(core::vt_find, {core::Value(3), core::Value(u"LineNumber")}));
    // The index given to Get counts from zero, unlike the line number of the same row, which is 2.
    EXPECT_EQ(1, call(core::vt_get, {core::Value(1)}).getObject<core::IVTRowRO>()->index());
    auto column = call(core::vt_unload_column, {core::Value(u"A")}).getObject<core::IValueArray>();
    ASSERT_TRUE(column);
    EXPECT_EQ(3, column->count());
}

TEST_F(ScriptMethodsTableTest, GroupByKeepsOneRowPerGroupWithTheTotals) {
    fill({{1, 2}, {2, 5}, {1, 3}});
    // A name repeated within one list is accepted, unlike a name standing in both lists. The rows
    // with 1 in A become one row with 2 + 3 = 5 in B, placed where the group first appeared; the
    // row (2, 5) is a group of its own.
    call(tp_group_by, {core::Value(u"A, A"), core::Value(u"B")});
    EXPECT_EQ((Rows{{1, 5}, {2, 5}}), rows());
    // LineNumber, A and B remain. C was in neither list, so GroupBy removes the column itself and
    // its name is no longer found.
    EXPECT_EQ(3, table_->columnCount());
    EXPECT_EQ(-1, table_->columnIDByName(u"C"));
}

// Compares the whole definition at once, then checks that each name leads back to its method
// number. A change to the method list, a name or a default has to be repeated in the expected
// table.
TEST_F(ScriptMethodsTableTest, TheDefinitionListsSeventeenMethods) {
    auto definition = core::query_interface<core::IContext>(table_.get())->getContextDef();
    ASSERT_NE(nullptr, definition);
    // The whole method table: number, names in both languages, parameter count, the parameters
    // that have a default value, and whether a value is returned.
    struct Method {
        int32_t method;
        std::u16string english;
        std::u16string russian;
        int32_t params;
        // Indexes of the parameters, counted from zero, for which the definition gives a default.
        // The default values themselves are not compared.
        std::vector<int32_t> defaults;
        bool returns;
    };
    // One line per method, so that a wrong row shows as text.
    const auto lines = [](const std::vector<Method>& methods) {
        std::vector<std::string> out;
        for (const Method& m : methods) {
            std::string defaults;
            for (int32_t p : m.defaults) defaults += " " + std::to_string(p);
            out.push_back(std::to_string(m.method) + " " + core::to_utf8(m.english) + " / " + core::to_utf8(m.russian) +
                          " (" + std::to_string(m.params) + " parameters, defaults:" + defaults + ")" +
                          (m.returns ? " returns a value" : ""));
        }
        return out;
    };
    // Must stand in the order of the method numbers, because the actual list is gathered from 0
    // upwards and the two are compared line by line. The number is part of each line, so a shifted
    // constant shows up as well. Only the second parameter of Find has a default.
    const std::vector<Method> expected = {
        {core::vt_count, u"Count", u"Количество", 0, {}, true},
        {core::vt_index_of, u"IndexOf", u"Индекс", 1, {}, true},
        {core::vt_add, u"Add", u"Добавить", 0, {}, true},
        {core::vt_insert, u"Insert", u"Вставить", 1, {}, true},
        {core::vt_delete, u"Delete", u"Удалить", 1, {}, false},
        {core::vt_clear, u"Clear", u"Очистить", 0, {}, false},
        {core::vt_move, u"Move", u"Сдвинуть", 2, {}, false},
        {core::vt_find, u"Find", u"Найти", 2, {1}, true},
        {core::vt_find_rows, u"FindRows", u"НайтиСтроки", 1, {}, true},
        {core::vt_total, u"Total", u"Итог", 1, {}, true},
        {core::vt_sort, u"Sort", u"Сортировать", 1, {}, false},
        {core::vt_load_column, u"LoadColumn", u"ЗагрузитьКолонку", 2, {}, false},
        {core::vt_unload_column, u"UnloadColumn", u"ВыгрузитьКолонку", 1, {}, true},
        {core::vt_get, u"Get", u"Получить", 1, {}, true},
        {tp_group_by, u"GroupBy", u"Свернуть", 2, {}, false},
        {tp_load, u"Load", u"Загрузить", 1, {}, false},
        {tp_unload, u"Unload", u"Выгрузить", 0, {}, true},
    };
    std::vector<Method> actual;
    for (int32_t m = 0; m < definition->getNMethods(); ++m) {
        // Name 0 is the English one and name 1 the Russian one. A missing name is replaced by a
        // visible word, since a string cannot be built from a null pointer.
        const char16_t* english = definition->getMethodName(m, 0);
        const char16_t* russian = definition->getMethodName(m, 1);
        Method row{m,
                   english != nullptr ? english : u"(none)",
                   russian != nullptr ? russian : u"(none)",
                   definition->getNParams(m),
                   {},
                   definition->hasRetVal(m)};
        for (int32_t p = 0; p < row.params; ++p) {
            core::GenericValue value;
            // The call returns true only for a parameter with a default, and that answer is what
            // gets recorded.
            if (definition->getParamDefValue(m, p, &value)) row.defaults.push_back(p);
        }
        actual.push_back(row);
        // There are just two names for a method, so asking for a third must give null and not
        // repeat one of them.
        EXPECT_EQ(nullptr, definition->getMethodName(m, 2)) << m;
        EXPECT_EQ(m, definition->findMethod(russian)) << m;
        EXPECT_EQ(m, definition->findMethod(english)) << m;
    }
    EXPECT_EQ(lines(actual), lines(expected));
    auto extension = core::query_interface<core::IContextDefExt>(definition);
    ASSERT_TRUE(extension);
    core::TypeDomainPattern type;
    // The extension gives a type for Unload, which returns a value table, and answers false for
    // GroupBy, which returns nothing.
    ASSERT_TRUE(extension->getMethodReturnType(tp_unload, type));
    EXPECT_EQ(core::TypeDomainPattern(core::type_id_value_table), type);
    EXPECT_FALSE(extension->getMethodReturnType(tp_group_by, type));
    // The table's own context has to find the method under the same number as its definition does.
    EXPECT_EQ(tp_unload, core::query_interface<core::IContext>(table_.get())->findMethod(u"Выгрузить"));
}

TEST_F(ScriptMethodsTableTest, UnloadGivesAPlainTableWithLineNumberFirst) {
    fill(start);
    // The flag is set to show that Unload only reads and that the copy is still filled in full.
    table_->setReadOnly(true);
    // The tabular-part table refuses this interface, so getting it proves that the result is a
    // separate plain table.
    auto copy = call(tp_unload).getObject<core::IValueTableBase>();
    ASSERT_TRUE(copy);
    ASSERT_EQ(4, copy->columnCount());
    core::VTColumnInfo info;
    // columnInfo takes an id, not a position, so the position is turned into an id first. In the
    // plain table the ids are its own and need not equal those of the source.
    ASSERT_TRUE(copy->columnInfo(copy->columnID(0), info));
    EXPECT_EQ(u"LineNumber", info.name0);
    // In the copy both names are the English one, while the table itself gives the Russian name as
    // name1.
    EXPECT_EQ(u"LineNumber", info.name1);
    EXPECT_EQ(10, info.width);
    ASSERT_TRUE(copy->columnInfo(copy->columnID(1), info));
    EXPECT_EQ(u"A", info.name1);
    EXPECT_EQ(10, info.width);
    for (int32_t r = 0; r < 3; ++r) {
        // In the copy the line number is an ordinary stored value: rows 0, 1 and 2 hold 1, 2 and 3
        // in column 0, and A follows in column 1.
        EXPECT_EQ(core::Value(r + 1), copy->getValueAt(r, 0)) << r;
        EXPECT_EQ(core::Value(start[static_cast<size_t>(r)].first), copy->getValueAt(r, 1)) << r;
    }
}

// A sink counting the whole-table notifications.
class RefreshCounter : public core::Implements<core::ValueTableEvents> {
public:
    // Additions and changes share one counter, so a zero in it rules out both kinds of row
    // notification during a load.
    void rowAdded(core::IValueTableEventItem*) override { ++rows; }
    void rowDeleted(int32_t) override {}
    void rowChanged(core::IValueTableEventItem*) override { ++rows; }
    void rowMoved(core::IValueTableEventItem*, int32_t) override {}
    void listRefreshed() override { ++refreshed; }
    void columnAdded(int32_t) override {}
    void columnDeleted(int32_t) override {}
    void columnChanged(int32_t) override {}
    void tableCleared() override {}
    int refreshed = 0;
    int rows = 0;
};

TEST_F(ScriptMethodsTableTest, LoadPairsColumnsByNameIgnoringCaseAndTellsOnce) {
    auto source = core::make_value_table();
    // The names differ in case from A and B, stand in another order, and Z has no partner, so
    // pairing by position or by exact spelling would give other rows than those expected below.
    for (const char16_t* name : {u"b", u"Z", u"a"}) {
        core::VTColumnInfo info;
        info.name0 = name;
        info.name1 = name;
        source->addColumn(info, -1, -1);
    }
    for (int r = 0; r < 2; ++r) {
        source->add();
        source->setValueAt(r, 0, core::Value(10 + r));
        source->setValueAt(r, 1, core::Value(u"left out"));
        source->setValueAt(r, 2, core::Value(20 + r));
    }
    // Three rows are in the table before the load and two after it, which shows that Load replaces
    // the content and does not append.
    fill(start);
    // The sink is connected only after the fill, so what it counts comes from the load alone.
    auto counter = core::InterfacePtr<RefreshCounter>(new RefreshCounter());
    core::InterfacePtr<core::IConnectionPoint> point;
    core::query_interface<core::IConnectionPointContainer>(table_.get())
        ->findConnectionPoint(core::ValueTableEvents::iid, point.put());
    uint32_t cookie = 0;
    point->advise(static_cast<core::ValueTableEvents*>(counter.get()), &cookie);
    call(tp_load, {core::Value(source)});
    // Source row 0 holds b = 10 and a = 20, which arrives as A = 20 and B = 10. Z is dropped
    // without an error.
    EXPECT_EQ((Rows{{20, 10}, {21, 11}}), rows());
    EXPECT_EQ(core::Value(u""), table_->getValue(0, 2));  // C has no source column
    // One refresh stands for the whole load, and no row is announced separately. A sink must read
    // the table again on it.
    EXPECT_EQ(1, counter->refreshed);
    EXPECT_EQ(0, counter->rows);
    point->unadvise(cookie);

    // The result of Unload loads back every bound column.
    auto copy = call(tp_unload);
    // Emptied first, so that the rows compared below can only come from the copy. Its LineNumber
    // column has no stored column to go to and does not disturb the pairing.
    table_->clear();
    call(tp_load, {copy});
    EXPECT_EQ((Rows{{20, 10}, {21, 11}}), rows());
}

TEST_F(ScriptMethodsTableTest, LoadAndUnloadOfANeverBoundTableAreScriptErrors) {
    // Takes the place of the fixture's bound table, so the calls below reach an object that was
    // created but never given any columns.
    table_ = process_->createObject<ITabularPartValueTable>(CLSID_TabularPartValueTable);
    ASSERT_TRUE(table_);
    // Only the kind of the outcome is checked; the text of the error is left open.
    EXPECT_EQ(Outcome::script, outcome(tp_load, {core::Value(core::make_value_table())}).kind);
    EXPECT_EQ(Outcome::script, outcome(tp_unload, {}).kind);
}

}  // namespace

namespace {

// Load writes into the table's own columns, paired by their names, whatever the attributes of the
// tabular part became after binding; the table keeps the columns it was bound with.
TEST_F(ScriptMethodsTableTest, LoadPairsWithTheTablesOwnColumnsAfterTheAttributesChange) {
    // change alters the tabular part after the table is bound, column is the single column of the
    // source, and expected is the content after its one row with 77 is loaded.
    struct Case {
        const char* name;
        std::function<void(IMDObject* part)> change;
        const char16_t* column;
        Rows expected;
    };
    const auto remove_first = [](IMDObject* part) { part->removeChild(CLSID_MDAttribute, 0); };
    const auto move_last_first = [](IMDObject* part) { part->moveChild(CLSID_MDAttribute, 2, 0); };
    // With A removed, B is the first attribute but still the second column of the table, so 77 has
    // to arrive as (0, 77). Pairing by the attributes' present positions would give (77, 0). A
    // itself still takes values, although its attribute is gone.
    const Case cases[] = {
        {"unchanged, B", [](IMDObject*) {}, u"B", {{0, 77}}},   {"A removed, B", remove_first, u"B", {{0, 77}}},
        {"A removed, A", remove_first, u"A", {{77, 0}}},        {"C moved first, B", move_last_first, u"B", {{0, 77}}},
        {"C moved first, A", move_last_first, u"A", {{77, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new table is bound for each case while the attributes are still A, B, C. The change
        // must come after this, or the table would be bound to the altered part.
        auto table = boundTable();
        c.change(part_);
        auto source = core::make_value_table();
        core::VTColumnInfo info;
        info.name0 = c.column;
        info.name1 = c.column;
        source->addColumn(info, -1, -1);
        source->add();
        source->setValueAt(0, 0, core::Value(77));
        call(table.get(), tp_load, {core::Value(source)});
        // The column that the source lacks reads as 0, so the rows show both where 77 went and
        // that nothing else was written.
        EXPECT_EQ(c.expected, rows(table.get()));
        EXPECT_EQ(core::Value(u""), table->getValue(0, 2));  // C is never written
        // The attributes back as they were: A, B, C.
        while (part_->childCount(CLSID_MDAttribute) > 0) part_->removeChild(CLSID_MDAttribute, 0);
        // The next case binds a new table to the same part, so names, order and types have to be
        // restored here. C is given no number type; its cells read as an empty string above and
        // not as 0.
        for (const char16_t* name : {u"A", u"B", u"C"}) {
            IMDObject* attribute = add(part_, CLSID_MDAttribute);
            attribute->setName(name);
            if (name[0] != u'C') core::query_interface<IMDTypedObject>(attribute)->setType(tabular_test::number_type());
        }
    }
}

// The binder may let its context go while a script keeps the table: Load and Unload still read
// the context's language settings.
TEST_F(ScriptMethodsTableTest, LoadAndUnloadAfterTheBindersContextIsReleased) {
    fill(start);
    // Drops the fixture's reference to the context after the table is bound. From here on the
    // table has to rely on what it holds itself, in Unload as well as in Load.
    context_ = nullptr;
    auto copy = call(tp_unload);
    auto plain = copy.getObject<core::IValueTableBase>();
    ASSERT_TRUE(plain);
    EXPECT_EQ(4, plain->columnCount());
    // The rows are removed so that the final comparison depends on the load and not on what was
    // there before.
    table_->clear();
    call(tp_load, {copy});
    EXPECT_EQ(start, rows());
}

}  // namespace

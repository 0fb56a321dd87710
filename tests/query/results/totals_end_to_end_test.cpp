// Results with TOTALS on a real file infobase: a hierarchical Accounts table (three levels, the
// movements naming only the two lower ones), Goods and Movements, made and filled with engine SQL
// and offered to queries by the test table-source provider. The queries run through the script
// dispatch of Query, QueryResult and the selection; every total they show is compared with what
// engine SQL GROUP BY gives through the database component.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fakes/test_table_source_provider.h"
#include "globalctx/system_enumerations.h"
#include "interfaces/object_manager.h"
#include "interfaces/query_description.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/object_type_core.h"
#include "platform/core/object_value_core.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_tree.h"
#include "query/compiler/file_infobase_query_test.h"
#include "query/results/movement_tables.h"
#include "query/results/result_fixtures.h"

namespace korvane::query {
namespace {

using korvane::testing::call_method;
using korvane::testing::column_setup;
using korvane::testing::iteration_value;
using korvane::testing::make_data_column;
using korvane::testing::TestTableSources;

// Sums the same movements twice, by engine SQL and by walking a query result through its script
// methods, and reduces both to maps or multisets of text that must be equal. The fixture fills the
// tables, hands them to the table source state and keeps maps from reference text to code and from
// account to parent, so both sides speak of accounts by code. A test calls execute first, then
// choose, next and get; get finds columns by the names execute gathered, so it serves only the
// query last executed.
const core::GUID totals_account_type = core::make_guid("{3B6F0D21-7A4C-4E85-9D12-6C0B8E4F2A71}");
const core::GUID goods_type = core::make_guid("{3B6F0D21-7A4C-4E85-9D12-6C0B8E4F2A72}");

// The script face of Query: property 0 Text, methods 0 Execute and 1 SetParameter.
constexpr int32_t query_text = 0;
constexpr int32_t query_execute = 0;
constexpr int32_t query_set_parameter = 1;

// Record types as the selection reports them.
constexpr int32_t detail_record = 0;
constexpr int32_t group_total = 1;
constexpr int32_t hierarchy_total = 2;
constexpr int32_t overall_total = 3;

constexpr int32_t iteration_linear = 0;
constexpr int32_t iteration_by_groups = 1;
constexpr int32_t iteration_with_hierarchy = 2;

// Accounts: two tops, three in the middle, three at the bottom; (code, parent code).
const std::pair<const char16_t*, const char16_t*> account_tree[] = {
    {u"A1", nullptr}, {u"A2", nullptr},  {u"B11", u"A1"},   {u"B12", u"A1"},
    {u"B21", u"A2"},  {u"C111", u"B11"}, {u"C112", u"B11"}, {u"C211", u"B21"},
};
// The accounts the movements name.
const char16_t* const movement_accounts[] = {u"B11", u"B12", u"B21", u"C111", u"C112", u"C211"};
const char16_t* const goods_names[] = {u"G1", u"G2", u"G3"};

// Check 5's text of the totals by account and month, and the same rows ordered by account.
const char16_t* const period_totals_text =
    u"ВЫБРАТЬ M.Account КАК Account, M.Goods AS Goods, M.Date КАК Period, M.Amount AS Amount, M.Qty КАК Qty "
    u"FROM Movements КАК M ГДЕ M.Date МЕЖДУ &Start AND &End "
    u"ИТОГИ СУММА(Amount), SUM(Qty) ПО ОБЩИЕ, Account ИЕРАРХИЯ, Period PERIODS(МЕСЯЦ, &Start, &End)";
// Without totals the result is flat. The order by Account keeps the rows of one account together,
// which stepping by field value relies on.
const char16_t* const ordered_text =
    u"ВЫБРАТЬ M.Account КАК Account, M.Goods AS Goods, M.Date КАК Period, M.Amount AS Amount, M.Qty КАК Qty "
    u"FROM Movements КАК M ГДЕ M.Date МЕЖДУ &Start AND &End УПОРЯДОЧИТЬ ПО Account";
// Qty is counted here and not summed, so its total can be checked against the number of detail
// rows walked. The text has no parameters, and execute is called without them.
const char16_t* const goods_totals_text =
    u"SELECT M.Account AS Account, M.Goods AS Goods, M.Amount AS Amount, M.Qty AS Qty FROM Movements AS M "
    u"TOTALS SUM(Amount), COUNT(Qty) BY OVERALL, Account HIERARCHY, Goods";

std::string text_of(const core::Value& value) { return core::to_utf8(value.toText()); }

// The reference value the object manager makes for a record of the test tables.
class RecordRefType final : public core::Implements<core::ObjectTypeCore> {
public:
    RecordRefType() { setType(totals_account_type, {u"Ref", u"Ссылка"}); }
};
class RecordRef final : public core::Implements<core::ObjectValueCore, IStoredObjectRef> {
public:
    core::InterfacePtr<core::IType> getIType() override { return core::InterfacePtr<core::IType>(new RecordRefType()); }
    void reservedSlot4() override {}
    void setReference(const TableRecordRef& ref) override { ref_ = ref; }
    TableRecordRef reference() override { return ref_; }
    // Two values of one record are equal, as the stored references are.
    bool isEqual(core::IValue* other) override {
        // A value that does not offer the interface gives a null pointer here and is unequal.
        auto ref = core::query_interface<IStoredObjectRef>(other);
        return ref && ref->reference() == ref_;
    }

private:
    TableRecordRef ref_;
};
const core::GUID record_ref_class = core::make_guid("{3B6F0D21-7A4C-4E85-9D12-6C0B8E4F2A73}");

// Gives a test table the reference class above.
void set_reference_class(ITableSource* table, const core::GUID& type) {
    // Accounts and Goods get the same value class and differ only in the type. That is enough for
    // the tests, which read nothing but the record reference from such a value.
    const core::GUID ids[4] = {type, {}, record_ref_class, {}};
    // The key column is passed along with the class, so the table's present one is read first and
    // handed back unchanged.
    IColumn* key = core::query_interface<IObjectClass>(table)->keyColumn();
    core::query_interface<ITableSourceSetup>(table)->setObjectClass(ids, key, nullptr, nullptr);
}

// prepareTables fills names_ and parents_, which turn references into codes on both sides of a
// comparison. execute replaces query_ and columns_, so read one result to its end before executing
// the next query.
class TotalsEndToEndTest : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE Accounts (FIELD ID REF SELF, FIELD Code STRING(10) VARYING, FIELD Parent REF ANY NULL)");
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(10) VARYING)");
        run(u"CREATE TABLE Movements (FIELD Date DATETIME, FIELD Account REF(Accounts), FIELD Goods REF(Goods), "
            u"FIELD Amount NUMERIC(15,2), FIELD Qty NUMERIC(10,3))");
        // Parents must stand before their children in account_tree. A child's INSERT selects its
        // parent's ID by code, and a parent not yet there would select no row and insert nothing.
        for (const auto& [code, parent] : account_tree) {
            if (!parent) run(u"INSERT INTO Accounts (Code) VALUES (\"" + core::wstring(code) + u"\")");
            else
                run(u"INSERT INTO Accounts (Code, Parent) VALUES (SELECT \"" + core::wstring(code) +
                    u"\", X.ID FROM Accounts X WHERE X.Code = \"" + parent + u"\")");
        }
        for (const char16_t* name : goods_names)
            run(u"INSERT INTO Goods (Name) VALUES (\"" + core::wstring(name) + u"\")");
        // Two years of movements, each on the first day of a month; months without movements are
        // left for some accounts, and two rows fall before the interval.
        for (int i = 0; i < 40; ++i) {
            // 7 and 24 share no factor, so i * 7 % 24 passes through all 24 months before one
            // repeats. The rows 38 and 39 take -6 instead, which puts them before the interval.
            const int month = i < 38 ? (i * 7) % 24 : -6;
            // Months count from January 2025. 23 gives 2026 and 47 % 12 + 1 = 12, December; -6
            // gives 2024 and 18 % 12 + 1 = 7, July. Adding 24 keeps the remainder from going
            // negative.
            const int year = 2025 + (month < 0 ? -1 : month / 12);
            // Accounts change with each row and goods with each block of six, so every account
            // meets all three goods. The fractions start from 10 and 100 to keep them at two and
            // three digits: i = 1 gives 1.11 and 1.113.
            addMovement(year, (month + 24) % 12 + 1, movement_accounts[i % 6], goods_names[(i / 6) % 3],
                        std::to_string(i * 137 % 10000 / 100) + "." + std::to_string(10 + i % 90),
                        std::to_string(i % 7) + "." + std::to_string(100 + i * 13 % 900));
        }
        auto tables = korvane::testing::movement_tables(totals_account_type, goods_type);
        static const core::SCOM_ClassRecord refRecord =
            core::make_class_record(record_ref_class, &core::create_instance<RecordRef>);
        // Registered with the test's process under the class that both tables name for their
        // references.
        process_->registerClass(refRecord);
        set_reference_class(tables[0].get(), totals_account_type);
        set_reference_class(tables[1].get(), goods_type);
        TestTableSources::state().tables = tables;

        // The names of the references, for reading the results.
        for (const auto& row : rows(u"SELECT A.ID, A.Code, A.Parent FROM Accounts A")) {
            // parents_ first takes the parent's reference text. Its code may not be known yet,
            // because names_ is complete only after this loop.
            names_[row[0]] = row[1];
            if (row[2] != "NULL") parents_[row[1]] = row[2];
        }
        for (const auto& row : rows(u"SELECT G.ID, G.Name FROM Goods G")) names_[row[0]] = row[1];
        // With all names known, the reference texts become codes: C111 now leads to B11, and B11
        // to A1.
        for (auto& [code, parent] : parents_) parent = names_[parent];
    }
    void releaseTables() override {}

    // Picks the account and the goods by name in the same statement that inserts, so no IDs have
    // to be carried around. Codes and names are unique, which makes the join give exactly one row.
    void addMovement(int year, int month, const char16_t* account, const char16_t* goods, const std::string& amount,
                     const std::string& qty) {
        run(u"INSERT INTO Movements (Date, Account, Goods, Amount, Qty) VALUES (SELECT DATETIME(" +
            core::from_utf8(std::to_string(year)) + u"," + core::from_utf8(std::to_string(month)) +
            u",1), A.ID, G.ID, " + core::from_utf8(amount) + u", " + core::from_utf8(qty) +
            u" FROM Accounts A INNER JOIN Goods G ON G.Name = \"" + goods + u"\" WHERE A.Code = \"" + account + u"\")");
    }

    // The cells of the rows engine SQL gives, as text (references as their record text).
    std::vector<std::vector<std::string>> rows(const core::wstring& select) {
        std::vector<std::vector<std::string>> out;
        // The batch is itself a reader. It has to be moved to its first row, whose cell 0 holds
        // the cursor over the selected rows.
        core::InterfacePtr<IRecordReader> batch = run(select);
        core::InterfacePtr<IRecordReader> cursor;
        if (!batch || !batch->next() || !batch->getTable(0, cursor) || !cursor) {
            // A select that gives no cursor fails the test by its text, and the empty list
            // returned lets the caller run on to its own checks.
            ADD_FAILURE() << core::to_utf8(select);
            return out;
        }
        while (cursor->next()) {
            std::vector<std::string> cells;
            for (int32_t c = 0; c < cursor->columnCount(); ++c) {
                // The kind is asked of each cell and not once for a column, so a NULL among
                // values, such as the Parent of A1, is told apart. Kinds without a branch of their
                // own become "NULL" too.
                switch (cursor->typeKind(c)) {
                    case cell_reference: {
                        TableRecordRef ref;
                        cursor->getReference(c, ref);
                        cells.push_back(core::to_utf8(ref.toText()));
                        break;
                    }
                    case cell_numeric: {
                        core::Numeric number;
                        cursor->getNumeric(c, number);
                        cells.push_back(core::to_utf8(number.toString()));
                        break;
                    }
                    case cell_datetime: {
                        core::Date date;
                        cursor->getDateTime(c, date);
                        // Written through core::Value, as text_of writes a date that comes from a
                        // query result, so that keys holding dates match on both sides.
                        cells.push_back(text_of(core::Value(date)));
                        break;
                    }
                    case cell_string: {
                        core::wstring text;
                        cursor->getString(c, text);
                        cells.push_back(core::to_utf8(text));
                        break;
                    }
                    default: cells.push_back("NULL");
                }
            }
            out.push_back(std::move(cells));
        }
        return out;
    }
    // "key|sum|sum" of each row of a GROUP BY whose first `keys` cells are references or dates.
    std::map<std::string, std::string> sums(const core::wstring& select, size_t keys) {
        // With two keys, a row for B11 and G1 with the sums 5 and 2 becomes the key "B11/G1" and
        // the value "5|2". The tests build the same form from the records of a result.
        std::map<std::string, std::string> out;
        for (const auto& row : rows(select)) {
            std::string key;
            // name leaves a cell that is no known reference as it is, which is how a date can be
            // part of a key.
            for (size_t k = 0; k < keys; ++k) key += (k ? "/" : "") + name(row[k]);
            std::string values;
            for (size_t c = keys; c < row.size(); ++c) values += (c > keys ? "|" : "") + row[c];
            // The select groups by exactly the key cells, so no row overwrites another. Passing
            // fewer keys than the grouping has would lose rows here.
            out[key] = values;
        }
        return out;
    }
    // The sum of the one-cell sums of `codes`.
    static std::string total_of(const std::map<std::string, std::string>& sums,
                                std::initializer_list<const char*> codes) {
        core::Numeric total;
        // Added as numbers, not as text. at throws for an account without a sum, so a mistyped
        // code cannot pass as zero.
        for (const char* code : codes) total = total + core::Numeric::fromString(core::from_utf8(sums.at(code)));
        return core::to_utf8(total.toString());
    }
    // Falls back to the cell itself, so dates and "NULL" keep their text.
    std::string name(const std::string& cell) const {
        auto found = names_.find(cell);
        return found == names_.end() ? cell : found->second;
    }
    // The code of an account or the name of goods a result value stands for; "." for NULL or
    // Undefined.
    std::string name(const core::Value& value) const {
        if (value.isNull() || value.isUndefined()) return ".";
        // The reference is written by the same toText that rows uses, so a value from a result
        // finds the entry made from engine SQL.
        if (auto object = value.getObject<IStoredObjectRef>()) return name(core::to_utf8(object->reference().toText()));
        return text_of(value);
    }
    // The accounts above `code`, nearest first.
    std::vector<std::string> ancestors(std::string code) const {
        std::vector<std::string> out;
        // Climbs until an account has no entry in parents_, as A1 and A2 have none. C111 gives B11
        // and then A1; the account itself is not in the list.
        for (auto found = parents_.find(code); found != parents_.end(); found = parents_.find(code)) {
            code = found->second;
            out.push_back(code);
        }
        return out;
    }

    // Executes `text` through the script dispatch with &Start and &End the two years.
    core::InterfacePtr<core::IContext> execute(const core::wstring& text, bool withParameters = true) {
        // Kept in a member, so the query stays alive after this call while the test reads its
        // result.
        query_ = newQuery();
        auto context = query_.query<core::IContext>();
        EXPECT_TRUE(context->setPropVal(query_text, core::Value(text)));
        if (withParameters) {
            const int32_t set = query_set_parameter;
            call_method(*context, set, {core::Value(u"Start"), core::Value(core::Date(2025, 1, 1))});
            // The last second of 2026 is the end because BETWEEN includes its bounds. For whole
            // seconds this selects the same rows as the engine selects that ask for dates before 1
            // January 2027.
            call_method(*context, set, {core::Value(u"End"), core::Value(core::Date(2026, 12, 31, 23, 59, 59))});
        }
        bool answered = false;
        const core::Value run = call_method(*context, query_execute, {}, &answered);
        EXPECT_TRUE(answered);
        auto result = run.getObject<core::IContext>();
        EXPECT_TRUE(result) << text_of(run);
        // Cleared before the early return, so a failed execution leaves no column names of the
        // query before it.
        columns_.clear();
        if (!result) return result;
        core::GenericValue columns;
        EXPECT_TRUE(result->getPropVal(result->findProp(u"Columns"), columns));
        auto list = core::Value(columns).getObject<core::IContext>();
        const int64_t count = call_method(*list, list->findMethod(u"Count")).getNumeric()->toInt64();
        for (int64_t i = 0; i < count; ++i) {
            // The names are gathered in the order of the result's columns, since get turns the
            // position in columns_ into the number it passes to Get.
            auto column = call_method(*list, list->findMethod(u"Get"), {core::Value(static_cast<int32_t>(i))})
                              .getObject<core::IContext>();
            core::GenericValue name;
            column->getPropVal(column->findProp(u"Name"), name);
            columns_.push_back(*core::Value(name).getString());
        }
        // Whatever execution opened on the database must be closed again by the time the result is
        // handed over.
        EXPECT_EQ(infobase_->database()->scopeCount(), 0);
        return result;
    }
    // Works on a result and on a selection alike, because Choose is found by name. On a selection
    // it opens the records below the current one, so next must have stood on a record before.
    static core::InterfacePtr<core::IContext> choose(core::IContext& from, int32_t iteration,
                                                     std::vector<core::Value> more = {}) {
        std::vector<core::Value> args = {iteration_value(iteration)};
        // The call is given three arguments at least: the iteration, then a grouping, then the
        // values to show. Those not given are filled with default values below.
        for (auto& value : more) args.push_back(value);
        while (args.size() < 3) args.emplace_back();
        auto selection = call_method(from, from.findMethod(u"Choose"), args).getObject<core::IContext>();
        EXPECT_TRUE(selection);
        return selection;
    }
    // A new selection stands before its first record, so this has to be called before anything is
    // read.
    static bool next(core::IContext& selection) {
        return *call_method(selection, selection.findMethod(u"Next")).getBoolean();
    }
    // The value of a column of the query last executed, by its name.
    core::Value get(core::IContext& selection, const char16_t* column) const {
        // Get is called with a number here, so the alias is looked up in columns_ first: for the
        // goods query "Amount" is 2, the third field.
        const auto found = std::find(columns_.begin(), columns_.end(), core::wstring(column));
        EXPECT_NE(found, columns_.end()) << core::to_utf8(column);
        return call_method(selection, selection.findMethod(u"Get"),
                           {core::Value(static_cast<int32_t>(found - columns_.begin()))});
    }
    // The account of the first detail row below the current record of `selection`.
    std::string first_row_account(core::IContext& selection) {
        // Uses a selection of its own, so the caller can go on from the same record. Totals of
        // inner groupings come before the rows and are skipped. The "?" returned when there is no
        // row matches no account.
        auto below = choose(selection, iteration_linear);
        while (next(*below))
            if (record_type(*below) == detail_record) return name(get(*below, u"Account"));
        return "?";
    }
    // -1 stands for an answer that is no value of the record-type enumeration, and none of the
    // record constants equals it.
    static int32_t record_type(core::IContext& selection) {
        return core::enum_ordinal(call_method(selection, selection.findMethod(u"RecordType")),
                                  select_record_type_enumeration.valueTypeId)
            .value_or(-1);
    }
    static int32_t level(core::IContext& selection) {
        return static_cast<int32_t>(call_method(selection, selection.findMethod(u"Level")).getNumeric()->toInt64());
    }
    static std::string group(core::IContext& selection) {
        return text_of(call_method(selection, selection.findMethod(u"Group")));
    }

    core::InterfacePtr<QueryTranslator> query_;
    // Names by column number, in the order of the select list of the query last executed.
    std::vector<core::wstring> columns_;
    std::map<std::string, std::string> names_;    // record text -> code or name
    std::map<std::string, std::string> parents_;  // account code -> parent code
};

// ---- the totals by account hierarchy and goods

TEST_F(TotalsEndToEndTest, NestedGroupChoicesShowTheSumsOfEngineGroupBy) {
    // The tops A1 and A2 have no movements, so six accounts get a sum. Each value reads
    // "amount|count".
    const auto ownSums = sums(u"SELECT M.Account, SUM(M.Amount), COUNT(M.Qty) FROM Movements M GROUP BY M.Account", 1);
    const auto goodsSums =
        sums(u"SELECT M.Account, M.Goods, SUM(M.Amount), COUNT(M.Qty) FROM Movements M GROUP BY M.Account, M.Goods", 2);
    const auto overall = rows(u"SELECT SUM(M.Amount), COUNT(M.Qty) FROM Movements M");
    ASSERT_EQ(ownSums.size(), 6u);
    ASSERT_EQ(overall.size(), 1u);
    // An account's total by hierarchy sums its subtree.
    std::set<std::string> parentsOfRows;
    // Collects each account that stands above one with movements: A1, A2, B11 and B21.
    for (const auto& [code, values] : ownSums)
        for (const std::string& above : ancestors(code)) parentsOfRows.insert(above);
    std::map<std::string, std::pair<core::Numeric, int64_t>> subtree;
    for (const auto& row : rows(u"SELECT M.Account, M.Amount FROM Movements M")) {
        std::vector<std::string> totalled = ancestors(name(row[0]));
        // A parent's total by hierarchy takes in its own rows. A row of B11 therefore counts for
        // A1 and B11, a row of C111 for B11 and A1, but a row of B12, which has no children, for
        // A1 only.
        if (parentsOfRows.count(name(row[0]))) totalled.push_back(name(row[0]));
        for (const std::string& above : totalled) {
            subtree[above].first = subtree[above].first + core::Numeric::fromString(core::from_utf8(row[1]));
            ++subtree[above].second;
        }
    }
    // Group totals and totals by hierarchy by their account.
    std::map<std::string, std::string> expected;
    std::map<std::string, std::string> expectedHierarchy;
    for (const auto& [code, values] : ownSums) expected[code] = values;
    for (const auto& [code, values] : subtree)
        expectedHierarchy[code] = core::to_utf8(values.first.toString()) + "|" + std::to_string(values.second);

    auto result = execute(goods_totals_text, false);
    ASSERT_TRUE(result);
    // By groups, the first level is the overall record alone. The accounts are reached only by
    // choosing again from it.
    auto top = choose(*result, iteration_by_groups);
    ASSERT_TRUE(next(*top));
    EXPECT_EQ(record_type(*top), overall_total);
    EXPECT_EQ(text_of(get(*top, u"Amount")) + "|" + text_of(get(*top, u"Qty")), overall[0][0] + "|" + overall[0][1]);

    std::map<std::string, std::string> shown;
    std::map<std::string, std::string> shownHierarchy;
    std::map<std::string, std::string> shownGoods;
    std::map<std::string, int> details;
    auto accounts = choose(*top, iteration_by_groups);
    while (next(*accounts)) {
        const int32_t type = record_type(*accounts);
        ASSERT_TRUE(type == group_total || type == hierarchy_total);
        EXPECT_EQ(group(*accounts), "Account");
        const std::string totals = text_of(get(*accounts, u"Amount")) + "|" + text_of(get(*accounts, u"Qty"));
        // B11 and B21 have a record of each type, one for the subtree and one for their own rows.
        // Keeping two maps stops one from overwriting the other.
        if (type == hierarchy_total) {
            const std::string code = name(get(*accounts, u"Account"));
            // Checked before the assignment, which would otherwise hide an account shown twice.
            EXPECT_EQ(shownHierarchy.count(code), 0u) << code;
            shownHierarchy[code] = totals;
            continue;
        }
        // The account is taken from a detail row below the record, so these sums are matched
        // independently of what the group record shows in its own Account cell.
        const std::string code = first_row_account(*accounts);
        EXPECT_EQ(shown.count(code), 0u) << code;
        shown[code] = totals;
        auto goods = choose(*accounts, iteration_by_groups);
        while (next(*goods)) {
            EXPECT_EQ(record_type(*goods), group_total);
            // This selection only looks at the first row to learn the goods. The loop below needs
            // a new one, or it would miss that row.
            auto first = choose(*goods, iteration_by_groups);
            ASSERT_TRUE(next(*first));
            const std::string goodsKey = code + "/" + name(get(*first, u"Goods"));
            shownGoods[goodsKey] = text_of(get(*goods, u"Amount")) + "|" + text_of(get(*goods, u"Qty"));
            auto rows = choose(*goods, iteration_by_groups);
            while (next(*rows)) {
                EXPECT_EQ(record_type(*rows), detail_record);
                EXPECT_EQ(code + "/" + name(get(*rows, u"Goods")), goodsKey);
                ++details[goodsKey];
            }
        }
    }
    // Nothing may follow the overall record at its level.
    EXPECT_FALSE(next(*top));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shownHierarchy, expectedHierarchy);
    EXPECT_EQ(shownGoods, goodsSums);
    // The part after the bar is COUNT(Qty). No movement lacks a quantity, so it must equal the
    // number of detail rows counted above; goods that were never shown count as 0 and fail.
    for (const auto& [key, values] : goodsSums)
        EXPECT_EQ(std::to_string(details[key]), values.substr(values.find('|') + 1)) << key;
}

// The grouping's key is the hidden column of the account's key field; the visible Account column
// depends on it alone, so group records and totals by hierarchy show their account.
TEST_F(TotalsEndToEndTest, HierarchyChoicesWalkTheAccountsLevelByLevel) {
    const auto ownSums = sums(u"SELECT M.Account, SUM(M.Amount) FROM Movements M GROUP BY M.Account", 1);
    // The sum a record of an account shows: its own rows', or by hierarchy its subtree's.
    const std::map<std::string, std::string> subtreeSums = {
        {"A1", total_of(ownSums, {"B11", "B12", "C111", "C112"})},
        {"A2", total_of(ownSums, {"B21", "C211"})},
        {"B11", total_of(ownSums, {"B11", "C111", "C112"})},
        {"B21", total_of(ownSums, {"B21", "C211"})},
    };
    auto result = execute(goods_totals_text, false);
    ASSERT_TRUE(result);
    // "code type level" of what a choice by hierarchy over Account shows.
    auto walk = [&](core::IContext& selection) {
        std::set<std::string> lines;
        while (next(selection)) {
            const std::string code = name(get(selection, u"Account"));
            const int32_t type = record_type(selection);
            // "B12 1 1" reads as account B12, a group total, at level 1.
            lines.insert(code + " " + std::to_string(type) + " " + std::to_string(level(selection)));
            EXPECT_EQ(group(selection), "Account");
            const auto& expected = type == hierarchy_total ? subtreeSums : ownSums;
            // The "?" makes an unexpected account fail with its code, where at alone would throw.
            EXPECT_EQ(text_of(get(selection, u"Amount")), expected.count(code) ? expected.at(code) : "?") << code;
        }
        return lines;
    };
    auto tops = choose(*result, iteration_with_hierarchy, {core::Value(u"Account")});
    // Only the two tops come out of the first choice. They have no rows of their own, so both are
    // totals by hierarchy.
    EXPECT_EQ(walk(*tops), (std::set<std::string>{"A1 2 0", "A2 2 0"}));
    struct Case {
        std::vector<std::string> path;  // the accounts chosen from the top down
        std::set<std::string> lines;
    };
    // B11 shows twice on its way down: at level 1 as the total of its subtree, and below that at
    // level 2 as the group of its own rows, beside its children. B12 has no children and is a
    // group total at once.
    const Case cases[] = {
        {{"A1"}, {"B11 2 1", "B12 1 1"}},
        {{"A2"}, {"B21 2 1"}},
        {{"A1", "B11"}, {"B11 1 2", "C111 1 2", "C112 1 2"}},
        {{"A2", "B21"}, {"B21 1 2", "C211 1 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.back());
        // Each case starts again from the result, because the search below leaves a selection
        // standing in the middle.
        auto selection = choose(*result, iteration_with_hierarchy, {core::Value(u"Account")});
        for (const std::string& code : c.path) {
            // The body is empty on purpose: the condition moves on until the record of the wanted
            // account is current.
            while (next(*selection) && name(get(*selection, u"Account")) != code) {
            }
            // The search also ends when the records run out, so the account is checked before
            // going down from it.
            ASSERT_EQ(name(get(*selection, u"Account")), code);
            selection = choose(*selection, iteration_with_hierarchy, {core::Value(u"Account")});
        }
        EXPECT_EQ(walk(*selection), c.lines);
    }
}

// A walk reads the same references again and again and then others in the same cells: each
// record shows its own row's references, whichever the record before showed.
TEST_F(TotalsEndToEndTest, EveryRecordShowsItsOwnReferencesWhateverTheRecordBeforeShowed) {
    // A multiset keeps count of equal lines, so a row shown twice or lost is noticed even if
    // another movement looks the same.
    std::multiset<std::string> expected;
    for (const auto& row : rows(u"SELECT M.Account, M.Goods, M.Amount FROM Movements M"))
        expected.insert(name(row[0]) + "/" + name(row[1]) + "/" + row[2]);
    auto result = execute(goods_totals_text, false);
    ASSERT_TRUE(result);
    for (const int32_t iteration : {iteration_linear, iteration_by_groups}) {
        SCOPED_TRACE(iteration);
        std::multiset<std::string> shown;
        std::vector<std::string> accountsOfGroups;
        // Every record of every level, and the detail records' cells.
        std::function<void(core::IContext&)> walk = [&](core::IContext& selection) {
            while (next(selection)) {
                const int32_t type = record_type(selection);
                const std::string account = name(get(selection, u"Account"));
                if (type == detail_record) {
                    shown.insert(account + "/" + name(get(selection, u"Goods")) + "/" +
                                 text_of(get(selection, u"Amount")));
                } else if (type == group_total && group(selection) == "Account") {
                    accountsOfGroups.push_back(account);
                }
                // Only the choice by groups has to go down. The linear one passes through all
                // levels by itself, and choosing again from its totals would show rows twice.
                // Detail records end the descent.
                if (iteration == iteration_by_groups && type != detail_record) walk(*choose(selection, iteration));
            }
        };
        // The selection is a temporary here, but it lives until the full call returns, so the
        // recursion can use it throughout.
        walk(*choose(*result, iteration));
        EXPECT_EQ(shown, expected);
        // Each account that has rows of its own shows as a group record once, by its own code.
        std::sort(accountsOfGroups.begin(), accountsOfGroups.end());
        // A1 and A2 are absent since no movement names them; they appear only as totals by
        // hierarchy.
        EXPECT_EQ(accountsOfGroups, (std::vector<std::string>{"B11", "B12", "B21", "C111", "C112", "C211"}));
    }
}

// ---- the totals by account hierarchy and month

TEST_F(TotalsEndToEndTest, TheLinearWalkShowsEachAccountBeforeItsRowsAndEveryRowOnce) {
    const auto inInterval = rows(
        u"SELECT M.Account, M.Amount FROM Movements M WHERE M.Date >= DATETIME(2025,1,1) AND M.Date < "
        u"DATETIME(2027,1,1)");
    auto result = execute(period_totals_text);
    ASSERT_TRUE(result);
    auto linear = choose(*result, iteration_linear);
    ASSERT_TRUE(next(*linear));
    EXPECT_EQ(record_type(*linear), overall_total);
    std::multiset<std::string> detailRows;
    std::string account;  // the account of the rows since the last record of Account
    // Starts at 1 for the overall record already taken above.
    int records = 1;
    while (next(*linear)) {
        ++records;
        const int32_t type = record_type(*linear);
        EXPECT_NE(type, overall_total);
        if (type != detail_record) {
            // Any record of Account, group total or total by hierarchy, starts a new stretch.
            // Month totals in between do not, since the rows below them still belong to the same
            // account.
            if (group(*linear) == "Account") account.clear();
            continue;
        }
        // The rows between two records of Account are of one account.
        const std::string code = name(get(*linear, u"Account"));
        // The first row of a stretch sets the account that the following rows must repeat.
        if (account.empty()) account = code;
        EXPECT_EQ(code, account) << "a row shown outside its account's group";
        detailRows.insert(code + "|" + text_of(get(*linear, u"Amount")));
    }
    std::multiset<std::string> expected;
    // The two movements of July 2024 lie outside the interval on both sides, so 38 of the 40 rows
    // are compared.
    for (const auto& row : inInterval) expected.insert(name(row[0]) + "|" + row[1]);
    EXPECT_EQ(detailRows, expected);

    // Unloaded linearly: a row per record of the walk.
    auto table = call_method(*result, result->findMethod(u"Unload"), {iteration_value(iteration_linear)})
                     .getObject<core::IContext>();
    ASSERT_TRUE(table);
    EXPECT_EQ(call_method(*table, table->findMethod(u"Count")).getNumeric()->toInt64(), records);
}

// "depth amount|qty" of every row of a value tree, depth 0 at the top.
void tree_lines(core::IValueTreeRows& rows, int32_t depth, std::multiset<std::string>& out) {
    // Works from the top down, and a row without children ends the recursion with a count of 0.
    // The caller passes an empty multiset, to which all levels add.
    for (int32_t i = 0; i < rows.count(); ++i) {
        auto row = rows.row(i);
        core::Value amount, qty;
        // Cells 3 and 4 are Amount and Qty, the fourth and fifth fields of the period query. They
        // shift if its select list changes.
        row->getCell(3, amount);
        row->getCell(4, qty);
        out.insert(std::to_string(depth) + " " + text_of(amount) + "|" + text_of(qty));
        tree_lines(*row->rows(), depth + 1, out);
    }
}

TEST_F(TotalsEndToEndTest, UnloadingByHierarchyNestsTheRecordsOfTheLinearWalk) {
    auto result = execute(period_totals_text);
    ASSERT_TRUE(result);
    // Holds level and totals of each record, to be matched with depth and totals in the tree. The
    // multiset leaves the order of the records out of the comparison.
    std::multiset<std::string> walked;
    auto linear = choose(*result, iteration_linear);
    while (next(*linear))
        walked.insert(std::to_string(level(*linear)) + " " + text_of(get(*linear, u"Amount")) + "|" +
                      text_of(get(*linear, u"Qty")));
    const core::Value unloaded =
        call_method(*result, result->findMethod(u"Unload"), {iteration_value(iteration_with_hierarchy)});
    auto tree = unloaded.getObject<core::IValueTree>();
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->rows()->count(), 1);  // the overall record
    std::multiset<std::string> nested;
    tree_lines(*tree->rows(), 0, nested);
    EXPECT_EQ(nested, walked);
}

TEST_F(TotalsEndToEndTest, MonthsBelowAnAccountShowTheSumsOfEngineGroupBy) {
    // Movements stand on the first day of a month, so grouping by the date is grouping by month,
    // and the date's text equals that of the Period shown by a month's total.
    const auto monthSums = sums(
        u"SELECT M.Account, M.Date, SUM(M.Amount), SUM(M.Qty) FROM Movements M "
        u"WHERE M.Date >= DATETIME(2025,1,1) AND M.Date < DATETIME(2027,1,1) "
        u"GROUP BY M.Account, M.Date",
        2);
    auto result = execute(period_totals_text);
    ASSERT_TRUE(result);
    std::map<std::string, std::string> shown;
    std::map<std::string, int> allMonths;
    // The overall record comes first.
    auto top = choose(*result, iteration_by_groups);
    ASSERT_TRUE(next(*top));
    auto accounts = choose(*top, iteration_by_groups);
    while (next(*accounts)) {
        // A total by hierarchy covers several accounts, while the engine sums here are for single
        // ones, so only the group totals are compared.
        if (record_type(*accounts) != group_total) continue;
        const std::string code = first_row_account(*accounts);
        auto months = choose(*accounts, iteration_by_groups);
        while (next(*months)) {
            EXPECT_EQ(group(*months), "Period");
            shown[code + "/" + text_of(get(*months, u"Period"))] =
                text_of(get(*months, u"Amount")) + "|" + text_of(get(*months, u"Qty"));
        }
        // With ALL every month of the interval, the empty ones included.
        auto every = choose(*accounts, iteration_by_groups, {core::Value(u"Period"), core::Value(u"ВСЕ")});
        // Distinct months are counted, so a month shown more than once would not make up for one
        // left out.
        std::set<std::string> seen;
        while (next(*every)) seen.insert(text_of(get(*every, u"Period")));
        allMonths[code] = static_cast<int>(seen.size());
    }
    std::map<std::string, std::string> expected;
    for (const auto& [key, values] : monthSums) expected[key] = values;
    EXPECT_EQ(shown, expected);
    // Guards the loop below, which would pass without checking anything if no account had been
    // walked.
    EXPECT_EQ(allMonths.size(), 6u);
    // January 2025 to December 2026 makes 24 months. No account has more than 7 movements, so most
    // of these months are empty ones.
    for (const auto& [code, count] : allMonths) EXPECT_EQ(count, 24) << code;
}

TEST_F(TotalsEndToEndTest, NextByFieldValueGivesTheSumsOfEachAccount) {
    const auto ownSums = sums(
        u"SELECT M.Account, SUM(M.Amount) FROM Movements M "
        u"WHERE M.Date >= DATETIME(2025,1,1) AND M.Date < DATETIME(2027,1,1) GROUP BY M.Account",
        1);
    auto result = execute(ordered_text);
    ASSERT_TRUE(result);
    auto selection = choose(*result, iteration_linear);
    const int32_t byField = selection->findMethod(u"NextByFieldValue");
    std::map<std::string, std::string> shown;
    // This call moves on to the next account, and next then steps through the rows of that account
    // until it answers false. The first next must give the first row of the value and not skip it,
    // or its amount would be lacking from the sum.
    while (*call_method(*selection, byField, {core::Value(u"Account")}).getBoolean()) {
        const std::string code = name(get(*selection, u"Account"));
        // An account coming up a second time would mean that its rows were not treated as one run.
        EXPECT_EQ(shown.count(code), 0u) << code;
        core::Numeric sum;
        while (next(*selection)) sum = sum + *get(*selection, u"Amount").getNumeric();
        shown[code] = core::to_utf8(sum.toString());
    }
    EXPECT_EQ(shown, ownSums);
}

TEST_F(TotalsEndToEndTest, CompilingWithoutParametersDescribesItemsAndGroupings) {
    auto query = newQuery();
    query->setText(period_totals_text);
    QueryDescription description;
    QueryDescriptionLists lists;
    // No SetParameter goes before this, so the description must come from the text alone.
    query->compile(description, &lists);
    EXPECT_EQ(description.items.size(), 5u);
    // OVERALL counts as a grouping of its own, beside Account by hierarchy and Period by months.
    EXPECT_EQ(description.totalsGroupings.size(), 3u);
    EXPECT_EQ(description.totalsAggregates.size(), 2u);
}

// A group total of Account shows the account of the detail rows below it.
TEST_F(TotalsEndToEndTest, GroupRecordsShowTheirAccount) {
    auto result = execute(goods_totals_text, false);
    ASSERT_TRUE(result);
    auto top = choose(*result, iteration_by_groups);
    ASSERT_TRUE(next(*top));
    auto accounts = choose(*top, iteration_by_groups);
    while (next(*accounts)) {
        if (record_type(*accounts) != group_total) continue;
        // Two routes to one account: the cell of the group record itself and the cell of a row
        // below it.
        EXPECT_EQ(name(get(*accounts, u"Account")), first_row_account(*accounts));
    }
}

TEST_F(TotalsEndToEndTest, AGroupedQueryShowsEachAccountWithItsSums) {
    const auto ownSums = sums(u"SELECT M.Account, SUM(M.Amount) FROM Movements M GROUP BY M.Account", 1);
    // GROUP BY leaves one row for each account before the totals are taken, so a group total
    // covers a single row and must equal the engine's sum.
    auto result = execute(
        u"SELECT M.Account AS Account, SUM(M.Amount) AS Amount FROM Movements AS M "
        u"GROUP BY M.Account TOTALS SUM(Amount) BY Account HIERARCHY",
        false);
    ASSERT_TRUE(result);
    std::map<std::string, std::string> groups;
    std::map<std::string, std::string> hierarchy;
    auto accounts = choose(*result, iteration_by_groups);
    while (next(*accounts)) {
        // Picks the map by the record type, since B11 and B21 show both as a group and as a total
        // by hierarchy, with different sums.
        auto& shown = record_type(*accounts) == group_total ? groups : hierarchy;
        shown[name(get(*accounts, u"Account"))] = text_of(get(*accounts, u"Amount"));
    }
    EXPECT_EQ(groups, ownSums);
    auto sum_of = [&](std::initializer_list<const char*> codes) { return total_of(ownSums, codes); };
    // Only accounts with children get a total by hierarchy. B11 and B21 have movements too, and
    // their own rows are part of it.
    EXPECT_EQ(hierarchy, (std::map<std::string, std::string>{{"A1", sum_of({"B11", "B12", "C111", "C112"})},
                                                             {"A2", sum_of({"B21", "C211"})},
                                                             {"B11", sum_of({"B11", "C111", "C112"})},
                                                             {"B21", sum_of({"B21", "C211"})}}));
}

// ---- totals only by hierarchy

TEST_F(TotalsEndToEndTest, OnlyHierarchyPutsEveryRowBelowTheGroupOfItsParent) {
    const auto ownSums = sums(u"SELECT M.Account, SUM(M.Amount) FROM Movements M GROUP BY M.Account", 1);
    const auto all = rows(u"SELECT M.Account, M.Amount FROM Movements M");
    auto sum_of = [&](std::initializer_list<const char*> codes) { return total_of(ownSums, codes); };
    auto result = execute(
        u"SELECT M.Account AS Account, M.Amount AS Amount FROM Movements AS M "
        u"TOTALS SUM(Amount) BY Account ONLY HIERARCHY",
        false);
    ASSERT_TRUE(result);

    // Every row once, each below a group record: none lies under a placeholder at the top.
    auto linear = choose(*result, iteration_linear);
    // Filled from the linear walk, which passes through all levels, so the comparison below finds
    // both lost and doubled rows.
    std::multiset<std::string> detailRows;
    while (next(*linear)) {
        if (record_type(*linear) != detail_record) continue;
        EXPECT_GT(level(*linear), 0) << name(get(*linear, u"Account"));
        detailRows.insert(name(get(*linear, u"Account")) + "|" + text_of(get(*linear, u"Amount")));
    }
    std::multiset<std::string> expected;
    for (const auto& row : all) expected.insert(name(row[0]) + "|" + row[1]);
    EXPECT_EQ(detailRows, expected);

    // The top accounts total their subtrees; B11, a parent among the values, totals its own.
    std::map<std::string, std::string> tops;
    auto byHierarchy = choose(*result, iteration_with_hierarchy);
    while (next(*byHierarchy)) tops[name(get(*byHierarchy, u"Account"))] = text_of(get(*byHierarchy, u"Amount"));
    EXPECT_EQ(tops, (std::map<std::string, std::string>{{"A1", sum_of({"B11", "B12", "C111", "C112"})},
                                                        {"A2", sum_of({"B21", "C211"})}}));
    std::map<std::string, std::string> groups;
    // A separate choice by groups, because the tops above show whole subtrees, while the group
    // records show only the rows lying directly in each group.
    auto byGroups = choose(*result, iteration_by_groups);
    while (next(*byGroups))
        if (record_type(*byGroups) == group_total)
            groups[name(get(*byGroups, u"Account"))] = text_of(get(*byGroups, u"Amount"));
    // B11 is a parent among the values, so its group holds its own rows and those of C111 and
    // C112. A1's group then keeps only the rows of B12, although A1's total by hierarchy covers
    // all four accounts.
    EXPECT_EQ(groups.at("B11"), sum_of({"B11", "C111", "C112"}));
    EXPECT_EQ(groups.at("A1"), sum_of({"B12"})) << "the rows of the elements right below A1";
}

}  // namespace
}  // namespace korvane::query

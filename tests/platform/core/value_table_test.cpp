// The platform's value table: columns, row edits and bad positions, search, sort, copy, unload,
// events, data sources.
#include <gtest/gtest.h>

#include "platform/core/collection_interfaces.h"
#include "platform/core/connection_point.h"
#include "platform/core/context_exception.h"
#include "platform/core/generic_value.h"
#include "platform/core/locale.h"
#include "platform/core/object.h"
#include "platform/core/sort_direction.h"
#include "platform/core/structure.h"
#include "platform/core/type_ids.h"
#include "platform/core/typed_value.h"
#include "platform/core/value_array.h"
#include "platform/core/value_table_ds.h"

namespace {

using namespace core;

// The defaults give a column without a type, which accepts values unconverted, and with no title
// and no width.
VTColumnInfo column(const char16_t* name0, const char16_t* name1, TypeDomainPattern type = {},
                    const char16_t* title = u"", int32_t width = 0) {
    return VTColumnInfo{name0, name1, std::move(type), title, width};
}

// A table with columns Name (string) and Qty (number) and rows named by `names`, Qty = position.
InterfacePtr<IValueTableBase> table_of(std::initializer_list<const char16_t*> names) {
    InterfacePtr<IValueTableBase> t = make_value_table();
    // The last two arguments are the position and the id. With -1 the column goes to the end and
    // takes the next free id, so Name gets 0 and Qty gets 1. The call answers the id, or -1 when
    // the column is refused.
    EXPECT_EQ(t->addColumn(column(u"Name", u"Имя", TypeDomainPattern(type_id_string)), -1, -1), 0);
    EXPECT_EQ(t->addColumn(column(u"Qty", u"Количество", TypeDomainPattern(type_id_number)), -1, -1), 1);
    int n = 0;
    for (const char16_t* name : names) {
        InterfacePtr<IValueTableRow> row = t->add();
        row->setValueAt(0, Value(name));
        row->setValueAt(1, Value(n++));
    }
    return t;
}

// Reads column 0, which is Name in tables made by table_of. A row whose name was never set gives
// an empty text.
std::vector<wstring> names_of(IValueTableBase* t) {
    std::vector<wstring> out;
    for (int32_t r = 0; r < t->rowCount(); ++r) out.push_back(t->getValueAt(r, 0).stringOrEmpty());
    return out;
}

// The empty value of the value-table type, as a value and as a typed value on that type, is a new
// empty table each time (no process knows the type here), whose columns are added through the
// table interface of the value's object.
TEST(ValueTableTest, EmptyValuesOfTheValueTableTypeAreNewTables) {
    const TypeDomainPattern tableType(type_id_value_table);
    const Value empties[] = {Value::emptyOf(Type(type_id_value_table)), TypedValue::emptyValue(tableType),
                             TypedValue(tableType).value()};
    // Both ways to the table, through the value and through its object, must lead to one and the
    // same object.
    for (const Value& empty : empties) {
        ASSERT_TRUE(empty.isObject());
        InterfacePtr<IValueTableBase> t = empty.getObject<IValueTableBase>();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->rowCount(), 0);
        EXPECT_EQ(t->columnCount(), 0);
        EXPECT_EQ(query_interface<IValueTableBase>(empty.valueObject().get()).get(), t.get());
    }
    // The tables are equally empty and still unequal, because a table compares by identity. Equal
    // values here would mean that two empties share one table, and a column added to one would
    // show up in the other.
    EXPECT_NE(empties[0], empties[1]);
    EXPECT_NE(empties[1], empties[2]);

    // Name, title and third text as a query result gives them, a type and a width.
    InterfacePtr<IValueTableBase> t = empties[0].getObject<IValueTableBase>();
    ASSERT_EQ(t->addColumn(VTColumnInfo{u"Total", u"Total", TypeDomainPattern(type_id_number), u"Total", 10}, -1, -1),
              0);
    VTColumnInfo info;
    ASSERT_TRUE(t->columnInfo(0, info));
    EXPECT_EQ(info.name0, u"Total");
    EXPECT_EQ(info.name1, u"Total");
    EXPECT_EQ(info.title, u"Total");
    EXPECT_EQ(info.type, TypeDomainPattern(type_id_number));
    EXPECT_EQ(info.width, 10);
    EXPECT_EQ(t->add()->getValue(0), Value(0));  // a new row holds the column's empty value
    // The other empties stay as they were.
    EXPECT_EQ(empties[1].getObject<IValueTableBase>()->columnCount(), 0);
    EXPECT_EQ(Value::emptyOf(Type(type_id_value_table)).getObject<IValueTableBase>()->columnCount(), 0);
}

TEST(ValueTableTest, RowEditsKeepOrderAndIndexes) {
    // The lambdas capture nothing, so they can be stored as plain function pointers, and each one
    // runs on its own fresh table a, b, c. moveRow takes an offset and not a target: moving row 0
    // by 2 gives b, c, a. Setting the row count cuts rows off at the end or adds empty ones there.
    const struct {
        const char* what;
        void (*edit)(IValueTableBase*);
        std::vector<wstring> expected;
    } cases[] = {
        {"add", [](IValueTableBase* t) { t->add()->setValueAt(0, Value(u"d")); }, {u"a", u"b", u"c", u"d"}},
        {"insert at 0", [](IValueTableBase* t) { t->insert(0)->setValueAt(0, Value(u"x")); }, {u"x", u"a", u"b", u"c"}},
        {"insert at Count",
         [](IValueTableBase* t) { t->insert(3)->setValueAt(0, Value(u"x")); },
         {u"a", u"b", u"c", u"x"}},
        {"move down", [](IValueTableBase* t) { t->moveRow(0, 2); }, {u"b", u"c", u"a"}},
        {"move up", [](IValueTableBase* t) { t->moveRow(2, -1); }, {u"a", u"c", u"b"}},
        {"move by 0", [](IValueTableBase* t) { t->moveRow(1, 0); }, {u"a", u"b", u"c"}},
        {"delete first", [](IValueTableBase* t) { t->deleteRow(0); }, {u"b", u"c"}},
        {"delete last", [](IValueTableBase* t) { t->deleteRow(2); }, {u"a", u"b"}},
        {"clear", [](IValueTableBase* t) { t->clear(); }, {}},
        {"row count 1", [](IValueTableBase* t) { t->setRowCount(1); }, {u"a"}},
        {"row count 4", [](IValueTableBase* t) { t->setRowCount(4); }, {u"a", u"b", u"c", u""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InterfacePtr<IValueTableBase> t = table_of({u"a", u"b", u"c"});
        c.edit(t.get());
        EXPECT_EQ(names_of(t.get()), c.expected);
        // A row knows its own index, so each edit that shifts rows has to renumber them. Checking
        // the whole table catches rows behind the edited place that were left with their old
        // number.
        for (int32_t r = 0; r < t->rowCount(); ++r) EXPECT_EQ(t->row(r)->index(), r);
    }
}

TEST(ValueTableTest, PositionsOutsideTheTableReportBadIndexAndChangeNothing) {
    // With three rows, insert takes positions 0 to 3, while deleteRow and moveRow take 0 to 2. An
    // offset is judged by where it leads: 1 + 2 is 3 and 1 - 2 is -1, both outside. INT32_MIN is
    // there because it cannot be negated in 32 bits, so a bounds check must not turn the sign
    // round.
    const struct {
        const char* what;
        void (*edit)(IValueTableBase*);
        bool badIndexKind;  // false: the bad-offset report (ordinary kind)
    } cases[] = {
        {"insert -1", [](IValueTableBase* t) { t->insert(-1); }, true},
        {"insert Count+1", [](IValueTableBase* t) { t->insert(4); }, true},
        {"delete -1", [](IValueTableBase* t) { t->deleteRow(-1); }, true},
        {"delete Count", [](IValueTableBase* t) { t->deleteRow(3); }, true},
        {"move -1", [](IValueTableBase* t) { t->moveRow(-1, 1); }, true},
        {"move Count", [](IValueTableBase* t) { t->moveRow(3, -1); }, true},
        {"move past the end", [](IValueTableBase* t) { t->moveRow(1, 2); }, false},
        {"move before the start", [](IValueTableBase* t) { t->moveRow(1, -2); }, false},
        {"move by INT32_MIN", [](IValueTableBase* t) { t->moveRow(2, INT32_MIN); }, false},
        {"row count -1", [](IValueTableBase* t) { t->setRowCount(-1); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InterfacePtr<IValueTableBase> t = table_of({u"a", u"b", u"c"});
        try {
            c.edit(t.get());
            ADD_FAILURE() << "no report";
        } catch (const ContextException& e) {
            // Both reports arrive as the same exception class, and the kind tells them apart: a
            // row position that does not exist has its own kind, an offset that leads outside has
            // not.
            EXPECT_EQ(e.kind() == ContextException::bad_index_kind, c.badIndexKind);
        }
        EXPECT_EQ(names_of(t.get()), (std::vector<wstring>{u"a", u"b", u"c"}));
    }
    // Reads outside answer empty values; writes answer false.
    InterfacePtr<IValueTableBase> t = table_of({u"a"});
    // The table has one row and two columns, so row 1 and column 2 are the first positions past
    // the end.
    EXPECT_TRUE(t->getValueAt(1, 0).isUndefined());
    EXPECT_TRUE(t->getValueAt(0, 2).isUndefined());
    EXPECT_FALSE(t->setValueAt(0, 2, Value(1)));
    EXPECT_FALSE(t->setValue(-1, 0, Value(1)));
    EXPECT_FALSE(t->row(1));
}

TEST(ValueTableTest, ColumnsMayBeUnnamed) {
    InterfacePtr<IValueTableBase> t = make_value_table();
    // The refused column uses up no id: the next one still gets 0.
    EXPECT_EQ(t->addColumn(column(u"", u"Имя"), -1, -1), -1) << "a second name needs a first";
    EXPECT_EQ(t->addColumn(column(u"", u""), -1, -1), 0);
    EXPECT_EQ(t->addColumn(column(u"", u""), -1, -1), 1) << "unnamed columns do not clash";
    EXPECT_EQ(t->addColumn(column(u"A", u""), -1, -1), 2);
    EXPECT_EQ(t->columnCount(), 3);
    // An empty name is not looked up as a name, otherwise this would find the first unnamed
    // column.
    EXPECT_EQ(t->columnIDByName(u""), -1) << "found by no name";
    EXPECT_EQ(t->columnIDByName(u"a"), 2);
}

TEST(ValueTableTest, ColumnsRoundTripThroughTheirInterfaces) {
    InterfacePtr<IValueTableBase> t = make_value_table();
    TypeDomainPattern type(type_id_number);
    const VTColumnInfo info = column(u"Amount", u"Сумма", type, u"Amount, rub.", 12);
    // The id is chosen by the caller here. Later automatic ids go on from it, and the three
    // refused columns in between use none up, so the column after them gets 8.
    const int32_t id = t->addColumn(info, -1, 7);
    ASSERT_EQ(id, 7);
    EXPECT_EQ(t->addColumn(column(u"amount", u""), -1, -1), -1) << "names are unique without case";
    EXPECT_EQ(t->addColumn(column(u"Other", u""), -1, 7), -1) << "ids are unique";
    EXPECT_EQ(t->addColumn(column(u"1bad", u""), -1, -1), -1) << "a name must be a name";
    // Position 0 puts this column in front of Amount. Ids do not move with positions, so Amount
    // keeps id 7 and now stands at index 1, which the lookups below depend on.
    EXPECT_EQ(t->addColumn(column(u"First", u""), 0, -1), 8) << "the next free id";

    VTColumnInfo back;
    ASSERT_TRUE(t->columnInfo(id, back));
    EXPECT_EQ(back.name0, info.name0);
    EXPECT_EQ(back.name1, info.name1);
    EXPECT_EQ(back.title, info.title);
    EXPECT_EQ(back.width, info.width);
    EXPECT_EQ(back.type, info.type);
    EXPECT_EQ(t->columnIndex(id), 1);
    EXPECT_EQ(t->columnID(1), id);
    // Either name finds the column, whatever its case, Cyrillic included.
    EXPECT_EQ(t->columnIDByName(u"СУММА"), id);
    // Name number 1 is the second name. A number past the two names gives an empty text.
    EXPECT_EQ(t->columnCode(id, 1), u"Сумма");
    EXPECT_EQ(t->columnCode(id, 2), u"");

    InterfacePtr<IVTColumnRO> col = t->columnAt(1);
    ASSERT_TRUE(col);
    EXPECT_EQ(col->id(), id);
    EXPECT_EQ(col->name(0), u"Amount");
    EXPECT_EQ(col->width(), 12);
    EXPECT_EQ(col->valueType(), type);

    // The data source interface must describe the same columns as the table, under the same ids
    // and in the same order.
    auto ds = t.query<IK5DSColumnInfo>();
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->getColumnCount(), 2);
    EXPECT_EQ(ds->getColumnId(1), id);
    ColumnInfo dsInfo;
    ASSERT_TRUE(ds->getColumnInfo(id, dsInfo));
    EXPECT_EQ(dsInfo.title, info.title);
    EXPECT_EQ(dsInfo.type, type);

    // A new column gives existing rows the empty value of its type; the type converts writes.
    InterfacePtr<IValueTableBase> rows = table_of({u"a"});
    // Name and Qty have ids 0 and 1, so Flag gets 2. The row was there before the column, and its
    // new cell is filled with false, the empty value of a boolean, and not with Undefined.
    rows->addColumn(column(u"Flag", u"", TypeDomainPattern(type_id_boolean)), -1, -1);
    EXPECT_EQ(rows->getValueAt(0, 2), Value(false));
    EXPECT_EQ(rows->getValueAt(0, 1), Value(0));
    EXPECT_TRUE(rows->columnByID(2).get() != nullptr);
    EXPECT_FALSE(rows->columnByID(99));
}

TEST(ValueTableTest, TheTableAnswersEveryIdOfItsInterface) {
    InterfacePtr<IValueTableBase> t = make_value_table();
    for (const GUID& iid : {IValueTableBase::iid, IID_ValueTableBaseRO, IID_ValueTableBaseRW, IID_ValueTableWriter}) {
        void* p = nullptr;
        // A successful query hands over a counted reference. The pointer here is a raw one, so the
        // release below has to balance it in each round or the table would never be freed.
        ASSERT_EQ(t->queryInterface(iid, &p), S_OK);
        EXPECT_EQ(p, t.get());
        t->release();
    }
    InterfacePtr<IValueTableRow> row = t->add();
    EXPECT_TRUE(row.query<IVTRowRO>());
    EXPECT_EQ(row->table().get(), t.get());
}

TEST(ValueTableTest, FindAndTotals) {
    InterfacePtr<IValueTableBase> t = table_of({u"a", u"b", u"a", u"c"});
    // An empty list of columns searches them all. A list limits the search: the number 2 is found
    // in Qty but not in Name. The answer is the index of the first matching row, or -1.
    EXPECT_EQ(t->findValue(Value(u"a"), {}), 0);
    EXPECT_EQ(t->findValue(Value(2), {1}), 2);
    EXPECT_EQ(t->findValue(Value(2), {0}), -1);
    EXPECT_EQ(t->findValue(Value(u"z"), {}), -1);
    // The conditions are pairs of column id and value, and a row must meet each of them: "a" alone
    // matches rows 0 and 2, "a" with Qty 2 just row 2.
    InterfacePtr<IValueArray> found = t->findRows({{0, Value(u"a")}});
    ASSERT_EQ(found->count(), 2);
    Value second;
    found->get(1, second);
    // The array holds the rows themselves, not copies of their cells, so a result still knows its
    // index in the table.
    EXPECT_EQ(second.getObject<IValueTableRow>()->index(), 2);
    EXPECT_EQ(t->findRows({{0, Value(u"a")}, {1, Value(2)}})->count(), 1);
    // A condition on an unknown column matches no row. It is not skipped, unlike an unknown sort
    // key.
    EXPECT_EQ(t->findRows({{5, Value(u"a")}})->count(), 0);
    // Qty holds the positions 0 to 3, and 0 + 1 + 2 + 3 gives 6. An unknown column has no total,
    // so its answer is Undefined and not 0.
    EXPECT_EQ(t->columnTotal(1), Value(6));
    EXPECT_TRUE(t->columnTotal(5).isUndefined());
}

TEST(ValueTableTest, SortsRussianStringsInLocaleOrderAndNumbersExactly) {
    // Strings are sorted by the locale of the whole process. It is switched here and set to en_US
    // at the end, so that later tests do not sort by Russian rules.
    Locale::setGlobal(Locale("ru_RU"));
    InterfacePtr<IValueTableBase> t = table_of({u"яблоко", u"Ель", u"арбуз", u"Ёлка", u"ёж"});
    t->sortTable({{0, sort_ascending}});
    // In Russian order "ё" sorts together with "е" and case does not come first, so "ёж" precedes
    // "Ёлка" and both precede "Ель". Compared by code units, "Ёлка" would come before the other
    // capitals and "ёж" after "яблоко".
    EXPECT_EQ(names_of(t.get()), (std::vector<wstring>{u"арбуз", u"ёж", u"Ёлка", u"Ель", u"яблоко"}));
    t->sortTable({{0, sort_descending}});
    EXPECT_EQ(names_of(t.get()), (std::vector<wstring>{u"яблоко", u"Ель", u"Ёлка", u"ёж", u"арбуз"}));

    InterfacePtr<IValueTableBase> n = table_of({u"a", u"b", u"c", u"d"});
    // Three of the values differ from 0.3 by 0.00000000000000000001 or not at all. As doubles they
    // would be equal and keep the order a, b, d, so the expected d, b, a shows that numbers are
    // compared in full.
    const Numeric values[] = {Numeric::fromString(u"0.30000000000000000001"), Numeric::fromString(u"0.3"),
                              Numeric::fromString(u"-12345678901234567890.5"),
                              Numeric::fromString(u"0.29999999999999999999")};
    for (int32_t r = 0; r < 4; ++r) n->setValueAt(r, 1, Value(values[r]));
    n->sortTable({{1, sort_ascending}});
    EXPECT_EQ(names_of(n.get()), (std::vector<wstring>{u"c", u"d", u"b", u"a"}));

    // Two keys; a key on an unknown column is ignored; equal rows keep their order.
    InterfacePtr<IValueTableBase> k = table_of({u"b", u"a", u"b", u"a"});
    // The rows are b0, a1, b2, a3 with Qty as the digit. Name ascending and then Qty descending
    // gives a3, a1, b2, b0. The key on column 42 must neither fail nor disturb the two others.
    k->sortTable({{0, sort_ascending}, {1, sort_descending}, {42, sort_ascending}});
    EXPECT_EQ(k->getValueAt(0, 1), Value(3));
    EXPECT_EQ(k->getValueAt(1, 1), Value(1));
    EXPECT_EQ(k->getValueAt(2, 1), Value(2));
    Locale::setGlobal(Locale("en_US"));
}

TEST(ValueTableTest, CopyIsIndependentAndUnloadGivesAnArray) {
    InterfacePtr<IValueTableBase> t = table_of({u"a", u"b"});
    InterfacePtr<IUnknown> copied = clone_object(t.get());
    auto copy = copied.query<IValueTableBase>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(names_of(copy.get()), names_of(t.get()));
    EXPECT_EQ(copy->columnCount(), 2);
    // Changing a cell and adding a row in the copy checks both the rows and the list of rows: a
    // copy that shared either one would alter the original.
    copy->setValueAt(0, 0, Value(u"changed"));
    copy->add();
    EXPECT_EQ(names_of(t.get()), (std::vector<wstring>{u"a", u"b"}));

    // The cast is unchecked and depends on make_value_table producing a ValueTableDS. The
    // reference stays with `t`, so `ds` must not be used after `t` is let go.
    auto* ds = static_cast<ValueTableDS*>(t.get());
    InterfacePtr<IValueArray> names = ds->unloadColumn(0);
    ASSERT_TRUE(names);
    ASSERT_EQ(names->count(), 2);
    Value v;
    names->get(1, v);
    EXPECT_EQ(v, Value(u"b"));
    // An id that no column has gives an empty pointer and not an empty array.
    EXPECT_FALSE(ds->unloadColumn(9));
    // And back into a column.
    names->set(0, Value(u"z"));
    // Items go into the rows by position: item 0 replaces "a" with "z", and item 1 is still "b".
    EXPECT_TRUE(ds->loadColumn(names.get(), 0));
    EXPECT_EQ(names_of(t.get()), (std::vector<wstring>{u"z", u"b"}));
}

TEST(ValueTableTest, GroupByMergesRowsAndSumsTotals) {
    InterfacePtr<IValueTableBase> t = table_of({u"a", u"b", u"a"});
    t->addColumn(column(u"Other", u""), -1, -1);
    auto* ds = static_cast<ValueTableDS*>(t.get());
    // A column cannot be both a key and a total. The refusal must come before anything is merged,
    // so the three rows are still there.
    EXPECT_FALSE(ds->groupBy({0}, {0}));
    EXPECT_EQ(t->rowCount(), 3);
    // Rows with equal keys are merged into the first of them, and its Qty becomes the sum. Other
    // appears in neither list and is removed, which leaves two columns.
    ASSERT_TRUE(ds->groupBy({0}, {1}));
    EXPECT_EQ(names_of(t.get()), (std::vector<wstring>{u"a", u"b"}));
    EXPECT_EQ(t->getValueAt(0, 1), Value(2));  // 0 + 2
    EXPECT_EQ(t->columnCount(), 2);
}

// Records the events it receives.
class EventSink final : public Implements<ValueTableEvents, ValueTableEvents2> {
public:
    // The handlers of both interfaces write to one list, so it also records the order in which
    // events of the two kinds arrive.
    std::vector<std::string> log;
    void rowAdded(IValueTableEventItem* item) override {
        // The index is read from the row while the event is being delivered, so the log shows
        // where the row stands at that moment. An event sent before the rows were renumbered would
        // show the old place.
        log.push_back("added " + std::to_string(item->eventRow()->index()));
    }
    void rowDeleted(int32_t index) override { log.push_back("deleted " + std::to_string(index)); }
    void rowChanged(IValueTableEventItem* item) override {
        log.push_back("changed " + std::to_string(item->eventRow()->index()));
    }
    void rowMoved(IValueTableEventItem* item, int32_t from) override {
        log.push_back("moved " + std::to_string(from) + ">" + std::to_string(item->eventRow()->index()));
    }
    void listRefreshed() override { log.push_back("refreshed"); }
    void columnAdded(int32_t id) override { log.push_back("column+ " + std::to_string(id)); }
    void columnDeleted(int32_t id) override { log.push_back("column- " + std::to_string(id)); }
    void columnChanged(int32_t) override { log.push_back("column~"); }
    void tableCleared() override { log.push_back("cleared"); }
    void beforeRowDelete(IValueTableEventItem* item) override {
        // The row is still in the table at this point and has its index. After the deletion the
        // number alone is passed.
        log.push_back("deleting " + std::to_string(item->eventRow()->index()));
    }
    void cellChanged(IValueTableEventItem*, int32_t id) override { log.push_back("cell " + std::to_string(id)); }
};

TEST(ValueTableTest, EventsReachSubscribersUntilTheyLeave) {
    InterfacePtr<IValueTableBase> t = table_of({u"a"});
    auto container = t.query<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    // Each event interface has its own connection point, so the sink subscribes twice and must
    // keep two cookies to leave both.
    InterfacePtr<IConnectionPoint> point, point2;
    ASSERT_EQ(container->findConnectionPoint(ValueTableEvents::iid, point.put()), S_OK);
    ASSERT_EQ(container->findConnectionPoint(ValueTableEvents2::iid, point2.put()), S_OK);
    InterfacePtr<IUnknown> sink = make_object<EventSink, IUnknown>();
    // The sink is held as IUnknown, so the way back to the class goes through one of its event
    // interfaces. The pointer to the log is valid as long as `sink` holds the object.
    auto* log = &static_cast<EventSink*>(static_cast<ValueTableEvents*>(sink.get()))->log;
    uint32_t cookie = 0, cookie2 = 0;
    ASSERT_EQ(point->advise(sink.get(), &cookie), S_OK);
    ASSERT_EQ(point2->advise(sink.get(), &cookie2), S_OK);

    t->add();
    t->setValueAt(1, 0, Value(u"b"));
    t->moveRow(1, -1);
    t->deleteRow(0);
    // The new row arrives at index 1. Writing its cell reports the cell first and the row after
    // it. The move leads from 1 to 0, and the deletion reports once before the row goes and once
    // after.
    EXPECT_EQ(*log,
              (std::vector<std::string>{"added 1", "cell 0", "changed 1", "moved 1>0", "deleting 0", "deleted 0"}));
    log->clear();
    auto* ds = static_cast<ValueTableDS*>(t.get());
    // The lock holds back the reports, not the edits: the row is added all the same, and a sink
    // that relies on events would not learn of it after the unlock.
    ds->lockNotification(true);
    t->add();
    ds->lockNotification(false);
    EXPECT_TRUE(log->empty()) << "nothing while locked, nothing queued";

    // The two subscriptions end separately. Were one of them left, the add or clear below would
    // still reach the log.
    ASSERT_EQ(point->unadvise(cookie), S_OK);
    ASSERT_EQ(point2->unadvise(cookie2), S_OK);
    t->add();
    t->clear();
    EXPECT_TRUE(log->empty());
}

TEST(ValueTableTest, DataSourceLinesAndEditing) {
    InterfacePtr<IValueTableBase> t = table_of({u"a", u"b"});
    auto ds = t.query<IK5DataSourceEdit>();
    ASSERT_TRUE(ds);
    EXPECT_EQ(t.query<IK5DataSource>().get(), static_cast<IK5DataSource*>(ds.get()));
    // Without a starting bookmark, First gives the first line of the table. From there Next walks
    // down and gives nothing after the last line, and since the lines form no tree, Parent gives
    // nothing either.
    InterfacePtr<IK5Bookmark> first = ds->getLinkedBookmark(nullptr, LinkType::First);
    ASSERT_TRUE(first);
    InterfacePtr<IK5Bookmark> next = ds->getLinkedBookmark(first.get(), LinkType::Next);
    LineInfo info;
    ASSERT_TRUE(ds->getLineInfo(next.get(), info));
    EXPECT_EQ(info.index, 1);
    EXPECT_FALSE(ds->getLinkedBookmark(next.get(), LinkType::Next));
    EXPECT_FALSE(ds->getLinkedBookmark(first.get(), LinkType::Parent));

    GenericValue cell;
    ASSERT_TRUE(ds->getCellValue(next.get(), 0, cell));
    EXPECT_EQ(cell, Value(u"b"));
    ASSERT_TRUE(ds->startEditLine(next.get()));
    ASSERT_TRUE(ds->setCellValue(next.get(), 0, GenericValue(Value(u"edited"))));
    // Cancelling puts back the value from before startEditLine, so the table must remember the
    // line when the edit starts.
    ASSERT_TRUE(ds->cancelEditLine(next.get()));
    EXPECT_EQ(t->getValueAt(1, 0), Value(u"b"));
    ASSERT_TRUE(ds->startEditLine(next.get()));
    ds->setCellValue(next.get(), 0, GenericValue(Value(u"kept")));
    EXPECT_EQ(ds->finishEditLine(next.get()).get(), next.get()) << "the finished line's bookmark";
    // Finishing closes the edit, so there is nothing left to cancel: the call answers false and
    // "kept" stays in the table.
    EXPECT_FALSE(ds->cancelEditLine(next.get()));
    EXPECT_EQ(t->getValueAt(1, 0), Value(u"kept"));

    // The new line goes in front of the given one, so it takes index 0 and pushes the others down.
    InterfacePtr<IK5Bookmark> added = ds->addLine(first.get());
    ASSERT_TRUE(ds->getLineInfo(added.get(), info));
    EXPECT_EQ(info.index, 0);
    ASSERT_TRUE(ds->deleteLine(added.get()));
    // The bookmark outlives its line. Asking for it fails and sets the index to -1, overwriting
    // the 0 left from the call above, and a second deletion answers false without touching another
    // line.
    EXPECT_FALSE(ds->getLineInfo(added.get(), info)) << "a deleted line has no position";
    EXPECT_EQ(info.index, -1);
    EXPECT_FALSE(ds->deleteLine(added.get()));
    EXPECT_EQ(t->rowCount(), 2);
}

TEST(ValueTableTest, DeletedRowsAreDetached) {
    InterfacePtr<IValueTableBase> t = table_of({u"a", u"b"});
    // The pointer keeps the row object alive after the table has dropped it. Such a row has no
    // index and no table, and refuses writes instead of changing whatever row now stands in its
    // place.
    InterfacePtr<IValueTableRow> row = t->row(0);
    t->deleteRow(0);
    EXPECT_EQ(row->index(), -1);
    EXPECT_FALSE(row->table());
    EXPECT_FALSE(row->setValueAt(0, Value(u"x")));
    EXPECT_EQ(names_of(t.get()), (std::vector<wstring>{u"b"}));
    InterfacePtr<IValueTableRow> survivor = t->row(0);
    // The row holds no reference that would keep the table alive. When the table goes it must
    // detach its rows, otherwise the survivor would follow a dangling pointer in the calls below.
    t = nullptr;  // the table goes first
    EXPECT_EQ(survivor->index(), -1);
    EXPECT_FALSE(survivor->setValueAt(0, Value(u"x")));
}

TEST(ValueTableTest, IteratingWhileRowsChangeIsAClearError) {
    InterfacePtr<IValueTableBase> t = table_of({u"a", u"b", u"c"});
    InterfacePtr<IValueIterator> it = t.query<IValueEnumerable>()->createEnumerator();
    Value row;
    ASSERT_TRUE(it->next(row));
    // Writing a cell leaves the order and number of rows as they were, so the iterator may go on.
    t->setValueAt(0, 0, Value(u"values may change"));
    ASSERT_TRUE(it->next(row));
    t->deleteRow(0);
    // After a deletion the iterator's position may point at another row or past the end. It
    // reports this and does not skip a row or stop early without notice.
    EXPECT_THROW(it->next(row), ContextException);
    // A reset accepts the table as it is now and starts from the first row, so the loop counts the
    // two rows that are left.
    ASSERT_TRUE(it->reset());
    int n = 0;
    while (it->next(row)) ++n;
    EXPECT_EQ(n, 2);
}

TEST(ValueTableTest, ScriptMethodsCheckTheirArguments) {
    InterfacePtr<IValueTableBase> t = table_of({u"a", u"b"});
    auto context = t.query<IContext>();
    ASSERT_TRUE(context);
    // Methods are found by their Russian or English name in any case, and are then called by
    // number.
    const int32_t get = context->findMethod(u"получить");
    const int32_t del = context->findMethod(u"Delete");
    const int32_t count = context->findMethod(u"COUNT");
    ASSERT_GE(get, 0);
    GenericValue index(Value(5)), text(Value(u"x")), result;
    std::vector<GenericValue*> params{&index};
    // The table has two rows, so row 5 does not exist and the call throws, unlike getValueAt,
    // which answers Undefined.
    EXPECT_THROW(context->call(get, &result, params), ContextException);
    params = {&text};
    // A text is neither a position nor a row, so Delete refuses it. The count of 2 below shows
    // that the refused call removed nothing.
    EXPECT_THROW(context->call(del, nullptr, params), ContextException);
    std::vector<GenericValue*> none;
    ASSERT_TRUE(context->call(count, &result, none));
    EXPECT_EQ(result, Value(2));
    GenericValue rowValue(Value(t->row(1)));
    // Delete takes the row itself as well as its position.
    params = {&rowValue};
    ASSERT_TRUE(context->call(del, nullptr, params));
    EXPECT_EQ(names_of(t.get()), (std::vector<wstring>{u"a"}));
}

}  // namespace

namespace {

using namespace core;

// Calls a script method by name.
Value call_method(IValueTableBase* t, const char16_t* name, std::vector<Value> args) {
    InterfacePtr<IContext> context = query_interface<IContext>(t);
    const int32_t m = context->findMethod(name);
    EXPECT_GE(m, 0) << to_utf8(name);
    // The arguments are copied into a vector that is filled completely before their addresses are
    // taken; growing it afterwards could move the values and leave the pointers dangling.
    // Exceptions from the call pass through to the test, which the EXPECT_THROW checks depend on.
    std::vector<GenericValue> values(args.begin(), args.end());
    std::vector<GenericValue*> params;
    for (GenericValue& v : values) params.push_back(&v);
    GenericValue result;
    EXPECT_TRUE(context->call(m, &result, params));
    return result;
}

TEST(ValueTableScriptTest, SortFindRowsTotalAndColumns) {
    InterfacePtr<IValueTableBase> t = make_value_table();
    // Neither column has a type, so values are stored unconverted. The last step needs this, as it
    // loads texts into Qty.
    t->addColumn(VTColumnInfo{u"Name", u"Имя", {}, u"", 0}, -1, -1);
    t->addColumn(VTColumnInfo{u"Qty", u"Количество", {}, u"", 0}, -1, -1);
    const std::pair<const char16_t*, int> rows[] = {{u"b", 1}, {u"a", 2}, {u"b", 3}};
    for (const auto& [name, qty] : rows) {
        InterfacePtr<IValueTableRow> r = t->add();
        r->setValueAt(0, Value(name));
        r->setValueAt(1, Value(qty));
    }
    // The sort text takes either name of a column, and a key without a direction sorts ascending.
    // The rows b1, a2, b3 become a2, b3, b1, so row 1 holds Qty 3; the later checks build on this
    // order.
    call_method(t.get(), u"Сортировать", {Value(u"Имя, Qty DESC")});
    EXPECT_EQ(t->getValueAt(0, 0), Value(u"a"));
    EXPECT_EQ(t->getValueAt(1, 1), Value(3));
    EXPECT_THROW(call_method(t.get(), u"Sort", {Value(u"Name SIDEWAYS")}), ContextException);
    // A script call must name known columns and directions and throws otherwise, whereas sortTable
    // skips a key on an unknown column.
    EXPECT_THROW(call_method(t.get(), u"Sort", {Value(u"Nothing")}), ContextException);

    InterfacePtr<IStructure> filter = make_structure();
    // Each entry of the structure is a condition: the key names the column and the value is what
    // its cell must equal.
    filter->insert(u"Name", Value(u"b"));
    Value found = call_method(t.get(), u"FindRows", {Value(filter)});
    EXPECT_EQ(found.getObject<IValueArray>()->count(), 2);
    EXPECT_EQ(call_method(t.get(), u"Total", {Value(u"Qty")}), Value(6));
    // A column may be given by name or as the column object itself. The plain number below is
    // refused, although column 1 exists.
    EXPECT_EQ(call_method(t.get(), u"Total", {Value(t->columnAt(1))}), Value(6));
    EXPECT_THROW(call_method(t.get(), u"Total", {Value(1)}), ContextException);
    // Find gives the row and not its index. The number 3 stands in Qty of the row sorted to place
    // 1, which IndexOf confirms.
    Value row = call_method(t.get(), u"Find", {Value(3), Value(u"Name, Qty")});
    EXPECT_EQ(call_method(t.get(), u"IndexOf", {row}), Value(1));
    InterfacePtr<IValueTableBase> other = make_value_table();
    // A row belongs to its own table, so another table answers -1.
    EXPECT_EQ(call_method(other.get(), u"IndexOf", {row}), Value(-1));
    Value names = call_method(t.get(), u"UnloadColumn", {Value(u"Name")});
    call_method(t.get(), u"LoadColumn", {names, Value(u"Qty")});
    // The names are a, b, b in row order, so row 0 now holds "a" in Qty. A number column would
    // have turned the text into 0.
    EXPECT_EQ(t->getValueAt(0, 1), Value(u"a"));
}

}  // namespace

// The columns' names as the stored part finds them while columns come and go: either name, any
// case (Cyrillic too), a removed column's names and id free again, a second name that repeats the
// first.
TEST(ValueTableTest, ColumnNamesFollowTheColumnsAsTheyComeAndGo) {
    ValueTableCore core;
    // The arguments are the position, the column and the id, and the answer is the id or -1 as for
    // addColumn.
    ASSERT_EQ(core.insertTableColumn(-1, column(u"Amount", u"Сумма"), -1), 0);
    // The second name differs from the first just in case. Names must be unique between columns,
    // but a column does not clash with itself.
    ASSERT_EQ(core.insertTableColumn(-1, column(u"Qty", u"QTY"), -1), 1);
    // The column is put in front with an id of its own choosing. The automatic id after it is 6,
    // one above the highest so far.
    ASSERT_EQ(core.insertTableColumn(0, column(u"Name", u""), 5), 5);
    ASSERT_EQ(core.insertTableColumn(-1, column(u"", u""), -1), 6);

    struct Case {
        const char16_t* name;
        int32_t id;
    };
    const auto expect_ids = [&](std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(core.columnIDByName(c.name), c.id) << to_utf8(c.name);
    };
    expect_ids({{u"amount", 0}, {u"СУММА", 0}, {u"сумма", 0}, {u"qty", 1}, {u"NAME", 5}, {u"", -1}, {u"Other", -1}});
    // Both names are checked against both names of each column: here a first name meets the second
    // name of Amount, and below a second name meets Qty.
    EXPECT_EQ(core.insertTableColumn(-1, column(u"сУммА", u""), -1), -1) << "a second name is taken too";
    EXPECT_EQ(core.insertTableColumn(-1, column(u"Other", u"qTy"), -1), -1);
    EXPECT_EQ(core.insertTableColumn(-1, column(u"Other", u""), 5), -1) << "the id is taken";

    ASSERT_TRUE(core.removeColumn(0));
    // Both names of this column fold to the same text, so removal must cope with an entry that the
    // first name has already cleared.
    ASSERT_TRUE(core.removeColumn(1));
    // Name comes before the removed columns and keeps its id, so a lookup must not return a
    // position that the removal has shifted.
    expect_ids({{u"Amount", -1}, {u"Сумма", -1}, {u"Qty", -1}, {u"Name", 5}});
    // The old names of two removed columns come together in one new column under id 0. "Amount"
    // must stay unknown: a leftover entry for id 0 would wrongly find the new column.
    EXPECT_EQ(core.insertTableColumn(-1, column(u"СУММА", u"Qty"), 0), 0) << "names and id free again";
    expect_ids({{u"сумма", 0}, {u"QTY", 0}, {u"amount", -1}, {u"name", 5}});
    EXPECT_EQ(core.columnCount(), 3);
    // Name is still in front, with the unnamed column 6 and the new column 0 behind it, so the
    // order follows the positions and not the ids.
    EXPECT_EQ(core.columnPosition(5), 0);
}

// Physical names and structure: tables, columns, index variants and the calls made on the target.
#include "schema/physical_structure.h"

#include <gtest/gtest.h>

#include "schema_builders.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

std::string u8(const core::wstring& s) { return core::to_utf8(s); }

// Records the calls on the physical structure as lines of text.
class RecordingTarget : public PhysicalStructureTarget {
public:
    std::string log;

    // Writes a column as name/kind/length, followed by the scale and flags only where they are
    // set. A nullable NUMERIC(10,2) becomes "_Qty/3/10.2/null", and one with scale 0 shows no
    // scale.
    void createTable(const PhysicalTable& table) override {
        log += "table " + u8(table.name) + ":";
        for (const auto& c : table.columns) {
            log += " " + u8(c.name) + "/" + std::to_string(c.kind) + "/" + std::to_string(c.length);
            if (c.scale) log += "." + std::to_string(c.scale);
            if (c.nullable) log += "/null";
            if (c.keyFlag) log += "/key";
            if (c.varying) log += "/var";
        }
        log += "\n";
    }
    // Flags are logged as a plain number: 1 for a unique index, 3 for the key index of a nested
    // table.
    void createIndex(const PhysicalIndex& index) override {
        log += "index " + u8(index.name) + " on " + u8(index.tableName) + " flags " + std::to_string(index.flags) + ":";
        for (const auto& c : index.columns) log += " " + u8(c);
        log += "\n";
    }
    void dropTable(const core::wstring& name) override { log += "drop " + u8(name) + "\n"; }
    void renameTable(const core::wstring& from, const core::wstring& to) override {
        log += "rename " + u8(from) + " " + u8(to) + "\n";
    }
    void renameColumn(const core::wstring& table, const core::wstring& from, const core::wstring& to) override {
        log += "rename column " + u8(table) + " " + u8(from) + " " + u8(to) + "\n";
    }
};

// Goods (ID self, Qty numeric) with nested Prices (Price numeric, index on Price).
core::InterfacePtr<DBTable> goods_with_prices() {
    auto goods = make_table(u"Goods");
    add_field(goods.get(), u"ID", {self_t(u"Goods")});
    add_field(goods.get(), u"Qty", {numeric_t(10, 2)}, true);
    DBTable* prices = add_nested(goods.get(), u"Prices");
    add_field(prices, u"Price", {numeric_t(15, 2)});
    add_index(prices, u"ByPrice", {u"Price"});
    return goods;
}

}  // namespace

// The nested table gets two leading columns that the model does not list, the owner's key and
// _KeyField, with an index over both. Generation 1 adds NG to the table names only; column and
// index names stay the same.
TEST(PhysicalStructure, CreatesNestedTablesWithKeyIndexInBothGenerations) {
    const struct {
        int generation;
        const char* expected;
    } cases[] = {
        {0,
         "table _Goods: _IDRRef/8/16/key _Qty/3/10.2/null\n"
         "table _Goods_Prices: _Goods_IDRRef/8/16 _KeyField/6/4 _Price/3/15.2\n"
         "index _IntKeyInd on _Goods_Prices flags 3: _Goods_IDRRef _KeyField\n"
         "index _Goods_Prices_ByPrice_N on _Goods_Prices flags 0: _Price\n"},
        {1,
         "table _GoodsNG: _IDRRef/8/16/key _Qty/3/10.2/null\n"
         "table _Goods_PricesNG: _Goods_IDRRef/8/16 _KeyField/6/4 _Price/3/15.2\n"
         "index _IntKeyInd on _Goods_PricesNG flags 3: _Goods_IDRRef _KeyField\n"
         "index _Goods_Prices_ByPrice_N on _Goods_PricesNG flags 0: _Price\n"},
    };
    for (const auto& c : cases) {
        auto schema = DBSchema::create();
        RecordingTarget target;
        auto goods = goods_with_prices();
        ASSERT_EQ(0, schema->createTables(&target, {core::InterfacePtr<IDBTable>(goods.get())}, c.generation, {}));
        EXPECT_EQ(c.expected, target.log) << "generation " << c.generation;
        // The schema starts empty in each case, so the first number is 1 in either generation.
        EXPECT_EQ(1, goods->tableNumber());
    }
}

// One defined type uses the field name without a type letter. Several types need a _TYPE column
// that tells which one is set, then columns with a letter per type. Undefined adds no value
// column, only _TYPE. A reference to any table takes two columns, one for the table and one for
// the row, while a reference to a known table needs only the row.
TEST(PhysicalStructure, ColumnNamesOfFieldTypes) {
    const struct {
        std::initializer_list<SqlTypeComponent> type;
        const char* expected;
    } cases[] = {
        {{numeric_t(10, 0), string_t(20), any_t()},
         "_Val_TYPE/6/1 _Val_N/3/10 _Val_S/5/20 _Val_RTRef/8/4 _Val_RRRef/8/16"},
        {{ref_t(u"Goods")}, "_ValRRef/8/16"},
        {{numeric_t(10, 0)}, "_Val/3/10"},
        {{undefined_t()}, "_Val_TYPE/6/1"},
        {{undefined_t(), boolean_t()}, "_Val_TYPE/6/1 _Val_L/2/1"},
        {{any_t()}, "_ValTRef/8/4 _ValRRef/8/16"},
        {{string_t(0, true)}, "_Val/5/0/var"},
        {{rowversion_t()}, "_Val/7/0"},
        {{datetime_t(), binary_t(8)}, "_Val_TYPE/6/1 _Val_T/4/0 _Val_B/6/8"},
    };
    for (const auto& c : cases) {
        auto table = make_table(u"T");
        add_field(table.get(), u"Val", c.type);
        RecordingTarget target;
        // The columns are built without a schema, and the recorder serves only to turn them into
        // text.
        target.createTable(PhysicalTable{u"x", buildPhysicalColumns(table.get())});
        EXPECT_EQ(std::string("table x: ") + c.expected + "\n", target.log);
    }
}

// A field's position is the index of its first physical column. The nested table's two key columns
// take 0 and 1, so Price is at 2. Val starts at 3 and fills four columns (_TYPE, number, table and
// row of the reference), which puts Last at 7.
TEST(PhysicalStructure, ColumnPositionsCountEveryPhysicalColumn) {
    auto goods = goods_with_prices();
    DBTable* prices = DBTable::from(goods->tables()[0].get());
    add_field(prices, u"Val", {numeric_t(5, 0), any_t()});
    add_field(prices, u"Last", {boolean_t()});
    // Building the columns also stores the positions in the fields. They are copied out before
    // setColumnPositions() computes them again.
    buildPhysicalColumns(prices);
    std::vector<int32_t> built;
    for (const auto& f : prices->fields()) built.push_back(DBField::from(f.get())->columnPosition());
    prices->setColumnPositions();
    std::vector<int32_t> loaded;
    for (const auto& f : prices->fields()) loaded.push_back(DBField::from(f.get())->columnPosition());
    EXPECT_EQ((std::vector<int32_t>{2, 3, 7}), built);
    EXPECT_EQ(built, loaded);
}

// An index over fields of several types becomes one physical index per combination, here 3 x 3 =
// 9. The last letters of the names show the combination, and the first one changes fastest: NL,
// SL, RL, then NT.
TEST(PhysicalStructure, IndexVariantsEnumerateFirstFieldFastest) {
    auto table = make_table(u"T");
    add_field(table.get(), u"A", {numeric_t(5, 0), string_t(5), ref_t(u"X")});
    add_field(table.get(), u"B", {boolean_t(), datetime_t(), any_t()});
    add_index(table.get(), u"AB", {u"A", u"B"}, true);
    std::vector<PhysicalIndex> indexes;
    build_physical_names(table.get(), {}, 0, indexes);
    std::string names;
    for (const auto& index : indexes) names += u8(index.name) + " ";
    EXPECT_EQ("_T_AB_NL _T_AB_SL _T_AB_RL _T_AB_NT _T_AB_ST _T_AB_RT _T_AB_NR _T_AB_SR _T_AB_RR ", names);
    ASSERT_EQ(9u, indexes.size());
    // The last variant takes the reference from both fields. A refers to one known table and adds
    // only its row column, while B may refer to any table and adds both.
    EXPECT_EQ((std::vector<core::wstring>{u"_A_TYPE", u"_A_RRRef", u"_B_TYPE", u"_B_RTRef", u"_B_RRRef"}),
              indexes[8].columns);
    // Uniqueness carries over from the index in the model to all of its variants.
    for (const auto& index : indexes) EXPECT_EQ(index_unique, index.flags);
}

TEST(PhysicalStructure, UniqueIndexOverCompositeField) {
    auto goods = make_table(u"Goods");
    add_field(goods.get(), u"Val", {numeric_t(10, 0), string_t(20), any_t()});
    // One field with three types gives three indexes. The _TYPE column leads in each of them,
    // ahead of the value columns.
    add_index(goods.get(), u"ByVal", {u"Val"}, true);
    RecordingTarget target;
    std::vector<PhysicalIndex> indexes;
    build_physical_names(goods.get(), {}, 0, indexes);
    for (const auto& index : indexes) target.createIndex(index);
    EXPECT_EQ(
        "index _Goods_ByVal_N on _Goods flags 1: _Val_TYPE _Val_N\n"
        "index _Goods_ByVal_S on _Goods flags 1: _Val_TYPE _Val_S\n"
        "index _Goods_ByVal_R on _Goods flags 1: _Val_TYPE _Val_RTRef _Val_RRRef\n",
        target.log);
}

TEST(PhysicalStructure, UndefinedOnlyFieldIndexesItsTypeColumn) {
    auto table = make_table(u"T");
    add_field(table.get(), u"U", {undefined_t()});
    add_index(table.get(), u"ByU", {u"U"});
    std::vector<PhysicalIndex> indexes;
    build_physical_names(table.get(), {}, 0, indexes);
    ASSERT_EQ(1u, indexes.size());
    // With no defined type there is still one variant, marked E, over the type column alone.
    EXPECT_EQ(u"_T_ByU_E", indexes[0].name);
    EXPECT_EQ(std::vector<core::wstring>{u"_U_TYPE"}, indexes[0].columns);
}

TEST(PhysicalStructure, VariantCapShortensIndexesAndDropsEmptyOnes) {
    // Every field has 6 defined alternatives. Two-field indexes make 36 variants each; the third
    // field of I1 would make 216 and is left out.
    std::initializer_list<SqlTypeComponent> wide = {undefined_t(), boolean_t(), numeric_t(1, 0), datetime_t(),
                                                    string_t(1),   binary_t(1), ref_t(u"X")};
    auto table = make_table(u"T");
    for (const char16_t* name : {u"A", u"B", u"C"}) add_field(table.get(), name, wide);
    add_index(table.get(), u"I1", {u"A", u"B", u"C"});
    add_index(table.get(), u"I2", {u"B", u"A"});
    std::vector<PhysicalIndex> indexes;
    build_physical_names(table.get(), {}, 0, indexes);
    size_t first = 0, second = 0;
    // The condition in brackets picks one of the two counters, and the increment applies to that
    // one.
    for (const auto& index : indexes) (index.name.starts_with(u"_T_I1_") ? first : second)++;
    EXPECT_EQ(36u, first);
    EXPECT_EQ(36u, second);
    EXPECT_EQ(4u, indexes[0].columns.size());  // two fields: type column and value each

    // 21 one-field indexes make 126 variants; the 22nd cannot take even its first field and
    // makes no index at all (not one without columns).
    auto many = make_table(u"M");
    add_field(many.get(), u"A", wide);
    // Six variants per index reach 126 after 21 of them. One more would make 132, which is over
    // the limit, so the limit counts the variants of the whole table and not of a single index.
    // Names start at I0, so the 22nd is I21.
    for (int i = 0; i < 22; ++i) add_index(many.get(), u"I" + core::ascii_to_wide(std::to_string(i)), {u"A"});
    // Starts from an empty list, so that the count covers this table alone.
    indexes.clear();
    build_physical_names(many.get(), {}, 0, indexes);
    EXPECT_EQ(126u, indexes.size());
    for (const auto& index : indexes) {
        EXPECT_FALSE(index.columns.empty()) << u8(index.name);
        // The closing underscore ties the prefix to exactly this index.
        EXPECT_FALSE(index.name.starts_with(u"_M_I21_")) << u8(index.name);
    }
}

// Both walks visit the owner before its nested tables. Dropping is done for generation 1 and
// therefore uses the NG names, while renaming uses the plain ones. A nested table's name begins
// with its owner's, so it has to be renamed as well.
TEST(PhysicalStructure, DropAndRenameWalkNestedTables) {
    auto goods = goods_with_prices();
    RecordingTarget target;
    dropPhysicalTables(&target, goods.get(), {}, 1);
    // Old and new names are passed in, so the physical names follow from the arguments and not
    // from a prior change of the model.
    renamePhysicalTables(&target, goods.get(), u"Goods", u"Items");
    EXPECT_EQ(
        "drop _GoodsNG\ndrop _Goods_PricesNG\n"
        "rename _Goods _Items\nrename _Goods_Prices _Items_Prices\n",
        target.log);
}

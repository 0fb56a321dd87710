// The physical schema's tables as query sources, in the test's process on a real file infobase
// with the real module: descriptors, types, object classes, and the reference values made of them.
#include "platform/host/schema_table_sources.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "interfaces/data_base.h"
#include "interfaces/db_schema.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/object_manager.h"
#include "interfaces/query.h"
#include "interfaces/record_set.h"
#include "interfaces/ref_value.h"
#include "interfaces/table_source.h"
#include "platform/core/class_record.h"
#include "platform/core/object.h"
#include "platform/core/type_ids.h"
#include "platform/host/cell_text.h"
#include "platform/host/infobase_session.h"
#include "support/opened_infobase.h"

namespace {

using korvane::IColumn;
using korvane::ITableSource;

// SetUp runs these one at a time in this order, since Sales and its nested Lines refer to Goods.
// Log has no REF SELF field and stands for a table without a key. The tests expect exactly Goods
// and Sales as reference types, so another table with a REF SELF field here would change what REF
// ANY and the provider are expected to list.
const char16_t* const schema_batch[] = {
    u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(40) VARYING, FIELD Price NUMERIC(15,2))",
    u"CREATE TABLE Sales (FIELD ID REF SELF, FIELD Goods REF(Goods) NULL, FIELD Amount NUMERIC(15,2), "
    u"FIELD SaleDate DATETIME, FIELD Paid BOOLEAN, FIELD Note STRING, FIELD Other REF ANY NULL, "
    u"FIELD Mixed (NUMERIC(10,2), STRING(10), REF(Goods)) NULL, FIELD Raw BINARY(16) NULL, "
    u"TABLE Lines (FIELD Item REF(Goods), FIELD Qty NUMERIC(10,0)))",
    u"CREATE TABLE Log (FIELD N NUMERIC(5,0))",
};

// Each test gets its own infobase with the tables of schema_batch and an object manager opened
// over them. A test that changes the schema or the registered classes has to open the manager
// again to see the effect.
class SchemaTableSourcesTest : public test_support::OpenedInfoBaseTest {
protected:
    SchemaTableSourcesTest() : OpenedInfoBaseTest(false) {}
    void SetUp() override {
        // A fatal failure inside openInfoBase returns only from that function, so the macro is
        // needed to stop SetUp before it uses an infobase that did not open.
        ASSERT_NO_FATAL_FAILURE(openInfoBase("/tmp/schema-sources-XXXXXX"));
        // The tables must exist before the object manager opens, because a manager already open
        // does not offer tables created later.
        for (const char16_t* statement : schema_batch) run(statement);
        infoBase_->openObjectManager();
        manager_ = infoBase_->objectManager();
        ASSERT_TRUE(manager_);
    }
    void TearDown() override {
        // The fixture's reference goes first, so that it does not keep the manager alive while the
        // infobase closes.
        manager_ = nullptr;
        closeInfoBase();
    }

    // The rows of the one SELECT of a batch.
    core::InterfacePtr<korvane::IRecordReader> select(const core::wstring& text) {
        // The result of a batch is itself a reader: its first row carries the SELECT's rows as a
        // nested table in column 0. The check is an EXPECT because gtest's ASSERT macros cannot be
        // used in a function that returns a value, so the result may be null and callers test it
        // before reading.
        core::InterfacePtr<korvane::IRecordReader> batch = run(text), rows;
        EXPECT_TRUE(batch && batch->next() && batch->getTable(0, rows) && rows);
        return rows;
    }
    // Answers 0 when there is no schema or no table of that name. The table pointer is borrowed
    // from the schema, which is held only within this call, so just the number leaves it.
    int32_t tableNumber(const core::wstring& name) {
        core::InterfacePtr<korvane::IDBSchema> schema;
        database_->currentSchema(schema);
        korvane::IDBTable* table = schema ? schema->tableByName(name) : nullptr;
        return table ? table->tableNumber() : 0;
    }
    // The type is computed from the table's number alone. A misspelt name therefore gives the type
    // of number 0 instead of failing here, and shows up only in the comparison that uses it.
    core::GUID typeOf(const core::wstring& name) {
        return host::schema_reference_type(static_cast<uint32_t>(tableNumber(name)));
    }
    // Null means that either the table or the column was not found. The pointer is not an owning
    // one, so use it only while manager_ is held.
    IColumn* column(const core::wstring& table, const core::wstring& name) {
        ITableSource* source = manager_->classByName(table);
        return source ? source->columnByName(name) : nullptr;
    }
    // The reference of the first Goods record.
    korvane::TableRecordRef firstGoods() {
        // The query has no ORDER BY, so the result is definite only while Goods holds one row; the
        // tests that call this insert exactly one. On failure the default reference is returned
        // after the expectation is recorded.
        auto rows = select(u"SELECT G.ID FROM Goods G");
        korvane::TableRecordRef ref;
        EXPECT_TRUE(rows && rows->next() && rows->getReference(0, ref));
        return ref;
    }

    core::InterfacePtr<korvane::IObjectManager> manager_;
};

core::TypeDomainPattern number(uint32_t digits, uint32_t scale) {
    core::TypeDomainPattern types(core::type_id_number);
    types.setNumericQualifiers(core::NumericQualifiers(digits, scale, false));
    return types;
}
// A length of 0 stands for a STRING declared without one, and variable is true for VARYING:
// STRING(40) VARYING is string(40, true).
core::TypeDomainPattern string(uint32_t length, bool variable) {
    core::TypeDomainPattern types(core::type_id_string);
    types.setStringQualifiers(core::StringQualifiers(length, variable));
    return types;
}

TEST_F(SchemaTableSourcesTest, EveryTableIsASourceNamedAsEngineSqlNamesIt) {
    // The lookup ignores case, here and with LOG below, while the names answered keep the spelling
    // of the CREATE TABLE.
    ITableSource* goods = manager_->classByName(u"goods");
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->name(0), u"Goods");
    EXPECT_EQ(goods->name(1), u"Goods");
    auto names = core::query_interface<korvane::ITableNames>(goods);
    ASSERT_TRUE(names);
    core::wstring physical;
    // This is the name engine SQL uses, without the leading underscore that the table's name has
    // in the data file.
    names->physicalName(physical, nullptr);
    EXPECT_EQ(physical, u"Goods");
    std::vector<core::wstring> columns;
    for (const auto& c : goods->columns()) columns.push_back(c->name(0));
    EXPECT_EQ(columns, (std::vector<core::wstring>{u"ID", u"Name", u"Price"}));
    // Ids start from 1 in field order, so Price, at index 2, has id 3.
    EXPECT_EQ(goods->columns()[2]->id(), core::CompositeID(3));
    EXPECT_TRUE(goods->extra().empty());

    // A table without a key can still be queried, but it is no object class, and the type computed
    // from its number leads to no table: the lookup answers 0.
    ITableSource* log = manager_->classByName(u"LOG");
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(core::query_interface<korvane::IObjectClass>(log));
    EXPECT_EQ(manager_->tableNumberByMetadataId(typeOf(u"Log")), 0u);
}

TEST_F(SchemaTableSourcesTest, FieldTypesBecomeColumnTypes) {
    core::TypeDomainPattern date(core::type_id_date);
    date.setDateQualifiers(core::DateQualifiers(core::DateQualifiers::date_time));
    // The qualifiers belong to the whole pattern, not to a single type, so the pattern starts as
    // NUMERIC(10,2), gains the string type with its own length, and then the reference type.
    // STRING(10) without VARYING is the fixed-length case.
    core::TypeDomainPattern mixed = number(10, 2);
    mixed.add(core::type_id_string);
    mixed.setStringQualifiers(core::StringQualifiers(10, false));
    mixed.add(typeOf(u"Goods"));
    // The rows also fix what a type leaves out: NULL does not show in the column's types,
    // BINARY(16) loses its length, and REF ANY becomes the list of the keyed tables' types,
    // without Log.
    const struct {
        const char16_t* table;
        const char16_t* column;
        core::TypeDomainPattern types;
    } cases[] = {
        {u"Goods", u"Name", string(40, true)},
        {u"Goods", u"Price", number(15, 2)},
        {u"Goods", u"ID", core::TypeDomainPattern(typeOf(u"Goods"))},
        {u"Sales", u"SaleDate", date},
        {u"Sales", u"Paid", core::TypeDomainPattern(core::type_id_boolean)},
        {u"Sales", u"Note", string(0, true)},
        {u"Sales", u"Raw", core::TypeDomainPattern(core::type_id_binary_data)},
        {u"Sales", u"Goods", core::TypeDomainPattern(typeOf(u"Goods"))},
        {u"Sales", u"Other", core::TypeDomainPattern({typeOf(u"Goods"), typeOf(u"Sales")})},
        {u"Sales", u"Mixed", mixed},
        {u"Log", u"N", number(5, 0)},
    };
    for (const auto& c : cases) {
        // Names the table and column in a failure message, which would otherwise point at the same
        // line for every row.
        SCOPED_TRACE(core::to_utf8(core::wstring(c.table) + u"." + c.column));
        IColumn* found = column(c.table, c.column);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->types() == c.types);
        // Even a column that holds references is a plain column here; the IRefColumn of a table is
        // reached through its object class's presentationHolder().
        EXPECT_FALSE(core::query_interface<korvane::IRefColumn>(found));
    }
    // Other lists the two types in schema order.
    EXPECT_EQ(column(u"Sales", u"Other")->types().types(),
              (std::vector<core::GUID>{typeOf(u"Goods"), typeOf(u"Sales")}));
}

TEST_F(SchemaTableSourcesTest, ANestedTableIsACompositeColumn) {
    auto lines = core::query_interface<korvane::ICompositeColumn>(column(u"Sales", u"Lines"));
    ASSERT_TRUE(lines);
    // The column's own type is the value table; the types of the nested fields are found only on
    // its subcolumns, whose lookup by name ignores case as well.
    EXPECT_TRUE(lines->types() == core::TypeDomainPattern(core::type_id_value_table));
    std::vector<core::wstring> names;
    for (const auto& c : lines->subColumns()) names.push_back(c->name(0));
    EXPECT_EQ(names, (std::vector<core::wstring>{u"Item", u"Qty"}));
    EXPECT_TRUE(lines->subColumnByName(u"item")->types() == core::TypeDomainPattern(typeOf(u"Goods")));
}

TEST_F(SchemaTableSourcesTest, AKeyedTableHasAnObjectClassFiledByNumberAndType) {
    const core::GUID goodsType = typeOf(u"Goods");
    // Follows the circle from type to number to class and back to the type, so the two indexes of
    // the manager must agree with the number in the schema.
    const uint32_t number = manager_->tableNumberByMetadataId(goodsType);
    EXPECT_EQ(number, static_cast<uint32_t>(tableNumber(u"Goods")));
    korvane::IObjectClass* objectClass = manager_->classByTableNumber(number);
    ASSERT_NE(objectClass, nullptr);
    EXPECT_EQ(objectClass->metadataId(), goodsType);
    EXPECT_EQ(objectClass->referenceClassId(), host::CLSID_SchemaReference);
    ASSERT_NE(objectClass->keyColumn(), nullptr);
    EXPECT_EQ(objectClass->keyColumn()->name(0), u"ID");
    // The holder is a reference column named like the key, and the only column it presents a
    // record by is the key column itself, the same object as keyColumn().
    auto holder = core::query_interface<korvane::IRefColumn>(objectClass->presentationHolder());
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->name(0), u"ID");
    ASSERT_EQ(holder->presentationColumns().size(), 1u);
    EXPECT_EQ(holder->presentationColumns()[0].get(), objectClass->keyColumn());
    auto source = core::query_interface<ITableSource>(objectClass);
    ASSERT_TRUE(source);
    // The class found by number and the source found by name are one object seen through two
    // interfaces, not two descriptions of the table.
    EXPECT_EQ(source.get(), manager_->classByName(u"Goods"));
    // schema_reference_table undoes schema_reference_type, and answers 0 for a type that was not
    // made from a table number.
    EXPECT_EQ(host::schema_reference_table(goodsType), number);
    EXPECT_EQ(host::schema_reference_table(core::type_id_string), 0u);
}

TEST_F(SchemaTableSourcesTest, TheProviderAddsReferenceTypesAndNoSubstitutions) {
    // The provider is created directly, outside any object manager, so the test can see it before
    // and after it is given a schema.
    auto provider = process_->createObject<korvane::ITableSourceProvider>(host::CLSID_SchemaTableSourceProvider);
    ASSERT_TRUE(provider);
    core::TypeDomainPattern types;
    provider->addReferenceTypes(nullptr, types);
    EXPECT_TRUE(types.isEmpty());  // no schema yet: nothing
    korvane::TableSourceList none;
    provider->tableSources(nullptr, none);
    EXPECT_TRUE(none.empty());
    core::InterfacePtr<korvane::IDBSchema> schema;
    database_->currentSchema(schema);
    provider.query<korvane::ISchemaTableSourceProvider>()->setSchema(schema.get());
    provider->addReferenceTypes(nullptr, types);
    // The types come in schema order, and Log adds none because it has no key.
    EXPECT_EQ(types.types(), (std::vector<core::GUID>{typeOf(u"Goods"), typeOf(u"Sales")}));
    std::vector<korvane::ITableSourceProvider::CompositeType> substitutions;
    provider->compositeTypes(nullptr, substitutions);
    EXPECT_TRUE(substitutions.empty());
}

TEST_F(SchemaTableSourcesTest, ATableCreatedLaterIsOfferedOnceTheObjectManagerOpensAgain) {
    run(u"CREATE TABLE Later (FIELD ID REF SELF)");
    // The open manager keeps the set of tables it was opened with, even though the table is
    // already in the database.
    EXPECT_EQ(manager_->classByName(u"Later"), nullptr);
    manager_ = nullptr;
    infoBase_->closeObjectManager();
    infoBase_->openObjectManager();
    manager_ = infoBase_->objectManager();
    ASSERT_TRUE(manager_);
    EXPECT_NE(manager_->classByName(u"Later"), nullptr);
    EXPECT_NE(manager_->classByTableNumber(static_cast<uint32_t>(tableNumber(u"Later"))), nullptr);
}

// A holder keeps the object manager that opening it again replaced, past the infobase's close:
// what it asks of it afterwards touches nothing of the closed infobase.
TEST_F(SchemaTableSourcesTest, AReplacedManagerKeptPastTheInfoBaseReadsNothingOfIt) {
    run(u"INSERT INTO Goods (Name, Price) VALUES (\"Apple\", 1.50)");
    // The reference has to be read now, while there is still a database to select from.
    const korvane::TableRecordRef ref = firstGoods();
    core::InterfacePtr<korvane::IObjectManager> kept = manager_;
    // Opening without closing first replaces the infobase's manager, while kept still holds the
    // earlier one.
    infoBase_->openObjectManager();
    manager_ = nullptr;
    // The fixture's own references are dropped before the parts are closed, so that kept alone
    // outlives the infobase. TearDown still runs afterwards, with these members already null.
    database_ = nullptr;
    infoBase_->closeObjectManager();
    infoBase_->closeDatabase();
    infoBase_->closeConfiguration();
    infoBase_ = nullptr;
    core::wstring presentation;
    // The outcome of this call and of createObject is not checked; they only have to return
    // without reaching into the closed infobase. The lookup by name must find nothing.
    kept->presentation(presentation, ref);
    core::InterfacePtr<korvane::IStoredObjectRef> made;
    kept->createObject(made, ref);
    EXPECT_EQ(kept->classByName(u"Goods"), nullptr);
    // Released last on purpose, so that the manager's destruction also happens with the infobase
    // gone.
    kept = nullptr;
}

TEST_F(SchemaTableSourcesTest, AQueryContextFindsTheTablesByNameAndType) {
    auto context = process_->createObject<korvane::IQueryContextSetup>(korvane::CLSID_QueryContext);
    ASSERT_TRUE(context);
    // The context is filled through its setup interface and then asked through IQueryContext on
    // the same object. It answers the manager's own source, not a copy, as the pointer comparison
    // below requires.
    context->setUp(manager_.get(), nullptr);
    auto tables = context.query<korvane::IQueryContext>();
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->findTable(u"goods"), manager_->classByName(u"Goods"));
    std::vector<core::InterfacePtr<korvane::ITableNames>> ofType;
    tables->tablesOfType(typeOf(u"Goods"), ofType);
    ASSERT_EQ(ofType.size(), 1u);
    EXPECT_EQ(ofType[0]->name(0), u"Goods");
}

TEST_F(SchemaTableSourcesTest, ReferencesBecomeValuesOfTheTablesType) {
    run(u"INSERT INTO Goods (Name, Price) VALUES (\"Apple\", 1.50)");
    const korvane::TableRecordRef ref = firstGoods();
    // One expected text serves both the value and the presentation: a schema table is presented by
    // its reference, not by a field such as Name, so "Apple" does not appear.
    const core::wstring text = host::reference_text(ref);

    core::InterfacePtr<korvane::IStoredObjectRef> made;
    manager_->createObject(made, ref);
    ASSERT_TRUE(made);
    const core::Value value(made);
    EXPECT_EQ(value.typeId(), typeOf(u"Goods"));
    EXPECT_EQ(value.toText(), text);

    // The REF cell converts to an equal value, which writes the reference back.
    auto rows = select(u"SELECT G.ID FROM Goods G");
    ASSERT_TRUE(rows && rows->next());
    core::Value converted;
    manager_->columnToValue(converted, rows.get(), 0);
    EXPECT_EQ(converted.typeId(), typeOf(u"Goods"));
    EXPECT_TRUE(converted == value);
    auto buffer = process_->createObject<korvane::IRecordWriter>(korvane::CLSID_RecordBuffer);
    ASSERT_TRUE(buffer);
    // The buffer is written through IRecordWriter and read back through IRecordReader of the same
    // object; endRow() must complete the row before it can be read.
    buffer->begin({u"R"});
    manager_->valueToColumn(converted, buffer.get());
    buffer->endRow();
    auto written = buffer.query<korvane::IRecordReader>();
    korvane::TableRecordRef back;
    ASSERT_TRUE(written && written->next() && written->getReference(0, back));
    EXPECT_EQ(back, ref);

    core::wstring presentation;
    manager_->presentation(presentation, ref);
    EXPECT_EQ(presentation, text);

    // A reference into a table number that no table has makes no value.
    korvane::TableRecordRef unknown = ref;
    // Only the number is changed, to one far beyond the few tables of the fixture; the rest of the
    // reference stays that of a real record.
    unknown.tableNumber = 9999;
    core::InterfacePtr<korvane::IStoredObjectRef> none;
    manager_->createObject(none, unknown);
    EXPECT_FALSE(none);
}

// A provider that describes one table of its own.
class OneTableProvider final : public core::Implements<korvane::ITableSourceProvider> {
public:
    void tableSources(core::IUnknown*, korvane::TableSourceList& out) override {
        auto setup = core::current_process()->createObject<korvane::ITableSourceSetup>(korvane::CLSID_TableSource);
        korvane::TableSetup table;
        table.names[0] = u"Catalog.Goods";
        setup->setup(table, u"Goods", core::GUID());
        out.push_back(setup.query<ITableSource>());
    }
    void compositeTypes(core::IUnknown*, std::vector<CompositeType>&) override {}
    void addReferenceTypes(core::IUnknown*, core::TypeDomainPattern&) override {}
};

const core::GUID one_table_provider = core::make_guid("{6F0D6C33-8A41-4E2B-9C57-1B2A3D4E5F60}");

// The category entry declares that the class implements the provider interface. The test never
// hands the class to the infobase itself, so its registration is what brings it to the object
// manager. The array is static because its address is returned, and the null entry ends it.
const core::CategoryMapEntry* one_table_categories() {
    static const core::CategoryMapEntry entries[] = {{core::category_implemented, &korvane::ITableSourceProvider::iid},
                                                     {0, nullptr}};
    return entries;
}

TEST_F(SchemaTableSourcesTest, BesideAProviderThatDescribesTablesTheSchemaIsNotOffered) {
    static const core::SCOM_ClassRecord record = core::make_class_record(
        one_table_provider, &core::create_instance<OneTableProvider>, 0, nullptr, nullptr, &one_table_categories);
    // The class must be registered before the manager is opened again, since the manager from
    // SetUp was opened without it.
    process_->registerClass(record);
    manager_ = nullptr;
    infoBase_->closeObjectManager();
    infoBase_->openObjectManager();
    manager_ = infoBase_->objectManager();
    ASSERT_TRUE(manager_);
    EXPECT_NE(manager_->classByName(u"Catalog.Goods"), nullptr);
    EXPECT_EQ(manager_->classByName(u"Goods"), nullptr);
    // Log has no counterpart in the other provider, so its absence shows that the schema's tables
    // are left out as a whole, not just where a name would clash.
    EXPECT_EQ(manager_->classByName(u"Log"), nullptr);
    EXPECT_EQ(manager_->classes().size(), 1u);
}

}  // namespace

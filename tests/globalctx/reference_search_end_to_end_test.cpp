// The reference search and the filter-criterion index end to end: a real file infobase, current in
// the infobase service, whose tables were made with engine SQL and are described by the test
// table-source provider with reference and stored-object classes of this test. Scripts reach
// them through the global context (FindMarkedForDeletion, FindByRef, SetExclusiveMode,
// DeleteObjects); a saved configuration's filter criterion finds references through the index, and
// the criterion's condition builder gets the same text through the infobase.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dataaccess/filter_condition_builder.h"
#include "fakes/test_table_source_provider.h"
#include "globalctx/global_context.h"
#include "globalctx/literal_formatter.h"
#include "globalctx/script_infobase.h"
#include "interfaces/data_base.h"
#include "interfaces/db_schema.h"
#include "interfaces/filter_condition.h"
#include "interfaces/infobase_service.h"
#include "interfaces/query.h"
#include "interfaces/query_description.h"
#include "interfaces/record_set.h"
#include "interfaces/ref_value.h"
#include "interfaces/reference_search.h"
#include "interfaces/rights.h"
#include "metadata/core/md_object.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/icontext.h"
#include "platform/core/messages.h"
#include "platform/core/object_value_core.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_array.h"
#include "platform/core/value_list.h"
#include "platform/core/value_table_interfaces.h"
#include "platform/host/host_services.h"

namespace {

using namespace korvane;
using korvane::testing::MDItem;

const core::GUID type_goods = core::make_guid("{7B100000-0000-4000-8000-000000000001}");
const core::GUID type_orders = core::make_guid("{7B100000-0000-4000-8000-000000000002}");
const core::GUID md_goods = core::make_guid("{7C100000-0000-4000-8000-000000000001}");
const core::GUID md_orders = core::make_guid("{7C100000-0000-4000-8000-000000000002}");
const core::GUID md_stock = core::make_guid("{7C100000-0000-4000-8000-000000000003}");
const core::GUID attribute_goods_name = core::make_guid("{7E100000-0000-4000-8000-000000000001}");
const core::GUID attribute_orders_note = core::make_guid("{7E100000-0000-4000-8000-000000000002}");
constexpr core::GUID CLSID_TestReference = core::make_guid("{7F100000-0000-4000-8000-000000000001}");
constexpr core::GUID CLSID_TestStoredObject = core::make_guid("{7F100000-0000-4000-8000-000000000002}");

// The tables of this test by number: physical name and key field.
std::map<uint32_t, std::pair<core::wstring, core::wstring>>& stored_tables() {
    static std::map<uint32_t, std::pair<core::wstring, core::wstring>> tables;
    return tables;
}

core::InterfacePtr<IDataBase> current_database() {
    auto service = core::current_service<IInfoBaseService>();
    auto infoBase = core::query_interface<IInfoBase>(service ? service->currentInfoBase().get() : nullptr);
    return infoBase ? infoBase->database() : nullptr;
}

// A reference value of the test's tables (a value object, as the search hands such values out).
class TestReference final : public core::Implements<IRefValue, core::ObjectValueCore> {
public:
    void setReference(const TableRecordRef& r) override { ref_ = r; }
    void reservedSlot4() override {}
    TableRecordRef reference() override { return ref_; }

private:
    TableRecordRef ref_;
};

// A stored object of the test's tables: it exists while its row does, and removing it deletes the
// row through the current infobase's database component.
class TestStoredObject final : public core::Implements<IStoredObject> {
public:
    void setReference(const TableRecordRef& r, core::IUnknown*) override { ref_ = r; }
    void presentation(core::wstring& out) override { out = ref_.toText(); }
    void load() override {
        exists_ = false;
        core::InterfacePtr<IRecordReader> rows = run(u"SELECT ");
        exists_ = rows && rows->next();
    }
    void remove() override { run(u"DELETE "); }
    bool exists() override { return exists_; }

private:
    // `verb` then "key FROM table WHERE key = L" (DELETE takes no column list).
    core::InterfacePtr<IRecordReader> run(const core::wstring& verb) {
        auto found = stored_tables().find(ref_.tableNumber);
        auto db = current_database();
        if (found == stored_tables().end() || !db) return nullptr;
        const auto& [table, key] = found->second;
        LiteralFormatter text;
        text.appendText(verb + (verb == u"DELETE " ? u"" : key + u" ") + u"FROM " + table + u" WHERE " + key + u" = ");
        text.appendRefLiteral(ref_);
        core::InterfacePtr<IRecordReader> rows;
        db->executeStatement(rows, text.buffer());
        return rows;
    }

    TableRecordRef ref_;
    bool exists_ = false;
};

// The data value of a Stock record: made by the table's owner aspect from the record's quantity.
class StockRecordValue final : public core::Implements<IRecordDataValue> {
public:
    void dataValue(core::Value& out, const std::vector<core::Value>& values) override {
        out = core::Value(u"Stock of " + (values.empty() ? core::wstring() : values[0].toText()));
    }
};

const core::SCOM_ClassRecord reference_record =
    core::make_class_record(CLSID_TestReference, &core::create_instance<TestReference>);
const core::SCOM_ClassRecord stored_record =
    core::make_class_record(CLSID_TestStoredObject, &core::create_instance<TestStoredObject>);

core::InterfacePtr<IColumn> field(const core::wstring& name, const core::TypeDomainPattern& types,
                                  const core::GUID& attribute = {}) {
    core::InterfacePtr<core::IUnknown> owner;
    if (!core::is_null(attribute))
        owner = core::InterfacePtr<core::IUnknown>(static_cast<IMDObject*>(new MDItem(attribute, name)));
    return korvane::testing::make_data_column(korvane::testing::column_setup(name, name, name, types, owner.get()));
}

core::TypeDomainPattern string_of(uint32_t length) {
    core::TypeDomainPattern type(core::type_id_string);
    type.setStringQualifiers(core::StringQualifiers(length, true));
    return type;
}

// An object table: key ID, deletion mark Marked, then the fields; references made and objects
// loaded through the test's classes.
core::InterfacePtr<ITableSource> loaded_object_table(const core::wstring& name, const core::GUID& type,
                                                     const core::GUID& md, ColumnList fields) {
    auto key = field(u"ID", core::TypeDomainPattern(type));
    auto mark = field(u"Marked", core::TypeDomainPattern(core::type_id_boolean));
    ColumnList columns{key, mark};
    columns.insert(columns.end(), fields.begin(), fields.end());
    core::InterfacePtr<core::IUnknown> owner(static_cast<IMDObject*>(new MDItem(md, name)));
    auto table = korvane::testing::make_table_with_columns(name, name, type, columns, key.get(), owner.get());
    const core::GUID ids[4] = {type, {}, CLSID_TestReference, CLSID_TestStoredObject};
    core::query_interface<ITableSourceSetup>(table.get())->setObjectClass(ids, key.get(), mark.get(), nullptr);
    return table;
}

class ReferenceSearchEndToEndTest : public metadata_test::MetadataTest {
protected:
    void SetUp() override {
        MetadataTest::SetUp();
        korvane::testing::TestTableSources::state().clear();
        korvane::testing::register_test_table_source_provider(*process_);
        process_->registerClass(reference_record);
        process_->registerClass(stored_record);
        service_ = core::current_service<IInfoBaseService>();
        ASSERT_TRUE(service_);
        makeInfoBase();
    }
    void TearDown() override {
        if (service_) service_->setCurrentInfoBase(nullptr);
        korvane::testing::TestTableSources::state().clear();
        stored_tables().clear();
        global_ = nullptr;
        if (infoBase_) {
            infoBase_->closeObjectManager();
            infoBase_->closeDatabase();
            infoBase_->closeConfiguration();
        }
        infoBase_ = nullptr;
        service_ = nullptr;
        process_->revokeClassRecord(stored_record);
        process_->revokeClassRecord(reference_record);
        MetadataTest::TearDown();
    }

    // The infobase: a configuration with the criterion ByName over Goods.Name and Orders.Note;
    // tables Goods (g1 to g4), Orders (o1, o2; lines) and the record table Stock.
    void makeInfoBase() {
        metadata_test::connect_file_infobase(dir_.file("ib"), 2) = nullptr;
        infoBase_ = metadata_test::connect_file_infobase(dir_.file("ib"), 0);
        ASSERT_TRUE(infoBase_);
        infoBase_->logIn(u"", u"");
        infoBase_->openConfiguration();
        metadata_test::save_configuration(infoBase_.get(), [&](IConfiguration& root) {
            IMDObject* criterion =
                metadata_test::add_named(service(), korvane::md_object_of(&root), CLSID_MDFilterCriterion, u"ByName");
            auto filter = core::query_interface<IFilterObject>(criterion);
            filter->setType(string_of(20));
            core::Value name, note;
            make_md_ref(name, &attribute_goods_name);
            make_md_ref(note, &attribute_orders_note);
            filter->setContent(make_md_ref_list({name, note}).get());
        });
        infoBase_->openDatabase(1);
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Marked BOOLEAN, FIELD Code NUMERIC(5,0), "
            u"FIELD Name STRING(20)); "
            u"CREATE TABLE Orders (FIELD ID REF SELF, FIELD Marked BOOLEAN, FIELD Code NUMERIC(5,0), "
            u"FIELD Item REF(Goods) NULL, FIELD Note STRING(20), "
            u"TABLE Lines (FIELD LineID REF SELF, FIELD LineItem REF(Goods) NULL)); "
            u"CREATE TABLE Stock (FIELD Item REF(Goods) NULL, FIELD Qty NUMERIC(5,0))");
        core::InterfacePtr<IDBSchema> schema;
        infoBase_->database()->currentSchema(schema);
        ASSERT_TRUE(schema);
        stored_tables()[static_cast<uint32_t>(schema->tableByName(u"Goods")->tableNumber())] = {u"Goods", u"ID"};
        stored_tables()[static_cast<uint32_t>(schema->tableByName(u"Orders")->tableNumber())] = {u"Orders", u"ID"};
        // The engine gives each row its reference; the rows are known by their codes.
        run(u"INSERT INTO Goods (Marked, Code, Name) VALUES (TRUE, 1, \"Tea\"); "
            u"INSERT INTO Goods (Marked, Code, Name) VALUES (TRUE, 2, \"Milk\"); "
            u"INSERT INTO Goods (Marked, Code, Name) VALUES (FALSE, 3, \"Tea\"); "
            u"INSERT INTO Goods (Marked, Code, Name) VALUES (TRUE, 4, \"Salt\")");
        for (int code = 1; code <= 4; ++code) goods_.push_back(idOf(u"Goods", code));
        run(u"INSERT INTO Orders (Marked, Code, Item, Note) VALUES (TRUE, 1, " + literal(g(1)) +
            u", \"x\"); "
            u"INSERT INTO Orders (Marked, Code, Item, Note) VALUES (FALSE, 2, NULL, \"Tea\"); "
            u"UPDATE Orders SET Marked = FALSE, (INSERT INTO Lines (LineItem) VALUES ((" +
            literal(g(4)) +
            u"))) WHERE Orders.Code = 2; "
            u"INSERT INTO Stock (Item, Qty) VALUES (" +
            literal(g(2)) + u", 5)");
        for (int code = 1; code <= 2; ++code) orders_.push_back(idOf(u"Orders", code));

        auto lines = korvane::testing::make_nested_table(
            korvane::testing::column_setup(u"Lines", u"Lines", u"Lines", core::TypeDomainPattern()),
            {field(u"LineItem", core::TypeDomainPattern(type_goods))});
        core::InterfacePtr<core::IUnknown> stockOwner(static_cast<IMDObject*>(new MDItem(md_stock, u"Stock")));
        auto quantity = field(u"Qty", core::TypeDomainPattern(core::type_id_number));
        auto stock = korvane::testing::make_table_with_columns(
            u"Stock", u"Stock", {}, {field(u"Item", core::TypeDomainPattern(type_goods)), quantity}, nullptr,
            stockOwner.get());
        // A Stock record is shown by its quantity, which the owner aspect selects.
        core::InterfacePtr<IRecordDataValue> stockValue(new StockRecordValue());
        core::query_interface<ITableSourceSetup>(stock.get())
            ->setLinks({core::InterfacePtr<core::IUnknown>(quantity.get())}, nullptr, stockValue.get());
        korvane::testing::TestTableSources::state().tables = {
            loaded_object_table(u"Goods", type_goods, md_goods, {field(u"Name", string_of(20), attribute_goods_name)}),
            loaded_object_table(u"Orders", type_orders, md_orders,
                                {field(u"Item", core::TypeDomainPattern(type_goods)),
                                 field(u"Note", string_of(20), attribute_orders_note), lines}),
            stock,
        };
        infoBase_->openObjectManager();
        service_->setCurrentInfoBase(infoBase_.get());

        global_ = process_->createObject<core::IContext>(CLSID_GlobalContext);
        ASSERT_TRUE(global_);
        global_.query<host::IGlobalContextInit>()->attach(infoBase_.get());
    }

    core::InterfacePtr<IRecordReader> run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        infoBase_->database()->executeString(result, text);
        return result;
    }
    // The n-th good and order (from 1).
    TableRecordRef g(size_t n) const { return n >= 1 && n <= goods_.size() ? goods_[n - 1] : TableRecordRef(); }
    TableRecordRef o(size_t n) const { return n >= 1 && n <= orders_.size() ? orders_[n - 1] : TableRecordRef(); }
    TableRecordRef idOf(const core::wstring& table, int code) {
        std::vector<TableRecordRef> found =
            keys(table, u" WHERE T.Code = " + core::ascii_to_wide(std::to_string(code)));
        EXPECT_EQ(found.size(), 1u) << core::to_utf8(table) << " " << code;
        return found.empty() ? TableRecordRef() : found.front();
    }
    static core::wstring literal(const TableRecordRef& ref) {
        LiteralFormatter text;
        text.appendRefLiteral(ref);
        return text.text();
    }
    core::Value refValue(const TableRecordRef& ref) {
        core::InterfacePtr<IStoredObjectRef> value;
        infoBase_->objectManager()->createObject(value, ref);
        return core::Value(value);
    }
    core::InterfacePtr<core::IValueArray> array(const std::vector<TableRecordRef>& refs) {
        auto made = core::make_value_array();
        for (const TableRecordRef& ref : refs) made->append(made->makeElement(refValue(ref)));
        return made;
    }
    static std::vector<TableRecordRef> refs(core::IValueArray* values) {
        std::vector<TableRecordRef> out;
        for (int32_t i = 0; values != nullptr && i < values->count(); ++i) {
            core::Value element;
            values->get(i, element);
            auto ref = element.getObject<IRefValue>();
            out.push_back(ref ? ref->reference() : TableRecordRef());
        }
        return out;
    }
    // The rows of a found-references table: Ref, then Data's reference (none for a record), then
    // whether Metadata holds a metadata object.
    static std::vector<std::pair<TableRecordRef, TableRecordRef>> rows(core::IValueTableBase* table) {
        std::vector<std::pair<TableRecordRef, TableRecordRef>> out;
        for (int32_t r = 0; table != nullptr && r < table->rowCount(); ++r) {
            auto ref = table->getValueAt(r, 0).getObject<IRefValue>();
            auto data = table->getValueAt(r, 1).getObject<IRefValue>();
            EXPECT_TRUE(table->getValueAt(r, 2).getObject<core::IUnknown>()) << "row " << r << " names its table";
            out.emplace_back(ref ? ref->reference() : TableRecordRef(), data ? data->reference() : TableRecordRef());
        }
        return out;
    }
    // The references of a table's rows (in the order of their codes).
    std::vector<TableRecordRef> keys(const core::wstring& table, const core::wstring& where = {}) {
        std::vector<TableRecordRef> out;
        core::InterfacePtr<IRecordReader> batch =
            run(u"SELECT T.ID FROM " + table + u" T" + where + u" ORDER BY T.Code");
        core::InterfacePtr<IRecordReader> result;
        if (!batch || !batch->next() || !batch->getTable(0, result) || !result) return out;
        while (result->next()) {
            TableRecordRef ref;
            result->getReference(0, ref);
            out.push_back(ref);
        }
        return out;
    }

    // Enters Orders' metadata object (a filter criterion, whose rights graph has View) and a role
    // "Nobody" as the default role, whose stored table sets Orders' View to `view`; the role's id.
    core::GUID saveOrdersViewOfTheDefaultRole(int view) {
        core::GUID roleId{};
        metadata_test::save_configuration(infoBase_.get(), [&](IConfiguration& root) {
            IMDObject* orders = metadata_test::add_named(service(), korvane::md_object_of(&root),
                                                         CLSID_MDFilterCriterion, u"OrdersRights");
            orders->detach();
            orders->setId(md_orders);
            orders->attach();
            IMDObject* role =
                metadata_test::add_named(service(), korvane::md_object_of(&root), CLSID_MDRole, u"Nobody");
            roleId = role->id();
            core::query_interface<IConfigurationMainObject>(root.findPart(CLSID_MDMainPart))->setDefaultRole(roleId);
        });
        setOrdersView(roleId, view);
        return roleId;
    }
    // Stores `view` as Orders' View in the role's table.
    void setOrdersView(const core::GUID& roleId, int view) {
        metadata_test::save_configuration(infoBase_.get(), [&](IConfiguration& root) {
            auto role = core::query_interface<IRoleObject>(root.findChild(CLSID_MDRole, roleId));
            ASSERT_TRUE(role);
            auto table = role->rightsTable(false);
            ASSERT_TRUE(table);
            table->bind(root.rightsTable());
            auto rights = table->rightsFor(md_orders);
            ASSERT_TRUE(rights);
            rights->set(right_ids::view, view);
            EXPECT_TRUE(role->saveContent());
        });
    }

    infobase_test::TempDir dir_;
    core::InterfacePtr<IInfoBaseService> service_;
    core::InterfacePtr<IInfoBase> infoBase_;
    core::InterfacePtr<core::IContext> global_;
    std::vector<TableRecordRef> goods_;
    std::vector<TableRecordRef> orders_;
};

TEST_F(ReferenceSearchEndToEndTest, ScriptsFindAndDeleteWhatNothingElseRefersTo) {
    ASSERT_FALSE(HasFatalFailure());
    using Refs = std::vector<TableRecordRef>;

    // The marked rows of both object tables.
    core::Value marked = metadata_test::call_method(global_.get(), u"FindMarkedForDeletion");
    Refs markedRefs = refs(marked.getObject<core::IValueArray>().get());
    std::sort(markedRefs.begin(), markedRefs.end());
    Refs expected{g(1), g(2), g(4), o(1)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(markedRefs, expected);

    // The rows that refer to g1, g2 and g4: an order's field, a stock record, an order's line.
    core::Value found =
        metadata_test::call_method(global_.get(), u"FindByRef", {core::Value(array({g(1), g(2), g(4)}))});
    using Pairs = std::vector<std::pair<TableRecordRef, TableRecordRef>>;
    EXPECT_EQ(rows(found.getObject<core::IValueTableBase>().get()),
              (Pairs{{g(1), o(1)}, {g(2), TableRecordRef()}, {g(4), o(2)}}));
    // The stock record's Data is the value its table makes of the record.
    EXPECT_EQ(found.getObject<core::IValueTableBase>()->getValueAt(1, 1), core::Value(u"Stock of 5"));

    // With checking, deletion needs the exclusive mode; g1 and o1 go together, g2 (a stock record)
    // and g4 (o2's line) stay, and their blocking references are handed back.
    metadata_test::call_method(global_.get(), u"SetExclusiveMode", {core::Value(true)});
    EXPECT_TRUE(metadata_test::call_method(global_.get(), u"ExclusiveMode").getBoolean().value_or(false));
    core::GenericValue blocking;
    {
        const int32_t method = global_->findMethod(u"DeleteObjects");
        std::vector<core::GenericValue> values{core::Value(array({g(1), o(1), g(2), g(4)})), core::Value(true),
                                               core::Value()};
        std::vector<core::GenericValue*> params{&values[0], &values[1], &values[2]};
        ASSERT_TRUE(global_->call(method, nullptr, params));
        blocking = values[2];
    }
    EXPECT_EQ(rows(blocking.getObject<core::IValueTableBase>().get()), (Pairs{{g(2), TableRecordRef()}, {g(4), o(2)}}));
    EXPECT_EQ(keys(u"Goods"), (Refs{g(2), g(3), g(4)}));
    EXPECT_EQ(keys(u"Orders"), (Refs{o(2)}));
}

// FindByRef lists every reference to the objects, also one from a table the user may not view:
// that row keeps its Ref and Metadata, and its Data is the text that the user has no access.
TEST_F(ReferenceSearchEndToEndTest, FindByRefListsReferencesFromTablesTheUserMayNotView) {
    ASSERT_FALSE(HasFatalFailure());
    const core::GUID role = saveOrdersViewOfTheDefaultRole(1);
    const struct {
        const char* name;
        int view;
        bool dataShown;
    } cases[] = {
        {"the user may view Orders", 1, true},
        {"the user may not view Orders", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setOrdersView(role, c.view);
        core::Value found = metadata_test::call_method(global_.get(), u"FindByRef", {core::Value(array({g(1)}))});
        auto* table = found.getObject<core::IValueTableBase>().get();
        using Pairs = std::vector<std::pair<TableRecordRef, TableRecordRef>>;
        EXPECT_EQ(rows(table), (Pairs{{g(1), c.dataShown ? o(1) : TableRecordRef()}}));
        if (table == nullptr || table->rowCount() != 1) continue;
        if (!c.dataShown) {
            EXPECT_EQ(table->getValueAt(0, 1), core::Value(core::load_message(512)));
        }
    }
}

TEST_F(ReferenceSearchEndToEndTest, ACriterionFindsTheReferencesOfItsFieldsInRowOrder) {
    ASSERT_FALSE(HasFatalFailure());
    auto root = core::query_interface<IMDObject>(infoBase_->configStorage()->metadata().get());
    ASSERT_TRUE(root);
    core::InterfacePtr<IMDObject> criterion(root->child(CLSID_MDFilterCriterion, 0));
    ASSERT_TRUE(criterion);
    infoBase_->attachComponent(CLSID_FilterCriterionIndex);
    auto index = core::query_interface<IFilterCriterionIndex>(infoBase_->component(CLSID_FilterCriterionIndex).get());
    ASSERT_TRUE(index);

    core::Value target(core::make_value_array());
    index->findByCriterion(criterion.get(), core::Value(u"Tea"), target);
    // The goods' rows (in the engine's order), then the order's.
    std::vector<TableRecordRef> found = refs(target.getObject<core::IValueArray>().get());
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ((std::set<TableRecordRef>{found[0], found[1]}), (std::set<TableRecordRef>{g(1), g(3)}));
    EXPECT_EQ(found[2], o(2));

    LiteralFormatter expected;
    index->buildQueryText(expected, criterion.get(), core::Value(u"Tea"));
    EXPECT_EQ(
        core::to_utf8(expected.text()),
        " SELECT ID FROM Goods WHERE Goods.Name = \"Tea\" UNION ALL SELECT ID FROM Orders WHERE Orders.Note = \"Tea\"");
    core::InterfacePtr<FilterConditionBuilder> builder(new FilterConditionBuilder(criterion.get()));
    core::wstring text;
    std::vector<core::CompositeID> columnIds;
    builder->sqlText(text, {core::Value(u"Tea")}, {}, infoBase_.get(), columnIds);
    EXPECT_EQ(text, expected.text()) << "the condition builder reaches the same index through the infobase";
}

// The list operations read column 0 of a data source's lines (here a value list): the set taken
// from them, whether they all hold references, whether the user may view a line's table, and a
// line's object of the set. Orders' metadata object is a rights object with the View right, which
// the built-in user's default role denies in its stored table (and grants at the end).
TEST_F(ReferenceSearchEndToEndTest, ListOperationsReadTheReferencesOfASourcesLines) {
    ASSERT_FALSE(HasFatalFailure());
    const core::GUID role = saveOrdersViewOfTheDefaultRole(-1);
    auto search = process_->createObject<IReferenceSearch>(CLSID_ReferenceSearch);
    ASSERT_TRUE(search);
    using Refs = std::vector<TableRecordRef>;
    auto list = [&](const std::vector<core::Value>& values) {
        auto made = core::make_value_list();
        for (const core::Value& value : values) made->add(core::value_list_item(value));
        return made;
    };
    auto source = [](core::IValueList* values) { return core::query_interface<core::IK5DataSource>(values); };
    auto line = [](core::IValueList* values, int32_t index) {
        return core::query_interface<core::IK5Bookmark>(values->itemAt(index).get());
    };
    auto set = [&] {
        auto out = core::make_value_array();
        search->fillArray(out.get());
        return refs(out.get());
    };

    struct HoldsCase {
        const char* what;
        std::vector<core::Value> values;
        bool expected;
    };
    const HoldsCase holds[] = {
        {"an empty source", {}, true},
        {"references only", {refValue(g(1)), refValue(o(1))}, true},
        {"a text after a reference", {refValue(g(1)), core::Value(u"g1")}, false},
        {"a text first", {core::Value(u"g1"), refValue(g(1))}, false},
    };
    for (const HoldsCase& c : holds) {
        auto values = list(c.values);
        EXPECT_EQ(c.expected, search->sourceHoldsReferences(source(values.get()).get())) << c.what;
    }

    // The set follows the lines from the first on, as it follows an array: the objects that stay
    // keep their places, new ones come after them, a line without a reference adds nothing.
    auto first = list({refValue(g(1)), refValue(o(1)), refValue(g(1))});
    search->setObjectsFromSource(source(first.get()).get());
    EXPECT_EQ(set(), (Refs{g(1), o(1)}));
    auto second = list({refValue(g(2)), core::Value(u"x"), refValue(o(1))});
    search->setObjectsFromSource(source(second.get()).get());
    EXPECT_EQ(set(), (Refs{o(1), g(2)}));

    auto lines = list({refValue(g(1)), refValue(g(2)), refValue(o(1)), core::Value(u"x")});
    auto view = source(lines.get());
    struct LineCase {
        const char* what;
        int32_t index;  // -1: no line
        bool viewable;
        TableRecordRef inSet;  // the object objectRefValueByLine answers (none: null)
    };
    const LineCase cases[] = {
        {"a good, not in the set", 0, true, {}},
        {"a good of the set", 1, true, g(2)},
        {"an order: its table is closed to the user", 2, false, o(1)},
        {"a text", 3, false, {}},
        {"no line", -1, false, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto bookmark = c.index >= 0 ? line(lines.get(), c.index) : nullptr;
        EXPECT_EQ(c.viewable, search->canViewLine(view.get(), bookmark.get()));
        auto value = search->objectRefValueByLine(view.get(), bookmark.get());
        auto ref = core::query_interface<IRefValue>(value.get());
        EXPECT_EQ(c.inSet, ref ? ref->reference() : TableRecordRef());
    }

    // The same line once the role's stored table grants View.
    setOrdersView(role, 1);
    EXPECT_TRUE(search->canViewLine(view.get(), line(lines.get(), 2).get()));
}

// Rights checks from eight threads on one infobase, its configuration just opened (so the tables
// of the roles load while the threads ask): the infobase's check, the reference search's line
// check and the query translator's read check, each thread with its own search and query.
TEST_F(ReferenceSearchEndToEndTest, RightsAreCheckedFromEightThreads) {
    ASSERT_FALSE(HasFatalFailure());
    saveOrdersViewOfTheDefaultRole(1);
    auto lines = core::make_value_list();
    lines->add(core::value_list_item(refValue(o(1))));
    lines->add(core::value_list_item(refValue(g(1))));
    auto view = core::query_interface<core::IK5DataSource>(lines.get());
    constexpr int thread_count = 8;
    constexpr int rounds = 20;
    struct Worker {
        core::InterfacePtr<IReferenceSearch> search;
        core::InterfacePtr<IQuery> query;
        int allowed = 0;
        int refused = 0;
    };
    std::vector<Worker> workers(thread_count);
    for (Worker& worker : workers) {
        worker.search = process_->createObject<IReferenceSearch>(CLSID_ReferenceSearch);
        worker.query = process_->createObject<IQuery>(CLSID_QueryTranslator);
        ASSERT_TRUE(worker.search && worker.query);
        worker.query->setText(u"SELECT O.Code FROM Orders O");
    }
    std::vector<core::InterfacePtr<core::IK5Bookmark>> bookmarks;
    for (int32_t i = 0; i < lines->count(); ++i)
        bookmarks.push_back(core::query_interface<core::IK5Bookmark>(lines->itemAt(i).get()));
    infoBase_->closeConfiguration();
    infoBase_->openConfiguration();
    std::vector<std::thread> threads;
    for (Worker& worker : workers)
        threads.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                worker.allowed += infoBase_->hasRight(md_orders, right_ids::view) ? 1 : 0;
                worker.refused += infoBase_->hasRight(md_orders, right_ids::read) ? 0 : 1;
                for (const auto& bookmark : bookmarks)
                    worker.allowed += worker.search->canViewLine(view.get(), bookmark.get()) ? 1 : 0;
                try {
                    QueryDescription description;
                    worker.query->compile(description, nullptr);
                } catch (const core::Exception&) {
                    ++worker.refused;  // Orders' Read is granted by no role
                }
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (const Worker& worker : workers) {
        EXPECT_EQ(worker.allowed, rounds * 3);
        EXPECT_EQ(worker.refused, rounds * 2);
    }
}

}  // namespace

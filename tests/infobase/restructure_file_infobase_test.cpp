// A restructuring end to end through a file infobase: the driver over the infobase's own database
// component and object-number registry, a participant that defines the catalog's table by the
// registry's names and converts its rows, and the result read back by another connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/fake_restructure.h"
#include "fakes/marked_messages.h"
#include "infobase/file_infobase.h"
#include "infobase/infobase_service.h"
#include "infobase_test_support.h"
#include "interfaces/data_base.h"
#include "interfaces/db_schema.h"
#include "interfaces/engine_connection.h"
#include "interfaces/object_numbers.h"
#include "module/module_object.h"
#include "platform/core/numeric.h"
#include "platform/core/type_ids.h"
#include "platform/core/typed_value.h"
#include "platform/host/process_bootstrap.h"
#include "schema/generation_writer.h"
#include "schema/record_buffer.h"
#include "schema/restructurer.h"

using namespace korvane;
using namespace korvane::testing;
using infobase_test::file_string;

namespace {

// Items of the old and the new configuration are matched by these ids, not by their names. Goods
// and Price use the same id on both sides, which is what makes the second run a conversion.
const core::GUID catalog_class = core::make_guid("{5B0C1E20-7A3D-4E11-9C2B-00000000C001}");
const core::GUID goods_id = core::make_guid("{5B0C1E20-7A3D-4E11-9C2B-000000000001}");
const core::GUID price_id = core::make_guid("{5B0C1E20-7A3D-4E11-9C2B-000000000002}");
const core::GUID memo_id = core::make_guid("{5B0C1E20-7A3D-4E11-9C2B-000000000003}");
const core::GUID flag_id = core::make_guid("{5B0C1E20-7A3D-4E11-9C2B-000000000004}");

// For example, number(5, 2) describes NUMERIC(5,2), five digits with two of them after the point.
core::TypeDomainPattern number(uint32_t digits, uint32_t scale) {
    core::TypeDomainPattern p(core::type_id_number);
    p.setNumericQualifiers({digits, scale, false});
    return p;
}

// What the catalog participant works on, set by the test.
struct CatalogRun {
    // Not owned: it is valid only while the test holds its connection, and TearDown clears it.
    FileInfoBase* infobase = nullptr;
    core::wstring table;  // the catalog's table name from the registry
    // The participant is created through its class record, with no arguments from the test, so a
    // shared instance passes it its data. It must be filled before the driver runs.
    static CatalogRun& instance() {
        static CatalogRun run;
        return run;
    }
};

// A name belongs to an id together with a purpose: "Reference" for the table, "Fld" for a field.
// The test expects a name for the catalog before its table exists, so asking is enough to get one.
core::wstring registry_name(IObjectNumbers* numbers, const core::GUID& id, const core::wstring& purpose) {
    core::wstring name;
    numbers->nameOf(name, id, purpose);
    return name;
}

// Defines the catalog's table with the registry's field names and carries its rows over.
class CatalogParticipant : public core::Implements<IRestructureParticipant> {
public:
    // The class record is registered under this id in SetUp.
    static constexpr core::GUID clsid = core::make_guid("{5B0C1E20-7A3D-4E11-9C2B-00000000C0DE}");

    // Either item may be absent. In the first run the old configuration is empty, so oldGoods_
    // stays null and the later steps create the table without converting anything.
    void attach(IMDObject* newConfiguration, IMDObject* oldConfiguration, IRestructureContext* context) override {
        newGoods_ = core::InterfacePtr<IMDObject>(newConfiguration->findChild(catalog_class, goods_id));
        oldGoods_ = core::InterfacePtr<IMDObject>(oldConfiguration->findChild(catalog_class, goods_id));
        context_ = context;
    }
    void writeDefinitions(LiteralFormatter& formatter) override {
        // With no catalog in the new configuration nothing is added to the definitions, so this
        // participant defines no table.
        if (!newGoods_) return;
        core::InterfacePtr<GenerationWriter> writer(new GenerationWriter());
        writer->beginTable(CatalogRun::instance().table, 0, false, u"Catalog  \"Goods\"");
        // The storage queries in convertRows() address this field as _IDRRef, and put an
        // underscore before the table and attribute names too.
        writer->refField(u"ID", u"", true, u"Ref");
        // The context writes the attribute fields. Their names have to agree with those that
        // convertRows() asks of the registry.
        context_->writeAttributeFields(newGoods_.get(), CLSID_MDAttribute, writer.get());
        writer->endTable(u"End Catalog");
        // The definition is built in a writer of its own and only its finished text joins the
        // shared formatter.
        formatter.appendText(writer->formatter().text());
    }
    // Runs once the new table exists, since the converted rows are inserted into it. The report
    // passes 1 for a catalog that was only created and 2 for one that had an old counterpart,
    // which gives one report message in each run of the test.
    void afterCreate() override {
        if (!newGoods_) return;
        if (oldGoods_) convertRows();
        context_->reportObject(oldGoods_ ? 2 : 1, newGoods_.get());
    }
    void beforeCommit(int32_t) override {}

private:
    // Reads all rows of the current table, builds the new rows in memory and inserts them in one
    // go into the table of the same name with NG appended. Old columns are selected in the old
    // attribute order and new ones are written in the new order, with oldColumns linking the two.
    void convertRows() {
        IEngineConnection* storage = CatalogRun::instance().infobase->storage();
        auto numbers = context_->infobase()->objectNumbers();
        const core::wstring table = u"_" + CatalogRun::instance().table;
        // The old rows by the old attributes' names.
        core::wstring columns = u"_IDRRef";
        // Has one entry for each selected column, in the same order, beginning with the binary
        // reference. The two lists must grow together.
        std::vector<int32_t> kinds{cell_binary};
        for (int32_t j = 0; j < oldGoods_->childCount(CLSID_MDAttribute); ++j) {
            core::InterfacePtr<IMDObject> attribute(oldGoods_->child(CLSID_MDAttribute, j));
            columns += u", _" + registry_name(numbers.get(), attribute->id(), u"Fld");
            // Enough for the old attributes of this test, the numeric Price and the string Memo.
            // An old attribute of another type would need its own kind here.
            kinds.push_back(attribute->id() == price_id ? cell_numeric : cell_string);
        }
        core::InterfacePtr<IRecordReader> old;
        storage->execute(old, u"SELECT " + columns + u" FROM " + table, kinds, {}, {});

        // The reference takes the first place, so attribute i stands at names[i + 1]. The
        // attributes, comparisons and oldColumns lists are indexed by i itself.
        std::vector<core::wstring> names{u"_IDRRef"};
        std::vector<core::InterfacePtr<IMDObject>> attributes;
        std::vector<FieldComparison> comparisons;
        std::vector<int32_t> oldColumns;
        for (int32_t i = 0; i < newGoods_->childCount(CLSID_MDAttribute); ++i) {
            core::InterfacePtr<IMDObject> attribute(newGoods_->child(CLSID_MDAttribute, i));
            // Null for an attribute that the old configuration lacks, such as Flag.
            core::InterfacePtr<IMDObject> before(oldGoods_->findChild(CLSID_MDAttribute, attribute->id()));
            comparisons.emplace_back();
            // The comparison is made once for each attribute and used again for every row. The
            // address is good only until the next emplace_back, which may move the elements.
            context_->compareField(attribute.get(), before.get(), &comparisons.back());
            int32_t column = -1;
            for (int32_t j = 0; before && j < oldGoods_->childCount(CLSID_MDAttribute); ++j)
                if (oldGoods_->child(CLSID_MDAttribute, j)->id() == attribute->id()) column = j + 1;
            oldColumns.push_back(column);
            names.push_back(u"_" + registry_name(numbers.get(), attribute->id(), u"Fld"));
            attributes.push_back(attribute);
        }
        auto rows = RecordBuffer::create();
        rows->begin(names);
        while (old->next()) {
            // The reference is carried over unchanged, so each row keeps its identity through the
            // conversion.
            rows->copyValue(old.get(), 0, 0);
            for (size_t i = 0; i < attributes.size(); ++i) {
                // A column of -1 means there is no old value to convert, so the new field gets the
                // default of its type.
                if (oldColumns[i] < 0) context_->writeDefaultValue(attributes[i].get(), rows.get(), comparisons[i]);
                else context_->convertValue(attributes[i].get(), old.get(), oldColumns[i], rows.get(), comparisons[i]);
            }
            rows->endRow();
        }
        // The insertion has a transaction of its own, begun only after every row has been read and
        // converted.
        storage->beginTransaction();
        storage->insertRecords(table + u"NG", rows.get(), true, {});
        storage->commitTransaction();
    }

    core::InterfacePtr<IMDObject> newGoods_;
    core::InterfacePtr<IMDObject> oldGoods_;
    IRestructureContext* context_ = nullptr;  // the driver outlives its participants' calls
};

// The test never hands the participant to the driver. It only registers the class with this list,
// which names the interface it implements.
const core::CategoryMapEntry* participant_categories() {
    static const core::CategoryMapEntry map[] = {{core::category_implemented, &IRestructureParticipant::iid},
                                                 {0, nullptr}};
    return map;
}
// One class stands for two interfaces, so it has an entry for each. The zero entry ends the list,
// and the static array keeps the returned pointer valid.
const core::CategoryMapEntry* provider_categories() {
    static const core::CategoryMapEntry map[] = {{core::category_implemented, &ITableSourceProvider::iid},
                                                 {core::category_implemented, &IIndexedAttributeCollector::iid},
                                                 {0, nullptr}};
    return map;
}

class RestructureFileInfoBase : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, because the classes below are registered with this process.
        process_ = host::start_process();
        // The module's classes, as a host that loaded it has them (the statement translator too).
        for (const core::SCOM_ClassRecord* record : module_object().records()) process_->registerClass(*record);
        core::register_message_table(&marked_message);
        // Both records are static, so they stay alive after SetUp returns.
        static const core::SCOM_ClassRecord provider =
            core::make_class_record(FakeTableProvider::clsid, &core::create_instance<FakeTableProvider>, 1, nullptr,
                                    nullptr, &provider_categories);
        static const core::SCOM_ClassRecord participant =
            core::make_class_record(CatalogParticipant::clsid, &core::create_instance<CatalogParticipant>, 1, nullptr,
                                    nullptr, &participant_categories);
        process_->registerClass(provider);
        process_->registerClass(participant);
        // The catalogue is shared by the whole program, so it is emptied before the test as well
        // as after it.
        FakeTableCatalogue::instance() = {};
    }
    void TearDown() override {
        // TearDown runs after a failed assertion too, so no pointer to this test's objects stays
        // in the shared instances.
        CatalogRun::instance() = {};
        FakeTableCatalogue::instance() = {};
        host::stop_process(*process_);
    }
    // Runs one restructuring from `before` to `after` and finishes it as committed.
    bool restructure(FileInfoBase& infoBase, IMDObject* after, IMDObject* before,
                     std::vector<RestructureMessage>& log) {
        // Each run gets a fresh driver. Its first argument is the new configuration and its second
        // the old one.
        core::InterfacePtr<Restructurer> driver(new Restructurer());
        driver->initialize(after, before, &infoBase, 0);
        const bool result = driver->restructure(log);
        if (result) {
            // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After
            // a failed restructure() the driver is released without finish().
            EXPECT_TRUE(driver->finish(1));
        }
        return result;
    }
    // The answer to a query comes as a batch whose first row holds the result table in column 0.
    // The pointer returned is null if the batch has no row, so callers check it before reading.
    static core::InterfacePtr<IRecordReader> select(FileInfoBase& infoBase, const core::wstring& text) {
        core::InterfacePtr<IRecordReader> batch, rows;
        infoBase.database()->executeString(batch, text);
        if (batch && batch->next()) batch->getTable(0, rows);
        return rows;
    }

    // Declared before process_, so the directory is destroyed after the process pointer is
    // released.
    infobase_test::TempDir dir_;
    core::InterfacePtr<core::SCOM_Process> process_;
};

TEST_F(RestructureFileInfoBase, TheCatalogIsMadeThenConvertedByTheRegistrysNames) {
    auto infoBase = InfoBaseService::connectFile(file_string(dir_.file("ib"), u"Locale=en_US"), 2, u"Config");
    infoBase->logIn(u"", u"");
    infoBase->openConfiguration();
    auto numbers = infoBase->objectNumbers();
    ASSERT_TRUE(numbers);
    const core::wstring table = registry_name(numbers.get(), goods_id, u"Reference");
    ASSERT_FALSE(table.empty());
    // Must be set before the first run, as the participant takes the table name from here when it
    // writes its definition.
    CatalogRun::instance() = {infoBase.get(), table};

    // Goods with Price NUMERIC(10,2) and Memo STRING(10), then with Price NUMERIC(5,2) and Flag.
    auto empty = FakeMDItem::make({});
    // This is the new configuration of the first run and the old one of the second. The empty item
    // above serves only as the first run's old side.
    auto before = FakeMDItem::make({});
    auto after = FakeMDItem::make({});
    auto& oldGoods = before->add(catalog_class, FakeMDItem::make(goods_id, u"Goods"));
    oldGoods.add(CLSID_MDAttribute, FakeMDItem::make(price_id, u"Price", number(10, 2)));
    core::TypeDomainPattern text(core::type_id_string);
    text.setStringQualifiers({10, false});
    oldGoods.add(CLSID_MDAttribute, FakeMDItem::make(memo_id, u"Memo", text));
    auto& newGoods = after->add(catalog_class, FakeMDItem::make(goods_id, u"Goods"));
    newGoods.add(CLSID_MDAttribute, FakeMDItem::make(price_id, u"Price", number(5, 2)));
    newGoods.add(CLSID_MDAttribute, FakeMDItem::make(flag_id, u"Flag", core::TypeDomainPattern(core::type_id_boolean)));
    auto& catalogue = FakeTableCatalogue::instance();
    // The entries are keyed by the configuration item's address. Both give the catalog the same id
    // and table name, so the table is the same one before and after.
    catalogue.tables[before.get()] = {{goods_id, table, {}}};
    catalogue.tables[after.get()] = {{goods_id, table, {}}};

    // The catalog is made by a first restructuring; its fields take the registry's names.
    std::vector<RestructureMessage> log;
    ASSERT_TRUE(restructure(*infoBase, before.get(), empty.get(), log));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, restructure_report);
    // Taken before the second run, to show later which name was kept and which was purged.
    const core::wstring price = registry_name(numbers.get(), price_id, u"Fld");
    const core::wstring memo = registry_name(numbers.get(), memo_id, u"Fld");
    ASSERT_FALSE(price.empty());
    // The two names must differ, or the later check that Memo's field is gone could not tell it
    // from Price.
    ASSERT_NE(price, memo);

    infoBase->openDatabase(0);
    // NUMERIC(5,2) reaches 999.99, so 12345.67 fits the old type but not the new one. The other
    // two values fit both.
    for (const char16_t* values : {u"(12345.67, \"a\")", u"(1.25, \"b\")", u"(2.5, \"c\")"}) {
        core::InterfacePtr<IRecordReader> ignored;
        infoBase->database()->executeString(
            ignored, u"INSERT INTO " + table + u" (" + price + u", " + memo + u") VALUES " + values);
    }
    // The database is open only for the inserts and is closed again before the next restructuring.
    infoBase->closeDatabase();

    // The second restructuring converts the rows: Price narrowed, Memo gone, Flag new.
    log.clear();
    ASSERT_TRUE(restructure(*infoBase, after.get(), before.get(), log));
    ASSERT_EQ(log.size(), 1u) << "a narrowed value is written as converted, with no message";
    EXPECT_EQ(log[0].kind, restructure_report);
    const core::wstring flag = registry_name(numbers.get(), flag_id, u"Fld");
    EXPECT_EQ(registry_name(numbers.get(), price_id, u"Fld"), price) << "a kept field keeps its name";
    EXPECT_NE(registry_name(numbers.get(), memo_id, u"Fld"), memo) << "the removed field's name was purged at commit";

    // Another connection reads the converted rows from the one generation left.
    infoBase = nullptr;
    auto other = InfoBaseService::connectFile(file_string(dir_.file("ib")), 0, u"");
    other->logIn(u"", u"");
    other->openDatabase(0);
    core::InterfacePtr<IRecordReader> count;
    other->database()->executeString(count, u"GET NGENERATIONS");
    // Starts at 0, so a count that was never filled in cannot pass for 1. This answer is read
    // straight from the first row, without the nested table that select() unpacks.
    int32_t n = 0;
    ASSERT_TRUE(count && count->next() && count->getInt32(0, n));
    EXPECT_EQ(n, 1);
    core::InterfacePtr<IDBSchema> schema;
    other->database()->currentSchema(schema);
    IDBTable* goods = schema ? schema->tableByName(table) : nullptr;
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->fieldByName(memo), nullptr);
    ASSERT_NE(goods->fieldByName(flag), nullptr);
    ASSERT_NE(goods->fieldByName(price), nullptr);
    // The length is the number of digits of the new type, 5 where the old one had 10.
    EXPECT_EQ(goods->fieldByName(price)->type()[0].length, 5);

    auto rows =
        select(*other, u"SELECT G." + price + u" AS P, G." + flag + u" AS F FROM " + table + u" G ORDER BY G." + price);
    ASSERT_TRUE(rows);
    // The test fixes no overflow rule of its own: the same value is assigned to a TypedValue of
    // the new type, and the converted row must hold whatever that gives.
    core::TypedValue narrowed(number(5, 2));
    narrowed.assign(core::Value(core::Numeric::fromString(u"12345.67")));
    std::vector<core::Numeric> expected{core::Numeric::fromString(u"1.25"), core::Numeric::fromString(u"2.5"),
                                        *narrowed.value().getNumeric()};
    // The query sorts by price, and the place of the narrowed value depends on what it became:
    // 999.99 would come last, 0 first. Sorting the expected values the same way covers both.
    std::sort(expected.begin(), expected.end(),
              [](const core::Numeric& a, const core::Numeric& b) { return core::Numeric::compare(a, b) < 0; });
    // The loop below reads only as many rows as it has expected values, so the count is what rules
    // out extra ones.
    ASSERT_EQ(rows->rowCount(), 3);
    for (const core::Numeric& value : expected) {
        ASSERT_TRUE(rows->next());
        core::Numeric p;
        ASSERT_TRUE(rows->getNumeric(0, p));
        EXPECT_EQ(p, value);
        // Starts as true, so the check fails if the read leaves it untouched. False is the default
        // written for the new Flag field in each converted row.
        bool f = true;
        ASSERT_TRUE(rows->getBoolean(1, f));
        EXPECT_FALSE(f);
    }
}

}  // namespace

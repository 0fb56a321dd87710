// FindByRef against the statements it runs, in one program and one run: the module loaded with
// dlopen, a file infobase with 1,000 goods and 10 tables of 10,000 rows that refer to them, offered
// by the test table-source provider with a reference class of this program, then (timed)
// (a) the global context's FindByRef for the 1,000 goods, the found-references table filled;
// (b) the same SELECT statements run straight through the database component, every row's cells
// read. Prints (a)/(b); exits non-zero above the target 2.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/test_table_source_provider.h"
#include "globalctx/global_context.h"
#include "globalctx/literal_formatter.h"
#include "interfaces/data_base.h"
#include "interfaces/db_schema.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/object_manager.h"
#include "interfaces/record_set.h"
#include "interfaces/ref_value.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/numeric.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_array.h"
#include "platform/core/value_table_interfaces.h"
#include "platform/host/host_services.h"
#include "platform/host/process_bootstrap.h"
#include "ratio_timing.h"
#include "schema/record_buffer.h"

namespace {

using namespace korvane;

// Runs one comparison from raw tables to a measured ratio. fill creates and loads the tables
// through the database component and returns the goods references, offer_tables describes the same
// tables to the platform as table sources, and main wraps the references in an array. Those
// references drive both sides: the array is the argument of FindByRef, and referring_statement
// writes them as literals into the direct SELECTs. The reference class must be registered, and the
// tables created and offered, before the object manager opens. The two row counts must agree as
// well, or the run fails whatever its speed.
constexpr int kGoods = 1000;
constexpr int kTables = 10;
constexpr int kRows = 10000;
// Rounds of (a) then (b); each side is judged by its fastest round.
constexpr int kRounds = 3;
constexpr core::GUID goods_type = core::make_guid("{5E0B7A11-2C3D-4E5F-8A9B-0C1D2E3F4A01}");
constexpr core::GUID goods_metadata = core::make_guid("{5E0B7A11-2C3D-4E5F-8A9B-0C1D2E3F4A02}");
constexpr core::GUID CLSID_BenchReference = core::make_guid("{5E0B7A11-2C3D-4E5F-8A9B-0C1D2E3F4A03}");

// The value object that stands for one database reference: it stores the TableRecordRef it is
// given and returns it unchanged. Instances are created by class id through reference_record, and
// object_table names that same id in the table setup, so the id, the record and the setup must
// stay in step.
class BenchReference final : public core::Implements<IRefValue> {
public:
    void setReference(const TableRecordRef& r) override { ref_ = r; }
    void reservedSlot4() override {}
    TableRecordRef reference() override { return ref_; }

private:
    TableRecordRef ref_;
};

// The same record is handed to registerClass and later to revokeClassRecord, so it lives at
// namespace scope and outlasts the whole run.
const core::SCOM_ClassRecord reference_record =
    core::make_class_record(CLSID_BenchReference, &core::create_instance<BenchReference>);

// Reference ids: table's goods number i.
void make_id(int i, uint8_t (&id)[16]) {
    // The mixed bytes are filler; uniqueness comes from the three bytes written next.
    for (int b = 0; b < 16; ++b) id[b] = uint8_t((i * 131 + b * 17) >> (b % 3));
    // The low 24 bits of i go into bytes 0 to 2, so ids stay distinct for i below 2^24. For i =
    // 1000 these bytes are 0xE8, 0x03, 0x00.
    id[0] = uint8_t(i);
    id[1] = uint8_t(i >> 8);
    id[2] = uint8_t(i >> 16);
    id[3] = 0xA5;
}

// Reads the schema afresh on each call, so it has to run after the CREATE TABLE of the table it is
// asked for. The number is needed because a TableRecordRef is a table number plus a 16-byte id.
uint32_t table_number(IDataBase& db, const core::wstring& name) {
    core::InterfacePtr<IDBSchema> schema;
    db.currentSchema(schema);
    return uint32_t(schema->tableByName(name)->tableNumber());
}

core::wstring referring_name(int t) { return u"Refers" + core::from_utf8(std::to_string(t)); }

// Goods, and the referring tables whose Item holds goods in turn.
std::vector<TableRecordRef> fill(IDataBase& db, core::SCOM_Process& process) {
    // Receives the result of the CREATE TABLE statements; nothing reads it.
    core::InterfacePtr<IRecordReader> none;
    db.executeString(none, u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Marked BOOLEAN, FIELD Name STRING(20))");
    const uint32_t goods = table_number(db, u"Goods");
    std::vector<TableRecordRef> refs;
    {
        auto writer = process.createObject<IRecordWriter>(CLSID_RecordBuffer);
        if (!writer) throw std::runtime_error("no record buffer");
        writer->begin({u"ID", u"Marked", u"Name"});
        for (int i = 0; i < kGoods; ++i) {
            uint8_t id[16];
            make_id(i, id);
            // Goods are added in order, so refs[i] is goods number i; the Item formula below
            // relies on that.
            refs.emplace_back(goods, id);
            writer->putReference(refs.back());
            writer->putBoolean(false);
            writer->putString(u"Item " + core::from_utf8(std::to_string(i)));
            writer->endRow();
        }
        // The record buffer is filled as a writer and then read back through its IRecordReader
        // interface, so one object carries the rows into the table.
        db.applyRecordSet(u"Goods", writer.query<IRecordReader>().get(), nullptr);
    }
    for (int t = 0; t < kTables; ++t) {
        const core::wstring name = referring_name(t);
        db.executeString(none, u"CREATE TABLE " + name +
                                   u" (FIELD ID REF SELF, FIELD Marked BOOLEAN, FIELD Item REF(Goods) NULL, "
                                   u"FIELD Qty NUMERIC(10,0))");
        const uint32_t number = table_number(db, name);
        auto writer = process.createObject<IRecordWriter>(CLSID_RecordBuffer);
        writer->begin({u"ID", u"Marked", u"Item", u"Qty"});
        for (int i = 0; i < kRows; ++i) {
            uint8_t id[16];
            make_id(i, id);
            // Row i reuses the id bytes of goods i; the table number is what keeps the two
            // references apart.
            writer->putReference(TableRecordRef(number, id));
            writer->putBoolean(false);
            // 7 and 1,000 have no common factor, so any 1,000 consecutive rows name each goods
            // once, and 10,000 rows name it ten times. In table 3, row 200 gives (1400 + 3) % 1000
            // = 403. Since every row refers to a goods that is searched for, each table yields all
            // its 10,000 rows, 100,000 over the ten tables.
            writer->putReference(refs[size_t((i * 7 + t) % kGoods)]);
            writer->putNumeric(core::Numeric::fromScaled(i, 0));
            writer->endRow();
        }
        db.applyRecordSet(name, writer.query<IRecordReader>().get(), nullptr);
    }
    return refs;
}

core::InterfacePtr<ITableSource> object_table(const core::wstring& name, const core::GUID& type, ColumnList fields) {
    using korvane::testing::column_setup;
    using korvane::testing::make_data_column;
    auto key = make_data_column(column_setup(u"ID", u"ID", u"ID", core::TypeDomainPattern(type)));
    auto mark =
        make_data_column(column_setup(u"Marked", u"Marked", u"Marked", core::TypeDomainPattern(core::type_id_boolean)));
    // The key and mark columns come first, and the same two objects are passed to setObjectClass
    // below, so the setup refers to columns that are really in the table.
    ColumnList columns{key, mark};
    columns.insert(columns.end(), fields.begin(), fields.end());
    auto table = korvane::testing::make_table_with_columns(name, name, type, columns, key.get());
    // The third entry is the class id of BenchReference, which main registers before the object
    // manager opens.
    const core::GUID ids[4] = {type, {}, CLSID_BenchReference, {}};
    core::query_interface<ITableSourceSetup>(table.get())->setObjectClass(ids, key.get(), mark.get(), nullptr);
    return table;
}

void offer_tables() {
    using korvane::testing::column_setup;
    using korvane::testing::make_data_column;
    TableSourceList tables{object_table(u"Goods", goods_type, {})};
    for (int t = 0; t < kTables; ++t) {
        core::GUID type = goods_type;
        // Changing the last GUID byte gives each referring table its own type: 0x40 for table 0 up
        // to 0x49 for table 9. None of these equals the 0x01 that ends goods_type.
        type.Data4[7] = uint8_t(0x40 + t);
        tables.push_back(object_table(
            referring_name(t), type,
            {make_data_column(column_setup(u"Item", u"Item", u"Item", core::TypeDomainPattern(goods_type))),
             make_data_column(column_setup(u"Qty", u"Qty", u"Qty", core::TypeDomainPattern(core::type_id_number)))}));
    }
    korvane::testing::TestTableSources::state().tables = tables;
}

// The statement the search runs for one referring table.
LiteralFormatter referring_statement(int t, const std::vector<TableRecordRef>& refs) {
    const core::wstring name = referring_name(t);
    LiteralFormatter text;
    text.appendText(u"SELECT ID, Item FROM " + name + u" WHERE (Item IN (");
    for (size_t i = 0; i < refs.size(); ++i) {
        // Commas go between literals only. refs must not be empty, because the text would then
        // hold an empty IN list.
        if (i > 0) text.appendText(u",");
        text.appendRefLiteral(refs[i]);
    }
    text.appendText(u"))");
    return text;
}

}  // namespace

int main() {
    // The process id in the name keeps runs going on at the same time in separate directories.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("find-by-ref-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Declared outside the module's block because the exit code is worked out after everything has
    // been shut down.
    bool within = false;
    auto process = host::start_process();
    {
        // The block inside this one ends before the closing callMain and before module is
        // destroyed, so interface pointers obtained from the module are released while it is still
        // there.
        host::ModuleLibrary module(KORVANE_MODULE_PATH);
        module.callMain(process.get(), 0);
        {
            korvane::testing::register_test_table_source_provider(*process);
            process->registerClass(reference_record);
            core::InterfacePtr<IInfoBaseService> service;
            process->queryInterface(IInfoBaseService::iid, service.putVoid());
            if (!service) throw std::runtime_error("no infobase service");
            core::InterfacePtr<core::IUnknown> opened;
            opened = service->connect(u"File=\"" + core::from_utf8((dir / "ib").string()) + u"\";Locale=\"en_US\";", 2,
                                      u"bench");
            auto infoBase = opened.query<IInfoBase>();
            infoBase->logIn(u"", u"");
            infoBase->openConfiguration();
            infoBase->openDatabase(0);
            auto db = infoBase->database();
            const std::vector<TableRecordRef> goods = fill(*db, *process);
            offer_tables();
            // Comes after fill and offer_tables, so the tables exist and are on offer when it
            // opens, and before createObject below, which needs the object manager.
            infoBase->openObjectManager();
            service->setCurrentInfoBase(infoBase.get());

            auto global = process->createObject<core::IContext>(CLSID_GlobalContext);
            auto init = global.query<host::IGlobalContextInit>();
            if (!global || !init) throw std::runtime_error("no global context");
            init->attach(infoBase.get());
            auto objects = infoBase->objectManager();
            auto array = core::make_value_array();
            for (const TableRecordRef& ref : goods) {
                core::InterfacePtr<IStoredObjectRef> value;
                // Turns a raw reference into a reference value, the form in which a script would
                // pass it to FindByRef.
                objects->createObject(value, ref);
                array->append(array->makeElement(core::Value(value)));
            }

            // Looked up once, outside the timed rounds, so the search time covers the call and not
            // the name lookup.
            const int32_t findByRef = global->findMethod(u"FindByRef");
            core::GenericValue argument = core::Value(array);
            // Holds a pointer to argument, not a copy, so argument must stay alive and unchanged
            // through all the rounds.
            std::vector<core::GenericValue*> params{&argument};
            bench::Timing a, b;
            // Stays at -1 when no table comes back. rowsB is never negative, so the counts then
            // differ and the run fails.
            int64_t rowsA = -1;
            int64_t rowsB = 0;
            for (int round = 0; round < kRounds; ++round) {
                // (a) FindByRef through the script dispatch.
                core::GenericValue found;
                // found is declared before the watch and lives to the end of the round, so
                // releasing its table falls in neither measurement.
                bench::Stopwatch searchWatch;
                if (!global->call(findByRef, &found, params)) throw std::runtime_error("FindByRef failed");
                // Taken before the table is unpacked and counted, which keeps that work out of the
                // search time.
                const bench::Timing searchTime = searchWatch.elapsed();
                a = bench::faster(a, searchTime);
                auto table = core::Value(found).getObject<core::IValueTableBase>();
                rowsA = table ? table->rowCount() : -1;

                // (b) the same statements, every cell of every row read, while the found table lives.
                bench::Stopwatch directWatch;
                // Reset each round so that it counts one pass over the ten tables, comparable with
                // the rows of one FindByRef call.
                rowsB = 0;
                for (int t = 0; t < kTables; ++t) {
                    // Building the text falls inside the timed part, so writing 1,000 literals per
                    // table counts towards (b).
                    LiteralFormatter text = referring_statement(t, goods);
                    core::InterfacePtr<IRecordReader> rows = run_select(*db, text);
                    while (rows && rows->next()) {
                        TableRecordRef id, item;
                        rows->getReference(0, id);
                        rows->getReference(1, item);
                        ++rowsB;
                    }
                }
                const bench::Timing directTime = directWatch.elapsed();
                b = bench::faster(b, directTime);
                std::printf("round %d: ours %.3f s, floor %.3f s of processor time\n", round + 1, searchTime.cpu,
                            directTime.cpu);
            }

            std::printf("rows: (a) %lld, (b) %lld\n", static_cast<long long>(rowsA), static_cast<long long>(rowsB));
            // When the row counts differ, the ratio is neither worked out nor printed, and within
            // is false.
            within =
                rowsA == rowsB && bench::report_ratio("FindByRef / its statements with their rows read", a, b, 2.0);
            // argument holds the array too, so both are cleared to let go of the reference values
            // before the object manager closes.
            argument = core::GenericValue();
            array = nullptr;
            global = nullptr;
            init = nullptr;
            // The service lets go of the infobase before its parts are closed, so it is no longer
            // current while it shuts down.
            service->setCurrentInfoBase(nullptr);
            infoBase->closeObjectManager();
            infoBase->closeDatabase();
            infoBase->closeConfiguration();
        }
        // Revoked after the inner block has released its objects, and before the module gets its
        // closing call.
        process->revokeClassRecord(reference_record);
        module.callMain(process.get(), 1);
    }
    host::stop_process(*process);
    // The infobase files lie in this directory, so it is removed only after the database is closed
    // and the process stopped.
    std::filesystem::remove_all(dir);
    return within ? 0 : 1;
}

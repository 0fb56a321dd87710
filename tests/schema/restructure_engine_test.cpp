// End to end on the file engine: a table of 10,000 rows restructured to new field types through
// the database component's generation statements, with the rows converted by a participant; and a
// restructuring killed in a child process, after which the old generation is intact and the next
// run succeeds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dataaccess/file_engine_storage.h"
#include "database/data_base_impl.h"
#include "database/sql_statement_side.h"
#include "database/structure/structure_manager.h"
#include "platform/core/locale.h"
#include "platform/core/numeric.h"
#include "platform/core/type_ids.h"
#include "platform/engine/interfaces.h"
#include "restructure_test_support.h"
#include "schema/generation_writer.h"
#include "schema/record_buffer.h"
#include "schema/restructurer.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Four batches of 2,500 make up the 10,000 rows, so the second batch ends on the 5,000 that
// say_and_wait looks for. With other sizes the child stops at the first batch end at or past half.
constexpr int32_t row_count = 10000;
constexpr int32_t batch_rows = 2500;
const core::GUID catalog_class = core::make_guid("{A1B2C3D4-0000-4000-8000-00000000C001}");
const core::GUID engine_goods_id = core::make_guid("{A1B2C3D4-0000-4000-8000-000000000001}");
// This id stands in both configurations, which is what makes Price a converted field. old_id
// occurs only before and new_id only after, so Memo is dropped and Flag is filled with a default.
const core::GUID price_id = core::make_guid("{A1B2C3D4-0000-4000-8000-000000000002}");
const core::GUID old_id = core::make_guid("{A1B2C3D4-0000-4000-8000-000000000003}");
const core::GUID new_id = core::make_guid("{A1B2C3D4-0000-4000-8000-000000000004}");

// An infobase over one data file: the file engine, the file-engine storage and a database
// component with the engine SQL statement side, opened and closed on request.
class EngineInfoBase : public InfoBaseStandIn {
public:
    // With create set, a new data file gets an empty schema stored under "DBSchema", so that the
    // database component has a stored schema to start from. Otherwise the existing file is opened
    // and its stored schema is left as it is.
    EngineInfoBase(const std::string& path, bool create) {
        engine_ = lodrix::create_database();
        if (create) engine_->create(core::from_utf8(path), core::Locale("en_US"));
        else engine_->open(core::from_utf8(path), 4, 0);
        storage_ = FileEngineStorage::create();
        storage_->setEngineConnection(engine_.get());
        if (create) {
            auto empty = DBSchema::create();
            storage_->writeStoredObject(u"DBSchema", empty.get());
        }
    }
    // Teardown runs against the order of construction: the database component lets go of the
    // storage, the storage of the engine connection, and the engine closes last.
    ~EngineInfoBase() override {
        closeDatabase();
        storage_ = nullptr;
        engine_->close();
    }
    void openDatabase(int32_t) override {
        // A second open is a no-op, so callers need not know whether the database is already open.
        if (db_) return;
        manager_ = core::InterfacePtr<DBStructureManager>(new DBStructureManager());
        db_ = core::InterfacePtr<DataBaseImpl>(new DataBaseImpl());
        // The statement side is built on both the component and manager_, and is set before attach
        // hands over the storage.
        db_->setStatementSide(std::make_unique<SqlStatementSide>(*db_, manager_.get()));
        db_->attach(storage_.get(), nullptr);
    }
    void closeDatabase() override {
        if (!db_) return;
        // Detach comes while the storage is still held. The component is then released before
        // manager_, because its statement side was given a raw pointer to that manager.
        db_->detach();
        db_ = nullptr;
        manager_ = nullptr;
    }
    // Answers null while the database is closed, so openDatabase has to come first. The storage,
    // by contrast, is usable from construction on.
    core::InterfacePtr<IDataBase> database() override {
        return db_ ? core::InterfacePtr<IDataBase>(static_cast<IDataBase*>(db_.get())) : nullptr;
    }
    core::InterfacePtr<IObjectNumbers> objectNumbers() override { return nullptr; }
    FileEngineStorage* storage() { return storage_.get(); }

private:
    core::InterfacePtr<lodrix::IDatabase> engine_;
    core::InterfacePtr<FileEngineStorage> storage_;
    core::InterfacePtr<DBStructureManager> manager_;
    core::InterfacePtr<DataBaseImpl> db_;
};

// The configurations: Goods with Price NUMERIC(10,2) and Memo STRING(10) before, with Price
// NUMERIC(15,3) and Flag BOOLEAN after.
struct Configurations {
    core::InterfacePtr<FakeMDItem> before = FakeMDItem::make({});
    core::InterfacePtr<FakeMDItem> after = FakeMDItem::make({});
    // Besides building the two trees, the constructor enters both in the shared table catalogue
    // under their addresses. The object must therefore outlive the run that looks them up, and the
    // entries stay until EngineProcess clears the catalogue.
    Configurations() {
        auto& oldGoods = before->add(catalog_class, FakeMDItem::make(engine_goods_id, u"Goods"));
        oldGoods.add(CLSID_MDAttribute, FakeMDItem::make(price_id, u"Price", number(10, 2)));
        core::TypeDomainPattern text(core::type_id_string);
        text.setStringQualifiers({10, false});
        oldGoods.add(CLSID_MDAttribute, FakeMDItem::make(old_id, u"Memo", text));
        auto& newGoods = after->add(catalog_class, FakeMDItem::make(engine_goods_id, u"Goods"));
        newGoods.add(CLSID_MDAttribute, FakeMDItem::make(price_id, u"Price", number(15, 3)));
        newGoods.add(CLSID_MDAttribute,
                     FakeMDItem::make(new_id, u"Flag", core::TypeDomainPattern(core::type_id_boolean)));
        auto& catalogue = FakeTableCatalogue::instance();
        catalogue.tables[before.get()] = {{engine_goods_id, u"Goods", {}}};
        catalogue.tables[after.get()] = {{engine_goods_id, u"Goods", {}}};
    }
};

// What the participant of the catalog class works on; set by the test (or the child).
struct CatalogRun {
    // Both pointers borrow from restructure_file, the first a local object and the second one held
    // by a local, so they are good only while that function runs.
    Configurations* configurations = nullptr;
    EngineInfoBase* infobase = nullptr;
    // Called after each committed batch of converted rows with the rows written so far.
    void (*afterBatch)(int32_t written) = nullptr;
    // The participant is created from a class record and takes no constructor arguments, so this
    // one shared instance carries the test's settings to it.
    static CatalogRun& instance() {
        static CatalogRun run;
        return run;
    }
};

// Defines the new Goods table and converts its rows from the old one.
class CatalogParticipant : public core::Implements<IRestructureParticipant> {
public:
    static constexpr core::GUID clsid = core::make_guid("{A1B2C3D4-0000-4000-8000-00000000C0DE}");

    void attach(IMDObject* newConfiguration, IMDObject* oldConfiguration, IRestructureContext* context) override {
        // Goods is looked up by id in each configuration, and the later steps work on these two
        // objects. attach must therefore run before writeDefinitions and afterCreate.
        newGoods_ = core::InterfacePtr<IMDObject>(newConfiguration->findChild(catalog_class, engine_goods_id));
        oldGoods_ = core::InterfacePtr<IMDObject>(oldConfiguration->findChild(catalog_class, engine_goods_id));
        context_ = context;
    }
    void writeDefinitions(LiteralFormatter& formatter) override {
        // The table is written with a writer of its own, and its finished text is then appended to
        // the caller's formatter, leaving what is already there in place.
        core::InterfacePtr<GenerationWriter> writer(new GenerationWriter());
        writer->beginTable(u"Goods", 0, false, u"Catalog  \"Goods\"");
        writer->refField(u"ID", u"", true, u"Ref");
        for (int32_t i = 0; i < newGoods_->childCount(CLSID_MDAttribute); ++i) {
            core::InterfacePtr<IMDObject> attribute(newGoods_->child(CLSID_MDAttribute, i));
            core::wstring type;
            // This call also fills type, which the next line uses, so it cannot be dropped as a
            // mere check. Comparing addresses shows that the returned reference is the very string
            // passed in.
            EXPECT_EQ(&type, &context_->fieldTypeText(type, attribute.get())) << "the out string is the answer";
            writer->field(attribute->name(), type, u"Field  \"" + attribute->name() + u"\"");
        }
        writer->endTable(u"End Catalog");
        formatter.appendText(writer->formatter().text());
    }
    // Copies the old rows into the new table in committed batches. It first works out, for each
    // new attribute, which old column feeds it and how the types compare, then applies that plan
    // to the rows. For this pair of configurations the plan is Price from column 1 and Flag from
    // no column.
    void afterCreate() override {
        FileEngineStorage* storage = CatalogRun::instance().infobase->storage();
        const int32_t count = newGoods_->childCount(CLSID_MDAttribute);
        std::vector<FieldComparison> comparisons(static_cast<size_t>(count));
        std::vector<int32_t> oldColumns;
        std::vector<core::wstring> names{u"_IDRRef"};
        std::vector<core::InterfacePtr<IMDObject>> attributes;
        for (int32_t i = 0; i < count; ++i) {
            core::InterfacePtr<IMDObject> attribute(newGoods_->child(CLSID_MDAttribute, i));
            // The match is by id, so a renamed attribute would still find its old values. An
            // attribute with no counterpart gives null, which is passed on to compareField and
            // skips the column search below.
            core::InterfacePtr<IMDObject> old(oldGoods_->findChild(CLSID_MDAttribute, attribute->id()));
            context_->compareField(attribute.get(), old.get(), &comparisons[static_cast<size_t>(i)]);
            // -1 marks an attribute without an old column. Otherwise the value is j + 1, because
            // column 0 of the SELECT is the reference: Price is old attribute 0 and so is read
            // from column 1.
            oldColumns.push_back(-1);
            for (int32_t j = 0; old && j < oldGoods_->childCount(CLSID_MDAttribute); ++j)
                if (oldGoods_->child(CLSID_MDAttribute, j)->id() == attribute->id()) oldColumns.back() = j + 1;
            // Buffer columns follow the order of the new attributes, here _IDRRef, _Price, _Flag.
            // The row loop has to put its values in that same order.
            names.push_back(u"_" + attribute->name());
            attributes.push_back(attribute);
        }
        core::InterfacePtr<IRecordReader> old;
        // The column list is fixed text and must follow the order of the old attributes, since
        // oldColumns is computed from their positions. _Memo is read as column 2, but no new
        // attribute refers to it.
        storage->execute(old, u"SELECT _IDRRef, _Price, _Memo FROM _Goods ORDER BY _IDRRef",
                         {cell_binary, cell_numeric, cell_string}, {}, {});
        int32_t written = 0;
        while (written < old->rowCount()) {
            // A fresh buffer per batch keeps rows already inserted from being inserted again.
            auto rows = RecordBuffer::create();
            rows->begin(names);
            // The batch limit is tested before next(), so a full batch does not advance the reader
            // and lose the row that belongs to the next one.
            for (int32_t n = 0; n < batch_rows && old->next(); ++n) {
                // The reference is copied unconverted, so a row keeps its identity and its place
                // in the _IDRRef order that expectConverted relies on.
                rows->copyValue(old.get(), 0, 0);
                for (size_t i = 0; i < attributes.size(); ++i) {
                    if (oldColumns[i] < 0) context_->writeDefaultValue(attributes[i].get(), rows.get(), comparisons[i]);
                    else
                        context_->convertValue(attributes[i].get(), old.get(), oldColumns[i], rows.get(),
                                               comparisons[i]);
                }
                rows->endRow();
                ++written;
            }
            // Each batch has its own transaction on _GoodsNG, while _Goods is only read. The
            // interrupt check and the hook come after the commit, so a stop at either point finds
            // no batch half written.
            storage->beginTransaction();
            storage->insertRecords(u"_GoodsNG", rows.get(), true, {});
            storage->commitTransaction();
            context_->checkInterrupted();
            if (CatalogRun::instance().afterBatch != nullptr) CatalogRun::instance().afterBatch(written);
        }
        // One report is made per run, after the last batch. The first test expects a log of
        // exactly one message, of kind 1.
        context_->reportObject(1, newGoods_.get());
    }
    void beforeCommit(int32_t) override {}

private:
    core::InterfacePtr<IMDObject> newGoods_;
    core::InterfacePtr<IMDObject> oldGoods_;
    IRestructureContext* context_ = nullptr;
};

const core::CategoryMapEntry* catalog_categories() {
    // The map is handed out as a bare pointer, so the zero entry marks its end, and static storage
    // keeps it valid after the return.
    static const core::CategoryMapEntry map[] = {{core::category_implemented, &IRestructureParticipant::iid},
                                                 {0, nullptr}};
    return map;
}

// The process of a restructuring: the module's classes, the table provider, the catalog participant.
class EngineProcess {
public:
    // The process is made current only after the module's classes, the provider and the
    // participant are all registered. The two local records are static, so they outlive this
    // object and serve the next test's process as well.
    EngineProcess() {
        process_ = core::SCOM_Process::create();
        for (const core::SCOM_ClassRecord* r : module_object().records()) process_->registerClass(*r);
        static const core::SCOM_ClassRecord provider =
            core::make_class_record(FakeTableProvider::clsid, &core::create_instance<FakeTableProvider>, 1, nullptr,
                                    nullptr, &provider_categories);
        static const core::SCOM_ClassRecord participant =
            core::make_class_record(CatalogParticipant::clsid, &core::create_instance<CatalogParticipant>, 1, nullptr,
                                    nullptr, &catalog_categories);
        process_->registerClass(provider);
        process_->registerClass(participant);
        core::set_current_process(process_.get());
    }
    ~EngineProcess() {
        // The shared run settings and the catalogue are reset first, so that one test's pointers
        // do not reach the next. Services are released while this process is still the current
        // one.
        CatalogRun::instance() = {};
        FakeTableCatalogue::instance() = {};
        process_->releaseServices();
        core::set_current_process(nullptr);
    }

private:
    core::InterfacePtr<core::SCOM_Process> process_;
};

// Runs the restructuring over the data file; answers restructure's result.
bool restructure_file(const std::string& path, std::vector<RestructureMessage>& log,
                      void (*afterBatch)(int32_t) = nullptr) {
    Configurations configurations;
    core::InterfacePtr<EngineInfoBase> infobase(new EngineInfoBase(path, false));
    // The hook and the infobase must be in place before restructure, because afterCreate reads
    // them from here.
    CatalogRun::instance() = {&configurations, infobase.get(), afterBatch};
    core::InterfacePtr<Restructurer> driver(new Restructurer());
    driver->initialize(configurations.after.get(), configurations.before.get(), infobase.get(), 0);
    const bool result = driver->restructure(log);
    // finish is called only after a successful restructure; a failed run goes straight to the
    // release of the driver.
    if (result) driver->finish(1);
    // The driver is let go while the infobase and configurations it was initialised with are still
    // alive.
    driver = nullptr;
    return result;
}

// ---- the child process ---------------------------------------------------------------------------

constexpr const char* child_variable = "KORVANE_RESTRUCTURE_CHILD_FILE";

// The first batch reports 2,500 and returns at once; the second reports 5,000 and stops here for
// good. By then two batches are committed to the new table, but the restructuring itself has not
// finished.
void say_and_wait(int32_t written) {
    if (written < row_count / 2) return;
    const char line[] = "half\n";
    // A direct write puts the five bytes into the pipe at once. Text held in a stdio buffer would
    // be lost when the process is killed. The terminating zero is left out.
    ssize_t ignored = ::write(STDOUT_FILENO, line, sizeof line - 1);
    (void)ignored;
    for (;;) ::pause();  // killed here, in the middle of the restructuring
}

// Runs during static initialisation, before main, so a process started with the variable set does
// the restructuring and exits without running any test. In an ordinary run the variable is absent
// and this is just false.
const bool child_started = [] {
    const char* path = ::getenv(child_variable);
    if (path == nullptr) return false;
    {
        // The inner block ends the process object before _exit, which runs no destructors of its
        // own. This point is reached only if the run ends before the hook stops it.
        EngineProcess process;
        std::vector<RestructureMessage> log;
        restructure_file(path, log, &say_and_wait);
    }
    _exit(0);
}();

// ---- the tests -----------------------------------------------------------------------------------

class RestructureEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string,
        // and dir_ is taken from it only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "k5restr-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "Z7k5.z7d").string();
        // The process is made current before fill opens the first database.
        process_ = std::make_unique<EngineProcess>();
        fill();
    }
    void TearDown() override {
        process_.reset();
        // The error code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // Goods with 10,000 rows: Price = n + n/100 (two fraction digits), Memo = "o" + n.
    void fill() {
        core::InterfacePtr<EngineInfoBase> infobase(new EngineInfoBase(path_, true));
        infobase->openDatabase(0);
        core::InterfacePtr<IRecordReader> ignored;
        // The statement uses the logical names, while the insert and the SELECT statements use the
        // physical ones: Goods becomes _Goods and ID becomes _IDRRef.
        infobase->database()->executeString(
            ignored, u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Price NUMERIC(10,2), FIELD Memo STRING(10))");
        auto rows = RecordBuffer::create();
        rows->begin({u"_IDRRef", u"_Price", u"_Memo"});
        for (int32_t n = 0; n < row_count; ++n) {
            // The row number goes into the last four bytes, high byte first, so that binary order
            // equals numeric order. For n = 258 the last two bytes are 1 and 2, which sorts after
            // 255, whose last two are 0 and 255.
            uint8_t id[16] = {};
            id[12] = static_cast<uint8_t>(n >> 24);
            id[13] = static_cast<uint8_t>(n >> 16);
            id[14] = static_cast<uint8_t>(n >> 8);
            id[15] = static_cast<uint8_t>(n);
            rows->putBinary(std::span<const uint8_t>(id, 16));
            rows->putNumeric(price(n));
            const std::string text = "o" + std::to_string(n);
            rows->putString(core::wstring(text.begin(), text.end()));
            rows->endRow();
        }
        infobase->storage()->beginTransaction();
        infobase->storage()->insertRecords(u"_Goods", rows.get(), true, {});
        infobase->storage()->commitTransaction();
        infobase->closeDatabase();
    }
    // The fraction repeats the last two digits of n: 1234 gives "1234.34" and 5 gives "5.05". The
    // tests recompute it to check a row, so no list of expected values is kept.
    static core::Numeric price(int32_t n) {
        const std::string text = std::to_string(n) + "." + std::to_string(n % 100 / 10) + std::to_string(n % 10);
        return core::Numeric::fromString(core::wstring(text.begin(), text.end()));
    }
    // The rows of a physical SELECT.
    core::InterfacePtr<IRecordReader> select(const core::wstring& text, const std::vector<int32_t>& kinds) {
        // Opening the file anew shows what is really stored. This infobase closes its engine on
        // return, so the reader handed back has to work without it.
        core::InterfacePtr<EngineInfoBase> infobase(new EngineInfoBase(path_, false));
        core::InterfacePtr<IRecordReader> rows;
        infobase->storage()->execute(rows, text, kinds, {}, {});
        return rows;
    }
    // The table pointer is borrowed from the schema, which is why the schema is an out parameter:
    // the caller must keep it for as long as it uses the table.
    IDBTable* goodsInForce(core::InterfacePtr<IDBSchema>& schema) {
        core::InterfacePtr<EngineInfoBase> infobase(new EngineInfoBase(path_, false));
        infobase->openDatabase(0);
        infobase->database()->currentSchema(schema);
        infobase->closeDatabase();
        return schema ? schema->tableByName(u"Goods") : nullptr;
    }
    void expectConverted() {
        auto rows = select(u"SELECT _Price, _Flag FROM _Goods ORDER BY _IDRRef", {cell_numeric, cell_boolean});
        ASSERT_EQ(rows->rowCount(), row_count);
        for (int32_t n = 0; n < row_count; ++n) {
            ASSERT_TRUE(rows->next());
            core::Numeric value;
            ASSERT_TRUE(rows->getNumeric(0, value));
            // The stored value now has three decimals, so 1234.340 must compare equal to 1234.34.
            // This relies on the _IDRRef order matching n.
            ASSERT_EQ(value, price(n)) << n;
            // Starting from true means a getter that leaves the variable untouched fails the check
            // below.
            bool flag = true;
            ASSERT_TRUE(rows->getBoolean(1, flag));
            ASSERT_FALSE(flag) << n;
        }
        core::InterfacePtr<IDBSchema> schema;
        IDBTable* goods = goodsInForce(schema);
        ASSERT_NE(goods, nullptr);
        EXPECT_EQ(goods->fieldByName(u"Memo"), nullptr) << "the removed field is gone";
        ASSERT_NE(goods->fieldByName(u"Flag"), nullptr);
        ASSERT_NE(goods->fieldByName(u"Price"), nullptr);
        EXPECT_EQ(goods->fieldByName(u"Price")->type()[0].length, 15);
        EXPECT_EQ(goods->fieldByName(u"Price")->type()[0].scale, 3);
    }

    std::filesystem::path dir_;
    std::string path_;
    std::unique_ptr<EngineProcess> process_;
};

TEST_F(RestructureEngine, EveryRowIsConvertedIntoTheNewGeneration) {
    std::vector<RestructureMessage> log;
    // No hook is passed, so all four batches run through.
    ASSERT_TRUE(restructure_file(path_, log));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, 1);
    expectConverted();
    // Only the presence of a result row is checked here; the number of rows is checked in
    // expectConverted.
    auto tables = select(u"SELECT COUNT(*) FROM _Goods", {cell_numeric});
    ASSERT_TRUE(tables->next());
}

TEST_F(RestructureEngine, AKilledRestructuringLeavesTheOldGenerationAndTheNextRunSucceeds) {
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    // No infobase is open in the parent at this point, as fill has closed its own, so the child
    // has the data file to itself.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        // The duplicates on stdin and stdout stay open; the originals are closed so that no spare
        // write end survives in the child.
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
        ::setenv(child_variable, path_.c_str(), 1);
        ::execl("/proc/self/exe", "restructure-child", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit keeps the forked copy from returning into the test
        // or running the parent's exit handlers.
        _exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // Reading ends at the newline or at end of file. A child that dies early closes the pipe and
    // leaves line short, instead of blocking the parent.
    std::string line;
    char c;
    while (::read(fromChild[0], &c, 1) == 1 && c != '\n') line += c;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    // Checked only after the child is killed and reaped, so a failure here leaves no process
    // behind.
    ASSERT_EQ(line, "half") << "the child stops halfway through the rows";

    // The old generation is whole: its rows and the schema in force.
    auto rows = select(u"SELECT _Price, _Memo FROM _Goods ORDER BY _IDRRef", {cell_numeric, cell_string});
    ASSERT_EQ(rows->rowCount(), row_count);
    // The first row has n = 0 and so the price "0.00".
    ASSERT_TRUE(rows->next());
    core::Numeric first;
    ASSERT_TRUE(rows->getNumeric(0, first));
    EXPECT_EQ(first, price(0));
    {
        core::InterfacePtr<IDBSchema> schema;
        IDBTable* goods = goodsInForce(schema);
        ASSERT_NE(goods, nullptr);
        EXPECT_NE(goods->fieldByName(u"Memo"), nullptr);
        EXPECT_EQ(goods->fieldByName(u"Price")->type()[0].length, 10);
    }

    {
        // This scope closes the infobase before restructure_file opens the same file again.
        core::InterfacePtr<EngineInfoBase> infobase(new EngineInfoBase(path_, false));
        infobase->openDatabase(0);
        core::InterfacePtr<IRecordReader> generations;
        infobase->database()->executeString(generations, u"GET NGENERATIONS");
        int32_t count = 0;
        ASSERT_TRUE(generations->next());
        ASSERT_TRUE(generations->getInt32(0, count));
        // A build that never reached its commit leaves nothing to restore: the stored schema is
        // the old one, and the next build replaces the stray copy of the new table.
        EXPECT_EQ(count, 1);
    }

    std::vector<RestructureMessage> log;
    // The killed run left 5,000 committed rows in _GoodsNG. The exact count of 10,000 in
    // expectConverted shows that none of them were added to the new result.
    ASSERT_TRUE(restructure_file(path_, log));
    expectConverted();
}

}  // namespace

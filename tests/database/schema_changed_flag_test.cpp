// The "schema changed" answer of the collecting execute operations on the real file engine: 1 once
// (the next call answers 0) after each way the schema that the component sees can change - a batch
// of its own, a generation view, a second attach, a restored dump, a rollback, a schema loaded again
// because another connection changed it, a statement refused for that, an interrupted swap put
// right - and 0 where the schema seen stays as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fakes/marked_messages.h"
#include "file_engine_test.h"
#include "platform/core/file.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/step_points.h"
#include "schema/database_exception.h"
#include "schema/record_buffer.h"

namespace korvane {
namespace {

// The file infobase's converter that, once, runs a piece of work before it writes a date literal:
// inside a batch, after the batch looked at the data file and before its statement reaches the
// engine.
class DatesWithAHook : public FileDateConverter {
public:
    std::function<void()> beforeLiteral;
    void writeDateLiteral(core::wstring_view digits, core::wstring& out) override {
        if (beforeLiteral) {
            const std::function<void()> hook = std::move(beforeLiteral);
            beforeLiteral = nullptr;
            hook();
        }
        FileDateConverter::writeDateLiteral(digits, out);
    }
};

const char* stop_step = nullptr;
void stop_at(const char* step) {
    if (stop_step != nullptr && std::string(step) == stop_step) throw core::Exception(u"stopped");
}

constexpr const char16_t* goods = u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20), FIELD Made DATETIME)";
constexpr const char16_t* goods_restructured =
    u"CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20), FIELD Made DATETIME, "
    u"FIELD B BOOLEAN)";
constexpr const char16_t* another_table = u"CREATE TABLE Other (FIELD ID REF SELF)";

// The component under test on a connection of its own, and another component on a second
// connection to the same data file (as another process has).
class SchemaChangedFlag : public FileEngineTest {
public:
    using FileEngineTest::storage_;
    SchemaChangedFlag() : FileEngineTest("en_US") {}
    void SetUp() override {
        FileEngineTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        db_ = core::InterfacePtr<DataBaseImpl>(new DataBaseImpl());
        db_->setStatementSide(std::make_unique<SqlStatementSide>(*db_, manager_.get()));
        ASSERT_EQ(db_->attach(storage_.get(), dates_.get()), 0);
        run(*db_, goods);
        otherDatabase_ = lodrix::create_database();
        otherDatabase_->open(core::from_utf8((dir_ / "Z7k5.z7d").string()), lodrix::access_open, 0);
        otherStorage_ = FileEngineStorage::create();
        otherStorage_->setEngineConnection(otherDatabase_.get());
        other_ = core::InterfacePtr<DataBaseImpl>(new DataBaseImpl());
        other_->setStatementSide(std::make_unique<SqlStatementSide>(*other_, otherManager_.get()));
        ASSERT_EQ(other_->attach(otherStorage_.get(), nullptr), 0);
        run(*other_, u"GET NGENERATIONS");
    }
    void TearDown() override {
        core::set_step_observer(nullptr);
        stop_step = nullptr;
        closeOther();
        if (db_) db_->detach();
        db_ = nullptr;
        manager_ = core::InterfacePtr<DBStructureManager>(new DBStructureManager());
        FileEngineTest::TearDown();
    }
    // The other connection goes, with its component (and the right to restructure it held).
    void closeOther() {
        if (other_) other_->detach();
        other_ = nullptr;
        otherManager_ = core::InterfacePtr<DBStructureManager>(new DBStructureManager());
        otherStorage_ = nullptr;
        if (otherDatabase_) otherDatabase_->close();
        otherDatabase_ = nullptr;
    }
    static void run(DataBaseImpl& db, const core::wstring& text) {
        core::InterfacePtr<IRecordReader> ignored;
        db.executeString(ignored, text);
    }
    // The message of a batch of the component under test that fails (0 when it runs).
    int32_t refusal(const core::wstring& text) {
        try {
            run(*db_, text);
        } catch (const DataBaseException& e) {
            return e.messageId();
        } catch (const core::Exception&) {
            return -1;
        }
        return 0;
    }
    // The batch through one of the four collecting operations (`way` 0 to 3); answers the flag.
    uint8_t collect(const core::wstring& text, int way = 3) {
        core::InterfacePtr<IRecordReader> result;
        core::InterfacePtr<IChangeSet> changes;
        uint8_t schemaChanged = 7;
        switch (way) {
            case 0: {
                LiteralTextBuffer statement;
                statement.append(text);
                db_->executeStatementCollect(result, statement, changes, schemaChanged);
                break;
            }
            case 1: db_->executeRopeCollect(result, core::WideRope(text), changes, schemaChanged); break;
            case 2: {
                core::WideStringStream input(text);
                db_->executeStreamCollect(result, input, changes, schemaChanged);
                break;
            }
            default: db_->executeStringCollect(result, text, changes, schemaChanged); break;
        }
        return schemaChanged;
    }
    // The tables of the schema that the component under test answers, separated by spaces.
    core::wstring tablesSeen() {
        core::InterfacePtr<IDBSchema> schema;
        db_->currentSchema(schema);
        core::wstring out;
        if (!schema) return u"<none>";
        for (const auto& table : schema->tables()) out += (out.empty() ? u"" : u" ") + table->name();
        return out;
    }
    // Restores a dump of an empty database into the component under test.
    void restoreEmptyDump() {
        const std::string bytes = "\xEF\xBB\xBF{{0,{0}}}";
        auto file = core::create_memory_file();
        file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        file->seek(0, core::seek_begin);
        auto storage = core::open_in_persistence_storage(file.get());
        db_->load(storage.get());
    }
    // A keyed write of one row into Goods through the component under test.
    void keyedWrite() {
        auto row = RecordBuffer::create();
        row->begin({u"Name"});
        row->putString(u"k");
        row->endRow();
        row->reset();
        db_->applyRecordSetSimple(u"Goods", row.get());
    }
    // A restructuring of Goods whose commit the other connection left interrupted after it stored
    // its change list (as a process that died there leaves it); the other connection is gone.
    void leaveAnInterruptedCommit() {
        {
            core::InterfacePtr<DBStructureManager> manager(new DBStructureManager());
            SqlBatchRunner runner(manager.get());
            runner.setEngine(otherStorage_.get());
            core::WideStringStream text(goods_restructured);
            runner.run(text);
            stop_step = "commit.changes-stored";
            core::set_step_observer(&stop_at);
            EXPECT_THROW(manager->commitNewGeneration(nullptr, otherStorage_.get()), core::Exception);
            core::set_step_observer(nullptr);
        }
        closeOther();
        EXPECT_TRUE(storage_->tableExists(u"DBChanges"));
    }

    core::InterfacePtr<DatesWithAHook> dates_{new DatesWithAHook()};
    core::InterfacePtr<DataBaseImpl> db_;
    core::InterfacePtr<lodrix::IDatabase> otherDatabase_;
    core::InterfacePtr<FileEngineStorage> otherStorage_;
    core::InterfacePtr<DBStructureManager> otherManager_{new DBStructureManager()};
    core::InterfacePtr<DataBaseImpl> other_;
};

TEST_F(SchemaChangedFlag, IsReportedOnceAfterEachChangeOfTheSchemaSeenAndNeverWithoutOne) {
    using Step = std::function<void(SchemaChangedFlag&)>;
    const Step nothing = [](SchemaChangedFlag&) {};
    // A restructuring of Goods begun by the component, with the old generation seen.
    const Step restructuring = [](SchemaChangedFlag& t) {
        run(*t.db_, std::u16string(goods_restructured) + u"; SET GENERATION OLD");
    };
    const Step interrupted = [](SchemaChangedFlag& t) { t.leaveAnInterruptedCommit(); };
    struct Case {
        const char* what;
        Step prepare;         // before the flag is taken
        Step change;          // after it was taken
        core::wstring batch;  // then run through a collecting operation
        uint8_t flag;         // what that answers (the next answers 0)
    };
    const Case cases[] = {
        {"data statements", nothing, nothing,
         u"INSERT INTO Goods (Name) VALUES (\"a\"); SELECT G.Name AS Name FROM Goods G", 0},
        {"the old generation chosen outside a restructuring", nothing, nothing, u"SET GENERATION OLD", 0},
        {"a table made by the batch", nothing, nothing, another_table, 1},
        {"a table dropped by a failing batch", nothing, nothing, u"DROP TABLE Goods; GET X", 1},
        {"the new generation chosen in a restructuring", restructuring, nothing, u"SET GENERATION NEW", 1},
        {"the old generation chosen again in a restructuring", restructuring, nothing, u"SET GENERATION OLD", 0},
        {"a new generation's table made while the old generation is seen", restructuring, nothing,
         u"CREATE NEW GENERATION TABLE Other (FIELD ID REF SELF)", 0},
        {"attached again after another connection made a table", nothing,
         [](SchemaChangedFlag& t) {
             t.db_->detach();
             run(*t.other_, another_table);
             ASSERT_EQ(t.db_->attach(t.storage_.get(), t.dates_.get()), 0);
         },
         u"GET NGENERATIONS", 1},
        {"an empty dump restored over a table", nothing, [](SchemaChangedFlag& t) { t.restoreEmptyDump(); },
         u"GET NGENERATIONS", 1},
        {"a rollback takes a restructuring begun in the transaction back", nothing,
         [](SchemaChangedFlag& t) {
             t.db_->beginTransaction();
             EXPECT_EQ(t.collect(goods_restructured), 1);
             t.db_->rollbackTransaction();
         },
         u"GET NGENERATIONS", 1},
        {"a rollback takes a table made in the transaction back", nothing,
         [](SchemaChangedFlag& t) {
             t.db_->beginTransaction();
             EXPECT_EQ(t.collect(another_table), 1);
             t.db_->rollbackTransaction();
         },
         u"GET NGENERATIONS", 1},
        {"a rollback of a data statement", nothing,
         [](SchemaChangedFlag& t) {
             t.db_->beginTransaction();
             EXPECT_EQ(t.collect(u"INSERT INTO Goods (Name) VALUES (\"a\")"), 0);
             t.db_->rollbackTransaction();
         },
         u"GET NGENERATIONS", 0},
        {"a schema loaded again before a batch: another connection made a table", nothing,
         [](SchemaChangedFlag& t) { run(*t.other_, another_table); }, u"SELECT O.ID AS ID FROM Other O", 1},
        {"a schema loaded again when it is asked for: another connection made a table", nothing,
         [](SchemaChangedFlag& t) {
             run(*t.other_, another_table);
             EXPECT_EQ(core::to_utf8(t.tablesSeen()), "Goods Other");
         },
         u"GET NGENERATIONS", 1},
        {"a schema loaded again before a keyed write: another connection made a table", nothing,
         [](SchemaChangedFlag& t) {
             run(*t.other_, another_table);
             t.keyedWrite();
         },
         u"GET NGENERATIONS", 1},
        {"a statement refused: another connection made the table again while it ran", nothing,
         [](SchemaChangedFlag& t) {
             t.dates_->beforeLiteral = [&t] {
                 run(*t.other_, u"RENAME TABLE Goods TO Items; " + std::u16string(goods));
             };
             EXPECT_EQ(t.refusal(u"SELECT G.Name AS Name FROM Goods G WHERE G.Made > DATETIME(2004,2,29)"), 545);
         },
         u"GET NGENERATIONS", 1},
        // Reported although the tables seen are those of the old generation before and after: the
        // generations leave their interrupted state.
        {"an interrupted commit undone by RESTORE", interrupted, nothing, u"RESTORE", 1},
        {"an interrupted commit undone by REMOVE NEW GENERATION", interrupted, nothing, u"REMOVE NEW GENERATION", 1},
        {"the generations counted in an interrupted commit", interrupted, nothing, u"GET NGENERATIONS", 0},
    };
    int way = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(*this);
        collect(u"GET NGENERATIONS");
        c.change(*this);
        try {
            EXPECT_EQ(collect(c.batch, way), c.flag);
        } catch (const DataBaseException& e) {
            // A failing batch ("GET X") still tells what it changed: at the next call.
            EXPECT_EQ(e.messageId(), 495) << core::to_utf8(e.text());
            EXPECT_EQ(collect(u"GET NGENERATIONS"), c.flag);
        }
        EXPECT_EQ(collect(u"GET NGENERATIONS", way), 0) << "reported once";
        way = (way + 1) % 4;
        // The next case starts from a fresh data file.
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
    }
}

}  // namespace
}  // namespace korvane

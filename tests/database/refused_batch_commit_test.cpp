// A batch that fails still commits what its statements did; while a reader keeps the data file
// past the lock wait the engine refuses that commit and takes the batch back. A restructuring that
// the batch began goes with it, and the caller, who hears only the batch's own failure, is told
// so by the next batch (message 597, once); a batch that failed inside a restructuring begun
// before it returns to what the data file holds, and nothing more is said. Where the refused
// commit is the caller's own answer (a batch that did not fail gets the lock conflict, a caller's
// transaction a commit answered false) nothing more is owed.
#include "platform/core/settings.h"
#include "record_writer_support.h"
#include "support/held_reader.h"

// A named namespace: the folder's files are compiled together (unity build).
namespace refused_batch_commit {

using korvane::db_error_statement;
using korvane::testing::FileEngineComponent;

constexpr int32_t restructuring_lost = 597;

const char16_t* const new_goods =
    u"CREATE NEW GENERATION TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(10), FIELD Code NUMERIC(3))";
const char16_t* const new_kept = u"CREATE NEW GENERATION TABLE Kept (FIELD ID REF SELF, FIELD K NUMERIC(6))";
const char16_t* const failing = u"CREATE TABLE W (FIELD B STRING(1025))";
const char16_t* const finish = u"COMMIT NEW GENERATION; REMOVE OLD GENERATION";

// The engine's lock wait made short before the data file is opened, for the life of the test.
class RefusedBatchCommit : public FileEngineComponent {
protected:
    RefusedBatchCommit() { core::current_settings()->set(u"Engine/LockWait", core::null_guid, core::Value(100)); }
    ~RefusedBatchCommit() override { core::current_settings()->remove(u"Engine/LockWait", core::null_guid); }
    void SetUp() override {
        FileEngineComponent::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        run(u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(10)); "
            u"CREATE TABLE Kept (FIELD ID REF SELF, FIELD K NUMERIC(5))");
    }
    // A new data file with a component and a manager of its own.
    void fresh() {
        TearDown();
        db_ = core::InterfacePtr<korvane::DataBaseImpl>(new korvane::DataBaseImpl());
        manager_ = core::InterfacePtr<korvane::DBStructureManager>(new korvane::DBStructureManager());
        SetUp();
    }
    // "ok", "lock conflict" or the message number of the batch's error.
    std::string outcome(const core::wstring& batch) {
        const auto failed = failure([&] { run(batch); });
        if (failed.first == -1) return "ok";
        if (failed.first == korvane::db_error_lock) return "lock conflict";
        if (failed.first != db_error_statement) return "kind " + std::to_string(failed.first);
        return std::to_string(failed.second);
    }
    // The generation copies in the data file.
    std::string copies() {
        std::string found;
        for (const char16_t* name : {u"_GoodsNG", u"_GoodsOG", u"_KeptNG", u"_KeptOG"})
            if (storage_->tableExists(name)) found += " " + core::to_utf8(name);
        return found;
    }
};

TEST_F(RefusedBatchCommit, ARestructuringTheBatchBeganIsSaidLostOnce) {
    struct Step {
        std::u16string batch;
        std::string said;
    };
    const std::string lost = std::to_string(restructuring_lost);
    const std::u16string begun_again = std::u16string(new_goods) + u"; " + finish;
    const struct Case {
        const char* what;
        std::u16string before;  // run before the reader comes
        std::u16string batch;   // fails while the reader keeps the data file
        // The batch's own failure: 286 a table changed outside the new generation being built,
        // 487 a CREATE where only GET, REMOVE and RESTORE may run, 367 STRING(1025).
        const char* failed;
        std::vector<Step> after;
        const char* copies;  // in the data file at the end
    } cases[] = {
        {"a new generation begun in the batch",
         u"",
         std::u16string(new_goods) + u"; " + failing,
         "286",
         {{u"GET NGENERATIONS", lost}, {u"GET NGENERATIONS", "ok"}, {begun_again, "ok"}},
         ""},
        {"a new generation begun and committed in the batch",
         u"",
         std::u16string(new_goods) + u"; COMMIT NEW GENERATION; " + failing,
         "487",
         {{u"REMOVE OLD GENERATION", lost}, {u"GET NGENERATIONS", "ok"}, {begun_again, "ok"}},
         ""},
        {"a new generation begun, then removed in the batch",
         u"",
         std::u16string(new_goods) + u"; REMOVE NEW GENERATION; " + failing,
         "367",
         {{u"GET NGENERATIONS", "ok"}},
         ""},
        {"a new generation begun by a batch that did not fail: the refused commit is its failure",
         u"",
         new_goods,
         "lock conflict",
         {{u"GET NGENERATIONS", "ok"}, {begun_again, "ok"}},
         ""},
        {"a new generation begun before, extended in the batch",
         new_goods,
         std::u16string(new_kept) + u"; " + failing,
         "286",
         {{u"GET NGENERATIONS", "ok"}, {finish, "ok"}},
         ""},
        {"a new generation begun before, committed in the batch",
         new_goods,
         std::u16string(u"COMMIT NEW GENERATION; ") + failing,
         "487",
         {{finish, "ok"}},
         ""},
        {"a new generation begun before, replaced by another in the batch",
         new_goods,
         std::u16string(u"REMOVE NEW GENERATION; ") + new_kept + u"; " + failing,
         "286",
         {{u"GET NGENERATIONS", "ok"}, {finish, "ok"}},
         ""},
        {"a committed generation whose old one the batch removed",
         std::u16string(new_goods) + u"; COMMIT NEW GENERATION",
         std::u16string(u"REMOVE OLD GENERATION; ") + failing,
         "367",
         {{u"REMOVE OLD GENERATION", "ok"}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        ASSERT_FALSE(HasFatalFailure());
        if (!c.before.empty()) run(c.before);
        const std::string copiesBefore = copies();
        {
            const test_support::HeldReader reader((dir_ / "Z7k5.z7d").string());
            ASSERT_TRUE(reader.held());
            // The caller hears the batch's own failure (where it failed), not the refused commit.
            EXPECT_EQ(outcome(c.batch), c.failed);
        }
        // The refused commit took the batch back: the copies are those from before it.
        EXPECT_EQ(copies(), copiesBefore);
        for (const Step& step : c.after) EXPECT_EQ(outcome(step.batch), step.said) << core::to_utf8(step.batch);
        EXPECT_EQ(copies(), c.copies);
    }
}

// A caller's transaction that began a restructuring and whose commit a reader holds off: the
// commit answers false, the restructuring goes with the transaction, and the next batch runs.
TEST_F(RefusedBatchCommit, ACallersRefusedCommitOwesNothingMore) {
    const struct {
        const char* what;
        std::u16string batch;
    } cases[] = {
        {"a new generation begun in the transaction", new_goods},
        {"a batch that failed after beginning one", std::u16string(new_goods) + u"; " + failing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        ASSERT_FALSE(HasFatalFailure());
        db_->beginTransaction();
        outcome(c.batch);
        {
            const test_support::HeldReader reader((dir_ / "Z7k5.z7d").string());
            ASSERT_TRUE(reader.held());
            EXPECT_FALSE(db_->commitTransaction());
        }
        EXPECT_EQ(db_->transactionDepth(), 0);
        EXPECT_EQ(copies(), "");
        EXPECT_EQ(outcome(u"GET NGENERATIONS"), "ok");
        EXPECT_EQ(outcome(std::u16string(new_goods) + u"; " + finish), "ok");
        EXPECT_EQ(copies(), "");
    }
}

}  // namespace refused_batch_commit

// A database component (IDataBase) that answers statement batches from a function of the text:
// the function gives the rows of a SELECT, which come back as the batch's one nested record set.
// It records every text it is given and holds a schema. Keyset cursor tests use it to see their
// page statements whole; the function may be scripted or may run the text on an engine connection.
#pragma once

#include <functional>
#include <vector>

#include "fakes/fake_restructure.h"
#include "interfaces/data_base.h"
#include "platform/core/object.h"
#include "schema/database_exception.h"
#include "schema/record_buffer.h"

namespace korvane::testing {

class FakeSelectDatabase final : public core::Implements<IDataBase> {
public:
    using Answer = std::function<core::InterfacePtr<IRecordReader>(const core::wstring& text)>;

    FakeSelectDatabase(core::InterfacePtr<IDBSchema> schema, Answer answer)
        : schema_(std::move(schema)), answer_(std::move(answer)) {}
    // Answers with the whole batch result (one row per reporting statement) that `batch` gives.
    using BatchAnswer = std::function<core::InterfacePtr<IRecordReader>(const core::wstring& text)>;
    explicit FakeSelectDatabase(BatchAnswer batch) : batch_(std::move(batch)) {}

    std::vector<core::wstring> statements;
    // The parameters each statement given as a LiteralTextBuffer carried (none for a text).
    std::vector<std::map<core::wstring, StatementParameter>> statementParameters;

    int32_t openMode() override { return 0; }
    void currentSchema(core::InterfacePtr<IDBSchema>& out) override { out = schema_; }
    void executeString(core::InterfacePtr<IRecordReader>& out, const core::wstring& text) override {
        statements.push_back(text);
        if (batch_) {
            out = batch_(text);
            return;
        }
        core::InterfacePtr<IRecordReader> rows = answer_(text);
        auto batch = RecordBuffer::create();
        batch->begin({u""});
        if (rows) {
            // The batch takes the rows over; a copy keeps the answer's own set untouched.
            auto copy = RecordBuffer::create();
            copy->begin(rows->columnNames());
            rows->reset();
            while (rows->next()) {
                for (int32_t c = 0; c < rows->columnCount(); ++c) copy->copyValue(rows.get(), c, 0);
                copy->endRow();
            }
            batch->putTable(copy.get());
        } else {
            batch->putNull();
        }
        batch->endRow();
        out = core::InterfacePtr<IRecordReader>(batch.get());
    }

    // A statement is answered as a text is (its text recorded, its batch from the answer); a
    // failure set with failNextStatements is raised instead, once per statement.
    void executeStatement(core::InterfacePtr<IRecordReader>& out, const LiteralTextBuffer& statement) override {
        statementParameters.resize(statements.size());
        statementParameters.push_back(statement.parameters);
        if (statementFailures_ > 0) {
            --statementFailures_;
            statements.push_back(statement.str());
            throw DataBaseException(statementFailureCode_, u"the statement failed");
        }
        executeString(out, statement.str());
    }
    // The next `count` statements fail with a database error of `code`.
    void failNextStatements(int32_t count, int32_t code = db_error_internal) {
        statementFailures_ = count;
        statementFailureCode_ = code;
    }
    // The next `count` releases of an engine hold fail after they have lowered the count, as the
    // component's do when ending the engine's read state fails.
    void failNextReleases(int32_t count) { releaseFailures_ = count; }
    int32_t acquireCalls = 0;
    int32_t releaseCalls = 0;
    void executeRope(core::InterfacePtr<IRecordReader>&, const core::WideRope&) override { refuse(); }
    void executeStream(core::InterfacePtr<IRecordReader>&, core::WideInputStream&) override { refuse(); }
    int32_t beginTransaction() override { return 0; }
    bool commitTransaction() override { return true; }
    void rollbackTransaction() override {}
    int32_t transactionDepth() override { return 0; }
    void applyRecordSet(const core::wstring&, IRecordReader*, core::IUnknown*) override { refuse(); }
    int32_t beginHold() override { return 0; }
    int32_t endHold() override { return 0; }
    void applyRecordSetSimple(const core::wstring&, IRecordReader*) override { refuse(); }
    void openCursorOnStatement(core::InterfacePtr<IKeysetCursor>&, const LiteralTextBuffer&,
                               const std::vector<KeySpec>&) override {
        refuse();
    }
    void openCursor(core::InterfacePtr<IKeysetCursor>&, const core::wstring&, const std::vector<KeySpec>&) override {
        refuse();
    }
    int32_t enterScope() override {
        ++acquireCalls;
        ++holds_;
        return 0;
    }
    // Without a hold: the component's error 3.
    int32_t leaveScope() override {
        ++releaseCalls;
        if (holds_ == 0) throw DataBaseException(3, {});
        --holds_;
        if (releaseFailures_ > 0) {
            --releaseFailures_;
            throw DataBaseException(db_error_internal, u"ending the read state failed");
        }
        return holds_;
    }
    int32_t scopeCount() override { return holds_; }
    void executeStatementCollect(core::InterfacePtr<IRecordReader>&, const LiteralTextBuffer&,
                                 core::InterfacePtr<IChangeSet>&, uint8_t&) override {
        refuse();
    }
    void executeRopeCollect(core::InterfacePtr<IRecordReader>&, const core::WideRope&, core::InterfacePtr<IChangeSet>&,
                            uint8_t&) override {
        refuse();
    }
    void executeStreamCollect(core::InterfacePtr<IRecordReader>&, core::WideInputStream&,
                              core::InterfacePtr<IChangeSet>&, uint8_t&) override {
        refuse();
    }
    void executeStringCollect(core::InterfacePtr<IRecordReader>& out, const core::wstring& text,
                              core::InterfacePtr<IChangeSet>&, uint8_t&) override {
        executeString(out, text);
    }
    void takeChangeSet(core::InterfacePtr<IChangeSet>& out) override { out = nullptr; }

private:
    [[noreturn]] static void refuse() { throw DataBaseException(db_error_internal, u"not part of the fake"); }

    core::InterfacePtr<IDBSchema> schema_;
    Answer answer_;
    BatchAnswer batch_;
    int32_t holds_ = 0;
    int32_t statementFailures_ = 0;
    int32_t statementFailureCode_ = db_error_internal;
    int32_t releaseFailures_ = 0;
};

// An infobase whose database component is a FakeSelectDatabase; its right check grants every
// right while `readable` is set, none otherwise.
class SelectDatabaseInfoBase final : public InfoBaseStandIn {
public:
    core::InterfacePtr<FakeSelectDatabase> db;
    bool readable = false;
    bool hasRight(const core::GUID&, const core::GUID&) override { return readable; }
    void openDatabase(int32_t) override {}
    void closeDatabase() override {}
    core::InterfacePtr<IDataBase> database() override { return core::InterfacePtr<IDataBase>(db.get()); }
    core::InterfacePtr<IObjectNumbers> objectNumbers() override { return nullptr; }
};

// The batch result of a statement that reports its row count (a SELECT ... INTO).
inline core::InterfacePtr<IRecordReader> count_batch(int32_t count) {
    auto batch = RecordBuffer::create();
    batch->begin({u""});
    batch->putInt32(count);
    batch->endRow();
    return core::InterfacePtr<IRecordReader>(batch.get());
}

// The batch result of an INSERT into a table without a key field: a nested record set whose one
// row holds the number of rows inserted.
inline core::InterfacePtr<IRecordReader> nested_count_batch(int32_t count) {
    auto rows = RecordBuffer::create();
    rows->begin({u""});
    rows->putInt32(count);
    rows->endRow();
    auto batch = RecordBuffer::create();
    batch->begin({u""});
    batch->putTable(rows.get());
    batch->endRow();
    return core::InterfacePtr<IRecordReader>(batch.get());
}

}  // namespace korvane::testing

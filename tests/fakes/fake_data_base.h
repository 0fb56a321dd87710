// A database component that records the statements it is given and answers scripted rows, a
// schema and a caller change set; every other operation does nothing. For the objects that run
// single statements through IDataBase before the statement side runs them end to end.
#pragma once

#include <vector>

#include "interfaces/data_base.h"
#include "platform/core/object.h"

namespace fakes {

// Stands between a test and the object it exercises: the test fills the ToAnswer fields first,
// lets the object run its statements, then reads statements and changesTaken. Only
// executeStatement and executeString record their text and return the scripted rows. The rope,
// stream, collecting and cursor calls just null their output and leave no trace. Answers are not
// used up, so repeated calls hand out the same objects.
class FakeDataBase final : public core::Implements<korvane::IDataBase> {
public:
    int32_t openMode() override { return 0; }
    void currentSchema(core::InterfacePtr<korvane::IDBSchema>& out) override { out = schemaToAnswer; }
    void executeStatement(core::InterfacePtr<korvane::IRecordReader>& out,
                          const korvane::LiteralTextBuffer& statement) override {
        // Kept as plain text in the list shared with executeString, so the order of calls across
        // both methods is preserved.
        statements.push_back(statement.str());
        out = rowsToAnswer;
        // The same reader is returned for each statement, and an earlier caller may have read it
        // to the end; the reset lets this one start again. With no rows scripted the reader is
        // null and there is nothing to reset.
        if (out) out->reset();
    }
    void executeRope(core::InterfacePtr<korvane::IRecordReader>& out, const core::WideRope&) override { out = nullptr; }
    void executeStream(core::InterfacePtr<korvane::IRecordReader>& out, core::WideInputStream&) override {
        out = nullptr;
    }
    void executeString(core::InterfacePtr<korvane::IRecordReader>& out, const core::wstring& text) override {
        statements.push_back(text);
        out = rowsToAnswer;
    }
    int32_t beginTransaction() override { return 0; }
    bool commitTransaction() override { return true; }
    void rollbackTransaction() override {}
    // No depth is counted, so this stays 0 even between beginTransaction and commitTransaction.
    int32_t transactionDepth() override { return 0; }
    // The record set is dropped without being noted in statements.
    void applyRecordSet(const core::wstring&, korvane::IRecordReader*, core::IUnknown*) override {}
    int32_t beginHold() override { return 0; }
    int32_t endHold() override { return 0; }
    void applyRecordSetSimple(const core::wstring&, korvane::IRecordReader*) override {}
    void openCursorOnStatement(core::InterfacePtr<korvane::IKeysetCursor>& out, const korvane::LiteralTextBuffer&,
                               const std::vector<korvane::KeySpec>&) override {
        out = nullptr;
    }
    void openCursor(core::InterfacePtr<korvane::IKeysetCursor>& out, const core::wstring&,
                    const std::vector<korvane::KeySpec>&) override {
        out = nullptr;
    }
    int32_t enterScope() override { return 0; }
    int32_t leaveScope() override { return 0; }
    int32_t scopeCount() override { return 0; }
    void executeStatementCollect(core::InterfacePtr<korvane::IRecordReader>& out, const korvane::LiteralTextBuffer&,
                                 core::InterfacePtr<korvane::IChangeSet>&, uint8_t&) override {
        // Only the reader is set; the caller's change set and flag keep the values they came with.
        out = nullptr;
    }
    void executeRopeCollect(core::InterfacePtr<korvane::IRecordReader>& out, const core::WideRope&,
                            core::InterfacePtr<korvane::IChangeSet>&, uint8_t&) override {
        out = nullptr;
    }
    void executeStreamCollect(core::InterfacePtr<korvane::IRecordReader>& out, core::WideInputStream&,
                              core::InterfacePtr<korvane::IChangeSet>&, uint8_t&) override {
        out = nullptr;
    }
    void executeStringCollect(core::InterfacePtr<korvane::IRecordReader>& out, const core::wstring&,
                              core::InterfacePtr<korvane::IChangeSet>&, uint8_t&) override {
        out = nullptr;
    }
    void takeChangeSet(core::InterfacePtr<korvane::IChangeSet>& out) override {
        // Counted even when no change set is scripted. The scripted one is not given up, so two
        // calls return the same set and leave the count at 2.
        ++changesTaken;
        out = changesToAnswer;
    }

    // Each of the three answers is null until the test sets it, and the caller then receives null.
    core::InterfacePtr<korvane::IDBSchema> schemaToAnswer;
    core::InterfacePtr<korvane::IRecordReader> rowsToAnswer;
    core::InterfacePtr<korvane::IChangeSet> changesToAnswer;
    std::vector<core::wstring> statements;
    int changesTaken = 0;
};

}  // namespace fakes

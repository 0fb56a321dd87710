// korvane::KeysetCursor: pages through the rows of a SELECT in the order of its key columns
// without keeping anything open in the database. Every page is a new SELECT TOP n whose condition
// is extended by a keyset predicate from the first or last row of the page in hand.
#pragma once

#include <utility>
#include <vector>

#include "dataaccess/keyset_predicates.h"
#include "dataaccess/select_statement_shape.h"
#include "interfaces/data_base.h"
#include "platform/core/object.h"

namespace korvane {

class KeysetCursor : public core::Implements<IKeysetCursor, IKeysetCursorOpen> {
public:
    KeysetCursor();
    ~KeysetCursor() override;

    // IKeysetCursorOpen
    void open(const core::wstring& text, const std::vector<KeySpec>& keySpecs, IDataBase* database) override;

    // IKeysetCursor
    void fetchFirst(core::InterfacePtr<IRecordReader>& out, uint32_t n) override;
    void fetchLast(core::InterfacePtr<IRecordReader>& out, uint32_t n) override;
    void fetchNext(core::InterfacePtr<IRecordReader>& out, uint32_t n) override;
    void fetchPrevious(core::InterfacePtr<IRecordReader>& out, uint32_t n) override;
    void fetchCurrent(core::InterfacePtr<IRecordReader>& out, uint32_t n) override;
    void currentPosition(core::InterfacePtr<ICursorPosition>& out) override;
    void fetchFromPosition(core::InterfacePtr<IRecordReader>& out, ICursorPosition* position, uint32_t n) override;
    void fetchToPosition(core::InterfacePtr<IRecordReader>& out, ICursorPosition* position, uint32_t n) override;

    // The keys in force, the record id appended when the cursor added it (for tests and callers
    // that show the order).
    const std::vector<CursorKey>& keys() const { return keyColumns_; }

private:
    enum class Order { forward, reversed };

    void prepareKeys();
    void appendRecordIdKey(const std::vector<core::wstring>& names);
    core::wstring head(uint32_t n) const;
    core::wstring plainTail() const;
    core::wstring splicedTail(const core::wstring& predicate) const;
    core::wstring orderByText(Order order) const;
    core::wstring pageText(uint32_t n, const KeyPredicate& predicate, Order order) const;
    // Runs a page; null for an empty page. A non-empty page becomes the current one.
    core::InterfacePtr<IRecordReader> runPage(const core::wstring& text, Order order);
    core::InterfacePtr<IRecordReader> rowsOf(const core::wstring& text);
    core::InterfacePtr<IRecordReader> keyValuesOfCurrentRow(IRecordReader* rows) const;
    void rememberBoundaryKeys(IRecordReader* rows);
    core::InterfacePtr<IRecordReader> keysFromPosition(ICursorPosition* position) const;
    void fetchBefore(core::InterfacePtr<IRecordReader>& out, uint32_t n, bool inclusive);
    void requireOpen() const;
    void rememberNamedTables();
    void refuseRenamedTables();

    IDataBase* database_ = nullptr;  // not counted: the component outlives its cursors
    std::vector<KeySpec> keySpecs_;
    SelectStatementShape shape_;
    core::InterfacePtr<IRecordReader> firstRowKeys_;
    core::InterfacePtr<IRecordReader> lastRowKeys_;
    std::vector<CursorKey> keyColumns_;
    core::InterfacePtr<IDBSchema> schema_;
    // The tables the statement names (folded name, table number) as they were at the opening: a
    // name that later denotes another table (a rename chain) ends the cursor with message 545.
    std::vector<std::pair<core::wstring, int32_t>> namedTables_;
};

}  // namespace korvane

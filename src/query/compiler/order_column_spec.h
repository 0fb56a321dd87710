// OrderColumnSpec, one column of a sort, grouping or hierarchy order over the rows of a record
// set; the lists of them a run hands to its result; and the row node of a hierarchy that the
// attaching of child rows builds.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "interfaces/record_set.h"
#include "interfaces/table_record_ref.h"
#include "platform/core/unknown.h"

namespace korvane::query {

struct OrderColumnSpec {
    uint8_t flags = 0;  // bit 0 descending, bit 1 a hierarchy spec
    core::InterfacePtr<IRecordReader> ownReader;
    int32_t ownColumn = -1;
    int32_t ownReserved = -1;
    core::InterfacePtr<IRecordReader> parentReader;
    int32_t parentColumn = -1;
    int32_t fieldIndex = -1;
    core::InterfacePtr<IRecordReader> rowReader;
    int32_t column = -1;
    int32_t columnReserved = -1;
    int32_t columnCount = 0;
    int32_t groupingNumber = -1;
    bool reversed = false;

    bool descending() const { return (flags & 1) != 0; }
};

// A list of specs with the readers they use (each once).
struct OrderColumnSpecList {
    std::vector<OrderColumnSpec> specs;
    std::set<IRecordReader*> readers;
    std::vector<core::InterfacePtr<IRecordReader>> heldReaders;

    void addReader(IRecordReader* reader) {
        if (reader && readers.insert(reader).second) heldReaders.emplace_back(reader);
    }
};

// One row of a hierarchy: its row index in the record set and its children (made on first use).
struct ResultRowNode {
    explicit ResultRowNode(int32_t row) : row(row) {}
    ResultRowNode(const ResultRowNode&) = delete;
    ResultRowNode& operator=(const ResultRowNode&) = delete;
    ~ResultRowNode();
    int32_t row = -1;
    std::unique_ptr<std::vector<std::shared_ptr<ResultRowNode>>> children;
};

// Reads the reference of a column of a row; false when the row or the reference cannot be read.
bool read_row_reference(IRecordReader* reader, int32_t row, int32_t column, TableRecordRef& out);

// Whether the candidate row's parent reference orders before `reference` (the spec's parent
// reader and column; bit 0 of its flags reverses the order). A candidate without a parent
// reference is first in ascending order and never before in descending order.
bool parent_reference_less(const ResultRowNode& candidate, const TableRecordRef& reference,
                           const OrderColumnSpec& spec);

}  // namespace korvane::query

// The value order of result cells and rows, CellValue, and the walk of the result tree. The readers
// are positioned before every read, since both cells may lie in one reader.
#include "query/compiler/result_tree.h"

#include <algorithm>
#include <cassert>

#include "platform/core/case_fold.h"
#include "query/compiler/value_order.h"

namespace korvane::query {

namespace {

int sign_of(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int compare_bytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    return sign_of(core::compare(std::string_view(reinterpret_cast<const char*>(a.data()), a.size()),
                                 std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
}

// Reads one cell of a kind into `out`; false when the getter reads nothing.
template <class T, class Get>
bool read_at(IRecordReader* reader, int32_t row, T& out, Get get) {
    reader->seek(row);
    return get(reader, out);
}

// Orders two read-or-not values: neither read 0, only B read -1, only A read 1.
template <class T, class Get, class Order>
int compare_read(IRecordReader* a, int32_t rowA, IRecordReader* b, int32_t rowB, Get get, Order order) {
    T valueA{}, valueB{};
    const bool readA = read_at(a, rowA, valueA, get);
    const bool readB = read_at(b, rowB, valueB, [&](IRecordReader* r, T& v) { return get(r, v, true); });
    if (!readA && !readB) return 0;
    if (!readA) return -1;
    if (!readB) return 1;
    return order(valueA, valueB);
}

}  // namespace

int compare_values_by_type(IRecordReader* readerA, int32_t rowA, int32_t columnA, IRecordReader* readerB,
                           int32_t rowB, int32_t columnB) {
    readerA->seek(rowA);
    const int32_t typeA = readerA->typeKind(columnA);
    readerB->seek(rowB);
    const int32_t typeB = readerB->typeKind(columnB);
    if (typeA != typeB) return typeA < typeB ? -1 : 1;

    // `second` tells which column the getter reads.
    auto column = [&](bool second) { return second ? columnB : columnA; };
    switch (typeA) {
        case cell_boolean:
            return compare_read<bool>(
                readerA, rowA, readerB, rowB,
                [&](IRecordReader* r, bool& v, bool second = false) { return r->getBoolean(column(second), v); },
                [](bool a, bool b) { return static_cast<int>(a) - static_cast<int>(b); });
        case cell_numeric:
            return compare_read<core::Numeric>(
                readerA, rowA, readerB, rowB,
                [&](IRecordReader* r, core::Numeric& v, bool second = false) {
                    return r->getNumeric(column(second), v);
                },
                [](const core::Numeric& a, const core::Numeric& b) { return sign_of(core::Numeric::compare(a, b)); });
        case cell_datetime:
            return compare_read<core::Date>(
                readerA, rowA, readerB, rowB,
                [&](IRecordReader* r, core::Date& v, bool second = false) {
                    return r->getDateTime(column(second), v);
                },
                date_order);
        case cell_string:
            return compare_read<core::wstring>(
                readerA, rowA, readerB, rowB,
                [&](IRecordReader* r, core::wstring& v, bool second = false) {
                    return r->getString(column(second), v);
                },
                [](const core::wstring& a, const core::wstring& b) { return sign_of(core::compare_nocase(a, b)); });
        case cell_binary:
        case cell_rowversion:
            return compare_read<std::vector<uint8_t>>(
                readerA, rowA, readerB, rowB,
                [&](IRecordReader* r, std::vector<uint8_t>& v, bool second = false) {
                    return r->getBinaryBytes(column(second), v);
                },
                compare_bytes);
        case cell_reference:
            return compare_read<TableRecordRef>(
                readerA, rowA, readerB, rowB,
                [&](IRecordReader* r, TableRecordRef& v, bool second = false) {
                    return r->getReference(column(second), v);
                },
                ref_order);
        default:
            return 0;
    }
}

int compare_rows(const std::vector<OrderColumnSpec>& specs, int32_t rowA, int32_t rowB, size_t first, size_t last) {
    for (size_t c = first; c < last; ++c) {
        const OrderColumnSpec& spec = specs[c];
        IRecordReader* reader = spec.rowReader.get();
        int r = compare_values_by_type(reader, rowA, spec.column, reader, rowB, spec.column);
        if (spec.reversed) r = -r;
        if (spec.descending()) r = -r;
        if (r != 0) return r;
    }
    return 0;
}

// ---- CellValue

int CellValue::compare(const CellValue& other) const {
    if (kind == cell_null || other.kind == cell_null) {
        if (kind == other.kind) return 0;
        return kind == cell_null ? -1 : 1;
    }
    if (kind != other.kind) return kind < other.kind ? -1 : 1;
    switch (kind) {
        case cell_boolean: return static_cast<int>(flag) - static_cast<int>(other.flag);
        case cell_numeric: return sign_of(core::Numeric::compare(number, other.number));
        case cell_datetime: return date_order(date, other.date);
        case cell_string: return sign_of(core::compare_nocase(text, other.text));
        case cell_binary: return compare_bytes(bytes, other.bytes);
        case cell_reference: return ref_order(ref, other.ref);
        default: return 0;
    }
}

void CellValue::write(IRecordWriter& writer) const {
    switch (kind) {
        case cell_undefined: return writer.putUndefined();
        case cell_boolean: return writer.putBoolean(flag);
        case cell_numeric: return writer.putNumeric(number);
        case cell_datetime: return writer.putDateTime(date);
        case cell_string: return writer.putString(text);
        case cell_binary: return writer.putBinary(bytes);
        case cell_reference: return writer.putReference(ref);
        default: return writer.putNull();
    }
}

CellValue CellValue::read(IRecordReader& reader, int32_t column) {
    CellValue value;
    const int32_t type = reader.typeKind(column);
    bool read = true;
    switch (type) {
        case cell_undefined: break;
        case cell_boolean: read = reader.getBoolean(column, value.flag); break;
        case cell_numeric: read = reader.getNumeric(column, value.number); break;
        case cell_datetime: read = reader.getDateTime(column, value.date); break;
        case cell_string: read = reader.getString(column, value.text); break;
        case cell_binary:
        case cell_rowversion: read = reader.getBinaryBytes(column, value.bytes); break;
        case cell_reference: read = reader.getReference(column, value.ref); break;
        default: read = false; break;
    }
    value.kind = read ? type : cell_null;
    return value;
}

// ---- the tree

int32_t RecordSetRowCopier::copyRow(int32_t row) {
    // The values are read into a copy first: writing may move the reader's storage.
    reader_->seek(row);
    std::vector<CellValue> cells;
    const int32_t columns = reader_->columnCount();
    cells.reserve(static_cast<size_t>(columns));
    for (int32_t c = 0; c < columns; ++c) cells.push_back(CellValue::read(*reader_, c));
    for (const CellValue& cell : cells) cell.write(*writer_);
    writer_->endRow();
    return reader_->rowCount() - 1;
}

bool ResultRowRef::hasChildren() const { return children && !children->nodes.empty(); }

std::shared_ptr<ResultTreeLevel> ResultTreeLevel::deepCopy() const {
    auto copy = std::make_shared<ResultTreeLevel>();
    for (const ResultRowRef& node : nodes) {
        ResultRowRef row = node;
        if (node.children) row.children = node.children->deepCopy();
        copy->nodes.push_back(std::move(row));
    }
    return copy;
}

int32_t fillRowList(IRecordReader* rows, ResultTreeLevel& level) {
    const int32_t count = rows ? rows->rowCount() : 0;
    for (int32_t row = 0; row < count; ++row) level.nodes.push_back(ResultRowRef{row, nullptr, 0, 0});
    return std::max(count, 0);
}

void sort_level_rows(ResultTreeLevel& level, const RowOrderLess& less) {
    level.nodes.sort([&](const ResultRowRef& a, const ResultRowRef& b) { return less(a.row, b.row); });
}

ResultTreeIterator::ResultTreeIterator(ResultTreeLevel* level, bool atEnd, int32_t mode)
    : level_(level), current_(atEnd ? level->nodes.end() : level->nodes.begin()), mode_(mode) {
    assert(level);
}

ResultTreeIterator::ResultTreeIterator(const ResultTreeIterator& other)
    : level_(other.level_),
      current_(other.current_),
      child_(other.child_ ? std::make_unique<ResultTreeIterator>(*other.child_) : nullptr),
      mode_(other.mode_) {}

ResultTreeIterator& ResultTreeIterator::operator=(const ResultTreeIterator& other) {
    if (this == &other) return *this;
    level_ = other.level_;
    current_ = other.current_;
    child_ = other.child_ ? std::make_unique<ResultTreeIterator>(*other.child_) : nullptr;
    mode_ = other.mode_;
    return *this;
}

ResultTreeIterator ResultTreeIterator::begin(ResultTreeLevel* level, int32_t mode) {
    ResultTreeIterator it(level, false, mode);
    it.skip();
    return it;
}

ResultTreeIterator ResultTreeIterator::end(ResultTreeLevel* level, int32_t mode) {
    return ResultTreeIterator(level, true, mode);
}

bool ResultTreeIterator::hidden(const ResultRowRef& row) const {
    return (mode_ & 0x20) != 0 && (row.flags & row_hidden) != 0;
}

bool ResultTreeIterator::mayEnter(const ResultRowRef& row) const {
    if (hidden(row) || !row.hasChildren()) return false;
    if ((mode_ & 0x02) != 0) return (row.flags & row_transparent) != 0;  // 0x02 here always comes with 0x01
    if ((mode_ & 0x04) != 0) return (row.flags & (row_hierarchy_total | row_transparent | row_overall_total)) != 0;
    if ((mode_ & 0x08) != 0) return (row.flags & row_hierarchy_total) != 0;
    return true;
}

bool ResultTreeIterator::rejected(const ResultRowRef& row) const {
    const uint16_t flags = row.flags;
    const bool isHidden = hidden(row);
    const bool total = (flags & (row_group_total | row_hierarchy_total | row_overall_total)) != 0;
    const int32_t m = mode_;
    if ((m & 0x10) && (m & 0x01)) return (flags & (row_transparent | row_unshown)) != 0 || isHidden;
    if (m & 0x10) return false;
    if (m & 0x08) return (flags & row_hierarchy_total) != 0 || isHidden;
    if ((m & 0x01) && (m & 0x06)) return (flags & row_transparent) != 0 || !total || isHidden;
    if (m & 0x01) return (flags & (row_transparent | row_unshown)) != 0 || isHidden;
    if (m & 0x06) return !total || isHidden;
    return false;
}

void ResultTreeIterator::step() {
    assert(!atEnd());
    if ((mode_ & 0x02) != 0 && (mode_ & 0x01) == 0) {
        ++current_;
        return;
    }
    ResultRowRef& row = *current_;
    if (child_) {
        child_->seek();
        if (child_->atEnd()) {
            child_.reset();
            ++current_;
        }
        return;
    }
    if (!mayEnter(row)) {
        ++current_;
        return;
    }
    auto child = std::make_unique<ResultTreeIterator>(begin(row.children.get(), mode_));
    if (child->atEnd()) {
        ++current_;
        return;
    }
    child_ = std::move(child);
}

void ResultTreeIterator::skip() {
    while (!atEnd() && rejected(currentNode())) step();
}

void ResultTreeIterator::seek() {
    step();
    skip();
}

const ResultTreeIterator& ResultTreeIterator::deepest() const {
    const ResultTreeIterator* it = this;
    while (it->child_) it = it->child_.get();
    return *it;
}

ResultRowRef& ResultTreeIterator::currentNode() const {
    const ResultTreeIterator& it = deepest();
    assert(!it.atEnd());
    return *it.current_;
}

int32_t ResultTreeIterator::depth() const {
    const bool skipTransparent = (mode_ & 0x01) != 0;
    if (skipTransparent && !atEnd() && (currentNode().flags & row_transparent) != 0) return 0;
    int32_t levels = 0;
    for (const ResultTreeIterator* it = this; it->child_; it = it->child_.get()) {
        if (skipTransparent && (it->current_->flags & row_transparent) != 0) continue;
        ++levels;
    }
    return levels;
}

bool operator==(const ResultTreeIterator& a, const ResultTreeIterator& b) {
    const ResultTreeIterator* x = &a;
    const ResultTreeIterator* y = &b;
    while (x && y) {
        if (x->current_ != y->current_) return false;
        x = x->child_.get();
        y = y->child_.get();
    }
    return x == nullptr && y == nullptr;
}

}  // namespace korvane::query

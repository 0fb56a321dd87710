// The value order of result cells and rows, CellValue, and the walk of the result tree. The readers
// are positioned before every read, since both cells may lie in one reader.
#include "query/compiler/result_tree.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

#include "platform/core/case_fold.h"
#include "query/compiler/value_order.h"

namespace korvane::query {

namespace {

int sign_of(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int compare_bytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    return sign_of(core::compare(std::string_view(reinterpret_cast<const char*>(a.data()), a.size()),
                                 std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
}

// The strings and byte strings of the keys of one sort, end to end, so that reading the keys of a
// level allocates a few times, not once per cell; strings are kept folded for case, so that the
// comparisons compare them exactly.
struct KeyTexts {
    core::wstring units;
    std::vector<uint8_t> bytes;
    core::wstring text;  // the string being read
};

}  // namespace

// RowKeyCells::Cell derives from the cell below, so it is not in an unnamed namespace (a class with
// external linkage must not have a base of one).
namespace result_tree_keys {

// One cell of a sort key: the cell's type code, whether its getter read it, and the value read
// (bytes of a trivially copied value, or the place of a string in the key texts).
struct KeyCell {
    alignas(16) unsigned char value[32];
    int32_t type = cell_null;
    bool read = false;
    // In the first cell of a sort entry, the position of the entry's row (in the cell's padding,
    // so that entries stay small as the merges move them).
    uint32_t entryIndex = 0;

    template <class T>
    void set(const T& v) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof value);
        std::memcpy(value, &v, sizeof v);
    }
    template <class T>
    T get() const {
        T v;
        std::memcpy(&v, value, sizeof v);
        return v;
    }
};

}  // namespace result_tree_keys

namespace {

using result_tree_keys::KeyCell;

struct TextPlace {
    size_t offset;
    size_t length;
};

template <class T, class Get>
void read_as(KeyCell& cell, Get get) {
    T value{};
    cell.read = get(value);
    if (cell.read) cell.set(value);
}

// The cell of the reader's current row.
KeyCell read_key_cell(IRecordReader& reader, int32_t column, KeyTexts& texts) {
    KeyCell cell;
    cell.type = reader.typeKind(column);
    switch (cell.type) {
        case cell_boolean: read_as<bool>(cell, [&](bool& v) { return reader.getBoolean(column, v); }); break;
        case cell_numeric:
            read_as<core::Numeric>(cell, [&](core::Numeric& v) { return reader.getNumeric(column, v); });
            break;
        case cell_datetime:
            read_as<core::Date>(cell, [&](core::Date& v) { return reader.getDateTime(column, v); });
            break;
        case cell_string:
            read_as<TextPlace>(cell, [&](TextPlace& place) {
                if (!reader.getString(column, texts.text)) return false;
                place = {texts.units.size(), texts.text.size()};
                for (char16_t c : texts.text) texts.units.push_back(core::fold_char(c));
                return true;
            });
            break;
        case cell_binary:
        case cell_rowversion:
            read_as<TextPlace>(cell, [&](TextPlace& place) {
                std::vector<uint8_t> bytes;
                if (!reader.getBinaryBytes(column, bytes)) return false;
                place = {texts.bytes.size(), bytes.size()};
                texts.bytes.insert(texts.bytes.end(), bytes.begin(), bytes.end());
                return true;
            });
            break;
        case cell_reference:
            read_as<TableRecordRef>(cell, [&](TableRecordRef& v) { return reader.getReference(column, v); });
            break;
        default: break;  // kinds without a value compare equal
    }
    return cell;
}

// By type code; within a code an unread cell first, then the values (strings and byte strings in
// the texts each cell was read into).
int compare_key_cells(const KeyCell& a, const char16_t* unitsA, const uint8_t* bytesA, const KeyCell& b,
                      const char16_t* unitsB, const uint8_t* bytesB) {
    if (a.type != b.type) return a.type < b.type ? -1 : 1;
    if (!a.read || !b.read) return a.read == b.read ? 0 : (a.read ? 1 : -1);
    switch (a.type) {
        case cell_boolean: return static_cast<int>(a.get<bool>()) - static_cast<int>(b.get<bool>());
        case cell_numeric: return sign_of(core::Numeric::compare(a.get<core::Numeric>(), b.get<core::Numeric>()));
        case cell_datetime: return date_order(a.get<core::Date>(), b.get<core::Date>());
        case cell_string: {
            const auto x = a.get<TextPlace>();
            const auto y = b.get<TextPlace>();
            return sign_of(core::wstring_view(unitsA + x.offset, x.length)
                               .compare(core::wstring_view(unitsB + y.offset, y.length)));
        }
        case cell_binary:
        case cell_rowversion: {
            const auto x = a.get<TextPlace>();
            const auto y = b.get<TextPlace>();
            return sign_of(core::compare(std::string_view(reinterpret_cast<const char*>(bytesA) + x.offset, x.length),
                                         std::string_view(reinterpret_cast<const char*>(bytesB) + y.offset, y.length)));
        }
        case cell_reference: return ref_order(a.get<TableRecordRef>(), b.get<TableRecordRef>());
        default: return 0;
    }
}

int compare_key_cells(const KeyCell& a, const KeyCell& b, const KeyTexts& texts) {
    return compare_key_cells(a, texts.units.data(), texts.bytes.data(), b, texts.units.data(), texts.bytes.data());
}

// One key's parts: its cells and the texts their places point into.
struct KeyParts {
    const KeyCell* cells;
    size_t count;
    const char16_t* units;
    const uint8_t* bytes;
    bool withReader;
};

// The order of two keys (RowKeyCells::compare).
int compare_key_parts(const KeyParts& a, const KeyParts& b) {
    if (!a.withReader || !b.withReader) return a.withReader == b.withReader ? 0 : (a.withReader ? 1 : -1);
    const size_t count = std::min(a.count, b.count);
    for (size_t i = 0; i < count; ++i) {
        const int order = compare_key_cells(a.cells[i], a.units, a.bytes, b.cells[i], b.units, b.bytes);
        if (order != 0) return order;
    }
    return 0;
}

int oriented(int order, const OrderColumnSpec& spec) {
    if (spec.reversed) order = -order;
    if (spec.descending()) order = -order;
    return order;
}

}  // namespace

int compare_values_by_type(IRecordReader* readerA, int32_t rowA, int32_t columnA, IRecordReader* readerB, int32_t rowB,
                           int32_t columnB) {
    KeyTexts texts;
    readerA->seek(rowA);
    const KeyCell a = read_key_cell(*readerA, columnA, texts);
    readerB->seek(rowB);
    const KeyCell b = read_key_cell(*readerB, columnB, texts);
    return compare_key_cells(a, b, texts);
}

// ---- RowKeyCells

struct RowKeyCells::Cell : result_tree_keys::KeyCell {};

RowKeyCells::RowKeyCells() = default;
// The string being read is scratch of `read`: a copy of the key leaves it behind.
RowKeyCells::RowKeyCells(const RowKeyCells& other)
    : cells_(other.cells_), units_(other.units_), bytes_(other.bytes_), withReader_(other.withReader_) {}
RowKeyCells::RowKeyCells(RowKeyCells&& other) noexcept = default;
RowKeyCells& RowKeyCells::operator=(const RowKeyCells& other) {
    if (this == &other) return *this;
    cells_ = other.cells_;
    units_ = other.units_;
    bytes_ = other.bytes_;
    withReader_ = other.withReader_;
    return *this;
}
RowKeyCells& RowKeyCells::operator=(RowKeyCells&& other) noexcept = default;
RowKeyCells::~RowKeyCells() = default;

void RowKeyCells::read(IRecordReader* reader, int32_t row, int32_t firstCell, int32_t count) {
    cells_.clear();
    units_.clear();
    bytes_.clear();
    withReader_ = reader != nullptr;
    if (reader == nullptr) return;
    reader->seek(row);
    KeyTexts texts;
    texts.units.swap(units_);
    texts.bytes.swap(bytes_);
    texts.text.swap(text_);
    for (int32_t i = 0; i < count; ++i) cells_.push_back(Cell{read_key_cell(*reader, firstCell + i, texts)});
    texts.units.swap(units_);
    texts.bytes.swap(bytes_);
    texts.text.swap(text_);
}

int RowKeyCells::compare(const RowKeyCells& other) const {
    return compare_key_parts(
        {cells_.data(), cells_.size(), units_.data(), bytes_.data(), withReader_},
        {other.cells_.data(), other.cells_.size(), other.units_.data(), other.bytes_.data(), other.withReader_});
}

// ---- RowKeyStore

RowKeyStore::RowKeyStore() = default;
RowKeyStore::~RowKeyStore() = default;

int32_t RowKeyStore::add(const RowKeyCells& key) {
    // The comparison walks the kept cells as the cells they derive from.
    static_assert(sizeof(RowKeyCells::Cell) == sizeof(KeyCell));
    const auto number = static_cast<int32_t>(kept_.size());
    kept_.push_back({static_cast<uint32_t>(cells_.size()), static_cast<uint32_t>(key.cells_.size()),
                     static_cast<uint32_t>(units_.size()), static_cast<uint32_t>(bytes_.size()), key.withReader_});
    cells_.insert(cells_.end(), key.cells_.begin(), key.cells_.end());
    units_ += key.units_;
    bytes_.insert(bytes_.end(), key.bytes_.begin(), key.bytes_.end());
    return number;
}

int RowKeyStore::compare(int32_t a, int32_t b) const {
    auto parts = [this](int32_t number) {
        const Kept& k = kept_[static_cast<size_t>(number)];
        return KeyParts{cells_.data() + k.firstCell, k.cellCount, units_.data() + k.firstUnit,
                        bytes_.data() + k.firstByte, k.withReader};
    };
    return compare_key_parts(parts(a), parts(b));
}

int RowKeyStore::compare(int32_t a, const RowKeyCells& b) const {
    const Kept& k = kept_[static_cast<size_t>(a)];
    return compare_key_parts({cells_.data() + k.firstCell, k.cellCount, units_.data() + k.firstUnit,
                              bytes_.data() + k.firstByte, k.withReader},
                             {b.cells_.data(), b.cells_.size(), b.units_.data(), b.bytes_.data(), b.withReader_});
}

bool RowKeyCells::hash(size_t& out) const {
    // FNV-1a over the cells' kinds and the bytes compare reads.
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    };
    mix(&withReader_, sizeof withReader_);
    for (const Cell& cell : cells_) {
        mix(&cell.type, sizeof cell.type);
        mix(&cell.read, sizeof cell.read);
        if (!cell.read) continue;
        switch (cell.type) {
            case cell_numeric: return false;
            case cell_boolean: {
                const bool flag = cell.get<bool>();
                mix(&flag, sizeof flag);
                break;
            }
            case cell_datetime: {
                const core::Date date = cell.get<core::Date>();
                const uint32_t words[2] = {date.highWord(), date.lowWord()};
                mix(words, sizeof words);
                break;
            }
            case cell_string: {
                const auto place = cell.get<TextPlace>();
                mix(units_.data() + place.offset, place.length * sizeof(char16_t));
                break;
            }
            case cell_binary:
            case cell_rowversion: {
                const auto place = cell.get<TextPlace>();
                mix(bytes_.data() + place.offset, place.length);
                break;
            }
            case cell_reference: {
                const auto ref = cell.get<TableRecordRef>();
                mix(&ref.tableNumber, sizeof ref.tableNumber);
                mix(ref.recordId, sizeof ref.recordId);
                break;
            }
            default: break;  // kinds without a value compare equal
        }
    }
    out = static_cast<size_t>(h);
    return true;
}

int compare_rows(const std::vector<OrderColumnSpec>& specs, int32_t rowA, int32_t rowB, size_t first, size_t last) {
    for (size_t c = first; c < last; ++c) {
        const OrderColumnSpec& spec = specs[c];
        IRecordReader* reader = spec.rowReader.get();
        const int r = oriented(compare_values_by_type(reader, rowA, spec.column, reader, rowB, spec.column), spec);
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

ResultTreeLevel::~ResultTreeLevel() {
    std::vector<std::shared_ptr<ResultTreeLevel>> pending;
    for (ResultRowRef& node : nodes)
        if (node.children) pending.push_back(std::move(node.children));
    while (!pending.empty()) {
        std::shared_ptr<ResultTreeLevel> level = std::move(pending.back());
        pending.pop_back();
        // A level someone else holds stays whole; one held here alone gives up its children
        // before it goes, so that its own end finds none.
        if (level.use_count() != 1) continue;
        for (ResultRowRef& node : level->nodes)
            if (node.children) pending.push_back(std::move(node.children));
    }
}

std::shared_ptr<ResultTreeLevel> ResultTreeLevel::deepCopy() const {
    auto copy = std::make_shared<ResultTreeLevel>();
    // (level to copy, its copy): each copied node with children gets a new level, filled in turn.
    std::vector<std::pair<const ResultTreeLevel*, ResultTreeLevel*>> pending{{this, copy.get()}};
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        for (const ResultRowRef& node : from->nodes) {
            ResultRowRef& row = to->nodes.emplace_back(node);
            if (!node.children) continue;
            row.children = std::make_shared<ResultTreeLevel>();
            pending.emplace_back(node.children.get(), row.children.get());
        }
    }
    return copy;
}

int32_t fillRowList(IRecordReader* rows, ResultTreeLevel& level) {
    const int32_t count = rows ? rows->rowCount() : 0;
    for (int32_t row = 0; row < count; ++row) level.nodes.push_back(ResultRowRef{row, nullptr, 0, 0});
    return std::max(count, 0);
}

namespace {

// A row's place in the sort: the first cells of its key travel with it, so that the merges
// compare entries that lie together (as the rows move, not through an index into a distant key
// table); further cells are reached through the row's index.
constexpr size_t inline_key_cells = 2;

struct SortEntry {
    KeyCell cells[inline_key_cells];
    size_t index() const { return cells[0].entryIndex; }
};

}  // namespace

void sort_level_rows(ResultTreeLevel& level, const RowOrderLess& less) {
    assert(less.specs && less.first <= less.last && less.last <= less.specs->size());
    const size_t width = less.last - less.first;
    const size_t count = level.nodes.size();
    if (count < 2 || width == 0) return;
    // Each row's cells are read once into its key: reading a cell positions its reader and parses
    // its value, which a comparison on the readers would repeat about log2(count) times per row.
    const std::vector<OrderColumnSpec>& specs = *less.specs;
    const size_t inlined = std::min(width, inline_key_cells);
    const size_t restWidth = width - inlined;
    KeyTexts texts;
    std::vector<KeyCell> rest;
    rest.reserve(count * restWidth);
    std::vector<SortEntry> entries;
    entries.reserve(count);
    std::vector<std::list<ResultRowRef>::iterator> nodes;
    nodes.reserve(count);
    for (auto node = level.nodes.begin(); node != level.nodes.end(); ++node) {
        // Made here and copied once into the vector (not made zeroed there and written again).
        SortEntry entry;
        for (size_t c = 0; c < width; ++c) {
            const OrderColumnSpec& spec = specs[less.first + c];
            spec.rowReader->seek(node->row);
            KeyCell cell = read_key_cell(*spec.rowReader, spec.column, texts);
            if (c < inlined) entry.cells[c] = cell;
            else rest.push_back(cell);
        }
        entry.cells[0].entryIndex = static_cast<uint32_t>(nodes.size());
        entries.push_back(entry);
        nodes.push_back(node);
    }
    std::stable_sort(entries.begin(), entries.end(), [&](const SortEntry& a, const SortEntry& b) {
        for (size_t c = 0; c < width; ++c) {
            const KeyCell& x = c < inlined ? a.cells[c] : rest[a.index() * restWidth + (c - inlined)];
            const KeyCell& y = c < inlined ? b.cells[c] : rest[b.index() * restWidth + (c - inlined)];
            const int r = oriented(compare_key_cells(x, y, texts), specs[less.first + c]);
            if (r != 0) return r < 0;
        }
        return false;
    });
    std::list<ResultRowRef> sorted;
    for (const SortEntry& entry : entries) sorted.splice(sorted.end(), level.nodes, nodes[entry.index()]);
    level.nodes.swap(sorted);
}

ResultTreeIterator::ResultTreeIterator(ResultTreeLevel* level, bool atEnd, int32_t mode) : mode_(mode) {
    assert(level);
    levels_.push_back({level, atEnd ? level->nodes.end() : level->nodes.begin()});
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

void ResultTreeIterator::enter(ResultRowRef& row) {
    if ((mode_ & 0x01) == 0 || (row.flags & row_transparent) == 0) ++counted_;
    levels_.push_back({row.children.get(), row.children->nodes.begin()});
}

void ResultTreeIterator::leave() {
    assert(levels_.size() > 1);
    levels_.pop_back();
    Entered& above = levels_.back();
    if ((mode_ & 0x01) == 0 || (above.current->flags & row_transparent) == 0) --counted_;
    ++above.current;
}

void ResultTreeIterator::stepDeepest() {
    Entered& deepest = levels_.back();
    assert(deepest.current != deepest.level->nodes.end());
    ResultRowRef& row = *deepest.current;
    if (mayEnter(row)) enter(row);
    else ++deepest.current;
}

void ResultTreeIterator::settle(bool skipTop) {
    for (;;) {
        if (levels_.size() == 1 && !skipTop) return;
        const Entered& deepest = levels_.back();
        if (deepest.current == deepest.level->nodes.end()) {
            if (levels_.size() == 1) return;
            leave();
            continue;
        }
        if (!rejected(*deepest.current)) return;
        stepDeepest();
    }
}

void ResultTreeIterator::step() {
    assert(!atEnd());
    if ((mode_ & 0x02) != 0 && (mode_ & 0x01) == 0) {
        ++levels_.front().current;
        return;
    }
    stepDeepest();
    settle(false);
}

void ResultTreeIterator::skip() { settle(true); }

void ResultTreeIterator::seek() {
    step();
    skip();
}

ResultRowRef& ResultTreeIterator::currentNode() const {
    const Entered& deepest = levels_.back();
    assert(deepest.current != deepest.level->nodes.end());
    return *deepest.current;
}

int32_t ResultTreeIterator::depth() const {
    const bool skipTransparent = (mode_ & 0x01) != 0;
    if (skipTransparent && !atEnd() && (currentNode().flags & row_transparent) != 0) return 0;
    return counted_;
}

bool operator==(const ResultTreeIterator& a, const ResultTreeIterator& b) {
    if (a.levels_.size() != b.levels_.size()) return false;
    for (size_t i = 0; i < a.levels_.size(); ++i)
        if (a.levels_[i].current != b.levels_[i].current) return false;
    return true;
}

}  // namespace korvane::query

// PeriodTotals: setup of `calculate`, the row operations over two cursors and the two run modes.
// Both sources must already be sorted by their dimension columns (typed value order) and the
// movement source by period key within a combination; nothing here sorts or checks the order.
#include "query/results/period_totals.h"

#include <cassert>
#include <limits>

#include "module/class_registrar.h"
#include "platform/core/exception.h"
#include "platform/core/scom_process.h"
#include "query/results/numeric_functions.h"
#include "query/results/typed_value_order.h"

namespace korvane::query {

namespace {

// Merges a sorted balance source with a sorted movement source and writes balances and turnovers
// for each combination of dimensions. The setup checks the layout, turns it into column positions,
// opens the output and starts one of two walks. A walk loads a source row into totals_, emits it,
// and rolls the closing balances into the next opening ones; reset clears the totals between
// combinations. emitRow has to run before rollForward, which takes its balances from closing_.
// Each source has one current row, so code that reads cells must place it first.
constexpr uint64_t max_columns = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

// Refuses a layout wider than a record set can be, and a source that holds rows but fewer
// columns than its layout reads.
void check_columns(IRecordReader* source, uint64_t needed, const char16_t* refusal) {
    if (needed > max_columns) throw core::Exception(refusal);
    if (source->rowCount() > 0 && static_cast<uint64_t>(source->columnCount()) < needed) throw core::Exception(refusal);
}

const ClassRegistrar period_totals_record{
    core::make_class_record(CLSID_PeriodTotals, &core::create_instance<PeriodTotals>)};

}  // namespace

core::InterfacePtr<IRecordReader> PeriodTotals::calculate(IRecordReader* balanceSource, IRecordReader* movementSource,
                                                          const core::Date& startDate, const TableRecordRef& startRef,
                                                          const core::Date& endDate, const TableRecordRef& endRef,
                                                          int32_t periodCode, int32_t runMode, uint32_t dimensionCount,
                                                          uint32_t resourceCount, const uint8_t* valueFlags,
                                                          bool withKindColumn, bool withChangeColumn) {
    // No C++ exception leaves the component: memory that runs out ends as the system's "Not
    // enough memory".
    return core::at_component_face([&] {
        return run(balanceSource, movementSource, startDate, startRef, endDate, endRef, periodCode, runMode,
                   dimensionCount, resourceCount, valueFlags, withKindColumn, withChangeColumn);
    });
}

core::InterfacePtr<IRecordReader> PeriodTotals::run(IRecordReader* balanceSource, IRecordReader* movementSource,
                                                    const core::Date& startDate, const TableRecordRef& startRef,
                                                    const core::Date& endDate, const TableRecordRef& endRef,
                                                    int32_t periodCode, int32_t runMode, uint32_t dimensionCount,
                                                    uint32_t resourceCount, const uint8_t* valueFlags,
                                                    bool withKindColumn, bool withChangeColumn) {
    // Runs before any member changes, so a refused call leaves the state of the previous one as it
    // was.
    checkArguments(balanceSource, movementSource, periodCode, dimensionCount, resourceCount, valueFlags, withKindColumn,
                   withChangeColumn);

    // The cursors carry bare pointers taken from these two members, so the members must stay set
    // for the whole walk.
    balanceSource_ = core::InterfacePtr<IRecordReader>(balanceSource);
    movementSource_ = core::InterfacePtr<IRecordReader>(movementSource);

    periodCode_ = periodCode;
    startKey_ = PeriodKey{startDate, startRef, core::Numeric()};
    // Only the end key is rounded. For months, an end of 31 March becomes 1 March, so a last
    // movement row keyed 1 March equals it and gets no extra end row.
    endKey_ = round_to_period_start(PeriodKey{endDate, endRef, core::Numeric()}, periodCode);

    runMode_ = runMode;
    selectedValues_.clear();
    for (int32_t i = 0; i < period_value_count; ++i) {
        valueFlags_[i] = valueFlags[i] != 0;
        if (valueFlags_[i]) selectedValues_.push_back(i);
    }
    withChangeColumn_ = withChangeColumn;
    withKindColumn_ = withKindColumn;
    // With neither turnover selected, the movement source has one turnover column instead of two.
    // loadMovements reads it into `increase` and leaves `decrease` at zero.
    singleTurnoverColumn_ = !valueFlags_[value_increase] && !valueFlags_[value_decrease];

    keyColumns_ = key_column_count(periodCode);
    dimensions_ = dimensionCount;
    resources_ = resourceCount;
    // Sources without rows give no row and fill no resource: nothing is kept for the count, which
    // only a source that holds rows bounds (checkArguments).
    const bool anyRows = balanceSource->rowCount() > 0 || movementSource->rowCount() > 0;
    totals_.assign(anyRows ? resourceCount : 0, ResourceTotals());
    closing_.assign(anyRows ? resourceCount : 0, core::Numeric());
    // A second call starts from zero, not from the balances the previous one ended with.
    reset();

    balanceFirstResource_ = dimensions_;
    balanceKindColumn_ = dimensions_ + resources_;
    // With 2 key columns, 3 dimensions, 2 resources and a group width of 3, the dimensions start
    // at column 2, the resources at 5, and the kind column is 5 + 2 * 3 = 11.
    movementFirstDimension_ = keyColumns_;
    movementFirstResource_ = keyColumns_ + dimensions_;
    movementGroupWidth_ = (singleTurnoverColumn_ ? 1 : 2) + (withChangeColumn_ ? 1 : 0);
    movementKindColumn_ = movementFirstResource_ + resources_ * movementGroupWidth_;

    // No row has this number, so the first place() on each source seeks, wherever the caller left
    // the reader.
    balancePlaced_ = movementPlaced_ = 0xFFFFFFFF;
    beginOutput();
    // The caller still gets a record set with its columns set up, just without rows.
    if (!anyRows) return writer_.query<IRecordReader>();
    if (runMode_ == run_actions) runActions();
    else if (runMode_ == run_actions_and_period_boundaries) runActionsAndBoundaries();
    return writer_.query<IRecordReader>();
}

void PeriodTotals::checkArguments(IRecordReader* balanceSource, IRecordReader* movementSource, int32_t periodCode,
                                  uint32_t dimensionCount, uint32_t resourceCount, const uint8_t* valueFlags,
                                  bool withKindColumn, bool withChangeColumn) const {
    if (balanceSource == nullptr) throw core::Exception(u"period totals: no balance source");
    if (movementSource == nullptr) throw core::Exception(u"period totals: no movement source");
    if (valueFlags == nullptr) throw core::Exception(u"period totals: no value flags");

    const uint64_t kind = withKindColumn ? 1 : 0;
    const uint64_t keys = key_column_count(periodCode);
    uint64_t selected = 0;
    for (int32_t i = 0; i < period_value_count; ++i) selected += valueFlags[i] != 0 ? 1 : 0;
    // Summed in 64 bits because the product can pass 32: 13 values times 400,000,000 resources is
    // 5,200,000,000.
    if (keys + dimensionCount + selected * resourceCount + kind > max_columns)
        throw core::Exception(u"period totals: the output would have too many columns");

    // The same rule as singleTurnoverColumn_ in run, worked out here from the arguments because
    // the members are not set yet. The two must agree, or the check would cover another layout
    // than the one read.
    const bool single = valueFlags[value_increase] == 0 && valueFlags[value_decrease] == 0;
    const uint64_t groupWidth = (single ? 1 : 2) + (withChangeColumn ? 1 : 0);
    // With 3 dimensions, 2 resources and a kind column, a balance source that holds rows needs at
    // least 6 columns; more are accepted.
    check_columns(balanceSource, uint64_t{dimensionCount} + resourceCount + kind,
                  u"period totals: the balance source has fewer columns than its layout");
    check_columns(movementSource, keys + dimensionCount + groupWidth * resourceCount + kind,
                  u"period totals: the movement source has fewer columns than its layout");
}

void PeriodTotals::beginOutput() {
    core::InterfacePtr<IRecordWriter> writer;
    // Without a current process the pointer stays empty, so the test below covers that case too.
    if (core::SCOM_Process* process = core::current_process())
        process->createObject(CLSID_RecordBuffer, nullptr, IRecordWriter::iid, writer.putVoid());
    if (!writer) throw core::Exception(u"period totals: the record set class is not available");
    writer_ = writer;
    // Must match the cells emitRow puts in one row. One key column, 3 dimensions, 4 selected
    // values of 2 resources and a kind make 1 + 3 + 8 + 1 = 13.
    const size_t columns = keyColumns_ + dimensions_ + selectedValues_.size() * resources_ + (withKindColumn_ ? 1 : 0);
    writer_->begin(std::vector<core::wstring>(columns));
}

// The cursor starts before the first row, so it must be advanced before use. firstDimension stays
// 0 because a balance row begins with its dimensions.
PeriodTotals::Cursor PeriodTotals::balanceCursor() const {
    Cursor cursor;
    cursor.source = balanceSource_.get();
    cursor.count = static_cast<uint32_t>(balanceSource_->rowCount());
    cursor.dimensions.resize(dimensions_);
    return cursor;
}

PeriodTotals::Cursor PeriodTotals::movementCursor() const {
    Cursor cursor;
    cursor.source = movementSource_.get();
    cursor.count = static_cast<uint32_t>(movementSource_->rowCount());
    cursor.firstDimension = movementFirstDimension_;
    // Sized once here, since readDimensions fills the cells by index.
    cursor.dimensions.resize(dimensions_);
    return cursor;
}

void PeriodTotals::advanceBalance(Cursor& cursor) {
    // A fresh cursor's row wraps from 0xFFFFFFFF to 0 here, and a cursor at its end stays there.
    cursor.advance();
    if (cursor.atEnd()) return;
    place(cursor);
    readDimensions(cursor);
}

void PeriodTotals::advanceMovement(PeriodKey& key, Cursor& cursor) {
    cursor.advance();
    // At the end the key and the dimension cells keep the values of the last row, so callers must
    // test atEnd() before they rely on them.
    if (cursor.atEnd()) return;
    IRecordReader* source = cursor.source;
    place(cursor);
    source->getDateTime(0, key.date);
    // Parts without a column stay zero. For codes Day to Year this matches the cleared parts of
    // the rounded end key, so the two compare by date alone.
    if (keyColumns_ >= 2) source->getReference(1, key.ref);
    if (keyColumns_ == 3) source->getNumeric(2, key.number);
    readDimensions(cursor);
}

void PeriodTotals::place(const Cursor& cursor) {
    const bool movement = cursor.source == movementSource_.get();
    uint32_t& placed = movement ? movementPlaced_ : balancePlaced_;
    // Spares a seek when a row is advanced to, then loaded, then emitted.
    if (placed == cursor.row && balanceSource_ != movementSource_) return;
    cursor.source->seek(static_cast<int32_t>(cursor.row));
    placed = cursor.row;
}

void PeriodTotals::readDimensions(Cursor& cursor) {
    for (uint32_t i = 0; i < dimensions_; ++i)
        read_typed_cell(cursor.source, static_cast<int32_t>(cursor.firstDimension + i), cursor.dimensions[i]);
}

void PeriodTotals::loadBalances(const Cursor& cursor) {
    IRecordReader* source = cursor.source;
    // The source may have been moved since the cursor reached this row, so it is placed again
    // before cells are read.
    place(cursor);
    if (withKindColumn_) source->getInt32(static_cast<int32_t>(balanceKindColumn_), balanceKind_);
    // Sets the opening balances only. The turnovers are still zero from reset, which lets a
    // boundary row be emitted straight after this.
    for (uint32_t r = 0; r < resources_; ++r)
        source->getNumeric(static_cast<int32_t>(balanceFirstResource_ + r), totals_[r].opening);
}

void PeriodTotals::loadMovements(const Cursor& cursor) {
    IRecordReader* source = cursor.source;
    place(cursor);
    // The movement row's kind replaces the one from the balance row and holds until the next load
    // or reset.
    if (withKindColumn_) source->getInt32(static_cast<int32_t>(movementKindColumn_), balanceKind_);
    for (uint32_t r = 0; r < resources_; ++r) {
        // Columns that are absent take no place in the group. With one turnover and a change
        // column the width is 2, so resource 1 has its turnover at offset 2 and its change at
        // offset 3.
        auto column = static_cast<int32_t>(movementFirstResource_ + r * movementGroupWidth_);
        ResourceTotals& totals = totals_[r];
        source->getNumeric(column++, totals.increase);
        if (!singleTurnoverColumn_) source->getNumeric(column++, totals.decrease);
        if (withChangeColumn_) source->getNumeric(column, totals.change);
    }
}

int PeriodTotals::compareDimensions(const Cursor& x, const Cursor& y) const {
    if (x.source == y.source && x.row == y.row) return 0;
    // An ended cursor sorts after any row, so the walks can drain the other source. It also closes
    // the last group, because groupStart is never at its end.
    if (x.atEnd()) return y.atEnd() ? 0 : 1;
    if (y.atEnd()) return -1;
    for (uint32_t i = 0; i < dimensions_; ++i) {
        const int c = typed_cell_order(x.dimensions[i], y.dimensions[i]);
        if (c != 0) return c;
    }
    // Without dimensions all rows belong to one combination.
    return 0;
}

void PeriodTotals::emitRow(const PeriodKey& key, const Cursor& cursor) {
    // Done before the test for an empty row, because rollForward uses closing_ even when no row is
    // written.
    for (uint32_t r = 0; r < resources_; ++r) closing_[r] = closingOf(totals_[r]);
    // Without resources there is nothing to measure, so the row is written.
    if (resources_ > 0) {
        bool allZero = true;
        for (const ResourceTotals& t : totals_) {
            // The closing balance is not tested: an opening of 5 with a decrease of 5 closes at
            // zero and still gives a row.
            if (!t.opening.isZero() || !t.increase.isZero() || !t.decrease.isZero() || !t.change.isZero()) {
                allZero = false;
                break;
            }
        }
        if (allZero) return;
    }
    writer_->putDateTime(key.date);
    if (periodCode_ == period_record || periodCode_ == period_recorder) {
        // Table number 0 marks an empty reference; the undefined value keeps the column filled, so
        // later cells don't shift.
        if (key.ref.tableNumber == 0) writer_->putUndefined();
        else writer_->putReference(key.ref);
    }
    if (periodCode_ == period_record) writer_->putNumeric(key.number);
    // The cursor may stand for an earlier row than the source, as with the end row of a
    // combination.
    place(cursor);
    for (uint32_t d = 0; d < dimensions_; ++d)
        writer_->copyValue(cursor.source, static_cast<int32_t>(cursor.firstDimension + d), 0);
    // All selected values of one resource come first, then those of the next.
    for (uint32_t r = 0; r < resources_; ++r) {
        for (int32_t value : selectedValues_) writeValue(value, totals_[r], closing_[r]);
    }
    if (withKindColumn_) writer_->putNumeric(core::Numeric(balanceKind_));
    writer_->endRow();
}

void PeriodTotals::writeValue(int32_t value, const ResourceTotals& totals, const core::Numeric& closing) {
    const core::Numeric zero;
    const core::Numeric& opening = totals.opening;
    // A balance is written on the first side for kind 0, on the second (negated) for kind 1, and
    // by its sign for kind 2.
    auto firstSide = [&](const core::Numeric& b) {
        return balanceKind_ == 0 || (balanceKind_ == 2 && numeric_greater_int(b, 0)) ? b : zero;
    };
    auto secondSide = [&](const core::Numeric& b) {
        return balanceKind_ == 1 || (balanceKind_ == 2 && numeric_less_int(b, 0)) ? -b : zero;
    };
    // These two go by sign whatever the kind: -7 gives positive 0 and negative 7.
    auto positive = [&](const core::Numeric& b) { return numeric_greater_int(b, 0) ? b : zero; };
    auto negative = [&](const core::Numeric& b) { return numeric_less_int(b, 0) ? -b : zero; };

    switch (value) {
        case value_opening: return writer_->putNumeric(opening);
        case value_opening_first_side: return writer_->putNumeric(firstSide(opening));
        case value_opening_second_side: return writer_->putNumeric(secondSide(opening));
        case value_opening_positive: return writer_->putNumeric(positive(opening));
        case value_opening_negative: return writer_->putNumeric(negative(opening));
        // With a single turnover column `decrease` is zero, so this returns that column unchanged.
        case value_net_turnover: return writer_->putNumeric(numeric_minus(totals.increase, totals.decrease));
        case value_increase: return writer_->putNumeric(totals.increase);
        case value_decrease: return writer_->putNumeric(totals.decrease);
        case value_closing: return writer_->putNumeric(closing);
        case value_closing_first_side: return writer_->putNumeric(firstSide(closing));
        case value_closing_second_side: return writer_->putNumeric(secondSide(closing));
        case value_closing_positive: return writer_->putNumeric(positive(closing));
        case value_closing_negative: return writer_->putNumeric(negative(closing));
        default: assert(false && "thirteen values");
    }
}

core::Numeric PeriodTotals::closingOf(const ResourceTotals& totals) const {
    // The change alone moves the balance here: opening 100 with change -20 closes at 80, whatever
    // the increase and decrease say.
    if (withChangeColumn_) return numeric_plus(totals.opening, totals.change);
    return numeric_minus(numeric_plus(totals.opening, totals.increase), totals.decrease);
}

void PeriodTotals::rollForward() {
    for (uint32_t r = 0; r < resources_; ++r) {
        ResourceTotals& t = totals_[r];
        t.opening = closing_[r];
        // Clearing the turnovers lets the end row be emitted without a load: after 100 + 30 - 50
        // it shows 80 as both opening and closing.
        t.increase = t.decrease = t.change = core::Numeric();
    }
}

void PeriodTotals::reset() {
    // Balances go by sign until a loaded row brings its own kind.
    balanceKind_ = 2;
    for (ResourceTotals& t : totals_) t = ResourceTotals();
}

// Rows only for the periods with movements; a combination starts from its opening balance when
// the balance source has it, else from zero.
void PeriodTotals::runActions() {
    Cursor balances = balanceCursor();
    Cursor movements = movementCursor();
    PeriodKey key;
    advanceBalance(balances);
    advanceMovement(key, movements);
    // Ends with the movements, so balances left over give no rows here.
    while (!movements.atEnd()) {
        int c = compareDimensions(balances, movements);
        // The movements sort before the current balance row, so their own balance was either
        // loaded and passed in an earlier round or does not exist. With balances A, C and
        // movements B, C: A is passed over, B starts from zero, then C is loaded and passed, and
        // its movements start from that balance.
        while (c > 0) {
            // A copy, because `movements` moves on while the group is compared with its first row.
            const Cursor groupStart = movements;
            do {
                loadMovements(movements);
                emitRow(key, movements);
                rollForward();
                advanceMovement(key, movements);
            } while (compareDimensions(groupStart, movements) == 0);
            reset();
            c = compareDimensions(balances, movements);
        }
        // Two ended cursors also compare equal, and then there is no balance row to load.
        if (c == 0 && !balances.atEnd()) loadBalances(balances);
        // After a match this makes the next comparison positive, which sends the movements into
        // the inner loop with their opening balance in totals_.
        advanceBalance(balances);
    }
}

// Also the rows at the interval's start and end, and two rows for a combination that has only
// its opening balance.
void PeriodTotals::runActionsAndBoundaries() {
    Cursor balances = balanceCursor();
    Cursor movements = movementCursor();
    PeriodKey key;
    PeriodKey last;
    advanceBalance(balances);
    advanceMovement(key, movements);
    while (!balances.atEnd() || !movements.atEnd()) {
        const int c = compareDimensions(balances, movements);
        // A balance without movements: an opening of 40 gives a start row and an end row, both
        // opening and closing at 40. Nothing turns over between them, so no roll forward is
        // needed.
        if (c < 0) {
            loadBalances(balances);
            emitRow(startKey_, balances);
            emitRow(endKey_, balances);
            advanceBalance(balances);
            reset();
            continue;
        }
        if (c == 0) {
            // Must come before the advance, which moves the cursor to the next combination's row.
            loadBalances(balances);
            advanceBalance(balances);
        }
        const Cursor groupStart = movements;
        // No movement is loaded yet, so the row shows the opening balance with zero turnovers. A
        // first movement at the start key or before it makes this row needless.
        if (compare_period_keys(key, startKey_) > 0) emitRow(startKey_, movements);
        do {
            // advanceMovement overwrites `key`, perhaps with that of the next combination, so the
            // group's last key is kept apart.
            last = key;
            loadMovements(movements);
            emitRow(key, movements);
            rollForward();
            advanceMovement(key, movements);
        } while (compareDimensions(groupStart, movements) == 0);
        // `movements` has already left the combination, so the dimensions come from groupStart.
        // With months, a last movement on 1 February and an end key of 1 March add a row that
        // carries the rolled balance. Emitting it moves the source back, and the next load places
        // it again.
        if (compare_period_keys(last, endKey_) < 0) emitRow(endKey_, groupStart);
        reset();
    }
}

}  // namespace korvane::query

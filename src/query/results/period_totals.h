// PeriodTotals: the component behind IPeriodTotals that walks a sorted balance record set and a
// sorted movement record set in step and writes balances and turnovers by period.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "interfaces/period_totals.h"
#include "platform/core/object.h"
#include "query/results/period_key.h"
#include "query/results/typed_value_order.h"

namespace korvane::query {

// The four values of one resource while a dimension combination is walked.
struct ResourceTotals {
    core::Numeric opening;
    core::Numeric increase;
    core::Numeric decrease;
    core::Numeric change;
};

class PeriodTotals : public core::Implements<IPeriodTotals> {
public:
    static constexpr core::GUID clsid = CLSID_PeriodTotals;

    PeriodTotals() = default;

    core::InterfacePtr<IRecordReader> calculate(IRecordReader* balanceSource, IRecordReader* movementSource,
                                                const core::Date& startDate, const TableRecordRef& startRef,
                                                const core::Date& endDate, const TableRecordRef& endRef,
                                                int32_t periodCode, int32_t runMode, uint32_t dimensionCount,
                                                uint32_t resourceCount, const uint8_t* valueFlags, bool withKindColumn,
                                                bool withChangeColumn) override;

private:
    // calculate's work; calculate lets only the system's own exceptions leave (memory that runs out
    // becomes "Not enough memory", message 521).
    core::InterfacePtr<IRecordReader> run(IRecordReader* balanceSource, IRecordReader* movementSource,
                                          const core::Date& startDate, const TableRecordRef& startRef,
                                          const core::Date& endDate, const TableRecordRef& endRef, int32_t periodCode,
                                          int32_t runMode, uint32_t dimensionCount, uint32_t resourceCount,
                                          const uint8_t* valueFlags, bool withKindColumn, bool withChangeColumn);

    // A row of one source: 0xFFFFFFFF before the first row; at its end when not below the count.
    // `dimensions` holds the dimension cells of the row, read when the cursor reached it, so that
    // comparing two cursors reads no cell again.
    struct Cursor {
        IRecordReader* source = nullptr;
        uint32_t count = 0;
        uint32_t firstDimension = 0;
        uint32_t row = 0xFFFFFFFF;
        std::vector<TypedCell> dimensions;

        bool atEnd() const { return row >= count; }
        void advance() {
            if (row < count || row == 0xFFFFFFFF) ++row;
        }
    };

    // The layouts the arguments ask for, refused before anything is stored or written.
    void checkArguments(IRecordReader* balanceSource, IRecordReader* movementSource, int32_t periodCode,
                        uint32_t dimensionCount, uint32_t resourceCount, const uint8_t* valueFlags, bool withKindColumn,
                        bool withChangeColumn) const;
    void beginOutput();
    void runActions();
    void runActionsAndBoundaries();

    Cursor balanceCursor() const;
    Cursor movementCursor() const;
    // Moves the cursor's source to its row unless it is there already (each source's row is
    // remembered; one reader given as both sources is always moved).
    void place(const Cursor& cursor);
    void advanceBalance(Cursor& cursor);
    void advanceMovement(PeriodKey& key, Cursor& cursor);
    // Reads the dimension cells of the row the cursor's source is placed on.
    void readDimensions(Cursor& cursor);
    void loadBalances(const Cursor& cursor);
    void loadMovements(const Cursor& cursor);
    int compareDimensions(const Cursor& x, const Cursor& y) const;
    // Computes every resource's closing balance, then writes the row unless it is empty.
    void emitRow(const PeriodKey& key, const Cursor& cursor);
    // B1: opening + change with the change column, else opening + increase - decrease.
    core::Numeric closingOf(const ResourceTotals& totals) const;
    void writeValue(int32_t value, const ResourceTotals& totals, const core::Numeric& closing);
    // Rolls forward by the closing balances the last emitRow computed from the same totals.
    void rollForward();
    void reset();

    core::InterfacePtr<IRecordWriter> writer_;
    core::InterfacePtr<IRecordReader> balanceSource_;
    core::InterfacePtr<IRecordReader> movementSource_;
    PeriodKey startKey_;
    PeriodKey endKey_;
    int32_t periodCode_ = period_month;
    int32_t runMode_ = run_actions;
    std::array<bool, period_value_count> valueFlags_{};
    std::vector<int32_t> selectedValues_;  // the values whose flags are set, in flag order
    std::vector<ResourceTotals> totals_;
    std::vector<core::Numeric> closing_;   // per resource, from the last emitRow
    uint32_t balancePlaced_ = 0xFFFFFFFF;  // the row each source was last moved to
    uint32_t movementPlaced_ = 0xFFFFFFFF;
    int32_t balanceKind_ = 2;  // 0 first side, 1 second side, 2 by sign
    bool withKindColumn_ = false;
    bool singleTurnoverColumn_ = false;
    bool withChangeColumn_ = false;
    uint32_t keyColumns_ = 1;
    uint32_t dimensions_ = 0;
    uint32_t resources_ = 0;
    // First columns of the groups: balance source, then movement source.
    uint32_t balanceFirstResource_ = 0;
    uint32_t balanceKindColumn_ = 0;
    uint32_t movementFirstDimension_ = 0;
    uint32_t movementFirstResource_ = 0;
    uint32_t movementGroupWidth_ = 1;
    uint32_t movementKindColumn_ = 0;
};

}  // namespace korvane::query

// TotalsValue: one value of a totals computation, as the aggregates' accumulators hold it and the
// result objects read it; and TotalsAccumulator, the running state of one aggregate.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/query_nodes.h"
#include "interfaces/table_record_ref.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace korvane {
class IRecordReader;
}

namespace korvane::query {

// The kinds of a totals value; the record set reports its cells with the same codes.
enum TotalsKind : int32_t {
    totalsNull = 0,
    totalsUndefined = 1,
    totalsBoolean = 2,
    totalsNumeric = 3,
    totalsDate = 4,
    totalsString = 5,
    totalsBytes = 6,
    totalsReference = 8,
};

struct TotalsValue {
    int32_t kind = totalsNull;
    core::Numeric numeric;
    core::Date date;
    core::wstring string;
    std::vector<uint8_t> bytes;
    TableRecordRef reference;
    bool boolean = false;

    // The script value: NULL, Undefined, the Boolean, number, date or string, or the reference
    // that the factory makes; byte strings (and a reference without a factory) leave `out` as it is.
    void toValue(ITotalsReferenceFactory* factory, core::Value& out) const;
};

// Reads the cell of the reader's current row into `out`: its kind always, its value only when the
// kind is one of `wanted` (bits 1 << kind). False when the reader's getter has no value of the kind.
bool read_totals_cell(IRecordReader& row, int32_t column, uint32_t wanted, TotalsValue& out);

// The running state of one aggregate: the result so far, and what the aggregate adds.
class TotalsAccumulator {
public:
    virtual ~TotalsAccumulator() = default;
    TotalsValue result;
};

}  // namespace korvane::query

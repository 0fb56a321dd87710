/*
 * Moves one cell of a record set into a TotalsValue, whose kind tells which member holds the
 * value, and turns such a value into a script value by the same kind.
 */
#include "query/nodes/totals_value.h"

#include "interfaces/record_set.h"

namespace korvane::query {

void TotalsValue::toValue(ITotalsReferenceFactory* factory, core::Value& out) const {
    switch (kind) {
        case totalsNull: out = core::Value::null(); break;
        case totalsUndefined: out = core::Value(); break;
        case totalsBoolean: out = core::Value(boolean); break;
        case totalsNumeric: out = core::Value(numeric); break;
        case totalsDate: out = core::Value(date); break;
        case totalsString: out = core::Value(string); break;
        case totalsReference:
            if (factory) out = factory->makeReference(reference);
            break;
        default: break;
    }
}

bool read_totals_cell(IRecordReader& row, int32_t column, uint32_t wanted, TotalsValue& out) {
    out.kind = row.typeKind(column);
    // The range test comes first because shifting by a negative count or by 32 and more is
    // undefined. With wanted 0x18, kind 3 gives bit 8 and is read, while kind 5 gives bit 32 and
    // is skipped with true.
    if (out.kind < 0 || out.kind > 31 || !(wanted & (1u << out.kind))) return true;
    switch (out.kind) {
        case totalsBoolean: return row.getBoolean(column, out.boolean);
        case totalsNumeric: return row.getNumeric(column, out.numeric);
        case totalsDate: return row.getDateTime(column, out.date);
        case totalsString: return row.getString(column, out.string);
        case totalsBytes: return row.getBinaryBytes(column, out.bytes);
        case totalsReference: return row.getReference(column, out.reference);
        default: return true;
    }
}

}  // namespace korvane::query

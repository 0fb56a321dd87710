// The order of values used by sorting in collections.
#include "platform/core/value_compare.h"

#include "platform/core/case_fold.h"
#include "platform/core/locale.h"

namespace core {

namespace {

// Orders any two values for sorting: kinds are ranked first, and only values of equal rank have
// their contents compared. Both strings and object presentations end in the same locale-aware text
// comparison.
int kind_rank(const Value& v) {
    switch (v.typeCode()) {
        case Type::Undefined: return 0;
        case Type::Null: return 1;
        case Type::Boolean: return 2;
        case Type::Number: return 3;
        case Type::Date: return 4;
        case Type::String: return 5;
        default: return 6;
    }
}

int sign_of(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

int compare_texts(const wstring& a, const wstring& b, const Locale& locale) {
    // Collation may treat different texts as equal; the plain comparison then breaks the tie, so
    // the order does not depend on their input positions.
    if (int c = locale.collate(a, b, false)) return sign_of(c);
    return sign_of(compare(a, b));
}

}  // namespace

int compare_values(const Value& a, const Value& b, const Locale& locale) {
    const int ra = kind_rank(a), rb = kind_rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (a.typeCode()) {
        case Type::Undefined:
        case Type::Null: return 0;
        // Reading without a check is sound because equal ranks below 6 mean equal kinds. False
        // against true gives 0 - 1 = -1.
        case Type::Boolean: return static_cast<int>(*a.getBoolean()) - static_cast<int>(*b.getBoolean());
        case Type::Number: return sign_of(Numeric::compare(*a.getNumeric(), *b.getNumeric()));
        case Type::Date: {
            const Date da = *a.getDate(), db = *b.getDate();
            return da < db ? -1 : (db < da ? 1 : 0);
        }
        case Type::String: return compare_texts(*a.getString(), *b.getString(), locale);
        default:
            // Equal objects need no texts; unequal ones with the same presentation still compare
            // as 0.
            if (a == b) return 0;
            return compare_texts(a.toText(), b.toText(), locale);
    }
}

}  // namespace core

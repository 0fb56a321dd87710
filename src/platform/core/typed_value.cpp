// core::TypedValue: the conversion of values to a type description and its qualifiers.
#include "platform/core/typed_value.h"

#include "platform/core/type_ids.h"

namespace core {

namespace {

// Converts values to a type description. TypedValue passes new values and description changes
// through convert, which keeps an allowed type, converts to a single primitive type, or falls back
// to emptyValue; the fit functions then apply the qualifiers. Ids are compared as they stand, so
// composite types have to be expanded beforehand, as TypeDomain::defaultValue does.
Value fit_number(const Numeric& n, const NumericQualifiers& q) {
    Numeric v = n;
    // Rounding comes before the range check because it can carry into a new integer digit: with 4
    // digits, 2 of them fractional, 99.996 becomes 100.00, reaches the limit of 100 and is cleared
    // to 0. With digits 0 the fraction digits are ignored.
    if (q.digits != 0) v = v.round(static_cast<int>(q.fractionDigits));
    if (q.nonNegative && v.isNegative()) return Value(Numeric());
    if (q.digits != 0) {
        // Integer digits beyond (digits - fraction digits) do not fit: the value is cleared.
        uint32_t integerDigits = q.digits > q.fractionDigits ? q.digits - q.fractionDigits : 0;
        // The limit is 10 to the power integerDigits; from max_digits upwards it would need more
        // digits than max_digits, so no limit is applied.
        if (integerDigits < static_cast<uint32_t>(Numeric::max_digits)) {
            Numeric limit = 1;
            for (uint32_t i = 0; i < integerDigits; ++i) limit = limit * 10;
            if (v.abs() >= limit) return Value(Numeric());
        }
    }
    return Value(v);
}

Value fit_string(const wstring& s, const StringQualifiers& q) {
    if (q.length == 0 || s.size() <= q.length) return Value(s);
    return Value(s.substr(0, q.length));
}

Value fit_date(const Date& d, const DateQualifiers& q) {
    if (!q.hasTime()) return Value(d.begOfDay());
    // Moves the time of day onto the empty date, so equal times from different days become equal
    // values.
    if (!q.hasDate()) return Value(Date() + (d - d.begOfDay()));
    return Value(d);
}

// The value, of an allowed primitive kind, cut to the qualifiers.
Value fit(const Value& v, const TypeDomainPattern& domain) {
    switch (v.typeCode()) {
        case Type::Number: return fit_number(*v.getNumeric(), domain.numericQualifiers());
        case Type::String: return fit_string(*v.getString(), domain.stringQualifiers());
        case Type::Date: return fit_date(*v.getDate(), domain.dateQualifiers());
        default: return v;
    }
}

}  // namespace

TypedValue::TypedValue(const TypeDomainPattern& domain) : domain_(domain), value_(emptyValue(domain)) {}

void TypedValue::setDomain(const TypeDomainPattern& domain) {
    domain_ = domain;
    // Starts from the value already cut to the old description, so a wider one does not bring lost
    // digits or characters back: 1.239 stored as 1.24 stays 1.24.
    value_ = convert(value_, domain_);
}

Value TypedValue::emptyValue(const TypeDomainPattern& domain) {
    if (!domain.isSingle()) return Value();
    return Value::emptyOf(Type(domain.types()[0]));
}

Value TypedValue::convert(const Value& value, const TypeDomainPattern& domain) {
    if (domain.isEmpty()) return value;
    Type type = value.type();
    if (domain.contains(type.getTypeID())) return fit(value, domain);
    // With several allowed types there is no single target, so a Boolean given to {Number, String}
    // becomes Undefined.
    if (!domain.isSingle()) return emptyValue(domain);
    switch (Type(domain.types()[0]).code()) {
        case Type::Boolean: return Value(value.toBool());
        // The converted number passes through fit as well, since it may still exceed the digits or
        // be negative.
        case Type::Number: return fit(Value(value.toNumeric()), domain);
        case Type::String: return fit(Value(value.toText()), domain);
        case Type::Date: return Value(value.getDate().value_or(Date()));
        default: return emptyValue(domain);
    }
}

}  // namespace core

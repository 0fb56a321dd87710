// core::TypedValue: a value bound to a type description, converted to it on every assignment.
#pragma once

#include "platform/core/type_domain_pattern.h"
#include "platform/core/value.h"

namespace core {

// The value always fits the description:
//  - an empty description allows every value;
//  - a value of an allowed type is kept, cut to the qualifiers: a number is rounded half away from
//    zero to the fraction digits, and a number with more integer digits than allowed, or a negative
//    one where only non-negative ones are, becomes 0; a string longer than its length is cut; a
//    date keeps only its date or its time part when the description says so;
//  - a value of another type is converted when the description allows one primitive type
//    (Boolean, Number, String or Date) and becomes the description's empty value otherwise.
// The empty value of a description with one type is that type's empty value; with several types or
// none it is Undefined.
class TypedValue {
public:
    TypedValue() = default;
    explicit TypedValue(const TypeDomainPattern& domain);

    const TypeDomainPattern& domain() const { return domain_; }
    // Takes a new description and converts the held value to it (clearing what no longer fits).
    void setDomain(const TypeDomainPattern& domain);

    const Value& value() const { return value_; }
    void assign(const Value& value) { value_ = convert(value, domain_); }
    TypedValue& operator=(const Value& value) {
        assign(value);
        return *this;
    }
    // The held value's type code: 2 Boolean, 3 Number, 4 String, 5 Date, …
    Type::Code kind() const { return value_.typeCode(); }
    bool isEmptyValue() const { return value_ == emptyValue(domain_); }

    static Value emptyValue(const TypeDomainPattern& domain);
    static Value convert(const Value& value, const TypeDomainPattern& domain);

private:
    TypeDomainPattern domain_;
    Value value_;
};

}  // namespace core

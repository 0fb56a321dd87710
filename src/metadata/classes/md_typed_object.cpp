// The type operations of typed metadata objects.
#include "metadata/classes/md_typed_object.h"

#include "platform/core/type_description_value.h"
#include "platform/core/type_ids.h"

namespace korvane {

// Reads and rewrites the qualifiers held in typePattern_, the one piece of state that the getters,
// the setters and the Type property share. A getter tests for a single type first and gives a
// fixed fallback when it does not match. A qualifier setter rebuilds the whole qualifier set,
// carrying over the parts it was not asked to change, and then sets data_.modified; on an
// unsuitable type it leaves both untouched. replaceType and acceptType swap the whole description
// instead.
uint32_t MDTypedObject::typedLength() const {
    if (typePattern_.isSingle(core::type_id_string)) return typePattern_.stringQualifiers().length;
    if (typePattern_.isSingle(core::type_id_number)) return typePattern_.numericQualifiers().digits;
    return 0;
}

// Gives 1 for a variable string and 0 for a fixed one. A description that is not exactly one
// string also gives 1, so 0 surely means a fixed-length string.
int32_t MDTypedObject::typedAllowedLength() const {
    if (typePattern_.isSingle(core::type_id_string)) return typePattern_.stringQualifiers().variable ? 1 : 0;
    return 1;
}

uint32_t MDTypedObject::typedFractionDigits() const {
    return typePattern_.isSingle(core::type_id_number) ? typePattern_.numericQualifiers().fractionDigits : 0;
}

// True means the number is limited to non-negative values, not that a sign is permitted. Anything
// but a single number gives false.
bool MDTypedObject::typedAllowedSign() const {
    return typePattern_.isSingle(core::type_id_number) && typePattern_.numericQualifiers().nonNegative;
}

int32_t MDTypedObject::typedDateFractions() const {
    if (!typePattern_.isSingle(core::type_id_date)) return 0;
    switch (typePattern_.dateQualifiers().parts) {
        case core::DateQualifiers::date: return 0;
        case core::DateQualifiers::time: return 1;
        // Catches every parts value other than date and time, so a description that combines the
        // two reads as 2.
        default: return 2;
    }
}

// For a string the value becomes the length, for a number the total digits. A fixed string of 10
// set to 0 becomes length 0 and variable; set to 20 it stays fixed.
void MDTypedObject::setTypedLength(uint32_t length) {
    if (typePattern_.isSingle(core::type_id_string)) {
        // An unlimited string is always of variable length.
        const bool variable = length == 0 || typePattern_.stringQualifiers().variable;
        typePattern_.setStringQualifiers(core::StringQualifiers(length, variable));
    } else if (typePattern_.isSingle(core::type_id_number)) {
        const core::NumericQualifiers& old = typePattern_.numericQualifiers();
        // Fraction digits and the non-negative flag are carried over. The new qualifiers are built
        // completely before the setter runs, so reading through the old reference is still valid
        // here.
        typePattern_.setNumericQualifiers(core::NumericQualifiers(length, old.fractionDigits, old.nonNegative));
    } else {
        // Leaves before the modified flag is set, since nothing was changed for a date, a
        // composite or another type.
        return;
    }
    data_.modified = true;
}

void MDTypedObject::setTypedAllowedLength(int32_t allowed) {
    if (!typePattern_.isSingle(core::type_id_string)) return;
    const uint32_t length = typePattern_.stringQualifiers().length;
    // Only 1 asks for variable length; 0, 2 or -1 ask for fixed. Length 0 overrides the request,
    // which keeps the same rule as setTypedLength.
    typePattern_.setStringQualifiers(core::StringQualifiers(length, length == 0 || allowed == 1));
    data_.modified = true;
}

void MDTypedObject::setTypedFractionDigits(uint32_t digits) {
    if (!typePattern_.isSingle(core::type_id_number)) return;
    const core::NumericQualifiers& old = typePattern_.numericQualifiers();
    typePattern_.setNumericQualifiers(core::NumericQualifiers(old.digits, digits, old.nonNegative));
    data_.modified = true;
}

void MDTypedObject::setTypedAllowedSign(bool nonNegative) {
    if (!typePattern_.isSingle(core::type_id_number)) return;
    const core::NumericQualifiers& old = typePattern_.numericQualifiers();
    typePattern_.setNumericQualifiers(core::NumericQualifiers(old.digits, old.fractionDigits, nonNegative));
    data_.modified = true;
}

void MDTypedObject::setTypedDateFractions(int32_t fractions) {
    if (!typePattern_.isSingle(core::type_id_date)) return;
    // Shifts the public codes by one: 0, 1 and 2 become parts 1, 2 and 3. A code outside that
    // range, such as -1 or 3, becomes 0.
    const uint32_t parts = fractions >= 0 && fractions <= 2 ? static_cast<uint32_t>(fractions) + 1 : 0;
    typePattern_.setDateQualifiers(core::DateQualifiers(parts));
    data_.modified = true;
}

// Takes a description of any composition, unlike the qualifier setters, and marks the object
// modified even when the new type equals the old one.
void MDTypedObject::replaceType(const core::TypeDomainPattern& type) {
    typePattern_ = type;
    data_.modified = true;
}

core::Value MDTypedObject::typeValue() const { return core::Value(core::create_type_domain_val(typePattern_)); }

// A value that holds no type description gives false and keeps the current pattern. Success
// replaces the pattern but leaves data_.modified alone, unlike replaceType.
bool MDTypedObject::acceptType(const core::Value& value) {
    auto type = value.getObject<core::ITypeDomainPatternValue>();
    if (!type) return false;
    typePattern_ = type->pattern();
    return true;
}

}  // namespace korvane

// core::TypeDomainPattern: a type description: the ids of the allowed types with their qualifiers.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/core/guid.h"
#include "platform/core/type_qualifiers.h"

namespace core {

class ListInStream;
class ListOutStream;

// The types keep the order in which they were added, without duplicates. The three qualifiers
// belong to the pattern as a block and copy with it; they matter only for the kinds it holds.
class TypeDomainPattern {
public:
    TypeDomainPattern() = default;  // the empty pattern: no type
    explicit TypeDomainPattern(const GUID& typeId) { add(typeId); }
    explicit TypeDomainPattern(const std::vector<GUID>& typeIds) { addTypes(typeIds); }
    explicit TypeDomainPattern(std::initializer_list<GUID> typeIds);

    const std::vector<GUID>& types() const { return types_; }
    // Adds an id that is not there yet; false when it was.
    bool add(const GUID& typeId);
    bool addType(const GUID& typeId) { return add(typeId); }
    void addTypes(const std::vector<GUID>& typeIds);
    bool remove(const GUID& typeId);
    void clear() { types_.clear(); }

    size_t count() const { return types_.size(); }
    bool isEmpty() const { return types_.empty(); }
    bool hasTypes() const { return !types_.empty(); }
    bool isSingle() const { return types_.size() == 1; }
    bool isSingle(const GUID& typeId) const { return isSingle() && types_[0] == typeId; }
    bool contains(const GUID& typeId) const;

    const NumericQualifiers& numericQualifiers() const { return numeric_; }
    const StringQualifiers& stringQualifiers() const { return string_; }
    const DateQualifiers& dateQualifiers() const { return date_; }
    void setNumericQualifiers(const NumericQualifiers& q) { numeric_ = q; }
    void setStringQualifiers(const StringQualifiers& q) { string_ = q; }
    void setDateQualifiers(const DateQualifiers& q) { date_ = q; }
    // Takes the three qualifiers of another pattern at once.
    void setQualifiers(const TypeDomainPattern& from);

    // The same set of types (in any order) and the same qualifiers for the kinds they hold.
    friend bool operator==(const TypeDomainPattern& a, const TypeDomainPattern& b);

    // The brace-list form: {1,{type ids},{digits,fraction digits,non-negative},{length,variable},
    // {date parts}}. Reading raises ListStreamException for a malformed list or qualifiers out of
    // range, and leaves the pattern unchanged then; items a later version appends are skipped.
    void serialize(ListOutStream& out) const;
    void deserialize(ListInStream& in);

private:
    std::vector<GUID> types_;
    NumericQualifiers numeric_;
    StringQualifiers string_;
    DateQualifiers date_;
};

}  // namespace core

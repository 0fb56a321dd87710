// core::TypeDomain: a type description with its composite types expanded into concrete types.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/type.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/value.h"

namespace core {

// A composite type stands for a set of other types (the "any reference" type for every reference
// type, say). The owner of such a type registers its members once; every domain built afterwards
// lists the members in its place, in order and without duplicates. A member may itself be
// composite; a composite that contains itself, directly or not, adds nothing the second time.
class TypeDomain {
public:
    TypeDomain() = default;
    explicit TypeDomain(const Type& type);
    explicit TypeDomain(const TypeDomainPattern& pattern);

    const TypeDomainPattern& pattern() const { return pattern_; }
    // The description with composite ids replaced by their members, qualifiers kept.
    TypeDomainPattern expandedPattern() const;
    // The concrete types, in order.
    std::vector<Type> types() const;
    bool contains(const Type& type) const;

    const NumericQualifiers& numericQualifiers() const { return pattern_.numericQualifiers(); }
    const StringQualifiers& stringQualifiers() const { return pattern_.stringQualifiers(); }
    const DateQualifiers& dateQualifiers() const { return pattern_.dateQualifiers(); }
    void setNumericQualifiers(const NumericQualifiers& q) { pattern_.setNumericQualifiers(q); }
    void setStringQualifiers(const StringQualifiers& q) { pattern_.setStringQualifiers(q); }
    void setDateQualifiers(const DateQualifiers& q) { pattern_.setDateQualifiers(q); }

    // The empty value of the (expanded) description, as a TypedValue on it gives.
    Value defaultValue() const;

    // Process-wide registry of composite types; registering an id again replaces its members.
    static void registerComposite(const GUID& compositeId, const std::vector<GUID>& members);
    static void revokeComposite(const GUID& compositeId);
    static std::optional<std::vector<GUID>> compositeMembers(const GUID& compositeId);

private:
    TypeDomainPattern pattern_;
};

}  // namespace core

// korvane::MDTypedObject: the base of the metadata objects with a type description (Attribute and
// Filter): the description, its property value and the type operations of IMDTypedObject, which
// act only on a description of exactly one String, Number or Date.
#pragma once

#include "interfaces/md_object.h"
#include "metadata/core/md_content_object.h"

namespace korvane {

class MDTypedObject : public MDContentObject {
protected:
    // `parts` as MDContentObject takes them (a filter has the Subsytems list).
    MDTypedObject(const core::GUID& mdClassId, const core::GUID& componentClassId, unsigned parts,
                  core::TypeDomainPattern type)
        : MDContentObject(mdClassId, componentClassId, parts), typePattern_(std::move(type)) {}

    // The type operations; a setter that acts marks the object modified.
    uint32_t typedLength() const;
    int32_t typedAllowedLength() const;
    uint32_t typedFractionDigits() const;
    bool typedAllowedSign() const;
    int32_t typedDateFractions() const;
    void setTypedLength(uint32_t length);
    void setTypedAllowedLength(int32_t allowed);
    void setTypedFractionDigits(uint32_t digits);
    void setTypedAllowedSign(bool nonNegative);
    void setTypedDateFractions(int32_t fractions);
    void replaceType(const core::TypeDomainPattern& type);

    // The Type property: a new type-description value; a value of no type description is refused.
    core::Value typeValue() const;
    bool acceptType(const core::Value& value);

    core::TypeDomainPattern typePattern_;
};

// The operations of IMDTypedObject of a class derived from MDTypedObject and from an interface that
// extends IMDTypedObject.
#define KORVANE_MD_TYPED_OPERATIONS                                                         \
    uint32_t getLength() override { return typedLength(); }                                 \
    int32_t getAllowedLength() override { return typedAllowedLength(); }                    \
    uint32_t getFractionDigits() override { return typedFractionDigits(); }                 \
    bool getAllowedSign() override { return typedAllowedSign(); }                           \
    int32_t getDateFractions() override { return typedDateFractions(); }                    \
    const core::TypeDomainPattern& getType() override { return typePattern_; }              \
    void setLength(uint32_t length) override { setTypedLength(length); }                    \
    void setAllowedLength(int32_t allowed) override { setTypedAllowedLength(allowed); }     \
    void setFractionDigits(uint32_t digits) override { setTypedFractionDigits(digits); }    \
    void setAllowedSign(bool nonNegative) override { setTypedAllowedSign(nonNegative); }    \
    void setDateFractions(int32_t fractions) override { setTypedDateFractions(fractions); } \
    void setType(const core::TypeDomainPattern& type) override { replaceType(type); }

}  // namespace korvane

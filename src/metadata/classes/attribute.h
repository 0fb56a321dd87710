// The Attribute metadata class: AttributeClass and AttributeObject, a named, typed field (Type, a
// type description) with an index setting (Indexing), the column of a tabular part. The database
// schema reads both; the tabular-part column source reads the name, presentation and type.
#pragma once

#include "interfaces/md_object.h"
#include "metadata/classes/md_typed_object.h"
#include "metadata/core/md_class.h"

namespace korvane {

inline constexpr core::GUID CLSID_AttributeObjectClass = core::make_guid("{0195E804-B157-11D4-9435-004095E12FC7}");

// The Indexing enumeration: DontIndex 0, Index 1, IndexWithAdditionalOrder 2.
inline constexpr core::GUID IndexingTypeId = core::make_guid("{6B36A200-1957-11D6-A3C7-0050BAE0A776}");

namespace md_category {
// Declared by Attribute; tested by other modules.
inline constexpr core::GUID attribute_like = core::make_guid("{E42CB1B2-B2F5-46FA-B641-73E7897E1757}");
}  // namespace md_category

namespace attribute_property {
// Type is shared with Filter.
inline constexpr core::GUID type = core::make_guid("{B1053250-ABE6-11D4-9434-004095E12FC7}");
inline constexpr core::GUID indexing = core::make_guid("{A93A67A0-1955-11D6-A3C7-0050BAE0A776}");
}  // namespace attribute_property

class AttributeClass final : public MDClass {
public:
    AttributeClass();
    MDObjectOut& createObject(MDObjectOut& out) override;
};

class AttributeObject final : public MDObjectWith<MDTypedObject, IAttributeObject> {
public:
    AttributeObject();

    KORVANE_MD_TYPED_OPERATIONS

    void setIndexing(int32_t ordinal) override;
    int32_t indexing() override { return indexing_; }

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
    // {2, {2, common block, type}, indexing}; version 0 has a dropped Boolean after the data
    // block, versions below 2 no indexing; a data block below 2 has no type.
    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;

private:
    int32_t indexing_ = 0;
};

}  // namespace korvane

// korvane::ConfigurationClass: the descriptor of the configuration root, assembled from the part
// classes added to it (by order), with the merged property table; it declares the configuration's
// six rights.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "interfaces/md_object.h"
#include "platform/core/object.h"

namespace korvane {

class ConfigurationClass final : public core::Implements<IMDClass, IMDRightsProvider> {
public:
    ConfigurationClass();

    void classId(core::GUID& out) override { out = CLSID_MDConfiguration; }
    const core::wstring& name(int32_t language) override;
    const core::wstring& presentation() override { return presentation_; }
    const core::wstring& pluralName(int32_t language) override;
    const core::wstring& pluralPresentation() override { return presentation_; }
    MDObjectOut& createObject(MDObjectOut& out) override;
    int32_t propertyCount() override { return propertyTotal_; }
    core::GUID propertyId(int32_t index) override;
    int32_t propertyOrdinal(const core::GUID& propertyId) override;
    void propertyIdByOrdinal(core::GUID& out, int32_t ordinal) override { out = propertyId(ordinal); }
    int32_t childClassCount() override { return childClassTotal_; }
    void childClassId(core::GUID& out, int32_t index) override;
    bool hasCategory(const core::GUID& category) override;
    void categories(std::vector<core::GUID>& out) override { out = categories_; }
    void secondId(core::GUID& out) override { out = core::GUID{}; }

    void registerRights(IRightsCatalogue* table, const core::GUID& parentClassId) override;

    // Adds the class (registered with the metadata service) as a part; a present one stays.
    void addPart(const core::GUID& classId, uint32_t order);

    // One entry of the merged property table: the part, the ordinal within it, the property.
    struct PropertyEntry {
        int32_t part;
        int32_t ordinal;
        core::GUID id;
    };
    int32_t partClassCount() const { return static_cast<int32_t>(parts_.size()); }
    IMDClass* partClass(int32_t index) const { return parts_[static_cast<size_t>(index)].second.get(); }
    // The entry of the position, null past the table; the position of a property, -1 when absent.
    const PropertyEntry* propertyEntry(int32_t position) const;
    int32_t propertyPosition(const core::GUID& propertyId) const;

private:
    void rebuildPropertyTable();

    std::vector<std::pair<uint32_t, core::InterfacePtr<IMDClass>>> parts_;
    int32_t propertyTotal_ = 0;
    int32_t childClassTotal_ = 0;
    core::wstring names_[2];
    core::wstring presentation_;
    core::wstring pluralNames_[2];
    std::vector<PropertyEntry> properties_;
    std::unordered_map<core::GUID, int32_t, core::GuidHash> propertyMap_;
    std::vector<core::GUID> categories_;
};

}  // namespace korvane

// The script face of the configuration that the global context's Metadata gives:
// ConfigurationMetadataObject (the root's metadata script object, aggregated, plus ObjectProperties
// and FindByType), MetadataObjectEnumeratedProperties (one property per registered enumeration) and
// MetadataObjectsPropertyEnumed (one property per value of one enumeration), with their types.
#pragma once

#include "interfaces/md_object.h"
#include "platform/core/unknown.h"
#include "platform/core/value.h"

namespace korvane {

inline constexpr core::GUID TYPE_ConfigurationMetadataObject =
    core::make_guid("{18A31CC0-159D-11D6-A3C7-0050BAE0A776}");
inline constexpr core::GUID CLSID_ConfigurationMetadataObject =
    core::make_guid("{18A31CC1-159D-11D6-A3C7-0050BAE0A776}");
inline constexpr core::GUID TYPE_MetadataObjectEnumeratedProperties =
    core::make_guid("{8C88B480-1573-11D6-A3C7-0050BAE0A776}");
inline constexpr core::GUID CLSID_MetadataObjectEnumeratedProperties =
    core::make_guid("{8C88B481-1573-11D6-A3C7-0050BAE0A776}");
inline constexpr core::GUID TYPE_MetadataObjectsPropertyEnumed =
    core::make_guid("{8C88B482-1573-11D6-A3C7-0050BAE0A776}");
inline constexpr core::GUID CLSID_MetadataObjectsPropertyEnumed =
    core::make_guid("{8C88B483-1573-11D6-A3C7-0050BAE0A776}");

// Metadata's value: a new ConfigurationMetadataObject tied to the infobase (IInfoBase, kept without
// a reference) and the configuration's root; Undefined when it cannot be made.
core::Value make_configuration_metadata(core::IUnknown* infoBase, IMDObject* root);

}  // namespace korvane

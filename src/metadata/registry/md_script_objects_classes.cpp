// The class records of the script view of metadata, in their order: the collection's type, the
// metadata object's type, the wrapper, the property-value collection's type. None has a category.
#include "metadata/registry/md_script_objects.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {

const ClassRegistrar collection_type_record{
    core::make_class_record(TYPE_MetadataObjectCollection, &core::create_instance<MetadataObjectCollectionType>, 1,
                            nullptr, &core::class_names_of<metadata_collection_type_names>)};
const ClassRegistrar object_type_record{core::make_class_record(TYPE_MetadataObject,
                                                                &core::create_instance<MetadataObjectType>, 1, nullptr,
                                                                &core::class_names_of<metadata_object_type_names>)};
const ClassRegistrar wrapper_record{
    core::make_class_record(CLSID_MetadataObjectWrapper, &core::create_instance<MetadataObjectWrapper>)};
const ClassRegistrar property_value_collection_type_record{core::make_class_record(
    TYPE_MetadataObjectPropertyValueCollection, &core::create_instance<MetadataObjectPropertyValueCollectionType>, 1,
    nullptr, &core::class_names_of<metadata_property_values_type_names>)};

}  // namespace

}  // namespace korvane

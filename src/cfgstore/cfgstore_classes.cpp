// The class records of the configuration storage folder: the configuration storage (created by
// class id, plain or aggregated: the configuration file holder aggregates it; no category, no
// name), the parent-configuration record store, the item classes in their order, and the profile
// objects.
#include "cfgstore/config_storage.h"
#include "cfgstore/item_storage.h"
#include "cfgstore/object_id_index.h"
#include "cfgstore/profile_object.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {
const ClassRegistrar config_storage_record{
    core::make_class_record(CLSID_ConfigStorage, &core::create_instance<ConfigStorage>)};
const ClassRegistrar object_id_index_record{
    core::make_class_record(CLSID_ObjectIdIndex, &core::create_instance<ObjectIdIndex>)};
const ClassRegistrar item_storage_record{
    core::make_class_record(CLSID_ItemStorage, &core::create_instance<ItemStorage>)};
const ClassRegistrar plain_text_item_record{
    core::make_class_record(CLSID_PlainTextItem, &core::create_instance<PlainTextItem>)};
const ClassRegistrar item_storage_view_record{
    core::make_class_record(CLSID_ItemStorageView, &core::create_instance<ItemStorageView>)};
const ClassRegistrar profile_object_record{
    core::make_class_record(CLSID_Profile, &core::create_instance<ProfileObject>)};
}  // namespace

}  // namespace korvane

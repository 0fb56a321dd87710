// The class record of the configuration storage: created by class id, plain or aggregated (the
// configuration file holder aggregates it), no category, no name.
#include "cfgstore/config_storage.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {
const ClassRegistrar config_storage_record{
    core::make_class_record(CLSID_ConfigStorage, &core::create_instance<ConfigStorage>)};
}  // namespace

}  // namespace korvane

// The class records of the data access folder: the change set.
#include "dataaccess/change_set.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {
const ClassRegistrar change_set_record{
    core::make_class_record(CLSID_ChangeSet, &core::create_instance<ChangeSet>)};
}  // namespace

}  // namespace korvane

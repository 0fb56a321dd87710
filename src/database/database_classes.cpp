// The class records of the database folder: the database component.
#include "database/data_base_impl.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {
const ClassRegistrar data_base_record{core::make_class_record(CLSID_DataBase, &core::create_instance<DataBaseImpl>)};
}  // namespace

}  // namespace korvane

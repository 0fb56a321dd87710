// The class records of tabular parts, in their order: the TabularPart object and descriptor, the
// Attribute object (no descriptor record), then the value table's definition, the table, the row
// factory and the row, and the column source.
#include "metadata/classes/attribute.h"
#include "metadata/classes/tabular/md_column_source.h"
#include "metadata/classes/tabular/tabular_part_row.h"
#include "metadata/classes/tabular/tabular_part_value_table.h"
#include "metadata/classes/tabular/tabular_part_value_table_def.h"
#include "metadata/classes/tabular_part.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {
const ClassRegistrar tabular_part_object_record{
    core::make_class_record(CLSID_TabularPartObjectClass, &core::create_instance<TabularPartObject>)};
const ClassRegistrar tabular_part_class_record{
    core::make_class_record(CLSID_TabularPartClassClass, &core::create_instance<TabularPartClass>)};
const ClassRegistrar attribute_object_record{
    core::make_class_record(CLSID_AttributeObjectClass, &core::create_instance<AttributeObject>)};
const ClassRegistrar table_definition_record{
    core::make_class_record(CLSID_TabularPartValueTableDef, &core::create_instance<TabularPartValueTableDef>, 1)};
const ClassRegistrar table_record{
    core::make_class_record(CLSID_TabularPartValueTable, &core::create_instance<TabularPartValueTable>)};
const ClassRegistrar row_factory_record{
    core::make_class_record(CLSID_TabularPartRowFactory, &core::create_instance<TabularPartRowFactory>)};
const ClassRegistrar row_record{core::make_class_record(CLSID_TabularPartRow, &core::create_instance<TabularPartRow>)};
const ClassRegistrar column_source_record{
    core::make_class_record(CLSID_MDColumnSource, &core::create_instance<MDColumnSource>)};
}  // namespace

}  // namespace korvane

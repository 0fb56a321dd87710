// The class records of the configuration check, its checkers and the message-output service, in
// the order they are registered: the check, the filter-content checker, the two path checkers, and
// last the service.
#include "interfaces/message_output.h"
#include "metadata/registry/config_checkers.h"
#include "metadata/registry/configuration_check.h"
#include "metadata/registry/message_output_service.h"
#include "module/class_registrar.h"

namespace korvane {

namespace {

// ConfigurationCheck asks the process for the classes listed under IConfigChecker::iid, so this
// entry is what gets a checker run. The {0, nullptr} pair ends the table and has to stay last.
const core::CategoryMapEntry config_checker_categories[] = {{core::category_implemented, &IConfigChecker::iid},
                                                            {0, nullptr}};
const core::CategoryMapEntry* config_checker_category_map() { return config_checker_categories; }
// Classes under this category are made before the config checkers run and are kept until the check
// ends, because they gather paths in between.
const core::CategoryMapEntry path_checker_categories[] = {{core::category_implemented, &IPathChecker::iid},
                                                          {0, nullptr}};
const core::CategoryMapEntry* path_checker_category_map() { return path_checker_categories; }

// No category map is given here, so the check is not listed among the checkers it creates.
const ClassRegistrar configuration_check_record{
    core::make_class_record(CLSID_ConfigurationCheck, &core::create_instance<ConfigurationCheck>)};
const ClassRegistrar filter_content_checker_record{
    core::make_class_record(CLSID_FilterContentChecker, &core::create_instance<FilterContentChecker>, 0, nullptr,
                            nullptr, &config_checker_category_map)};
// The class id given here is also what ObjectCheckRunner::classId() returns, and the check passes
// that value to registerPaths, so the two must stay equal.
const ClassRegistrar object_check_runner_record{core::make_class_record(CLSID_ObjectCheckRunner,
                                                                        &core::create_instance<ObjectCheckRunner>, 0,
                                                                        nullptr, nullptr, &path_checker_category_map)};
// Shares the map of the record above, so one lookup of IPathChecker::iid yields both path
// checkers.
const ClassRegistrar unique_name_checker_record{core::make_class_record(CLSID_UniqueNameChecker,
                                                                        &core::create_instance<UniqueNameChecker>, 0,
                                                                        nullptr, nullptr, &path_checker_category_map)};
const ClassRegistrar message_output_service_record{
    core::make_class_record(CLSID_MessageOutputService, &core::create_aggregate_only<MessageOutputService>,
                            core::class_kind_service, &IMessageOutput::iid)};

}  // namespace

}  // namespace korvane

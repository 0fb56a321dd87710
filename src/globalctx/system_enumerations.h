// The system enumerations of the script language: QueryResultIteration, SelectRecordType,
// MessageStatus and EventLogLevel (their classes, ids and ordinals).
#pragma once

#include <cstdint>

#include "platform/core/enum_val_item.h"

namespace korvane {

// Ordinals: what other parts store and compare.
enum QueryResultIterationOrdinal : int32_t {
    iteration_linear = 0,
    iteration_by_groups = 1,
    iteration_by_groups_with_hierarchy = 2
};
enum SelectRecordTypeOrdinal : int32_t {
    record_detail = 0,
    record_group_total = 1,
    record_total_by_hierarchy = 2,
    record_overall = 3
};
enum MessageStatusOrdinal : int32_t {
    message_without_status = 0,
    message_ordinary = 1,
    message_attention = 2,
    message_important = 3,
    message_very_important = 4,
    message_information = 5,
};
// EventLogLevel's ordinals are the event log's levels (EventLogLevelOrdinal, interfaces/event_log.h).

// Each: value type (class id = type id of the values), factory type, factory class, names, items
// in list order. The twelve classes are on the module's class list; SCOM_Main registers the type
// objects (register_system_enumeration_types).
extern const core::EnumerationDef query_result_iteration_enumeration;
extern const core::EnumerationDef select_record_type_enumeration;
extern const core::EnumerationDef message_status_enumeration;
extern const core::EnumerationDef event_log_level_enumeration;

}  // namespace korvane

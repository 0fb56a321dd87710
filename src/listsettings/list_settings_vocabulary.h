// The list settings' script vocabulary: class names and the property and method tables.
#pragma once

#include "platform/core/context_tables.h"
#include "platform/core/term_string.h"

namespace korvane {

// Class names (of the class records and the type objects).
extern const core::TermPair filter_item_names;
extern const core::TermPair filter_item_control_names;
extern const core::TermPair filter_names;
extern const core::TermPair ordering_item_names;
extern const core::TermPair ordering_item_control_names;
extern const core::TermPair order_names;
extern const core::TermPair list_column_names;
extern const core::TermPair list_columns_names;
extern const core::TermPair filter_settings_names;
extern const core::TermPair order_setting_names;
extern const core::TermPair custom_field_names;
extern const core::TermPair custom_fields_names;

// Property and method numbers as getPropVal, setPropVal and call receive them.
enum FilterItemProperty : int32_t {
    filter_item_prop_use = 0,
    filter_item_prop_value = 1,
    filter_item_prop_comparison = 2,
    filter_item_prop_value_from = 3,
    filter_item_prop_value_to = 4,
    filter_item_prop_name = 5,
    filter_item_prop_presentation = 6,
    filter_item_prop_value_type = 7,
};
enum FilterItemMethod : int32_t { filter_item_method_set = 0 };
enum FilterMethod : int32_t {
    filter_method_reset = 0,
    filter_method_count = 1,
    filter_method_index_of = 2,
    filter_method_find = 3,
    filter_method_add = 4,
    filter_method_delete = 5,
    filter_method_move = 6,
    filter_method_set_available_fields = 7,
    filter_method_get_available_fields = 8,
    filter_method_get = 9,
};

// Definitions: FilterItem (8 properties, Set), Filter (its 10 methods; its properties are its
// items), and the other classes.
extern const core::ContextTables filter_item_tables;
extern const core::ContextTables filter_tables;
extern const core::ContextTables filter_settings_tables;
extern const core::ContextTables order_setting_tables;
extern const core::ContextTables order_tables;
extern const core::ContextTables ordering_item_tables;
extern const core::ContextTables item_control_tables;
extern const core::ContextTables list_columns_tables;
extern const core::ContextTables list_column_tables;
extern const core::ContextTables custom_field_tables;
extern const core::ContextTables custom_fields_tables;

}  // namespace korvane

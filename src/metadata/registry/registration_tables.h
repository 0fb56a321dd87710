// The data of the start-up registration: the enumerations of the metadata model with their values,
// and the property names with their texts and types, each in registration order.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/guid.h"
#include "platform/core/term_string.h"
#include "platform/core/type.h"

namespace korvane {

struct EnumValueRow {
    core::TermPair names;
    unsigned message;  // the value's presentation
};

struct EnumRow {
    core::GUID typeId;
    core::TermPair names;
    unsigned message;                  // the enumeration's presentation
    std::vector<EnumValueRow> values;  // in ordinal order, from 0
};

struct PropertyRow {
    core::GUID id;
    core::TermPair names;
    unsigned presentationMessage;  // presentation, then after its first line feed the description
    unsigned sectionMessage;
    core::Type type;
    bool listValued;
    bool flagB;
    bool flagC;
    const char16_t* group;  // empty: no group
};

// The enumerations registered before the property names (the types of some of them).
const std::vector<EnumRow>& property_type_enumerations();
// The enumerations registered after the class descriptors.
const std::vector<EnumRow>& late_enumerations();
// The property names, in registration order.
// The three flags of a common module (Client, Server, ExternalConnection), which have no
// presentation message; registered after the property names.
const std::vector<PropertyRow>& common_module_flag_names();
const std::vector<PropertyRow>& property_names();

}  // namespace korvane

// The module's database and infobase exceptions as this folder sees them: by their kinds and their
// saved forms ({{base form}, code, detail, ...}), since the folders that declare the classes sit
// above this one.
#pragma once

#include <cstdint>

#include "platform/core/exception.h"

namespace korvane {

inline constexpr core::GUID database_exception_kind = core::make_guid("{DC31263E-ECBF-41BD-9B3A-7B55897D5FD6}");
inline constexpr core::GUID infobase_exception_kind = core::make_guid("{A01F465C-ED70-442E-ADA5-847668D7A41C}");
// The infobase's code for a mode switch refused while others are connected.
inline constexpr int32_t infobase_code_others_connected = 21;

struct ModuleErrorFields {
    int32_t code = 0;
    core::wstring detail;  // a database exception's detail; empty for an infobase exception
};

// The code (and detail) of an exception of either kind, read from its saved form.
ModuleErrorFields module_error_fields(const core::Exception& e);

}  // namespace korvane

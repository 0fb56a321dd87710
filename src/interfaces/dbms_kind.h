// The kinds of database behind an engine connection (the dialect its statements are written in).
#pragma once

#include <cstdint>

namespace korvane {

enum DBMSKind : int32_t { dbms_file_engine = 0, dbms_sql_server = 1 };

}  // namespace korvane

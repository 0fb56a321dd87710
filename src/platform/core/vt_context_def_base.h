// core::VTContextDefBase: the script definition of the value table's methods 0-13, for the value
// table itself and for tables built on it that add methods after them.
#pragma once

#include "platform/core/context_def_core.h"
#include "platform/core/context_tables.h"

namespace core {

// Method numbers of the value table's script face.
enum VTMethod : int32_t {
    vt_count,
    vt_index_of,
    vt_add,
    vt_insert,
    vt_delete,
    vt_clear,
    vt_move,
    vt_find,
    vt_find_rows,
    vt_total,
    vt_sort,
    vt_load_column,
    vt_unload_column,
    vt_get,
    vt_method_count
};

// Count, IndexOf, Add, Insert, Delete, Clear, Move, Find, FindRows, Total, Sort, LoadColumn,
// UnloadColumn, Get (English and Russian names, parameter counts, results; Find's column list
// is optional).
extern const ContextTables vt_context_tables;

// A definition object part (list it in core::Implements<...>) answering those 14 methods.
class VTContextDefBase : public ContextDefCore {
public:
    VTContextDefBase() { setTables(&vt_context_tables); }

protected:
    ~VTContextDefBase() = default;
};

}  // namespace core

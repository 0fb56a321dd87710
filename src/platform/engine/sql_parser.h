// Parser of the engine's physical SQL into the syntax tree of sql_ast.h.
#pragma once

#include "platform/engine/sql_ast.h"

namespace lodrix {

class SqlParser {
public:
    // Parses exactly one statement (a trailing ";" is allowed). Throws SqlError: Syntax with the
    // offset for text it cannot read, Unsupported naming a construct the executor does not run.
    static SqlStatement parse(core::wstring_view text);
};

}  // namespace lodrix

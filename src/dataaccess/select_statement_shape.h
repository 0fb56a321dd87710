// analyzeStatement: where a keyset cursor splices its clauses into the SELECT text it was given.
#pragma once

#include <cstddef>

#include "platform/core/wstring.h"

namespace korvane {

struct SelectStatementShape {
    core::wstring text;          // the statement without trailing blanks and comments
    size_t selectListStart = 0;  // after SELECT and DISTINCT: where "TOP n " goes
    bool hasTopZero = false;     // the statement says TOP 0
    bool hasWhere = false;
    size_t conditionStart = 0;  // the WHERE condition, when there is one
    size_t conditionEnd = 0;
};

// Reads SELECT [DISTINCT] [TOP 0] list FROM ... [WHERE condition]. TOP with anything but 0 raises
// message 382; a text without SELECT, and ORDER BY, GROUP BY or UNION outside parentheses
// raise DataBaseException kind 3: the cursor writes its own order and pages one SELECT.
SelectStatementShape analyzeStatement(core::wstring_view text);

}  // namespace korvane

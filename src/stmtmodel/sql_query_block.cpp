// The query block record; its members release themselves.
#include "stmtmodel/sql_query_block.h"

#include "stmtmodel/sql_insert_holder.h"
#include "stmtmodel/sql_source.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

SqlQueryBlock::~SqlQueryBlock() {
    // The nodes of the FROM tree point at one another (a nested table's leaf and the join that
    // attaches it); unlinking them all lets each go with the block.
    for (const auto& source : from.allSources) {
        source->left = nullptr;
        source->right = nullptr;
        source->heldParentSource = nullptr;
        source->heldParentJoin = nullptr;
        source->join.on = nullptr;
    }
}

}  // namespace korvane

// The INSERT ... SELECT text, in both dialects.
#include "stmttext/insert_select_writer.h"

#include <cassert>

#include "database/storage_mapping.h"
#include "schema/db_table.h"
#include "stmttext/change_statement_writer.h"

namespace korvane {

// Builds one INSERT ... SELECT text by appending to the caller's string: the target table with its
// storage columns, then each query block of the context, joined by UNION or UNION ALL. Fragment,
// FROM and WHERE texts come from the select writer in texts_, while env_ supplies the table name.
// The environment is copied into env_ before it is moved into texts_, so the two members must stay
// declared in that order.
InsertSelectWriter::InsertSelectWriter(SelectStatementWriter::Environment environment)
    : env_(environment), texts_(std::move(environment)) {}

int32_t InsertSelectWriter::writeInsertSelectUnion(const SqlInsertTarget& target,
                                                   SqlStatementContext& context,
                                                   core::wstring& out) {
    assert(target.fieldNode == 0);
    const IDBTable* table = target.table.get();
    const bool generated = DBTable::from(table)->isGenerated();
    out += u"INSERT INTO " +
           env_.physicalName(table, generated ? name_mode_generated : name_mode_schema) +
           u"\n(\n";
    bool first = true;
    for (const auto& column : target.children) {
        assert(column->fieldNode != 0);
        // One field can give several storage columns, so the separator is tracked per name and not
        // per field.
        for (const core::wstring& name : field_storage_columns(column->field.get())) {
            if (!first) out += u",\n";
            first = false;
            out += name;
        }
    }
    out += u"\n)\n";
    for (size_t k = 0; k < context.parts.size(); ++k) {
        SqlQueryBlock& part = *context.parts[k];
        if (k > 0) {
            out += u"\nUNION";
            // Entry k belongs to the UNION in front of part k, so entry 0 is not read; a missing
            // entry means plain UNION. With three parts and {0, 0, 1}, the second follows UNION
            // and the third UNION ALL.
            if (k < context.unionAll.size() && context.unionAll[k] != 0) out += u" ALL";
            out += u"\n";
        }
        core::wstring from;
        // The FROM text is made before the select columns are written, but appended after them.
        texts_.writeBlockFrom(part, from);
        out += u"SELECT\n";
        bool firstColumn = true;
        for (const auto& item : part.selectItems) {
            for (const SqlFragmentRef& fragment : item->storageColumns) {
                if (!firstColumn) out += u",\n";
                firstColumn = false;
                out += texts_.writeFragmentText(fragment, write_full);
            }
        }
        out += u"\nFROM\n" + from;
        texts_.writeBlockWhere(part, out);
        bool firstGroup = true;
        for (const auto& g : part.groupBy) {
            for (const SqlFragmentRef& fragment : g->storageColumns) {
                // The keyword is written with the first fragment, so a block without grouping
                // columns gets no GROUP BY.
                out += firstGroup ? u"\nGROUP BY\n" : u",\n";
                firstGroup = false;
                out += texts_.writeFragmentText(fragment, write_full);
            }
        }
    }
    return static_cast<int32_t>(context.parts.size());
}

}  // namespace korvane

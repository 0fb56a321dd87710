// The schema table that describes the rows of a SELECT stored into a table of the statement (a
// derived table's rows): one field per select item, a nested table per further query level.
#include <map>
#include <string>

#include "database/parser/statement_parser.h"
#include "database/parser/type_rules.h"
#include "platform/core/case_fold.h"
#include "schema/db_field.h"
#include "schema/db_schema.h"
#include "schema/db_table.h"
#include "stmtmodel/expr_source_number.h"
#include "stmtmodel/sql_query_level.h"

namespace korvane {

namespace {

// A name is taken in a table when the table (for a nested table: its parent) has a field or a
// nested table of that name, or one of its nested tables has a field of that name.
bool nameTaken(const IDBTable* table, const core::wstring& name) {
    const IDBTable* owner = table->parent() != nullptr ? table->parent() : table;
    if (owner->fieldByName(name) != nullptr || owner->tableByName(name) != nullptr) return true;
    for (const auto& nested : owner->tables())
        if (nested->fieldByName(name) != nullptr) return true;
    return false;
}

core::InterfacePtr<DBField> makeField(const core::wstring& name, DBTable* table, const SqlType& type, bool nullable) {
    auto field = DBField::create();
    field->init(name, table);
    for (SqlTypeComponent c : type) {
        if (c.kind == sql_ref && c.refKind == ref_any) c.refTable.clear();
        // The stored rows are not records of the new table: a key becomes a reference.
        if (c.kind == sql_ref && c.refKind == ref_self) c.refKind = ref_table;
        c.flag = 0;
        field->insertTypeComponent(c);
    }
    field->setNullableFlag(nullable);
    field->setColumnPosition(123456789);
    return field;
}

}  // namespace

core::InterfacePtr<IDBTable> SqlStatementParser::buildIntoTableSchema(const SqlQueryBlock& block,
                                                                      const core::wstring& name, bool selectInto,
                                                                      const SqlStatementContext* unionParts) {
    const int32_t takenMessage = selectInto ? 490 : 354;
    auto table = DBTable::create();
    table->setName(name);
    table->markGenerated();
    if (currentSchema_ != nullptr) table->setTableNumber(DBSchema::from(currentSchema_)->lastTableNumber() + 1);
    std::map<int32_t, core::InterfacePtr<DBTable>> nestedBySource;
    bool further = false;
    for (size_t position = 0; position < block.selectItems.size(); ++position) {
        const SqlExpr& e = *block.selectItems[position];
        core::wstring fieldName = stored_item_name(e);
        if (fieldName.empty() && !selectInto) fieldName = u"NoName";
        DBTable* target = table.get();
        const int32_t n = expr_source_number(e);
        if (n > 0 && e.source != nullptr && e.source->level() > 0) {
            further = further || n > 1;
            auto& nested = nestedBySource[n];
            if (!nested) {
                const IDBTable* read = e.source->isLeaf() ? e.source->ref.table.get() : nullptr;
                const core::wstring nestedName =
                    name + u"_" + (!e.alias.empty() ? e.alias : (read != nullptr ? read->name() : core::wstring()));
                if (nameTaken(table.get(), nestedName)) raise(354, nestedName);
                nested = DBTable::create();
                nested->setName(nestedName);
                nested->setParent(table.get());
                nested->markGenerated();
                table->addTable(nested.get());
            }
            target = nested.get();
        }
        if (nameTaken(target, fieldName)) raise(takenMessage, fieldName);
        // The rows of every part are stored under the column, not only the first part's: a
        // reference to one table there while a later part reads another would give that part's
        // rows the first table's number.
        bool nullable = e.nullable;
        const SqlType type = unionParts != nullptr ? union_column_type(*unionParts, position, nullable) : e.type;
        target->addField(makeField(fieldName, target, type, nullable).get());
    }
    // The stored main rows are told apart by their row number: the key of the nested rows' owner.
    if (further && !block.levels.empty()) {
        for (const auto& item : block.levels[0]->items) {
            if (item->role != output_row_number || !item->textItem) continue;
            core::wstring key = item->textItem->alias;
            if (key.size() >= 2 && key.front() == u'_' && key.back() == u'L') key = key.substr(1, key.size() - 2);
            if (nameTaken(table.get(), key)) raise(354, key);
            auto field = DBField::create();
            field->init(key, table.get());
            field->insertTypeComponent(SqlTypeComponent(sql_ref, 0, 0, false, 1, name, ref_self));
            field->setNullableFlag(false);
            field->setColumnPosition(123456789);
            table->addField(field.get());
            break;
        }
    }
    return core::InterfacePtr<IDBTable>(table.get());
}

}  // namespace korvane

// The totals reference-rows statement: for a reference grouping of TOTALS, SELECTs of the rows of
// the referenced tables in the main statement's column layout, joined by UNION.
#include "interfaces/infobase.h"
#include "interfaces/object_manager.h"
#include "listsettings/list_settings_functions.h"
#include "query/compiler/field_path_iterator.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/field_paths.h"
#include "query/nodes/field_ref_node.h"

namespace korvane::query {

namespace {

// A count below 1 still gives one NULL, so the column never vanishes from the select list: 3 gives
// "NULL, NULL, NULL" and 0 gives "NULL".
core::wstring nulls(int32_t count) {
    core::wstring text;
    for (int32_t i = 0; i < std::max(count, 1); ++i) text += i ? u", NULL" : u"NULL";
    return text;
}

// The key of a table in the set of written tables: its number in the table directory.
int64_t table_key(QueryTranslator& query, ITableSource* table) {
    // The result is -1 when the table is not an object class or no table directory is at hand. The
    // callers take a negative key as "unknown": markWritten then lets the table through and
    // in_list filters nothing.
    auto objectClass = core::query_interface<IObjectClass>(table);
    IInfoBase* infobase = query.infobase();
    auto directory = infobase ? infobase->objectManager() : nullptr;
    if (!objectClass || !directory) return -1;
    return directory->tableNumberByMetadataId(objectClass->metadataId());
}

// A negative `table` keeps every reference; otherwise only those with that table number stay. The
// text is empty when none match, which the caller uses to skip the table.
core::wstring in_list(const std::set<TableRecordRef>& refs, int64_t table) {
    core::wstring text;
    for (const TableRecordRef& ref : refs) {
        if (table >= 0 && ref.tableNumber != static_cast<uint32_t>(table)) continue;
        if (!text.empty()) text += u", ";
        text += ref.toText();
    }
    return text;
}

// The extra node, when there is one, takes precedence over the item's own node.
ExprNode* grouped_node(const QueryField& item) { return item.extraNode ? item.extraNode.get() : item.node.get(); }

// The first node at depth `levels` of the path whose table has the name `tableName`.
std::shared_ptr<FieldPathNode> node_of_table(const FieldPath& path, int32_t levels, const core::wstring& tableName,
                                             IObjectNumbers* language) {
    for (auto it = FieldPathIterator::begin(path, levels); !it.atEnd(); it.next()) {
        auto node = it.current();
        if (node && node->table && sql_table_name(node->table.get(), language) == tableName) return node;
    }
    return nullptr;
}

}  // namespace

// With no further steps the type is known now and is written as the table's number. Otherwise it
// depends on the row, so an expression over the child steps is written, or NULL when there is
// none.
core::wstring QueryTranslator::writePathNodeTypePart(const FieldPathNode& node) {
    if (node.children.empty()) return core::ascii_to_wide(std::to_string(tableNumber(node.table.get())));
    auto language = sql_language_of(this);
    return field_path_type_sql(*this, sql_name(node.field.get(), language.get()), node.children, language.get())
        .value_or(u"NULL");
}

// Writes one select item as `partCount` columns, padded with NULL so that all SELECTs of the UNION
// line up. The type part uses up one of them: with partCount 3, a type part and a single value
// part, the text is the type, the part and one NULL.
core::wstring QueryTranslator::writePathNodeColumns(const FieldPathNode& node, int32_t partCount, bool typePart) {
    auto language = sql_language_of(this);
    bool composite = static_cast<bool>(node.field.query<IRefColumn>());
    // A field that is not a reference column itself still counts as composite when the steps below
    // it yield components.
    if (!composite && !node.children.empty()) composite = field_path_component_count(node.children) > 0;
    core::wstring text;
    if (typePart) {
        text = (composite ? writePathNodeTypePart(node) : core::wstring(u"NULL")) + u", ";
        --partCount;
    }
    const core::wstring base = sql_name(node.field.get(), language.get());
    if (composite) {
        int32_t written = 0;
        auto append = [&](const core::wstring& part) {
            if (written++) text += u", ";
            text += part;
        };
        // Without children `composite` can only come from the IRefColumn test above, so the query
        // for that interface succeeds here.
        if (node.children.empty()) {
            // A composite field reached at the end of the path: its own part columns (a path of
            // no further steps yields none of them).
            for (const auto& part : node.field.query<IRefColumn>()->presentationColumns())
                append(sql_name(part.get(), language.get()));
        } else {
            // `written` doubles as the index of the part asked for: append increments it, and the
            // loop ends at the first index that has no part.
            for (;;) {
                std::optional<core::wstring> part = field_path_sql(written, base, node.children, false, language.get());
                if (!part) break;
                append(*part);
            }
        }
        // The first NULL takes no comma when no part was written, because the type part already
        // ended with one.
        for (; written < partCount; ++written) text += written ? u", NULL " : u"NULL ";
        return text;
    }
    core::wstring value = base;
    // Only a field that ends the path is negated here, before the value is handed on.
    if (node.children.empty() && is_stored_negated(node.field.get())) value = u"NOT(" + value + u")";
    text += field_path_sql(0, value, node.children, false, language.get()).value_or(value);
    for (int32_t i = 1; i < partCount; ++i) text += u", NULL ";
    return text;
}

// Appends to `text`, which may already hold SELECTs. `writtenKeys` is taken by value, so tables
// marked here stay marked for this call only and the caller's set does not change. Column 0 is the
// grouped reference; with fewer than two columns there is nothing to add.
void QueryTranslator::writeReferenceRowsSql(const std::vector<ReferenceRowsColumn>& columns,
                                            const std::set<TableRecordRef>& refs, core::wstring& text,
                                            std::set<uint32_t> writtenKeys) {
    if (columns.size() < 2) return;
    for (const ReferenceRowsColumn& column : columns) {
        // Every filled column must be a plain field reference. This is settled before anything is
        // appended, so a refusal leaves `text` as it was.
        if (!column.fill) continue;
        ExprNode* node = column.item ? grouped_node(*column.item) : nullptr;
        if (!node || node->kindId() != node_kind::field_ref) return;
    }
    ExprNode* groupedNode = grouped_node(*columns[0].item);
    if (!groupedNode || groupedNode->kindId() != node_kind::field_ref) return;
    auto* grouped = static_cast<FieldRefNode*>(groupedNode);
    auto language = sql_language_of(this);
    // Answers true when the table is still to be written and marks it in the same step. Tables
    // with a negative key cannot be told apart, so they are never held back.
    auto markWritten = [&](int64_t key) {
        if (key < 0) return true;
        return writtenKeys.insert(static_cast<uint32_t>(key)).second;
    };

    // An empty path means the reference is the key of its own source, so one SELECT from that
    // source is enough. A longer path may end in several tables, and each gets its own SELECT
    // below.
    if (grouped->path().empty()) {
        QuerySource* source = grouped->source();
        if (!source || !source->table) return;
        // A subquery's text is not kept once the statement holds it: it is written again here.
        if (source->subquery && source->sqlText.empty()) source->writeNestedText(*this);
        ITableSource* table = source->table.get();
        if (!markWritten(table_key(*this, table))) return;
        if (!text.empty()) text += u"\nUNION\n";
        text += u"SELECT\n";
        for (size_t i = 0; i < columns.size(); ++i) {
            const QueryField& item = *columns[i].item;
            if (i) text += u", ";
            if (!columns[i].fill) {
                text += nulls(item.count);
            } else if (item.boundId.isEmpty()) {
                text += item.node->emitSelectColumns(this, item.count, item.itemFlag, false);
            } else {
                IColumn* field = table->columnById(item.boundId);
                text += field ? source->sqlAlias + u"." + sql_name(field, language.get()) : core::wstring(u"NULL");
            }
        }
        text += u"\nFROM\n" + source->sqlText + u" " + source->sqlAlias;
        // The rows come from one source, so the list is not narrowed by table number.
        text += u"\nWHERE\n" + grouped->emitSql(usageValue, nullptr, false, 0) + u" IN(" + in_list(refs, -1) + u")";
        text += u"\n";
        return;
    }

    // The tables are found along the path of the second column, while the grouped reference's path
    // is searched later at the same `depth` for the node of the same table.
    ExprNode* secondNode = columns[1].item->node.get();
    if (!secondNode || secondNode->kindId() != node_kind::field_ref) return;
    const FieldPath& walked = static_cast<FieldRefNode*>(secondNode)->path();
    auto first = FieldPathIterator::begin(walked, -1);
    const int32_t depth = first.depth();
    for (auto it = first; !it.atEnd(); it.next()) {
        auto leaf = it.current();
        if (!leaf || !leaf->table) continue;
        ITableSource* table = leaf->table.get();
        const int64_t key = table_key(*this, table);
        if (!markWritten(key)) continue;
        const core::wstring list = in_list(refs, key);
        // This comes before the access check, so a table that none of the references point to
        // cannot raise error 41.
        if (list.empty()) continue;
        // Thrown before any text of this table is appended.
        if (!canRead(table->owner())) throw_select_exception(41, name_in(table, get_language()));
        const core::wstring tableName = sql_table_name(table, language.get());
        if (!text.empty()) text += u"\nUNION\n";
        text += u"SELECT\n";
        const QueryField& firstItem = *columns[0].item;
        // This node supplies the first column and the key field of the WHERE clause; without it
        // the first column is filled with NULLs.
        auto matched = node_of_table(grouped->path(), depth, tableName, language.get());
        text += matched ? writePathNodeColumns(*matched, firstItem.count, firstItem.itemFlag) : nulls(firstItem.count);
        for (size_t i = 1; i < columns.size(); ++i) {
            const QueryField& item = *columns[i].item;
            text += u", ";
            if (!columns[i].fill) {
                text += nulls(item.count);
            } else if (item.boundId.isEmpty()) {
                ExprNode* node = item.node.get();
                std::shared_ptr<FieldPathNode> own;
                if (node && node->kindId() == node_kind::field_ref) {
                    auto& field = static_cast<FieldRefNode&>(*node);
                    // The grouped reference itself: in its table, the value is the row's key.
                    own = field.isReferenceOfKey(*grouped)
                              ? matched
                              : node_of_table(field.path(), depth, tableName, language.get());
                }
                text += own ? writePathNodeColumns(*own, item.count, item.itemFlag) : nulls(item.count);
            } else {
                // The bound column is looked up in the table of this SELECT, and a table that
                // lacks it gives NULL. Names need no alias here, since FROM holds a single table.
                IColumn* field = table->columnById(item.boundId);
                text += field ? sql_name(field, language.get()) : core::wstring(u"NULL");
            }
        }
        text += u"\nFROM\n" + tableName;
        if (matched) text += u"\nWHERE\n" + sql_name(matched->field.get(), language.get()) + u" IN(" + list + u")";
    }
    text += u"\n";
}

}  // namespace korvane::query

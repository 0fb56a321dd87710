// The generated aliases of engine SQL: translator numbers, the binding of FROM sources to their
// tables with the table aliases Q_nnn_T_mmm, the output column aliases of pass 19 (with the result
// column descriptors) and the sub-field aliases sf_n of pass 21.
#include <cstdio>
#include <unordered_set>

#include "query/compiler/query_field.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/result_columns.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/expr_node.h"
#include "query/parser/semantic_helpers.h"

namespace korvane::query {

namespace {

// printf-style number forms of the aliases: at least `width` digits, never cut.
core::wstring padded(uint32_t number, int width) {
    // Sixteen characters are enough: a 32-bit number has at most 10 digits and the widths used
    // here are 2 and 3. Thus 7 at width 3 gives 007, and 1234 stays 1234.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*u", width, number);
    return core::ascii_to_wide(buffer);
}

// Items count from 0, so the first item of query 2 is Q_002_F_000.
core::wstring field_alias(uint32_t query, uint32_t item) { return u"Q_" + padded(query, 3) + u"_F_" + padded(item, 3); }

// Counts up before use, so a counter of 0 gives sf_1.
core::wstring sub_field_alias(int32_t& counter) { return u"sf_" + core::ascii_to_wide(std::to_string(++counter)); }

// Turns the node's pairs of position and alias into a vector indexed by position. Gaps become
// empty strings: a single alias x at position 2 gives two empty entries and then x. Negative
// positions have no place in it and are skipped.
std::vector<core::wstring> part_aliases(const ExprNode& node) {
    std::vector<core::wstring> aliases;
    for (const auto& [position, alias] : node.aliases()) {
        if (position < 0) continue;
        if (aliases.size() <= static_cast<size_t>(position)) aliases.resize(static_cast<size_t>(position) + 1);
        aliases[static_cast<size_t>(position)] = alias;
    }
    return aliases;
}

// The descriptor of select item k, named in engine SQL by `sqlName`.
core::InterfacePtr<IColumn> make_result_column(QueryTranslator& owner, QueryField& item, int32_t k,
                                               const core::wstring& sqlName) {
    // Ids of result columns count from 1, while the item numbers in the SQL aliases count from 0.
    const core::CompositeID id(k + 1);
    // Chooses one of three descriptors: a column set with a child per column, a simple column when
    // no tables are recorded for the item, or else a reference column.
    if (is_column_set(item.node.get())) {
        auto& set = static_cast<ColumnSetNode&>(*item.node);
        ColumnList children;
        for (int32_t i = 0; i < set.operandCount(); ++i) {
            ExprNode& column = *set.operand(i);
            const core::wstring columnSql = sqlName + u"_N" + padded(static_cast<uint32_t>(i), 3);
            // A column for which no table set was recorded, or only an empty one, is described as
            // a simple value.
            const bool reference = static_cast<size_t>(i) < item.tableSets.size() && !item.tableSets[i].empty();
            if (reference) {
                auto child = ResultColumnReference::create();
                child->assign(&owner, column.resultType(), set.columnName(i), core::CompositeID(i + 1), columnSql,
                              checked_at(item.partFlags, i) != 0, checked_at(item.indexes, i), item.tableSets[i],
                              part_aliases(column));
                children.emplace_back(static_cast<IColumn*>(child.get()));
            } else {
                auto child = ResultColumnSimple::create();
                child->assign(&owner, column.resultType(), set.columnName(i), core::CompositeID(i), columnSql,
                              DataColumnIds());
                children.emplace_back(static_cast<IColumn*>(child.get()));
            }
        }
        // Created last because it takes the finished list of children.
        auto column = ResultColumnSet::create();
        column->assign(&owner, item.resultType, item.alias, id, sqlName, children);
        return core::InterfacePtr<IColumn>(static_cast<IColumn*>(column.get()));
    }
    if (item.tables.empty()) {
        DataColumnIds traits;
        traits.flag = static_cast<int32_t>(item.storageFlags);
        for (int i = 0; i < 6; ++i) traits.ids[i] = item.boundIds[i];
        auto column = ResultColumnSimple::create();
        column->assign(&owner, item.resultType, item.alias, id, sqlName, traits);
        return core::InterfacePtr<IColumn>(static_cast<IColumn*>(column.get()));
    }
    auto column = ResultColumnReference::create();
    // The part aliases are copied at this moment, so they must already be set on the node when the
    // descriptor is made.
    column->assign(&owner, item.resultType, item.alias, id, sqlName, item.itemFlag, item.count, item.tables,
                   part_aliases(*item.node));
    return core::InterfacePtr<IColumn>(static_cast<IColumn*>(column.get()));
}

}  // namespace

// The number is drawn on first use and then kept; -1 means none has been drawn. All aliases of one
// translator therefore share the same Q_nnn.
uint32_t QueryTranslator::translatorNumber() {
    if (queryNumber_ == -1) queryNumber_ = nextTranslatorNumber();
    return static_cast<uint32_t>(queryNumber_);
}

// The counter lives in the root translator, so nested translators draw from one sequence and their
// aliases cannot collide within the statement.
int32_t QueryTranslator::nextTranslatorNumber() {
    QueryTranslator* root = this->root();
    return ++root->queryNumberCounter_;
}

// Sets the table and, for a stored table, its engine SQL name, followed by the nested table's name
// if there is one. Only the last nested table is known here; longer paths are rewritten by
// name_nested_path.
void QuerySource::bindTable(QueryTranslator& translator, ITableSource* bound, ICompositeColumn* nested) {
    table = core::InterfacePtr<ITableSource>(bound);
    nestedTable = nullptr;
    auto stored = table ? table.query<ITableNames>() : nullptr;
    if (!stored) return;  // a nested query: its text is set before the statement is written
    // A stored table takes no arguments, so written parameters are refused with error 25.
    if (parameters) throw_select_exception(25, name);
    auto language = translator.sqlLanguage();
    stored->physicalName(sqlText, language.get());
    nestedTable = core::InterfacePtr<ICompositeColumn>(nested);
    if (!nested) return;
    core::wstring nestedName;
    nested->physicalName(nestedName, language.get());
    sqlText += u"." + nestedName;
}

namespace {

// The table of a dotted name: the longest prefix that names a table, and the rest as the names of
// one of its nested tables and of the nested tables within it, one a step (`outer` receives the
// steps before the last). Error 9 with the name when neither binds.
void find_source_table(IQueryContext* context, const core::wstring& written, core::InterfacePtr<ITableSource>& table,
                       core::InterfacePtr<ICompositeColumn>& nested,
                       std::vector<core::InterfacePtr<ICompositeColumn>>& outer) {
    // Steps move from the end of `name` to the front of `remainder` until a table is found. For
    // A.B.C.D with a table A.B, the remainder is C.D; C is then looked up in the table and D in C,
    // leaving D as `nested` and C in `outer`.
    core::wstring name = written;
    core::wstring remainder;
    ITableSource* found = context ? context->findTable(name) : nullptr;
    while (!found) {
        const size_t dot = name.rfind(u'.');
        if (dot == core::wstring::npos) throw_select_exception(9, written);
        remainder = remainder.empty() ? name.substr(dot + 1) : name.substr(dot + 1) + u"." + remainder;
        name.resize(dot);
        found = context->findTable(name);
    }
    table = core::InterfacePtr<ITableSource>(found);
    if (remainder.empty()) return;
    size_t from = 0;
    for (;;) {
        const size_t dot = remainder.find(u'.', from);
        const core::wstring step =
            remainder.substr(from, dot == core::wstring::npos ? core::wstring::npos : dot - from);
        // The first step is looked up in the table itself, later ones in the nested table reached
        // before.
        IColumn* column = nested ? nested->subColumnByName(step) : found->columnByName(step);
        // Saved before `nested` is replaced, so the last step never gets into `outer`.
        if (nested) outer.push_back(nested);
        nested = column ? core::InterfacePtr<IColumn>(column).query<ICompositeColumn>() : nullptr;
        // Also reached when the step names an ordinary column, which is no ICompositeColumn. The
        // error carries the whole written name, not the failing step.
        if (!nested) throw_select_exception(9, written);
        if (dot == core::wstring::npos) return;
        from = dot + 1;
    }
}

// The engine SQL name of a source that reads a nested table of a nested table: the table, each
// nested table on the way, then the one read.
void name_nested_path(QueryTranslator& translator, QuerySource& source,
                      const std::vector<core::InterfacePtr<ICompositeColumn>>& outer) {
    // Builds the text from the beginning, since bindTable has left only the table and the last
    // step: for the path C, D in table T, T.D becomes T.C.D.
    auto stored = source.table ? source.table.query<ITableNames>() : nullptr;
    if (!stored || !source.nestedTable) return;
    auto language = translator.sqlLanguage();
    stored->physicalName(source.sqlText, language.get());
    for (const core::InterfacePtr<ICompositeColumn>& step : outer) {
        core::wstring stepName;
        step->physicalName(stepName, language.get());
        source.sqlText += u"." + stepName;
    }
    core::wstring nestedName;
    source.nestedTable->physicalName(nestedName, language.get());
    source.sqlText += u"." + nestedName;
}

}  // namespace

void QueryTranslator::bindSourceTables() {
    // A nested query is its own table, so it needs no lookup by name. For the other sources the
    // name is resolved first, then bound, and a path of more than one nested table is named last,
    // because that step replaces the text bindTable wrote.
    auto bind = [this](QuerySource& source, bool locked) {
        if (source.subquery) {
            auto query = source.subquery.query<IQuerySource>();
            source.bindTable(*this, query.get(), nullptr);
            return;
        }
        core::InterfacePtr<ITableSource> table;
        core::InterfacePtr<ICompositeColumn> nested;
        std::vector<core::InterfacePtr<ICompositeColumn>> outer;
        try {
            find_source_table(context_.get(), source.name, table, nested, outer);
        } catch (SelectException& error) {
            // Adds the position of the source's name, which the lookup does not know.
            error.placeAt(source.nameOffset);
            throw;
        }
        // Only whole tables can be locked; a nested table in the lock list is refused with error
        // 52.
        if (locked && nested) throw_select_exception(52, {});
        source.bindTable(*this, table.get(), nested.get());
        if (!outer.empty()) name_nested_path(*this, source, outer);
    };
    for (const std::shared_ptr<QuerySource>& source : sources_) bind(*source, false);
    for (const std::shared_ptr<QuerySource>& source : lockedSources_) bind(*source, true);

    // Tables count from 1, unlike select items: the first source of query 1 is Q_001_T_001. Locked
    // sources get no alias, as they only mark entries of FROM.
    const core::wstring prefix = u"Q_" + padded(translatorNumber(), 3) + u"_T_";
    uint32_t position = 0;
    for (const std::shared_ptr<QuerySource>& source : sources_) source->setSqlAlias(prefix + padded(++position, 3));

    // Matches by table object, so the tables must be bound by now. A table that FROM reads twice
    // is marked at both sources; a locked table that FROM does not read is error 52.
    for (const std::shared_ptr<QuerySource>& locked : lockedSources_) {
        bool matched = false;
        for (const std::shared_ptr<QuerySource>& source : sources_) {
            if (source->table.get() != locked->table.get()) continue;
            source->forUpdate = true;
            matched = true;
        }
        if (!matched) throw_select_exception(52, {});
    }
}

void QueryTranslator::assignFieldAliases() {
    if (skipLatePasses_) return;
    const uint32_t n = translatorNumber();
    columnObjects_.resize(static_cast<size_t>(std::max(selectItemCount_, 0)));
    // The aliases are put on the nodes only in a nested translator or in the head of a union.
    // Elsewhere they serve just to name the result column descriptors.
    const bool aliased = parent_ != nullptr || !unionParts_.empty();
    for (size_t k = 0; k < selectItems_.size(); ++k) {
        QueryField& item = *selectItems_[k];
        const core::wstring itemAlias = field_alias(n, static_cast<uint32_t>(k));
        if (aliased) {
            if (is_column_set(item.node.get())) {
                auto& set = static_cast<ColumnSetNode&>(*item.node);
                item.secondName = itemAlias;
                for (int32_t i = 0; i < set.operandCount(); ++i) {
                    const core::wstring columnAlias = itemAlias + u"_N" + padded(static_cast<uint32_t>(i), 3);
                    // A column without a recorded part count has one part. With two parts, column
                    // 0 of item 1 in query 2 gets Q_002_F_001_N000_00 and Q_002_F_001_N000_01.
                    const int32_t parts = i < static_cast<int32_t>(item.indexes.size()) ? item.indexes[i] : 1;
                    if (parts > 1)
                        for (int32_t j = 0; j < parts; ++j)
                            set.operand(i)->setPartAlias(j, columnAlias + u"_" + padded(static_cast<uint32_t>(j), 2));
                    set.setColumnAlias(i, columnAlias);
                }
            } else {
                // A value of several parts has an alias for each of them: with a count of 3 the
                // first item of query 1 gets Q_001_F_000_00 to Q_001_F_000_02.
                if (item.count > 1)
                    for (int32_t j = 0; j < item.count; ++j)
                        item.node->setPartAlias(j, itemAlias + u"_" + padded(static_cast<uint32_t>(j), 2));
                item.secondName = itemAlias;
            }
        }
        // Follows the alias steps, since the descriptor copies the part aliases from the node.
        item.columnObject = make_result_column(*this, item, static_cast<int32_t>(k), itemAlias);
        // Items beyond selectItemCount_ still get an alias and a descriptor but are not listed
        // among the column objects.
        if (k < columnObjects_.size()) columnObjects_[k] = item.columnObject;
    }
}

// Names the select items that an ordering refers to, where they have no alias yet. An item ordered
// by twice keeps its first alias and the counter does not advance again.
void QueryTranslator::aliasOrderEntries(std::vector<OrderItem>& entries, int32_t& counter) {
    if (entries.empty()) return;
    // The select items once, not once per entry: n ORDER BY items cost n lookups.
    std::unordered_set<const QueryField*> items;
    items.reserve(selectItems_.size());
    for (const std::shared_ptr<QueryField>& item : selectItems_) items.insert(item.get());
    for (OrderItem& entry : entries) {
        QueryField* field = entry.expression.get();
        // An expression that is not itself a select item gets no alias here.
        if (items.count(field) == 0) continue;
        ExprNode* node = field->node.get();
        if (is_column_set(node)) {
            auto& set = static_cast<ColumnSetNode&>(*node);
            // A negative index stands for no particular column and is treated as column 0.
            const int32_t e = entry.columnIndex < 0 ? 0 : entry.columnIndex;
            if (e < static_cast<int32_t>(field->indexes.size()) && field->indexes[e] > 1) {
                ExprNode* column = set.operand(e);
                for (int32_t j = 0; j < field->indexes[e]; ++j)
                    if (column->alias(j).empty()) column->setPartAlias(j, sub_field_alias(counter));
            } else if (set.columnAlias(e).empty()) {
                set.setColumnAlias(e, sub_field_alias(counter));
            }
        } else if (field->count <= 1) {
            // An alias from the earlier pass is kept, so sf_n names appear only where that pass
            // set none.
            if (field->secondName.empty()) field->secondName = sub_field_alias(counter);
        } else {
            for (int32_t j = 0; j < field->count; ++j)
                if (node->alias(j).empty()) node->setPartAlias(j, sub_field_alias(counter));
        }
    }
}

// Must run after assignFieldAliases, whose aliases it leaves in place. One counter serves both
// groups of orderings, so an sf_n is not given out twice within this translator.
void QueryTranslator::assignSubfieldAliases() {
    if (skipLatePasses_) return;
    int32_t counter = 0;
    aliasOrderEntries(orderItems_, counter);
    for (auto& [key, entries] : orderItemsByColumnSet_) aliasOrderEntries(entries, counter);
}

}  // namespace korvane::query

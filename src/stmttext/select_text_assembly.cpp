// Statement assembly of a SELECT from its query levels, and the names of its result columns.
#include "stmttext/select_text_assembly.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <unordered_map>

#include "platform/core/case_fold.h"
#include "stmtmodel/sql_case_branch.h"
#include "stmtmodel/sql_case_branch_list.h"
#include "stmtmodel/sql_query_level.h"

namespace korvane {

namespace {

const SqlQueryLevel* levelOf(const SqlQueryBlock& block, size_t n) {
    return n < block.levels.size() ? block.levels[n].get() : nullptr;
}

SqlQueryLevel* mutableLevelOf(const SqlQueryBlock& block, size_t n) {
    return n < block.levels.size() ? block.levels[n].get() : nullptr;
}

size_t clausesLength(const SqlQueryLevel& level) {
    return level.selectText.size() + level.fromText.size() + level.whereText.size() + level.groupByText.size() +
           level.havingText.size();
}

void appendClauses(const SqlQueryLevel& level, core::wstring& out) {
    out += level.selectText;
    out += level.fromText;
    out += level.whereText;
    out += level.groupByText;
    out += level.havingText;
}

// The text a nested table's column is named from: the item's own for a path; for a value computed
// over the table (arithmetic, a function, CASE), its first column path, so that the table is
// named by its path.
const core::wstring& further_name_text(const SqlExpr* item) {
    if (item->kind == expr_term) return item->text();
    std::vector<const SqlExpr*> pending{item};
    while (!pending.empty()) {
        const SqlExpr* e = pending.back();
        pending.pop_back();
        if (e == nullptr) continue;
        if (e->kind == expr_term && !e->bindings.empty()) return e->text();
        if (e->branches)
            for (auto b = e->branches->branches.rbegin(); b != e->branches->branches.rend(); ++b) {
                pending.push_back((*b)->then.get());
                pending.push_back((*b)->when.get());
            }
        if (e->operandList)
            for (auto o = e->operands().rbegin(); o != e->operands().rend(); ++o) pending.push_back(o->get());
    }
    return item->text();
}

bool usesFurtherLevels(const SqlStatementContext& context) {
    return !context.parts.empty() && context.parts.front()->usedFurtherLevels != 0;
}

}  // namespace

void appendUnionParts(const SqlStatementContext& context, size_t n, core::wstring& out) {
    const size_t before = out.size();
    // Reserved whole: a long statement grown by doubling would hold up to twice its length.
    size_t length = 0;
    for (const auto& part : context.parts)
        if (const SqlQueryLevel* level = levelOf(*part, n); level != nullptr && !level->skip)
            length += clausesLength(*level) + 16;
    // The ORDER BY comes from the first part's level n, 1 or 0 (at most one of them).
    if (!context.parts.empty()) {
        for (const size_t m : {size_t(0), n >= 2 ? n : size_t(1)})
            if (const SqlQueryLevel* level = levelOf(*context.parts.front(), m)) length += level->orderByText.size();
    }
    out.reserve(before + length);
    for (size_t k = 0; k < context.parts.size(); ++k) {
        const SqlQueryLevel* level = levelOf(*context.parts[k], n);
        if (level == nullptr || level->skip) continue;
        if (out.size() != before) {
            out += u"\nUNION";
            if (k < context.unionAll.size() && context.unionAll[k] != 0) out += u" ALL";
            out += u"\n";
        }
        appendClauses(*level, out);
    }
    if (out.size() == before || context.parts.empty()) return;
    const size_t m = n >= 2 ? n : (usesFurtherLevels(context) ? 1 : 0);
    if (const SqlQueryLevel* first = levelOf(*context.parts.front(), m)) out += first->orderByText;
}

void assembleLevelTexts(const SqlStatementContext& context) {
    if (context.parts.empty()) return;
    const SqlQueryBlock& first = *context.parts.front();
    if (!usesFurtherLevels(context)) {
        if (SqlQueryLevel* level = mutableLevelOf(first, 0)) appendUnionParts(context, 0, level->statementText);
        return;
    }
    for (const auto& part : context.parts) {
        SqlQueryLevel* level = mutableLevelOf(*part, 0);
        if (level == nullptr) continue;
        appendClauses(*level, level->statementText);
        level->statementText += level->orderByText;
    }
    if (SqlQueryLevel* level = mutableLevelOf(first, 1)) appendUnionParts(context, 1, level->statementText);
    for (size_t n = 2; n < first.levels.size(); ++n) {
        SqlQueryLevel* level = mutableLevelOf(first, n);
        if (level != nullptr && level->used) appendUnionParts(context, n, level->statementText);
    }
}

core::wstring takeInPlaceText(const SqlStatementContext& context) {
    for (const auto& part : context.parts)
        for (const auto& level : part->levels) level->statementText.clear();
    assembleLevelTexts(context);
    core::wstring& whole = context.parts.front()->levels[0]->statementText;
    if (usesFurtherLevels(context)) return whole;
    core::wstring text = std::move(whole);
    releaseClauseTexts(context, true);
    return text;
}

void releaseClauseTexts(const SqlStatementContext& context, bool withStatements) {
    for (const auto& part : context.parts) {
        for (const auto& level : part->levels) {
            for (core::wstring* piece : {&level->selectText, &level->fromText, &level->whereText, &level->groupByText,
                                         &level->havingText, &level->orderByText})
                core::wstring().swap(*piece);
            if (withStatements) core::wstring().swap(level->statementText);
        }
    }
}

void appendIntoClause(const SqlQueryBlock& block, core::wstring& out) {
    out += u"\nINTO ";
    out += block.intoTable ? block.intoTable->name() : block.name;
}

void appendTopClause(const SqlQueryBlock& block, core::wstring& out) {
    out += u" TOP ";
    out += core::ascii_to_wide(std::to_string(block.topCount));
}

void numberRepeatedNames(std::vector<core::wstring>& names) {
    // Earlier names are compared as they were given: Sum, Sum, Sum give Sum, Sum:1, Sum:2.
    // Each name is counted as it is met, so that a list of n names costs n lookups.
    struct NoCaseHash {
        size_t operator()(core::wstring_view name) const { return core::hash_nocase(name); }
    };
    struct NoCaseEqual {
        bool operator()(core::wstring_view a, core::wstring_view b) const { return core::equals_nocase(a, b); }
    };
    const std::vector<core::wstring> given = names;
    std::unordered_map<core::wstring_view, int32_t, NoCaseHash, NoCaseEqual> met;
    met.reserve(given.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const int32_t equal = met[given[i]]++;
        if (equal != 0) names[i] += u":" + core::ascii_to_wide(std::to_string(equal));
    }
}

std::vector<core::wstring> resultColumnNames(const SqlQueryBlock& block, std::vector<BatchResultColumn>* columns) {
    std::vector<core::wstring> names;
    const auto& items = block.selectItems;
    const bool anyNamed = std::any_of(items.begin(), items.end(), [](const SqlPtr<SqlExpr>& e) {
        return !e->name.empty() || !e->textCopy().empty();
    });
    if (!anyNamed) {
        if (columns != nullptr)
            for (const auto& e : items) columns->push_back({{}, e->type, false, {}});
        return std::vector<core::wstring>(items.size());
    }
    int32_t lastFurtherPosition = -1;
    for (const auto& e : items) {
        const bool further = e->source != nullptr && e->source->sourceNumber() > 0;
        if (!further) {
            // The text is not kept by the expression as well: the name holds it.
            names.push_back(!e->name.empty() ? e->name : e->textCopy());
            if (columns != nullptr) columns->push_back({{}, e->type, false, {}});
            continue;
        }
        // The columns of one nested table share a position: the table is one column.
        if (e->position == lastFurtherPosition) continue;
        lastFurtherPosition = e->position;
        if (columns != nullptr) columns->push_back({{}, {}, true, {}});
        if (!e->alias.empty()) {
            names.push_back(e->alias);
        } else {
            const core::wstring& text = further_name_text(e.get());
            const size_t dot = text.rfind(u'.');
            names.push_back(dot == core::wstring::npos ? text : text.substr(0, dot));
        }
    }
    numberRepeatedNames(names);
    return names;
}

}  // namespace korvane

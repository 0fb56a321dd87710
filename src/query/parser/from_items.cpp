// The walk over the FROM list as a join tree, written as engine SQL, printed as query text and
// used to check each ON condition with the sources it may see; the uniqueness of source aliases
// and the aliases given to sources written without one.
#include <cassert>
#include <set>
#include <string>

#include "query/compiler/query_field.h"
#include "query/compiler/query_terms.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/expr_key.h"
#include "query/nodes/expr_node.h"

namespace korvane::query {

namespace {

// The joins of a source name sources that follow it (the FROM list is the join tree in
// pre-order): a join is taken only when its partner is the next source of the list.
bool partner_is_next(const std::vector<std::shared_ptr<QuerySource>>& sources, size_t position,
                     const QuerySource::Join& join) {
    return position < sources.size() && sources[position].get() == join.right.get();
}

const char16_t* join_word(int32_t kind) {
    switch (kind) {
        case joinLeft: return u" LEFT JOIN ";
        case joinRight: return u" RIGHT JOIN ";
        case joinFull: return u" FULL JOIN ";
        case joinInner: return u" INNER JOIN ";
        default: return u"";
    }
}

QueryTerm join_term(int32_t kind) {
    switch (kind) {
        case joinLeft: return termLeft;
        case joinRight: return termRight;
        case joinFull: return termFull;
        default: return termInner;
    }
}

}  // namespace

void QueryTranslator::writeFromItem(core::wstring& out, size_t& position) {
    assert(position < sources_.size());
    const std::shared_ptr<QuerySource> source = sources_[position++];
    out += source->sqlText;
    out += u" ";
    out += source->sqlAlias;
    for (const QuerySource::Join& join : source->joins) {
        if (!partner_is_next(sources_, position, join)) continue;
        out += join_word(join.joinKind);
        writeFromItem(out, position);
        out += u" ON ";
        out += join.condition->emitSql(usageCondition, nullptr, false, 0);
    }
}

void QueryTranslator::printFromItem(core::wstring& out, size_t& position, int32_t language) {
    assert(position < sources_.size());
    const std::shared_ptr<QuerySource> source = sources_[position++];
    if (source->subquery) {
        // A subquery prints as its text in parentheses with its alias, which is always given.
        out += u"(" + static_cast<QueryTranslator*>(source->subquery.get())->printQueryText(language) + u") " +
               source->aliasOrName();
    } else {
        out += source->name;
        if (source->aliasGiven) out += u" " + source->aliasOrName();
    }
    for (const QuerySource::Join& join : source->joins) {
        if (!partner_is_next(sources_, position, join)) continue;
        out += u" ";
        out += query_term(join_term(join.joinKind), language);
        out += u" ";
        out += query_term(termJoin, language);
        out += u" ";
        printFromItem(out, position, language);
        out += u" ";
        out += query_term(termOn, language);
        out += u" ";
        out += join.condition->print(language, 0);
    }
}

void QueryTranslator::checkJoinConditions(size_t& position) {
    assert(position < sources_.size());
    // A join's sources follow its first one in `sources_`: each right-hand side with the sources
    // joined to it, in turn. So the sources a condition sees are one run of positions.
    const size_t first = position;
    const std::shared_ptr<QuerySource> source = sources_[position++];
    sourceScope_ = SourceScope{first, position, true};
    for (const QuerySource::Join& join : source->joins) {
        if (!partner_is_next(sources_, position, join)) continue;
        // The right-hand side's own ON conditions see only that side.
        checkJoinConditions(position);
        sourceScope_ = SourceScope{first, position, true};
        join.condition->check(*this, nullptr, 0);
    }
}

void QueryTranslator::addUnionPart(QueryTranslator* part, bool all) {
    part->setParent(this);
    // The part compiles one part of a union: its items are checked for the comparison a UNION
    // without ALL makes (checkSimpleTypeItems).
    part->unionPartFlag() = true;
    unionParts_.push_back(UnionPart{core::InterfacePtr<IQuery>(static_cast<IQuery*>(part)), all});
    if (!all) partWithoutAll_ = true;
}

std::vector<std::shared_ptr<QueryField>> QueryTranslator::groupFields() const {
    std::vector<std::shared_ptr<QueryField>> fields;
    for (const GroupItem& group : groupItems_) fields.push_back(group.field);
    return fields;
}

std::vector<bool> QueryTranslator::repeatedGroupItems() const {
    std::vector<bool> repeated(groupItems_.size());
    RepeatFinder earlier;
    for (size_t i = 0; i < groupItems_.size(); ++i) {
        const ExprNode* node = groupItems_[i].field->node.get();
        repeated[i] = earlier.find(node, i, [&](size_t j) {
            return ExprNode::isEqual(node, groupItems_[j].field->node.get(), nullptr, nullptr);
        }) >= 0;
        earlier.add(node);
    }
    return repeated;
}

void QueryTranslator::checkSourceAliasUnique(const core::wstring& alias) {
    const SourceNames& index = sourceNames();
    if (index.byName.find(alias) != index.byName.end()) throw_select_exception(11, alias);
}

void QueryTranslator::assignDefaultAliases() {
    ++sourceAliasStamp_;
    std::set<core::wstring, NoCaseLess> taken;
    for (const std::shared_ptr<QuerySource>& source : sources_)
        if (source->aliasGiven) taken.insert(source->aliasOrName());
    for (const std::shared_ptr<QuerySource>& source : sources_) {
        if (source->aliasGiven) continue;
        core::wstring alias = source->name;
        if (alias.empty() || alias[0] != u'.') {
            const size_t dot = alias.find(u'.');
            if (dot != core::wstring::npos) alias.erase(0, dot + 1);
            std::erase(alias, u'.');
            if (alias.empty()) alias = u"Table";
        }
        core::wstring unique = alias;
        for (int number = 2; taken.count(unique); ++number)
            unique = alias + core::ascii_to_wide(std::to_string(number));
        source->alias = unique;
        source->aliasGiven = true;
        taken.insert(std::move(unique));
    }
}

}  // namespace korvane::query

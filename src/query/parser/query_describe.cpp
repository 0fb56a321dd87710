// The compile-only description of a query and the lists of its brace sections: the text is
// compiled with its parameters deferred and never run; the kept section texts are read as a small
// clause language of their own (SELECT, WHERE, ORDER BY, TOTALS BY) and bound against the
// compiled query, and each table argument's sections against the fields the argument may name.
#include <set>

#include "interfaces/query_description.h"
#include "listsettings/list_settings_functions.h"
#include "platform/core/case_fold.h"
#include "query/compiler/field_substitution.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/aggregate_nodes.h"
#include "query/nodes/description_objects.h"
#include "query/nodes/expr_node.h"
#include "query/nodes/totals_grouping_view.h"
#include "query/parser/parse_tokens.h"

namespace korvane::query {

namespace {

// An absent expression, such as a join without a condition, becomes an empty pointer in the
// description.
core::InterfacePtr<IQueryExpression> value_of(ExprNode* node) {
    return node ? node->asValue() : core::InterfacePtr<IQueryExpression>();
}

// The translator's lexer, current token and section mode, given back on every way out; the
// section mode is on meanwhile.
class SectionState {
public:
    // The initializers save the lexer and the old mode before the body switches the mode on;
    // reading the mode any later would save the new value.
    explicit SectionState(QueryTranslator& query) : query_(query), lexer_(query), mode_(query.unionPartFlag()) {
        query.unionPartFlag() = true;
    }
    // A copy would put the saved state back a second time, at the end of its own life.
    SectionState(const SectionState&) = delete;
    SectionState& operator=(const SectionState&) = delete;
    ~SectionState() { query_.unionPartFlag() = mode_; }

private:
    QueryTranslator& query_;
    LexerRestore lexer_;
    bool mode_;
};

// Points the lexer at a text of its own, without kept sections.
void point_lexer(QueryTranslator& query, const core::wstring& text) {
    query.lexer().reset(text.c_str());
    query.lexer().braceTexts().clear();
}

// The fields a table parameter may name, as a name scope.
QueryScope parameter_scope(const QueryParameter& parameter) {
    // Objects that do not offer IColumn are left out, so a section cannot name them.
    QueryScope scope;
    for (const auto& object : parameter.objects)
        if (auto column = core::query_interface<IColumn>(object.get())) scope.candidates.push_back(column);
    return scope;
}

// The parameter descriptors of the table a source reads (through a table wrapper, of the table
// it stands for); null when the table has none.
const std::vector<QueryParameter>* source_parameters(const QuerySource& source,
                                                     core::InterfacePtr<IQuerySource>& holder) {
    // The returned list belongs to the table kept in holder, so the caller must keep holder alive
    // while using it. A wrapper that stands for no table leaves holder empty, which gives null.
    if (!source.table) return nullptr;
    if (auto wrapper = source.table.query<ITableWrapper>()) {
        if (auto wrapped = wrapper->table()) holder = wrapped.query<IQuerySource>();
    } else {
        holder = source.table.query<IQuerySource>();
    }
    return holder ? &holder->parameters() : nullptr;
}

constexpr int32_t fieldListParameter = 4;  // the parameter takes a list of fields

}  // namespace

// ---- the description

void QueryTranslator::compile(QueryDescription& description, QueryDescriptionLists* lists) {
    // The result is kept and copied out on later calls. Asking for the lists after a call without
    // them compiles again, because the sections were not parsed then; the other way round, the
    // first result serves both calls. A nested statement, one with a parent, skips the compilation
    // of its text here and only has its flags set.
    if (!described_ || (lists && !sectionsParsed_)) {
        if (!parent_) {
            reset();
            // A reset clears the flag; it is set again for this compilation only.
            parametersDeferred_ = true;
            // Has to be set before compileText, as the sections are kept while the text is being
            // read.
            braceMode_ = lists != nullptr;
            CompileArgs args;
            try {
                numeric_errors_as_select([&] { compileText(args); });
            } catch (const SelectException& error) {
                // The offset is stored for later queries about the error, and the exception goes
                // on to the caller.
                errorOffset_ = error.offset();
                throw;
            }
        } else {
            parametersDeferred_ = true;
            if (lists) braceMode_ = true;
        }
        // Comes before fillDescription, so that the select items already have their aliases when
        // they are described.
        assignDefaultAliases();
        description_ = std::make_shared<QueryDescription>();
        descriptionLists_ = std::make_shared<QueryDescriptionLists>();
        sectionsParsed_ = false;
        fillDescription();
        if (lists) {
            parseDescriptionSections();
            // Set after the parse has succeeded: if a section throws, the flag stays false and the
            // next call that wants lists starts over.
            sectionsParsed_ = true;
        }
        described_ = true;
    }
    description = *description_;
    if (lists) *lists = *descriptionLists_;
}

// Copies the compiled state into description_. It reads members that compileText has filled, so it
// must run after the compilation and before compile hands out its copy.
void QueryTranslator::fillDescription() {
    QueryDescription& out = *description_;
    out.clear();
    out.distinct = distinct_;
    // A negative top_ is reported as 0.
    out.top = top_ < 0 ? 0 : top_;
    out.forUpdate = forUpdate_;
    out.autoOrder = autoOrder_;
    // Tables are told apart by object identity, so one table reached through two locked sources is
    // listed once.
    std::set<core::IUnknown*> locked;
    for (const std::shared_ptr<QuerySource>& source : lockedSources_) {
        core::IUnknown* identity = object_identity(source->table.get());
        if (identity && locked.insert(identity).second)
            out.lockedTables.push_back(core::InterfacePtr<core::IUnknown>(source->table.get()));
    }

    for (const std::shared_ptr<QuerySource>& source : sources_) {
        core::InterfacePtr<IQuerySourceInfo> left = source_info(source);
        out.sources.push_back(left);
        // Joins go into one flat list, where each record repeats its left source.
        for (const QuerySource::Join& join : source->joins)
            out.joins.push_back(
                QueryDescription::Join{left, source_info(join.right), join.joinKind, value_of(join.condition.get())});
    }
    // Hidden columns lie behind the visible ones and are left out: with a count of 3 and five
    // items, three are described. The clamp to 0 comes before the cast, since a negative count
    // would turn into a huge unsigned number.
    const size_t visible = static_cast<size_t>(std::max(selectItemCount_, 0));
    for (size_t i = 0; i < visible && i < selectItems_.size(); ++i)
        out.items.push_back(make_column_info(selectItems_[i]));
    for (const UnionPart& part : unionParts_) out.unionParts.push_back(make_union_part_info(part.part.get(), part.all));
    for (const ExprNodeRef& condition : whereConditions_) out.conditions.push_back(value_of(condition.get()));
    if (havingCondition_) out.having.push_back(value_of(havingCondition_.get()));
    // Group items with a flag other than 0 are not reported.
    for (const GroupItem& group : groupItems_)
        if (group.flag == 0) out.groupBy.push_back(value_of(group.field->node.get()));
    // Uses the entries as written, because orderItems_ also receives AUTOORDER entries and has its
    // entries replaced by their expansions.
    for (const OrderItem& entry : writtenOrderItems_)
        out.orderBy.push_back(make_ordering_info(entry, selectItemCount_));
    if (auto groupings = totalsGroupings_.find(0); groupings != totalsGroupings_.end())
        for (const ParsedItem& item : groupings->second)
            out.totalsGroupings.push_back(make_totals_grouping_view(item, selectItemCount_));
    if (auto aggregates = totalsAggregates_.find(0); aggregates != totalsAggregates_.end()) {
        // The stored list may be longer than the number to report: with five aggregates and a
        // count of 2, the first two are described. A negative count gives none.
        const size_t count =
            std::min(aggregates->second.size(), static_cast<size_t>(std::max(topTotalsAggregateCount_, 0)));
        for (size_t i = 0; i < count; ++i) {
            const TotalsAggregate& holder = aggregates->second[i];
            QueryDescription::TotalsAggregate record;
            record.selectIndex = holder.selectIndex;
            record.columnIndex = holder.columnIndex;
            // The cast is valid for aggregate nodes alone, so any other expression leaves kind at
            // its default.
            if (holder.expression && holder.expression->isAggregate())
                record.kind = static_cast<AggregateNode&>(*holder.expression).aggregateCode();
            if (holder.selectIndex >= 0 && static_cast<size_t>(holder.selectIndex) < selectItems_.size()) {
                const uint32_t flags = selectItems_[static_cast<size_t>(holder.selectIndex)]->storageFlags;
                // Bit 0x10 is tested first and outranks bit 8: flags 0x18 give 2, flags 8 give 1,
                // and neither bit gives 0.
                record.pairWord = (flags & 0x10) ? 2 : (flags & 8) ? 1 : 0;
            }
            out.totalsAggregates.push_back(record);
        }
    }
}

// ---- brace sections

void QueryTranslator::parseDescriptionSections() {
    // Reads the kept sections of the union parts first and its own last, with this translator's
    // lexer and parser for all of them. For union parts, SELECT and WHERE sections are parsed but
    // not recorded; ORDER BY and TOTALS BY sections are recorded unless this is a nested
    // statement.
    QueryDescriptionLists& lists = *descriptionLists_;
    lists.clear();
    std::vector<QueryTranslator*> visited;
    for (const UnionPart& part : unionParts_) visited.push_back(part.translator());
    visited.push_back(this);
    for (QueryTranslator* translator : visited) {
        core::wstring text;
        // The texts are gathered before point_lexer clears this lexer's kept sections. The space
        // keeps the last word of one section from running into the first of the next.
        for (const core::wstring& section : translator->lexer().braceTexts()) text += u" " + section;
        if (text.empty()) continue;
        const bool unionPart = translator != this;
        // Lives for one round of the loop, so the lexer is given back before the next translator's
        // sections are read.
        const SectionState state(*this);
        point_lexer(*this, text);
        readToken(keywordDictionary);
        // Each section parser stops at the first token that does not continue its list, and that
        // token must open another section or end the text.
        while (currentToken_.kind != QueryTokenKind::End) {
            if (is_keyword(currentToken_, kwSelect)) {
                parseSelectSection(lists.selectFields, unionPart);
            } else if (is_keyword(currentToken_, kwWhere)) {
                parseWhereSection(lists.filterFields, nullptr, unionPart, nullptr);
            } else if (is_keyword(currentToken_, kwOrder)) {
                readToken(keywordDictionary);
                // BY is checked but not read past: a section parser starts on the token before its
                // first item, be it SELECT, WHERE, BY or a comma.
                if (!is_by(currentToken_)) throw_select_exception(2, keyword_term(termBy));
                parseOrderSection(lists.orderFields, parent_ != nullptr);
            } else if (is_keyword(currentToken_, kwTotals)) {
                readToken(keywordDictionary);
                if (!is_by(currentToken_)) throw_select_exception(2, keyword_term(termBy));
                parseTotalsSection(lists.totalsFields, nullptr, parent_ != nullptr);
            } else {
                throw_select_exception(1, first_word_text(lexer_.tokenStart));
            }
        }
    }
    parseParameterSections();
}

// Reads one item in the order expression, direction, alias. A direction word is looked for only in
// ORDER BY sections.
QueryTranslator::SectionItem QueryTranslator::parseSectionItem(bool withDirection) {
    SectionItem item;
    item.expression = parseAdditive(keywordDictionary, true);
    if (withDirection) item.direction = parseOrderDirection();
    item.alias = parseAlias();
    return item;
}

// An alias given in the text wins; otherwise the expression suggests a name. Callers run it after
// the check of the expression.
void QueryTranslator::nameSectionItem(SectionItem& item) {
    item.name = item.alias;
    if (item.name.empty()) item.expression->suggestName(item.name, get_language(), true);
}

// Shared by SELECT and ORDER BY sections. Each item is checked against the compiled query and
// recorded as an ordering entry, which is tied to a select item if the expression refers to one.
void QueryTranslator::parseFieldSection(std::vector<DescriptionField>& list, bool skip, bool withDirection) {
    do {
        SectionItem item = parseSectionItem(withDirection);
        // In a do loop, continue jumps to the condition, so a skipped list is still read to its
        // end, comma by comma, and its syntax errors are still raised.
        if (skip) continue;
        // Done before the check, which then sees the expression as the expansion leaves it.
        const bool allColumns = expandTableStar(item.expression);
        item.expression->check(*this, nullptr, 1);
        nameSectionItem(item);
        OrderItem entry;
        entry.direction = item.direction;
        const int32_t index = item.expression->sourceIndex();
        // An index of -1 means the expression is not a reference to a select item, and the entry
        // gets a field of its own.
        if (index == -1) {
            entry.expression = std::make_shared<QueryField>(item.expression);
        } else {
            entry.expression = selectItem(index);
            entry.selectIndex = index;
            entry.columnIndex = item.expression->columnIndex();
        }
        list.push_back(DescriptionField{make_ordering_info(entry, selectItemCount_), item.name, allColumns});
    } while (is_keyword(currentToken_, charComma));
}

void QueryTranslator::parseSelectSection(std::vector<DescriptionField>& list, bool skip) {
    parseFieldSection(list, skip, false);
}

void QueryTranslator::parseOrderSection(std::vector<DescriptionField>& list, bool skip) {
    parseFieldSection(list, skip, true);
}

// Without a parameter the conditions are checked against the query itself; with one, against the
// fields that the parameter may name.
void QueryTranslator::parseWhereSection(std::vector<DescriptionFilter>& list, const QueryParameter* parameter,
                                        bool skip, ExprNode* parameterExpression) {
    do {
        SectionItem item = parseSectionItem(false);
        if (skip) continue;
        const bool allColumns = expandTableStar(item.expression);
        DescriptionFilter entry;
        if (parameter) {
            QueryScope scope = parameter_scope(*parameter);
            item.expression->check(*this, &scope, 0);
            // When the argument is a bare name, it is looked up among the parameter's named values
            // by either of their two names, ignoring case. The first match supplies the value;
            // without one, value keeps its default.
            if (!parameter->values.empty() && parameterExpression &&
                parameterExpression->kindId() == node_kind::field_ref) {
                const core::wstring name = parameterExpression->name();
                for (const QueryParameter::NamedValue& named : parameter->values)
                    if (core::equals_nocase(named.names[0], name) || core::equals_nocase(named.names[1], name)) {
                        entry.value = named.value;
                        break;
                    }
            }
        } else {
            item.expression->check(*this, nullptr, 0);
        }
        nameSectionItem(item);
        entry.expression = value_of(item.expression.get());
        entry.name = item.name;
        entry.allColumns = allColumns;
        list.push_back(std::move(entry));
    } while (is_keyword(currentToken_, charComma));
}

// Serves TOTALS BY sections and, when a parameter is given, the sections of a field-list argument.
// Both build a grouping view, but they differ in what an item may be and where its type comes
// from.
void QueryTranslator::parseTotalsSection(std::vector<DescriptionGrouping>& list, const QueryParameter* parameter,
                                         bool skip) {
    do {
        SectionItem item = parseSectionItem(false);
        if (skip) continue;
        const bool allColumns = expandTableStar(item.expression);
        DescriptionGrouping entry;
        ParsedItem grouping;
        if (parameter) {
            // For a parameter, anything but a plain field reference is refused, and this is tested
            // before the name is looked up.
            if (item.expression->kindId() != node_kind::field_ref) throw_select_exception(48, {});
            QueryScope scope = parameter_scope(*parameter);
            item.expression->check(*this, &scope, 0);
            entry.type = item.expression->resultType();
        } else {
            item.expression->check(*this, nullptr, 1);
            const int32_t index = item.expression->sourceIndex();
            if (index != -1) {
                // A grouping may refer to a whole select item, but not to one column of a column
                // set.
                if (item.expression->columnIndex() != -1) throw_select_exception(51, {});
                entry.type = selectItem(index)->resultType;
                grouping.selectIndex = index;
                grouping.columnIndex = -1;
            } else {
                entry.type = item.expression->resultType();
            }
        }
        nameSectionItem(item);
        grouping.name = item.name;
        // The name may have been suggested by the expression, so whether an alias was written is
        // recorded separately.
        grouping.aliasGiven = !item.alias.empty();
        grouping.expression = item.expression;
        FieldTraits traits;
        item.expression->fieldTraits(traits);
        // Tests a single bit, so flag 6 gives true and flag 3 gives false.
        grouping.storageKey = (static_cast<uint32_t>(traits.flag) & 4) != 0;
        entry.grouping = make_totals_grouping_view(grouping, selectItemCount_);
        entry.allColumns = allColumns;
        list.push_back(std::move(entry));
    } while (is_keyword(currentToken_, charComma));
}

// Reads the sections attached to table arguments and stores the results on the source, one set of
// lists per declared parameter. Sources without section texts or without parameter descriptors are
// passed over.
void QueryTranslator::parseParameterSections() {
    std::unique_ptr<SectionState> state;
    for (const std::shared_ptr<QuerySource>& source : sources_) {
        bool hasTexts = false;
        for (const std::vector<core::wstring>& texts : source->parameterSectionTexts) hasTexts |= !texts.empty();
        if (!hasTexts) continue;
        // Keeps the table alive while parameters points into it, so it must last for the whole
        // round.
        core::InterfacePtr<IQuerySource> table;
        const std::vector<QueryParameter>* parameters = source_parameters(*source, table);
        if (!parameters) continue;
        // Created at the first source that needs it and held until the method ends, so the lexer
        // is saved before the first change and given back once.
        if (!state) state = std::make_unique<SectionState>(*this);
        std::vector<std::shared_ptr<QueryDescriptionLists>> lists;
        // Parameters without texts get empty lists too, which keeps list i in step with parameter
        // i.
        for (size_t i = 0; i < parameters->size(); ++i) lists.push_back(std::make_shared<QueryDescriptionLists>());
        for (size_t i = 0; i < parameters->size() && i < source->parameterSectionTexts.size(); ++i) {
            const QueryParameter& parameter = (*parameters)[i];
            // An argument may be missing from the call; the null then means that no named value is
            // looked up.
            ExprNode* expression = source->parameters && static_cast<int32_t>(i) < source->parameters->operandCount()
                                       ? source->parameters->operand(static_cast<int32_t>(i))
                                       : nullptr;
            for (const core::wstring& text : source->parameterSectionTexts[i]) {
                point_lexer(*this, text);
                // The kind is a set of bits, so the list-of-fields bit is masked out rather than
                // compared with the whole value. Such parameters yield groupings, all others
                // filters.
                if ((parameter.kind & fieldListParameter) != 0)
                    parseTotalsSection(lists[i]->totalsFields, &parameter, false);
                else parseWhereSection(lists[i]->filterFields, &parameter, false, expression);
            }
        }
        // Assigned after all texts of the source have been parsed, so an error in one of them
        // leaves the source's earlier lists untouched.
        source->parameterSectionLists = std::move(lists);
    }
}

}  // namespace korvane::query

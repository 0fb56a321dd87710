// The parameters of the tables that queries define: their texts parsed with the translator's own
// lexer (restored afterwards), and the second binding of the sources once they are parsed.
#include "listsettings/list_settings_functions.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/expr_list_node.h"
#include "query/parser/parse_tokens.h"

namespace korvane::query {

namespace {

// The query-defined table behind a source's table object, or null.
core::InterfacePtr<IQuerySource> query_table(const QuerySource& source) {
    if (!source.table) return nullptr;
    if (auto wrapper = source.table.query<ITableWrapper>())
        if (auto wrapped = wrapper->table()) return wrapped.query<IQuerySource>();
    return source.table.query<IQuerySource>();
}

bool blank(const core::wstring& text) { return trim_whitespace(text).empty(); }

}  // namespace

ExprNodeRef QueryTranslator::parseTableParameters(IQuerySource& table, const std::vector<core::wstring>& texts,
                                                  std::vector<std::vector<core::wstring>>* sectionTexts) {
    if (texts.empty()) return nullptr;
    const LexerRestore restore(*this);

    const size_t count = table.parameters().size();
    auto* parsed = new ExprListNode();
    ExprNodeRef list(parsed);
    if (sectionTexts) sectionTexts->assign(count, {});
    for (size_t i = 0; i < texts.size() && i < count; ++i) {
        ExprNodeRef node;
        if (!blank(texts[i])) {
            const core::wstring text = texts[i] + u")";
            lexer_.reset(text.c_str());
            ExprNodeRef arguments = parseArgumentList(true, keywordDictionary, true, false);
            readToken(keywordDictionary);
            if (currentToken_.kind != QueryTokenKind::End) throw_select_exception(1, currentToken_.text);
            node = arguments->operandCount() == 1 ? ExprNodeRef(arguments->operand(0)) : arguments;
        }
        if (!node) node = ExprNodeRef(new EmptyExprNode());
        parsed->append(node.get());
    }
    if (texts.size() > count) {
        core::wstring name = table.name(get_language());
        throw_select_exception(7, name.empty() ? table.name(0) : name);
    }
    return list;
}

void QueryTranslator::instantiateQuerySources() {
    for (const std::shared_ptr<QuerySource>& source : sources_) {
        const core::InterfacePtr<IQuerySource> table = query_table(*source);
        if (!table) continue;
        source->parameters = parseTableParameters(*table, source->parameterTexts, &source->parameterSectionTexts);
    }
    bindSources(1);
}

void QueryTranslator::parseParameters(std::vector<core::Value>& out, core::IUnknown* source, const core::wstring& text) {
    out.clear();
    parametersDeferred_ = true;
    auto table = source ? core::query_interface<IQuerySource>(source) : nullptr;
    if (!table) return;
    std::vector<core::wstring> texts;
    if (!blank(text)) {
        const core::wstring closed = text + u")";  // read as if just after "("
        const LexerRestore restore(*this);
        lexer_.reset(closed.c_str());
        readParenthesizedTexts(texts);
    }
    ExprNodeRef list = parseTableParameters(*table, texts, nullptr);
    if (!list) return;
    for (int32_t i = 0; i < list->operandCount(); ++i) {
        ExprNode* node = list->operand(i);
        out.push_back(node && node->isConstant() ? node->evaluate() : core::Value());
    }
}

}  // namespace korvane::query

// The parameters of the tables that queries define: their texts parsed with the translator's own
// lexer (restored afterwards), their values, the table view of the columns they give, and the
// second binding of the sources once they are instantiated.
#include "listsettings/list_settings_functions.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/compiler/table_view.h"
#include "query/nodes/expr_list_node.h"
#include "query/parser/parse_tokens.h"

namespace korvane::query {

ExprNodeRef QueryTranslator::parseTableParameters(IQuerySource& table, const std::vector<core::wstring>& texts,
                                                  std::vector<std::vector<core::wstring>>* sectionTexts) {
    if (texts.empty()) return nullptr;
    const size_t count = table.parameters().size();
    auto* parsed = new ExprListNode();
    ExprNodeRef list(parsed);
    if (sectionTexts) sectionTexts->assign(count, {});
    for (size_t i = 0; i < texts.size() && i < count; ++i) {
        // Each text is read on the translator's lexer, which the reader gives back on every path.
        ExprNodeRef node = parseVirtualTableParameterText(&table, static_cast<int32_t>(i), texts[i],
                                                          sectionTexts ? &(*sectionTexts)[i] : nullptr);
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
        const core::InterfacePtr<IQuerySource> table = source->queryTable();
        if (!table) continue;
        source->parameters = parseTableParameters(*table, source->parameterTexts, &source->parameterSectionTexts);
        bindVirtualTableParameters(table.get(), source->parameters.get(), source->parameterValues);
        ColumnList columns;
        with_view_select_error(source->name, [&] {
            // A table whose columns do not depend on its parameters gives its own.
            const auto byValues = core::query_interface<IQuerySourceColumns>(table.get());
            if (!byValues) {
                columns = table->columns();
                return;
            }
            if (rootParametersDeferred()) {
                byValues->columnsFor(source->parameterValues, columns);
                return;
            }
            ColumnList fields;
            fields.reserve(source->referencedFields.size());
            for (const auto& entry : source->referencedFields) fields.push_back(entry.second);
            byValues->columnsForFields(source->parameterValues, fields, columns);
        });
        source->table = core::InterfacePtr<ITableSource>(new TableView(source->table, std::move(columns)));
    }
    bindSources(1);
}

void QueryTranslator::parseParameters(core::Value& listValue, core::IUnknown* source,
                                      const std::vector<core::wstring>& texts, std::vector<core::Value>& values) {
    listValue = core::Value();
    values.clear();
    parametersDeferred_ = true;
    auto table = source ? core::query_interface<IQuerySource>(source) : nullptr;
    if (!table) return;
    ExprNodeRef list = parseTableParameters(*table, texts, nullptr);
    if (!list) return;
    std::vector<core::GenericValue> bound;
    bindVirtualTableParameters(table.get(), list.get(), bound);
    values.assign(bound.begin(), bound.end());
    listValue = core::Value(list->asValue().query<core::IUnknown>());
}

}  // namespace korvane::query

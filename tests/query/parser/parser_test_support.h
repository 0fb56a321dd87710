// The fixture of the parser and compile-driver tests: a translator over a few made-up tables, a
// parse of a whole statement or of one condition, and the parsed trees written as Kind(operands).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/language.h"
#include "platform/core/text.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/fake_query_tables.h"
#include "query/nodes/field_ref_node.h"
#include "query/parser/operand_parser_stub.h"
#include "query/select_error.h"

namespace korvane::query::testing {

// The tree as Kind(operands...); field references by their names, other leaves as query text.
inline std::string shape(ExprNode* node) {
    if (!node) return "null";
    struct Kind {
        core::GUID id;
        const char* name;
    };
    static const Kind kinds[] = {
        {node_kind::and_, "And"},
        {node_kind::or_, "Or"},
        {node_kind::not_, "Not"},
        {node_kind::between, "Between"},
        {node_kind::equal, "Equal"},
        {node_kind::less, "Less"},
        {node_kind::greater, "Greater"},
        {node_kind::greater_or_equal, "GreaterOrEqual"},
        {node_kind::less_or_equal, "LessOrEqual"},
        {node_kind::not_equal, "NotEqual"},
        {node_kind::add, "Add"},
        {node_kind::subtract, "Subtract"},
        {node_kind::multiply, "Multiply"},
        {node_kind::divide, "Divide"},
        {node_kind::negate, "Negate"},
        {node_kind::in_list, "InList"},
        {node_kind::in_hierarchy_list, "InHierarchyList"},
        {node_kind::in_subquery, "InSubquery"},
        {node_kind::in_hierarchy_subquery, "InHierarchySubquery"},
        {node_kind::like, "Like"},
        {node_kind::is_null, "IsNull"},
        {node_kind::is_not_null, "IsNotNull"},
        {node_kind::refs, "Refs"},
        {node_kind::sum, "Sum"},
        {node_kind::count, "Count"},
        {node_kind::count_distinct, "CountDistinct"},
        {node_kind::min, "Min"},
        {node_kind::max, "Max"},
        {node_kind::avg, "Avg"},
        {node_kind::case_, "Case"},
        {node_kind::cast, "Cast"},
        {node_kind::deref_field, "Deref"},
        {node_kind::function_call, "Call"},
        {node_kind::date_time, "DateTime"},
        {node_kind::begin_of_period, "BeginOfPeriod"},
        {node_kind::end_of_period, "EndOfPeriod"},
        {node_kind::expr_list, "List"},
        {node_kind::column_set, "Columns"},
        {node_kind::subquery, "Subquery"},
        {stand_in_aggregate_kind, "Sum"},
    };
    if (node->kindId() == node_kind::field_ref) return core::to_utf8(node->name());
    for (const Kind& kind : kinds) {
        if (node->kindId() != kind.id) continue;
        std::string text = std::string(kind.name) + "(";
        for (int32_t i = 0; i < node->operandCount(); ++i) text += (i ? ", " : "") + shape(node->operand(i));
        return text + ")";
    }
    return core::to_utf8(node->print(0, 0));
}

// The code of a compile error and its text with the quoted token.
inline std::pair<int32_t, core::wstring> error(int32_t code, core::wstring_view token = {}) {
    return {code, select_error_text(code, token)};
}

class ParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char16_t* names[] = {u"T", u"U", u"A", u"B", u"T1", u"T2", u"T3", u"Reg.Balance", u"Catalog.Goods"};
        // Every table has the number columns a, c and x and the string column b, so that the
        // semantic passes bind the names of the statements (FROM subqueries are compiled while the
        // parser reads them).
        for (const char16_t* name : names) {
            FakeTable* table = tables_->add(name, name, core::GUID{}, name);
            for (const char16_t* column : {u"a", u"c", u"x"})
                table->addColumn(column, core::TypeDomainPattern(core::type_id_number));
            table->addColumn(u"b", string_type(20));
        }
        query_->setContext(tables_.get());
    }
    void TearDown() override {
        QueryTranslator::setPassObserver(nullptr);
        core::set_current_language(0);
    }

    // Parses a whole statement as the query's own text.
    void parse(const core::wstring& text) {
        query_->setText(text);
        query_->parse(ParseArgs{});
    }
    std::pair<int32_t, core::wstring> parseError(const core::wstring& text) {
        return query_test::select_error([&] { parse(text); });
    }
    // Parses one condition; it must take the whole text.
    ExprNodeRef condition(const core::wstring& text) {
        text_ = text;
        query_->lexer().reset(text_.c_str());
        ExprNodeRef node;
        query_->parseCondition(node, true, keywordDictionary);
        EXPECT_EQ(query_->currentToken().kind, QueryTokenKind::End) << core::to_utf8(text);
        return node;
    }
    std::pair<int32_t, core::wstring> conditionError(const core::wstring& text) {
        return query_test::select_error([&] { condition(text); });
    }
    ExprNode* item(size_t index) { return query_->selectItems().at(index)->node.get(); }

    core::InterfacePtr<FakeQueryTables> tables_{new FakeQueryTables()};
    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    core::wstring text_;
};

}  // namespace korvane::query::testing

// The parameter texts of query-defined tables: one expression per parameter, empty texts, too
// many texts (error 7), and the lexer left where it was.
#include <gtest/gtest.h>

#include "listsettings/list_settings_functions.h"
#include "platform/core/language.h"
#include "query/compiler/query_translator.h"
#include "query/nodes/node_test_support.h"
#include "query/parser/parameter_table.h"

namespace korvane::query {
namespace {

using namespace testing;

class TableParametersTest : public ::testing::Test {
  protected:
    void TearDown() override { core::set_current_language(0); }
    std::vector<core::wstring> printed(const ExprNodeRef& list) {
        std::vector<core::wstring> out;
        for (int32_t i = 0; i < list->operandCount(); ++i) out.push_back(list->operand(i)->print(0, 0));
        return out;
    }

    core::InterfacePtr<ParameterTable> table_{new ParameterTable(2)};
    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
};

TEST_F(TableParametersTest, OneExpressionPerParameter) {
    EXPECT_FALSE(query_->parseTableParameters(*table_, {}, nullptr));
    std::vector<std::vector<core::wstring>> sections;
    ExprNodeRef list = query_->parseTableParameters(*table_, {u"1 + 2", u" "}, &sections);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->operandCount(), 2);
    EXPECT_EQ(list->operand(1)->kindId(), node_kind::empty);
    EXPECT_EQ(sections.size(), 2u);
    list = query_->parseTableParameters(*table_, {u"&Day"}, nullptr);
    EXPECT_EQ(printed(list), (std::vector<core::wstring>{u"&Day"}));
}

TEST_F(TableParametersTest, ErrorsLeaveTheLexerWhereItWas) {
    const core::wstring text = u"SELECT x";
    query_->lexer().reset(text.c_str());
    query_->readToken(keywordDictionary);
    const char16_t* position = query_->lexer().position;
    core::set_current_language(1);
    struct Case {
        std::vector<core::wstring> texts;
        int32_t code;
        core::wstring token;
    };
    const Case cases[] = {
        {{u"1", u"2", u"3"}, 7, u"Остатки"},
        {{u"1 2"}, 2, u")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(select_error([&] { query_->parseTableParameters(*table_, c.texts, nullptr); }),
                  std::make_pair(c.code, select_error_text(c.code, c.token)));
        EXPECT_EQ(query_->lexer().position, position);
        EXPECT_EQ(query_->currentToken().text, u"SELECT");
    }
}

TEST_F(TableParametersTest, ParseParametersDefersTheParameters) {
    std::vector<core::Value> values;
    query_->parseParameters(values, static_cast<IQuerySource*>(table_.get()), u"5, &Unset");
    EXPECT_TRUE(query_->parametersDeferred());
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], core::Value(core::Numeric(5)));
}

}  // namespace
}  // namespace korvane::query

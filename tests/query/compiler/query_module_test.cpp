// The query classes as the started module registers them: the script type Query, the translator
// and the compile error's exception object by class id, the query context with the table-source
// providers, and the compile error's texts through the host's message table.
#include <gtest/gtest.h>

#include "fakes/fake_metadata.h"
#include "fakes/marked_messages.h"
#include "fakes/test_table_source_provider.h"
#include "interfaces/query.h"
#include "platform/core/exception_object.h"
#include "platform/core/icontext.h"
#include "platform/core/itype.h"
#include "platform/core/messages.h"
#include "platform/core/type_ids.h"
#include "query/compiler/select_exception.h"
#include "support/started_module.h"

namespace korvane {
namespace {

using korvane::testing::TestTableSources;

class QueryModuleTest : public test_support::StartedModuleTest {
  protected:
    QueryModuleTest() : StartedModuleTest(false) {}
    void SetUp() override {
        StartedModuleTest::SetUp();
        TestTableSources::state().clear();
        korvane::testing::register_test_table_source_provider(*process_);
    }
    void TearDown() override {
        TestTableSources::state().clear();
        process_->setCurrentLanguage(0);
        StartedModuleTest::TearDown();
        // The other tests of this program read the marked texts.
        core::register_message_table(&korvane::testing::marked_message);
    }
};

TEST_F(QueryModuleTest, TheScriptTypeMakesQueries) {
    auto type = process_->createObject<core::IType>(CLSID_QueryType);
    ASSERT_TRUE(type);
    EXPECT_EQ(core::wstring(type->getTypeString(0)), u"Query");
    EXPECT_EQ(core::wstring(type->getTypeString(1)), u"Запрос");
    EXPECT_TRUE(type->hasCtor(0));
    EXPECT_TRUE(type->hasCtor(1));
    EXPECT_FALSE(type->hasCtor(2));
    core::wstring description;
    EXPECT_TRUE(type->getString(description));
    EXPECT_EQ(description, core::load_message(5102));
    auto definition = type.query<core::IContextDefBase>();
    ASSERT_TRUE(definition);
    EXPECT_EQ(core::wstring(definition->getMethodName(1, 1)), u"УстановитьПараметр");
    EXPECT_EQ(definition->getNParams(0), 0);
    EXPECT_EQ(definition->getNParams(1), 2);
    EXPECT_TRUE(definition->hasRetVal(0));
    EXPECT_FALSE(definition->hasRetVal(1));
    EXPECT_EQ(definition->findMethod(u"выполнить"), 0);
    EXPECT_EQ(definition->getMethodName(2, 0), nullptr);

    const core::Value text(u"SELECT 1");
    auto value = type->ctor(&text, 1);
    ASSERT_TRUE(value);
    auto query = value.query<IQuery>();
    ASSERT_TRUE(query);
    core::wstring got;
    query->getText(got);
    EXPECT_EQ(got, u"SELECT 1");
    const core::Value number(1);
    EXPECT_ANY_THROW(type->ctor(&number, 1));
    EXPECT_TRUE(type->createIValue().query<IQuery>());
}

TEST_F(QueryModuleTest, TranslatorAndErrorObjectByClassId) {
    auto query = process_->createObject<IQuery>(CLSID_QueryTranslator);
    ASSERT_TRUE(query);
    EXPECT_TRUE(query.query<IQuerySource>());
    EXPECT_TRUE(query.query<ITableSource>());
    EXPECT_TRUE(query.query<core::IContext>());

    auto error = process_->createObject<core::IExceptionObject>(SelectException::kind_id);
    ASSERT_TRUE(error);
    ASSERT_TRUE(error->exception());
    EXPECT_EQ(error->exception()->kind(), SelectException::kind_id);
    const auto* select = dynamic_cast<const SelectException*>(error->exception());
    ASSERT_TRUE(select);
    EXPECT_EQ(select->code(), 0);
    EXPECT_TRUE(select->text().empty());
}

TEST_F(QueryModuleTest, MessagesComeInTheProcessLanguage) {
    process_->setCurrentLanguage(1);
    EXPECT_EQ(select_error_text(56, {}), core::load_message_in(601, 1));
    EXPECT_FALSE(select_error_text(56, {}).empty());
    process_->setCurrentLanguage(0);
    EXPECT_EQ(select_error_text(1, u"}"), core::load_message_in(4969, 0) + u" \"}\"");
}

class ChildConfiguration final : public korvane::testing::FakeMDRoot {
  public:
    IConfiguration* nextRoot() override { return parent.get(); }
    core::InterfacePtr<IConfiguration> parent;
};

core::TypeDomainPattern number_type(uint32_t digits, uint32_t scale) {
    core::TypeDomainPattern type(core::type_id_number);
    type.setNumericQualifiers(core::NumericQualifiers(digits, scale, false));
    return type;
}

core::TypeDomainPattern string_type(uint32_t length) {
    core::TypeDomainPattern type(core::type_id_string);
    type.setStringQualifiers(core::StringQualifiers(length, length == 0));
    return type;
}

TEST_F(QueryModuleTest, ContextGathersSubstitutionsUpTheConfigurations) {
    const core::GUID wide = core::make_guid("{00000000-0000-0000-0000-0000000000B1}");
    const core::GUID open = core::make_guid("{00000000-0000-0000-0000-0000000000B2}");
    const core::GUID amount = core::make_guid("{00000000-0000-0000-0000-0000000000B3}");
    TestTableSources::state().substitutions = {{wide, string_type(25)}, {open, string_type(0)},
                                               {amount, number_type(5, 4)}};
    auto context = process_->createObject<IQueryContext>(CLSID_QueryContext);
    ASSERT_TRUE(context);
    auto setup = context.query<IQueryContextSetup>();
    ASSERT_TRUE(setup);

    setup->setUp(nullptr, nullptr);
    EXPECT_TRUE(TestTableSources::state().askedConfigurations.empty());
    core::TypeDomainPattern out;
    context->substituteTypes(core::TypeDomainPattern(wide), out);
    EXPECT_TRUE(out.isSingle(wide)) << "no substitutions without a configuration";

    core::InterfacePtr<ChildConfiguration> child(new ChildConfiguration());
    core::InterfacePtr<korvane::testing::FakeMDRoot> root(new korvane::testing::FakeMDRoot());
    child->parent = core::InterfacePtr<IConfiguration>(root.get());
    setup->setUp(nullptr, child.get());
    const auto& asked = TestTableSources::state().askedConfigurations;
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], static_cast<core::IUnknown*>(static_cast<IConfiguration*>(child.get())));
    EXPECT_EQ(asked[1], static_cast<core::IUnknown*>(static_cast<IConfiguration*>(root.get())));

    struct Case {
        core::TypeDomainPattern pattern;
        const core::GUID* substituted;
        core::TypeDomainPattern expected;
    };
    const Case cases[] = {
        {string_type(10), &wide, string_type(25)},
        {string_type(10), &open, string_type(0)},
        {number_type(10, 2), &amount, number_type(12, 4)},
        {core::TypeDomainPattern(), &amount, number_type(5, 4)},
    };
    for (const Case& c : cases) {
        core::TypeDomainPattern pattern = c.pattern;
        pattern.add(*c.substituted);
        context->substituteTypes(pattern, out);
        EXPECT_FALSE(out.contains(*c.substituted));
        EXPECT_EQ(out.stringQualifiers().length, c.expected.stringQualifiers().length);
        EXPECT_EQ(out.numericQualifiers(), c.expected.numericQualifiers());
    }
    // A parent chain that comes back to itself ends.
    child->parent = core::InterfacePtr<IConfiguration>(child.get());
    TestTableSources::state().askedConfigurations.clear();
    setup->setUp(nullptr, child.get());
    EXPECT_EQ(TestTableSources::state().askedConfigurations.size(), 1u);
    child->parent = nullptr;
}

}  // namespace
}  // namespace korvane

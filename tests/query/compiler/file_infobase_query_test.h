// The fixture of the query tests on a real file infobase: the test table-source provider is
// registered, a file infobase is created and opened with its database, the test's tables are made
// (`prepareTables`: engine SQL and the descriptors the provider hands out), then the object manager
// is opened and the infobase made current, so that a translator created through the process holds
// it and finds the tables. Script calls go through the dispatch as the script engine makes them.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "fakes/test_table_source_provider.h"
#include "infobase/infobase_test_support.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/query.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/scom_process.h"
#include "query/compiler/query_translator.h"
#include "support/started_module.h"

namespace korvane::query::infobase_queries {

class FileInfoBaseQueryTest : public ::test_support::StartedModuleTest {
protected:
    void SetUp() override {
        StartedModuleTest::SetUp();
        korvane::testing::TestTableSources::state().clear();
        korvane::testing::register_test_table_source_provider(*process_);
        service_ = core::current_service<IInfoBaseService>();
        ASSERT_TRUE(service_);
        infobase_ = infobase_test::open_new_file_infobase(*service_, dir_.file("ib"));
        ASSERT_TRUE(infobase_);
        prepareTables();
        infobase_->openObjectManager();
        service_->setCurrentInfoBase(infobase_.get());
    }
    void TearDown() override {
        if (service_) service_->setCurrentInfoBase(nullptr);
        releaseTables();
        korvane::testing::TestTableSources::state().clear();
        if (infobase_) {
            infobase_->closeObjectManager();
            infobase_->closeDatabase();
            infobase_->closeConfiguration();
        }
        infobase_ = nullptr;
        service_ = nullptr;
        StartedModuleTest::TearDown();
    }

    // Makes the tables and sets the provider's descriptors.
    virtual void prepareTables() = 0;
    // Drops the descriptors the test holds.
    virtual void releaseTables() = 0;

    // Runs engine SQL through the infobase's database component.
    core::InterfacePtr<IRecordReader> run(const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        infobase_->database()->executeString(result, text);
        return result;
    }

    // The script face of Query: property 0 Text, methods 0 Execute and 1 SetParameter (a translator
    // made by class id answers its methods by number only).
    static constexpr int32_t query_text = 0;
    static constexpr int32_t query_execute = 0;
    static constexpr int32_t query_set_parameter = 1;

    // Script calls as the script engine makes them.
    static core::GenericValue call(core::IContext& context, const char16_t* method,
                                   std::vector<core::GenericValue> params = {}) {
        const int32_t index = context.findMethod(method);
        EXPECT_GE(index, 0) << core::to_utf8(method);
        // As the script engine does: parameters left out take their defaults.
        for (int32_t p = static_cast<int32_t>(params.size()); p < context.getNParams(index); ++p) {
            core::GenericValue value;
            context.getParamDefValue(index, p, &value);
            params.push_back(value);
        }
        return call(context, index, std::move(params));
    }
    static core::GenericValue call(core::IContext& context, int32_t index,
                                   std::vector<core::GenericValue> params = {}) {
        std::vector<core::GenericValue*> pointers;
        for (core::GenericValue& param : params) pointers.push_back(&param);
        core::GenericValue result;
        context.call(index, &result, pointers);
        return result;
    }
    static core::GenericValue property(core::IContext& context, const char16_t* name) {
        core::GenericValue value;
        EXPECT_TRUE(context.getPropVal(context.findProp(name), value)) << core::to_utf8(name);
        return value;
    }
    static core::InterfacePtr<core::IContext> context_of(const core::GenericValue& value) {
        auto object = core::Value(value).getObject<core::IContext>();
        EXPECT_TRUE(object);
        return object;
    }

    // A translator made by class id through the process.
    core::InterfacePtr<QueryTranslator> newQuery() {
        auto query = process_->createObject<IQuery>(CLSID_QueryTranslator);
        return core::InterfacePtr<QueryTranslator>(static_cast<QueryTranslator*>(query.get()));
    }
    // A translator holding the compiled text (not run).
    core::InterfacePtr<QueryTranslator> compiled(const core::wstring& text) {
        auto query = newQuery();
        query->setText(text);
        query->compileText(CompileArgs{});
        return query;
    }
    // The statement the compiled text writes.
    core::wstring statementOf(const core::wstring& text) {
        auto query = compiled(text);
        query->buildSql();
        return query->statementText();
    }

    infobase_test::TempDir dir_;
    core::InterfacePtr<IInfoBaseService> service_;
    core::InterfacePtr<IInfoBase> infobase_;
};

}  // namespace korvane::query::infobase_queries

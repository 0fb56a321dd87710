// A query test on a real file infobase: the module started, an infobase created and opened in a
// temporary directory with the test table provider registered, and made the current infobase, so
// that translators made now hold it and find the provider's tables. A test makes its engine tables
// and hands the provider its descriptors in `createTables`, before the object manager opens.
#pragma once

#include <gtest/gtest.h>

#include "fakes/test_table_source_provider.h"
#include "infobase/infobase_test_support.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/query.h"
#include "platform/core/scom_process.h"
#include "query/compiler/query_translator.h"
#include "support/started_module.h"

namespace query_test {

class FileInfobaseQueryTest : public test_support::StartedModuleTest {
  protected:
    virtual void createTables() = 0;
    virtual void releaseTables() {}

    void SetUp() override {
        using korvane::testing::TestTableSources;
        StartedModuleTest::SetUp();
        TestTableSources::state().clear();
        korvane::testing::register_test_table_source_provider(*process_);
        service_ = core::current_service<korvane::IInfoBaseService>();
        ASSERT_TRUE(service_);
        core::InterfacePtr<core::IUnknown> made;
        service_->connect(made, infobase_test::file_string(dir_.file("ib"), u"Locale=en_US"), 2, u"Config");
        made = nullptr;
        service_->connect(made, infobase_test::file_string(dir_.file("ib")), 0, u"");
        infobase_ = made.query<korvane::IInfoBase>();
        ASSERT_TRUE(infobase_);
        infobase_->logIn(u"", u"");
        infobase_->openConfiguration();
        infobase_->openDatabase(0);
        createTables();
        infobase_->openObjectManager();
        service_->setCurrentInfoBase(infobase_.get());
    }
    void TearDown() override {
        releaseTables();
        if (service_) service_->setCurrentInfoBase(nullptr);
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

    // Runs engine SQL on the infobase's database component.
    core::InterfacePtr<korvane::IRecordReader> run(const core::wstring& text) {
        core::InterfacePtr<korvane::IRecordReader> result;
        infobase_->database()->executeString(result, text);
        return result;
    }
    // A translator made by class id through the process.
    core::InterfacePtr<korvane::query::QueryTranslator> newQuery() {
        auto query = process_->createObject<korvane::IQuery>(korvane::CLSID_QueryTranslator);
        return core::InterfacePtr<korvane::query::QueryTranslator>(
            static_cast<korvane::query::QueryTranslator*>(query.get()));
    }

    infobase_test::TempDir dir_;
    core::InterfacePtr<korvane::IInfoBaseService> service_;
    core::InterfacePtr<korvane::IInfoBase> infobase_;
};

}  // namespace query_test

// The fixture of the query tests on a real file infobase: the test table-source provider is
// registered, a file infobase is created and opened with its database, the test's tables are made
// (`prepareTables`: engine SQL and the descriptors the provider hands out), then the object manager
// is opened and the infobase made current, so that a translator created through the process holds
// it and finds the tables.
#pragma once

#include <gtest/gtest.h>

#include "fakes/test_table_source_provider.h"
#include "infobase/infobase_test_support.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/query.h"
#include "platform/core/scom_process.h"
#include "query/compiler/query_translator.h"
#include "support/started_module.h"

namespace korvane::query::infobase_queries {

class FileInfoBaseQueryTest : public ::test_support::StartedModuleTest {
  protected:
    void SetUp() override {
        StartedModuleTest::SetUp();
        testing::TestTableSources::state().clear();
        testing::register_test_table_source_provider(*process_);
        service_ = core::current_service<IInfoBaseService>();
        ASSERT_TRUE(service_);
        core::InterfacePtr<core::IUnknown> made;
        service_->connect(made, infobase_test::file_string(dir_.file("ib"), u"Locale=en_US"), 2, u"Config");
        made = nullptr;
        service_->connect(made, infobase_test::file_string(dir_.file("ib")), 0, u"");
        infobase_ = made.query<IInfoBase>();
        ASSERT_TRUE(infobase_);
        infobase_->logIn(u"", u"");
        infobase_->openConfiguration();
        infobase_->openDatabase(0);
        prepareTables();
        infobase_->openObjectManager();
        service_->setCurrentInfoBase(infobase_.get());
    }
    void TearDown() override {
        if (service_) service_->setCurrentInfoBase(nullptr);
        releaseTables();
        testing::TestTableSources::state().clear();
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

    // A translator made by class id through the process.
    core::InterfacePtr<QueryTranslator> newQuery() {
        auto query = process_->createObject<IQuery>(CLSID_QueryTranslator);
        return core::InterfacePtr<QueryTranslator>(static_cast<QueryTranslator*>(query.get()));
    }

    infobase_test::TempDir dir_;
    core::InterfacePtr<IInfoBaseService> service_;
    core::InterfacePtr<IInfoBase> infobase_;
};

}  // namespace korvane::query::infobase_queries

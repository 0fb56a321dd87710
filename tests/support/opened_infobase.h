// A test that starts the real module (StartedModuleTest) and opens a new file infobase in a
// temporary folder through the infobase service: logged in, its configuration and database open.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/record_set.h"
#include "platform/host/infobase_session.h"
#include "support/started_module.h"

namespace test_support {

class OpenedInfoBaseTest : public StartedModuleTest {
protected:
    explicit OpenedInfoBaseTest(bool markedTexts = true) : StartedModuleTest(markedTexts) {}

    // Starts the module and opens the infobase in a new folder made from `pattern`
    // ("/tmp/name-XXXXXX"). Call through ASSERT_NO_FATAL_FAILURE.
    void openInfoBase(std::string pattern) {
        StartedModuleTest::SetUp();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        process_->queryInterface(korvane::IInfoBaseService::iid, service_.putVoid());
        ASSERT_TRUE(service_);
        core::InterfacePtr<core::IUnknown> opened;
        opened = service_->connect(host::InfoBaseSession::connectionString(dir_ + "/ib", "en_US"), 2, u"test");
        infoBase_ = opened.query<korvane::IInfoBase>();
        ASSERT_TRUE(infoBase_);
        infoBase_->logIn(u"", u"");
        infoBase_->openConfiguration();
        infoBase_->openDatabase(0);
        database_ = infoBase_->database();
    }
    // Closes what openInfoBase opened, stops the module and removes the folder.
    void closeInfoBase() {
        database_ = nullptr;
        if (infoBase_) {
            infoBase_->closeObjectManager();
            infoBase_->closeDatabase();
            infoBase_->closeConfiguration();
        }
        infoBase_ = nullptr;
        service_ = nullptr;
        StartedModuleTest::TearDown();
        std::filesystem::remove_all(dir_);
    }

    core::InterfacePtr<korvane::IRecordReader> run(const core::wstring& text) {
        core::InterfacePtr<korvane::IRecordReader> result;
        database_->executeString(result, text);
        return result;
    }

    std::string dir_;
    core::InterfacePtr<korvane::IInfoBaseService> service_;
    core::InterfacePtr<korvane::IInfoBase> infoBase_;
    core::InterfacePtr<korvane::IDataBase> database_;
};

}  // namespace test_support

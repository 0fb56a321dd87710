// For child processes of the host tests: a host process with the module started that has a file
// infobase open, logged in as the built-in user, with its database component.
#pragma once

#include <string>

#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "platform/core/scom_process.h"
#include "platform/core/wstring.h"
#include "platform/host/process_bootstrap.h"

namespace test_support {

class ChildInfoBase {
  public:
    explicit ChildInfoBase(const char* directory)
        : process_(host::start_process()), module_(KORVANE_MODULE_PATH) {
        module_.callMain(process_.get(), 0);
        auto service = core::current_service<korvane::IInfoBaseService>();
        core::InterfacePtr<core::IUnknown> made;
        service->connect(made, u"File=\"" + core::from_utf8(directory) + u"\";", 0, u"");
        infoBase_ = made.query<korvane::IInfoBase>();
        infoBase_->logIn(u"", u"");
        infoBase_->openDatabase(0);
        database_ = infoBase_->database();
    }
    korvane::IInfoBase* infoBase() const { return infoBase_.get(); }
    korvane::IDataBase* database() const { return database_.get(); }

  private:
    core::InterfacePtr<core::SCOM_Process> process_;
    host::ModuleLibrary module_;
    core::InterfacePtr<korvane::IInfoBase> infoBase_;
    core::InterfacePtr<korvane::IDataBase> database_;
};

}  // namespace test_support

// A file infobase made in a folder through the module loaded with dlopen, as the benchmarks that
// time the module's own path use it: the host process is started and the module's start-up
// called, the infobase is connected through the infobase service, logged in and its database
// opened; `work` runs on it; then the database is closed, the services released, and the module
// and the process stopped. The program defines KORVANE_MODULE_PATH.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"

namespace bench {

using ModuleInfoBaseWork =
    std::function<void(core::SCOM_Process& process, korvane::IInfoBaseService& service, korvane::IInfoBase& infoBase)>;

inline void with_module_infobase(const std::filesystem::path& folder, const ModuleInfoBaseWork& work) {
    auto process = host::start_process();
    {
        host::ModuleLibrary module(KORVANE_MODULE_PATH);
        module.callMain(process.get(), 0);
        {
            core::InterfacePtr<korvane::IInfoBaseService> service;
            process->queryInterface(korvane::IInfoBaseService::iid, service.putVoid());
            if (!service) throw std::runtime_error("no infobase service");
            core::InterfacePtr<core::IUnknown> opened;
            opened =
                service->connect(u"File=\"" + core::from_utf8(folder.string()) + u"\";Locale=\"en_US\";", 2, u"bench");
            auto infoBase = opened.query<korvane::IInfoBase>();
            if (!infoBase) throw std::runtime_error("no infobase");
            infoBase->logIn(u"", u"");
            infoBase->openDatabase(0);
            work(*process, *service, *infoBase);
            infoBase->closeDatabase();
        }
        process->releaseServices();
        module.callMain(process.get(), 1);
    }
    host::stop_process(*process);
}

}  // namespace bench

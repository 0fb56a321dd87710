// DumpInfoBase: the infobase as one dump or restore sees it: every operation is the infobase's
// own but for its database component, which is one of the dump's own over the given data file
// (the infobase's, or the new file a restore fills): opened by openDatabase, closed by
// closeDatabase. A component that the infobase's callers opened is neither used nor closed by the
// dump.
#pragma once

#include <vector>

#include "interfaces/active_user.h"
#include "interfaces/date_converter.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_params.h"
#include "interfaces/infobase_user.h"
#include "platform/core/object.h"

namespace korvane {

class DumpInfoBase final : public core::Implements<IInfoBase> {
public:
    // Both must outlive the object.
    DumpInfoBase(IInfoBase* infoBase, IEngineConnection* storage) : infoBase_(infoBase), storage_(storage) {}
    ~DumpInfoBase() override;

    // The dump's database component: made by class id and attached to the data file by the first
    // open, detached and released by the close.
    void openDatabase(int32_t mode) override;
    void closeDatabase() override;
    core::InterfacePtr<IDataBase> database() override;

    // The infobase's own.
    core::wstring connectionString() const override { return infoBase_->connectionString(); }
    int32_t openMode() const override { return infoBase_->openMode(); }
    int32_t connectionId() const override { return infoBase_->connectionId(); }
    core::wstring applicationId() const override { return infoBase_->applicationId(); }
    core::wstring hostName() const override { return infoBase_->hostName(); }
    std::vector<core::wstring> userNames() override { return infoBase_->userNames(); }
    void logIn(const core::wstring& name, const core::wstring& password) override { infoBase_->logIn(name, password); }
    bool currentUser(InfoBaseUser& out) const override { return infoBase_->currentUser(out); }
    bool hasRight(const core::GUID& objectId, const core::GUID& rightId) override {
        return infoBase_->hasRight(objectId, rightId);
    }
    core::wstring userLanguageCode() override { return infoBase_->userLanguageCode(); }
    std::vector<ActiveUser> activeUsers() override { return infoBase_->activeUsers(); }
    core::InterfacePtr<core::IUnknown> infoBaseProfile() override { return infoBase_->infoBaseProfile(); }
    core::InterfacePtr<core::IUnknown> userProfile() override { return infoBase_->userProfile(); }
    core::Locale infoBaseLocale() const override { return infoBase_->infoBaseLocale(); }
    InfoBaseParams params() const override { return infoBase_->params(); }
    void setParams(const InfoBaseParams& params) override { infoBase_->setParams(params); }
    LogInfo logInfo() const override { return infoBase_->logInfo(); }
    void setLogInfo(const LogInfo& info) override { infoBase_->setLogInfo(info); }
    int32_t beginExclusive() override { return infoBase_->beginExclusive(); }
    int32_t endExclusive() override { return infoBase_->endExclusive(); }
    int32_t beginShared() override { return infoBase_->beginShared(); }
    int32_t endShared() override { return infoBase_->endShared(); }
    core::Date operativeTimestamp() override { return infoBase_->operativeTimestamp(); }
    void reloadUserMngr() override { infoBase_->reloadUserMngr(); }
    void releaseUserMngr() override { infoBase_->releaseUserMngr(); }
    void openConfiguration() override { infoBase_->openConfiguration(); }
    void resetConfiguration() override { infoBase_->resetConfiguration(); }
    void closeConfiguration() override { infoBase_->closeConfiguration(); }
    void openObjectManager() override { infoBase_->openObjectManager(); }
    void closeObjectManager() override { infoBase_->closeObjectManager(); }
    void openScriptEnvironment(int32_t kind) override { infoBase_->openScriptEnvironment(kind); }
    void closeScriptEnvironment() override { infoBase_->closeScriptEnvironment(); }
    core::InterfacePtr<IEventLog> eventLog() const override { return infoBase_->eventLog(); }
    core::InterfacePtr<IUserMngr> userMngr() override { return infoBase_->userMngr(); }
    core::InterfacePtr<IConfigStorage> configStorage() const override { return infoBase_->configStorage(); }
    core::InterfacePtr<IObjectNumbers> objectNumbers() override { return infoBase_->objectNumbers(); }
    core::InterfacePtr<IObjectManager> objectManager() override { return infoBase_->objectManager(); }
    core::InterfacePtr<core::IUnknown> scriptContext() const override { return infoBase_->scriptContext(); }
    core::InterfacePtr<core::IUnknown> applicationModule() const override { return infoBase_->applicationModule(); }
    core::InterfacePtr<core::IUnknown> moduleLoader() const override { return infoBase_->moduleLoader(); }
    core::InterfacePtr<core::IUnknown> module() const override { return infoBase_->module(); }
    core::InterfacePtr<core::IValue> globalContext() const override { return infoBase_->globalContext(); }
    void attachComponent(const core::GUID& classId) override { infoBase_->attachComponent(classId); }
    void detachComponent(const core::GUID& classId) override { infoBase_->detachComponent(classId); }
    core::InterfacePtr<core::IUnknown> component(const core::GUID& classId) override {
        return infoBase_->component(classId);
    }
    void mountFilesStorage() override { infoBase_->mountFilesStorage(); }
    void unmountFilesStorage() override { infoBase_->unmountFilesStorage(); }
    core::URL filesStorageURL() const override { return infoBase_->filesStorageURL(); }
    void dump(core::IFile* file) override { infoBase_->dump(file); }
    void restore(core::IFile* file) override { infoBase_->restore(file); }

private:
    IInfoBase* infoBase_;
    IEngineConnection* storage_;
    // The file engine's dates, kept here: the component does not count the converter it is given.
    core::InterfacePtr<IDateConverter> dates_;
    core::InterfacePtr<IDataBaseSetup> setup_;
};

}  // namespace korvane

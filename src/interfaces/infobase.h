// IInfoBase: the main interface of an open infobase, in slot order (slot numbers in comments; the
// position of each operation is its slot), and IInfoBaseOpen, through which the infobase service
// opens a new infobase object.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/config_storage.h"
#include "interfaces/data_base.h"
#include "interfaces/event_log.h"
#include "interfaces/object_manager.h"
#include "interfaces/object_numbers.h"
#include "interfaces/user_mngr.h"
#include "platform/core/date.h"
#include "platform/core/file.h"
#include "platform/core/ivalue.h"
#include "platform/core/locale.h"
#include "platform/core/unknown.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace korvane {

// The records are declared by the infobase and users folders; callers that use an operation
// include the record's header.
struct ActiveUser;
struct InfoBaseParams;
struct InfoBaseUser;
struct LogInfo;

class IInfoBase : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{D1344594-BE0C-4135-BF15-753C1C75D554}");
    // Facts of the connection.
    virtual core::wstring connectionString() const = 0;  // slot 3
    virtual int32_t openMode() const = 0;                // slot 4
    virtual int32_t connectionId() const = 0;            // slot 5
    virtual core::wstring applicationId() const = 0;     // slot 6
    virtual core::wstring hostName() const = 0;          // slot 7
    // Log-in and the current user.
    virtual std::vector<core::wstring> userNames() = 0;                                // slot 8
    virtual void logIn(const core::wstring& name, const core::wstring& password) = 0;  // slot 9
    virtual bool currentUser(InfoBaseUser& out) const = 0;                             // slot 10
    // Whether the current user holds the right on the metadata object (false without a
    // configuration), and the current user's language code (empty when there is none).
    virtual bool hasRight(const core::GUID& objectId, const core::GUID& rightId) = 0;  // slot 11
    virtual core::wstring userLanguageCode() = 0;                                      // slot 12
    virtual std::vector<ActiveUser> activeUsers() = 0;                                 // slot 13
    // The infobase-wide profile and the current user's (IProfile; null only when no profile class
    // is known).
    virtual core::InterfacePtr<core::IUnknown> infoBaseProfile() = 0;  // slot 14
    virtual core::InterfacePtr<core::IUnknown> userProfile() = 0;      // slot 15
    // Parameters and log settings.
    virtual core::Locale infoBaseLocale() const = 0;           // slot 16
    virtual InfoBaseParams params() const = 0;                 // slot 17
    virtual void setParams(const InfoBaseParams& params) = 0;  // slot 18
    virtual LogInfo logInfo() const = 0;                       // slot 19
    virtual void setLogInfo(const LogInfo& info) = 0;          // slot 20
    // Nested exclusive and shared modes.
    virtual int32_t beginExclusive() = 0;         // slot 21
    virtual int32_t endExclusive() = 0;           // slot 22
    virtual int32_t beginShared() = 0;            // slot 23
    virtual int32_t endShared() = 0;              // slot 24
    virtual core::Date operativeTimestamp() = 0;  // slot 25
    virtual void reloadUserMngr() = 0;            // slot 26
    virtual void releaseUserMngr() = 0;           // slot 27
    // The work objects.
    virtual void openConfiguration() = 0;                                  // slot 28
    virtual void resetConfiguration() = 0;                                 // slot 29
    virtual void closeConfiguration() = 0;                                 // slot 30
    virtual void openDatabase(int32_t mode) = 0;                           // slot 31
    virtual void closeDatabase() = 0;                                      // slot 32
    virtual void openObjectManager() = 0;                                  // slot 33
    virtual void closeObjectManager() = 0;                                 // slot 34
    virtual void openScriptEnvironment(int32_t kind) = 0;                  // slot 35: 0 client, 1 external connection
    virtual void closeScriptEnvironment() = 0;                             // slot 36
    virtual core::InterfacePtr<IEventLog> eventLog() const = 0;            // slot 37: null while detached
    virtual core::InterfacePtr<IUserMngr> userMngr() = 0;                  // slot 38
    virtual core::InterfacePtr<IConfigStorage> configStorage() const = 0;  // slot 39: null when closed
    virtual core::InterfacePtr<IDataBase> database() = 0;                  // slot 40: null when closed
    virtual core::InterfacePtr<IObjectNumbers> objectNumbers() = 0;        // slot 41
    virtual core::InterfacePtr<IObjectManager> objectManager() = 0;        // slot 42
    virtual core::InterfacePtr<core::IUnknown> scriptContext() const = 0;  // slot 43
    virtual core::InterfacePtr<core::IUnknown> applicationModule() const = 0;  // slot 44
    virtual core::InterfacePtr<core::IUnknown> moduleLoader() const = 0;       // slot 45
    virtual core::InterfacePtr<core::IUnknown> module() const = 0;             // slot 46: the application-module object
    virtual core::InterfacePtr<core::IValue> globalContext() const = 0;        // slot 47
    // Per-infobase components by class id (IInfoBaseAttach), counted: the first attach creates and
    // initialises one, the last detach ends it.
    virtual void attachComponent(const core::GUID& classId) = 0;                          // slot 48
    virtual void detachComponent(const core::GUID& classId) = 0;                          // slot 49
    virtual core::InterfacePtr<core::IUnknown> component(const core::GUID& classId) = 0;  // slot 50
    // The "Files" storage of the data file, mounted once until unmounted.
    virtual void mountFilesStorage() = 0;           // slot 51
    virtual void unmountFilesStorage() = 0;         // slot 52
    virtual core::URL filesStorageURL() const = 0;  // slot 53: empty while not mounted
    // The dump file of the whole infobase.
    virtual void dump(core::IFile* file) = 0;     // slot 54
    virtual void restore(core::IFile* file) = 0;  // slot 55
};

// The infobase classes, created by name ("InfoBase.File", "InfoBase.3Client") by the infobase service.
inline constexpr core::GUID CLSID_FileInfoBase = core::make_guid("{9FFF082F-185F-467E-88CE-3EC891D76158}");
inline constexpr core::GUID CLSID_ServerInfoBase = core::make_guid("{94F5D923-CFC3-433B-A173-236F8C2B44DB}");

// Opens a new infobase object once, right after the infobase service created it by class name.
class IInfoBaseOpen : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{431585E6-0211-4282-8137-CC5A9D25716B}");
    // slot 3: mode 0 open, 1 open with conversion, 2 create, 3 as 0.
    virtual void open(const core::wstring& connectionString, int32_t mode, const core::wstring& applicationId) = 0;
};

}  // namespace korvane

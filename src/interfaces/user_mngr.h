// IUserMngr: the users manager through which log-in, the users list and the global context read
// and change the users of an infobase.
#pragma once

#include <vector>

#include "interfaces/infobase_user.h"
#include "platform/core/unknown.h"
#include "platform/core/url.h"

namespace korvane {

class IInfoBase;  // interfaces/infobase.h

class IUserMngr : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{94AC56ED-A29C-41BB-823B-F32B2FB2E6CE}");
    // slot 3: the users file becomes "users.usr" in `directory` (a folder URL: a plain directory or
    // a storage). `infobase` (kept without a reference, may be null) is asked for
    // IInfoBaseWriteLock around every change.
    virtual void init(const core::URL& directory, IInfoBase* infobase) = 0;
    // slot 4: every user of the file, in file order.
    virtual std::vector<InfoBaseUser> readAll() = 0;
    // slot 5: adds the user, or replaces the record with its id; names stay unique without regard
    // to letter case (UserMngrException code 1). A clear password is stored only as its hash.
    virtual void write(const InfoBaseUser& user) = 0;
    // slot 6: removes the first record with the id.
    virtual void remove(const core::GUID& id) = 0;
    // slot 7: the first user whose name equals `name` without regard to letter case, else a
    // default record.
    virtual InfoBaseUser findByName(const core::wstring& name) = 0;
    // slot 8: the first user with the id, else a default record.
    virtual InfoBaseUser findById(const core::GUID& id) = 0;
};

inline constexpr core::GUID CLSID_UserMngr = core::make_guid("{C318EF74-02C4-4028-897F-19797E2FD535}");

// The error texts of the users manager (code, user name) → text.
class IUserMngrErrorText : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{31A9071B-AC37-43A7-B7D9-BF6AB5E35DDE}");
    virtual core::wstring errorText(int code, const core::wstring& name) = 0;  // slot 3
};

inline constexpr core::GUID CLSID_UserMngrErrorText = core::make_guid("{2FE91992-FC1D-4570-AF5F-9656DE3ED178}");

}  // namespace korvane

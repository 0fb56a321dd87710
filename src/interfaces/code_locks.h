// ICodeLocks: the per-connection holder of code locks of a file infobase, through which the
// object manager reserves a code of an object for one connection.
#pragma once

#include "platform/core/guid.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class ICodeLocks : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{E1FD1612-9540-4D22-BFDF-F646D157685D}");
    // slot 3: true when the pair is now held by this object; false when it already held it or
    // another connection holds it.
    virtual bool lockCode(const core::GUID& id, const core::wstring& code) = 0;
    // slot 4: releases a pair this object holds; nothing for another.
    virtual void unlockCode(const core::GUID& id, const core::wstring& code) = 0;
};

}  // namespace korvane

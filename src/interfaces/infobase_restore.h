// IInfoBaseRestore: the infobase's restore with its outcome handed back, so that a caller tells a
// restore whose data took the old data's place but could not be opened again from one that failed
// without reading the message's text.
#pragma once

#include "platform/core/file.h"
#include "platform/core/unknown.h"

namespace korvane {

// Offered by a file infobase object next to IInfoBase.
class IInfoBaseRestore : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{E1BA0C72-8F3A-4122-B56A-38D95488E188}");
    // slot 3: restores the infobase from `file` as IInfoBase::restore (slot 55) does. True when
    // the data was restored and the infobase opened again on it. False when the data was restored
    // but the infobase could not be opened again on it (the next session opens it): nothing is
    // raised, and `notReopened` gets the text that restore raises for it. Every other failure
    // raises as restore does (the old data stays).
    virtual bool restoreReporting(core::IFile* file, core::wstring& notReopened) = 0;
};

}  // namespace korvane

// FileDateConverter: the date converter of the file infobase, which it makes at open and gives to
// its database component with the storage adapter. The file engine keeps dates as they are.
#pragma once

#include "interfaces/date_converter.h"
#include "platform/core/object.h"

namespace korvane {

class FileDateConverter : public core::Implements<IDateConverter> {
public:
    void dateFromEngine(const core::Date& in, core::Date& out) override { out = in; }
    void dateToEngine(const core::Date& in, core::Date& out) override { out = in; }
    // The storage adapter's literal: {ts 'YYYY-MM-DD hh:mm:ss'}.
    void writeDateLiteral(core::wstring_view digits, core::wstring& out) override;

    // Whether the converter is the file infobase's: its dates may be copied without conversion.
    static bool isFileConverter(IDateConverter* converter) {
        return dynamic_cast<FileDateConverter*>(converter) != nullptr;
    }
};

}  // namespace korvane

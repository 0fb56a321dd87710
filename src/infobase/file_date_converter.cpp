// The file infobase's date converter: the storage adapter's one timestamp literal.
#include "infobase/file_date_converter.h"

#include "dataaccess/file_engine_storage.h"

namespace korvane {

void FileDateConverter::writeDateLiteral(core::wstring_view digits, core::wstring& out) {
    appendTimestampLiteral(digits, out);
}

}  // namespace korvane

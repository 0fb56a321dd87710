// The infobase error, its text and the mapping of file engine errors onto it.
#include "infobase/infobase_exception.h"

#include "platform/core/exception_kinds.h"
#include "platform/core/exception_object.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/messages.h"

namespace korvane {

core::wstring infobase_error_text(int32_t code, const core::wstring& argument) {
    if (code < 1 || code > 26) return {};
    core::wstring text = core::load_message(static_cast<unsigned>(64 + code));
    if (!text.empty() && !argument.empty()) {
        text += u'\n';
        text += argument;
    }
    return text;
}

namespace {
// A saved infobase error comes back as this class.
const core::ExceptionKindRegistrar infobase_exception_kind(InfoBaseException::kind_id, [] {
    return std::unique_ptr<core::Exception>(std::make_unique<InfoBaseException>());
});
}  // namespace

void InfoBaseException::serialize(core::ListOutStream& out) const {
    out.putBeginOfList();
    core::Exception::serialize(out);
    out.put(static_cast<int>(code_));
    out.putEndOfList();
}

void InfoBaseException::deserialize(core::ListInStream& in) {
    in.getBeginOfList();
    core::Exception::deserialize(in);
    code_ = in.getInt();
    in.getEndOfList();
}

InfoBaseException::InfoBaseException() : InfoBaseException(0, {}) {}

InfoBaseException::InfoBaseException(int32_t code, const core::wstring& argument)
    : core::Exception(kind_id, infobase_error_text(code, argument)), code_(code) {}

InfoBaseException InfoBaseException::fromException(int32_t code, const core::Exception& e) {
    InfoBaseException error(code, e.text());
    error.setInner(core::make_exception_object(e));
    return error;
}

namespace {

constexpr unsigned msg_held_by_schema_change = 551;  // the data file's name

int32_t infobase_code_of_engine(int32_t engineCode) {
    switch (engineCode) {
        case 0: return 0;
        case 5: return 10;
        case 7: return 20;
        case 10: return 6;
        case 12:
        case 13:  // busy as 12, a change of the schema in another session holding the file
            return 11;
        default:
            // No such file, a damaged file or any other failure of the data file: the data file
            // cannot be opened, whatever the engine met in it (never the temporary database).
            return 5;
    }
}

// The data file in use because another session changes its schema says so.
InfoBaseException said_held_by_schema_change(int32_t engineCode, InfoBaseException error,
                                             const core::Exception& engineError) {
    if (engineCode == 13) error.setText(core::format_message(msg_held_by_schema_change, {engineError.text()}));
    return error;
}

}  // namespace

InfoBaseException toInfoBaseException(int32_t engineCode, const core::Exception& engineError) {
    const int32_t code = infobase_code_of_engine(engineCode);
    if (code == 0) return InfoBaseException(0, {});
    return said_held_by_schema_change(engineCode, InfoBaseException::fromException(code, engineError), engineError);
}

InfoBaseException toInfoBaseException(const lodrix::DatabaseException8& engineError, const core::wstring& dataFile) {
    const int32_t code = infobase_code_of_engine(engineError.code());
    if (code == 0) return InfoBaseException(0, {});
    const core::wstring& text = engineError.text();
    const size_t slash = dataFile.find_last_of(u'/');
    const core::wstring fileName = slash == core::wstring::npos ? dataFile : dataFile.substr(slash + 1);
    if (fileName.empty() || text.find(fileName) != core::wstring::npos)
        return said_held_by_schema_change(engineError.code(), InfoBaseException::fromException(code, engineError),
                                          engineError);
    InfoBaseException error(code, dataFile + u": " + text);
    error.setInner(core::make_exception_object(engineError));
    return said_held_by_schema_change(engineError.code(), std::move(error), engineError);
}

}  // namespace korvane

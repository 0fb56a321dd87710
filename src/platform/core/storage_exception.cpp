// The text of a container-file error: what went wrong and, when given, which stream or file.
#include "platform/core/storage_exception.h"

namespace core {

namespace {
wstring storage_error_text(int code, const wstring& detail) {
    const char16_t* text = u"container file error";
    switch (code) {
        case StorageException::not_a_container: text = u"the file is not a container"; break;
        case StorageException::damaged: text = u"the container file is damaged"; break;
        case StorageException::no_such_stream: text = u"the container has no such stream"; break;
        default: break;
    }
    wstring result = text;
    if (!detail.empty()) result += u": " + detail;
    return result;
}
}  // namespace

StorageException::StorageException(int code, wstring detail, InterfacePtr<IExceptionObject> inner)
    : Exception(kind_id, storage_error_text(code, detail), std::move(inner)), code_(code) {}

}  // namespace core

// The root exception: value semantics and the UTF-8 form of its text for std::exception.
#include "platform/core/exception.h"

#include <cerrno>
#include <new>

#include "platform/core/language.h"
#include "platform/core/messages.h"
#include "platform/core/url_names.h"

namespace core {

Exception::Exception() = default;
Exception::Exception(wstring text) : text_(std::move(text)) {}
Exception::Exception(const GUID& kind, wstring text, InterfacePtr<IExceptionObject> inner)
    : kind_(kind), text_(std::move(text)), inner_(std::move(inner)) {}
Exception::Exception(const Exception& o) : std::exception(o), kind_(o.kind_), text_(o.text_), inner_(o.inner_) {}
Exception& Exception::operator=(const Exception& o) {
    kind_ = o.kind_;
    text_ = o.text_;
    inner_ = o.inner_;
    what_.clear();
    return *this;
}
Exception::~Exception() = default;

void Exception::setText(wstring text) {
    text_ = std::move(text);
    what_.clear();
}

const char* Exception::what() const noexcept {
    try {
        if (what_.empty()) what_ = to_utf8(text_);
        return what_.c_str();
    } catch (...) {
        return "core::Exception";
    }
}

}  // namespace core

namespace core {

namespace {
// The messages of the file errors by code (0 to 8), and of a write that met a full disk.
constexpr unsigned file_error_message = 785;
constexpr unsigned disk_full_message = 794;

// A file error's words: as written here in English, the message table's in another language of
// the process (read only then: a table of marked texts in tests leaves the English words).
wstring in_process_language(unsigned id, const char* english) {
    if (current_language() != 0) {
        wstring text = load_message(id);
        if (!text.empty()) return text;
    }
    return ascii_to_wide(english);
}

wstring file_error_text(int code, const wstring& url) {
    static const char* const texts[] = {"file error",        "file not found",      "path not found",
                                        "empty path",        "access denied",       "file is in use",
                                        "file lock is busy", "file already exists", "file operation failed"};
    const int index = (code >= 0 && code <= 8) ? code : 0;
    wstring result = in_process_language(file_error_message + static_cast<unsigned>(index), texts[index]);
    // A file of a folder that its user knows by another name is named so (the address stays in
    // the exception's URL text).
    if (!url.empty()) result += u": " + url_display_text(url);
    return result;
}
}  // namespace

void rethrow_as_system_exception() {
    try {
        throw;
    } catch (const Exception&) {
        throw;
    } catch (const std::bad_alloc&) {
        wstring text = load_message(521);
        throw Exception(text.empty() ? wstring(u"Not enough memory") : std::move(text));
    } catch (const std::exception& e) {
        throw Exception(from_utf8(e.what()));
    }
}

FileException::FileException(int code, wstring urlText, InterfacePtr<IExceptionObject> inner)
    : Exception(kind_id, file_error_text(code, urlText), std::move(inner)), code_(code), urlText_(std::move(urlText)) {}

FileException FileException::diskFull(wstring urlText) {
    FileException made(8, urlText);
    made.setText(in_process_language(disk_full_message, "file operation failed, the disk is full") + u": " +
                 url_display_text(urlText));
    return made;
}

FileException FileException::writeFailure(int error, wstring urlText) {
    if (error == ENOSPC || error == EDQUOT) return diskFull(std::move(urlText));
    return FileException(8, std::move(urlText));
}

}  // namespace core

// The text of a list-stream error: the reason and, when known, where in the text it was found.
#include "platform/core/list_stream_exception.h"

#include <string>

namespace core {

namespace {
wstring list_error_text(const wstring& reason, int64_t position) {
    wstring text = u"Brace list error: " + reason;
    if (position != ListStreamException::no_position)
        text += u" (at position " + ascii_to_wide(std::to_string(position)) + u")";
    return text;
}
}  // namespace

ListStreamException::ListStreamException() : ListStreamException(u"malformed text") {}

ListStreamException::ListStreamException(wstring reason, int64_t position, InterfacePtr<IExceptionObject> inner)
    : Exception(kind_id, list_error_text(reason, position), std::move(inner)),
      reason_(std::move(reason)),
      position_(position) {}

}  // namespace core

// Helpers over wide input streams.
#include "platform/core/wide_stream.h"

#include "platform/core/char_class.h"

namespace core {

void skip_spaces(WideInputStream& in) {
    for (int c = in.peek(); c != WideInputStream::kEnd && is_space(static_cast<char16_t>(c)); c = in.peek()) in.get();
}

}  // namespace core

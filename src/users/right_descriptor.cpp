// The right descriptor's texts from the message table.
#include "interfaces/right_descriptor.h"

#include "platform/core/messages.h"

namespace korvane {

RightDescriptor::RightDescriptor(const core::GUID& rightId, core::TermPair rightNames, unsigned messageId)
    : id(rightId), names(rightNames) {
    core::PresentationAndDescription texts = core::split_at_first_line_feed(core::load_message(messageId));
    title = std::move(texts.presentation);
    description = std::move(texts.description);
}

}  // namespace korvane

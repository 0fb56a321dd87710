// core::CompositeID: ordering, hashing and the brace-list item.
#include "platform/core/composite_id.h"

#include <charconv>
#include <string>

#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"

namespace core {

// Orders, hashes and streams ids that are either a number or a GUID, with isGuid_ choosing the
// field that counts. Numbers sort before GUIDs, so -1 and 7 both precede any GUID id. The text
// form has no tag for the kind: deserialize tries a GUID first, then an integer.
bool operator<(const CompositeID& a, const CompositeID& b) {
    if (a.isGuid_ != b.isGuid_) return !a.isGuid_;
    return a.isGuid_ ? a.guid_ < b.guid_ : a.number_ < b.number_;
}

size_t CompositeID::hash() const {
    if (isGuid_) return GuidHash()(guid_);
    return std::hash<int32_t>()(number_);
}

void CompositeID::serialize(ListOutStream& out) const {
    if (isGuid_) out.put(guid_);
    else out.put(static_cast<int>(number_));
}

void CompositeID::deserialize(ListInStream& in) {
    // Taken before the token is read, so that an error points at the start of the item.
    int64_t at = in.position();
    wstring token = in.getRawToken();
    GUID id;
    if (ListInStream::parseGuid(token, id)) {
        *this = CompositeID(id);
        return;
    }
    std::string narrow;
    for (char16_t c : token) {
        // Without this check the cast could turn a foreign character into a digit: U+0131 would be
        // cut to 0x31, '1'.
        if (c > 0x7F) throw ListStreamException(u"not an object id: " + token, at);
        narrow.push_back(static_cast<char>(c));
    }
    int32_t number = 0;
    auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), number);
    // Refuses a partly read token such as 12x, and 2147483648, which does not fit in int32_t.
    if (error != std::errc() || end != narrow.data() + narrow.size() || narrow.empty() || narrow[0] == '+')
        throw ListStreamException(u"not an object id: " + token, at);
    *this = CompositeID(number);
}

}  // namespace core

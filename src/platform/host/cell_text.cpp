// The host tool's text forms of values.
#include "platform/host/cell_text.h"

#include "platform/core/format.h"
#include "platform/core/guid_text.h"

namespace host {

// Turns single values into text, each function on its own and with no shared state. An empty date
// and a null id become empty text, but a reference is written out even when it names nothing, so
// is_reference is the way to tell that case apart.
core::wstring date_text(const core::Date& date) {
    if (date.isEmpty()) return {};
    return core::format(u"%04d-%02d-%02d %02d:%02d:%02d",
                        {date.year(), date.month(), date.day(), date.hour(), date.minute(), date.second()});
}

core::wstring guid_text(const core::GUID& id) {
    if (core::is_null(id)) return {};
    return core::to_string(id);
}

bool is_reference(const korvane::TableRecordRef& ref) {
    bool named = ref.tableNumber != 0;
    for (uint8_t byte : ref.recordId) named = named || byte != 0;
    return named;
}

core::wstring reference_text(const korvane::TableRecordRef& ref) {
    core::wstring text = core::decimal(ref.tableNumber) + u":";
    for (uint8_t byte : ref.recordId) text += core::hex(byte, 2);
    return text;
}

core::wstring numeric_text(const core::Numeric& value, int32_t scale) {
    core::wstring text = value.toString();
    if (scale <= 0) return text;
    const size_t point = text.find(u'.');
    // For 12.5 the point is at 2 and the size is 4, so 4 - 2 - 1 = 1 digit; scale 2 then adds one
    // zero.
    const size_t digits = point == core::wstring::npos ? 0 : text.size() - point - 1;
    if (point == core::wstring::npos) text += u'.';
    // The test also keeps the unsigned subtraction from wrapping when the value has more digits
    // than the scale.
    if (digits < static_cast<size_t>(scale)) text.append(static_cast<size_t>(scale) - digits, u'0');
    return text;
}

core::wstring bytes_text(std::span<const uint8_t> bytes) {
    core::wstring text = u"0x";
    for (uint8_t byte : bytes) text += core::hex(byte, 2);
    return text;
}

}  // namespace host

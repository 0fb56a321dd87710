// The compile error, its code -> message id table and its saved form.
#include "query/compiler/select_exception.h"

#include <iterator>

#include "interfaces/statement_limits.h"
#include "platform/core/exception_kinds.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/messages.h"

namespace korvane {

namespace {

// Indexed by code. The ids follow no rule: they are the resource module's.
constexpr unsigned kMessageIds[] = {
    4969, 4969, 4970, 4971, 4972, 4973,
    4974, 4975, 4976, 4977,  // 0-9
    4978, 4979, 4980, 4981, 4982, 4983,
    4984, 4985, 4986, 4987,  // 10-19
    4991, 5001, 5002, 5009, 5010, 5012,
    5013, 5022, 5023, 5024,  // 20-29
    5029, 5030, 5031, 5032, 5033, 5038,
    5039, 5040, 5042, 5043,  // 30-39
    501,  503,  504,  505,  506,  507,
    5060, 480,  479,  478,  // 40-49
    476,  477,  481,  482,  409,  410,
    601,  602,  5118, 5120,                                   // 50-59
    561,  565,  566,  567,  568,  msg_statement_too_complex,  // 60-65
};
static_assert(std::size(kMessageIds) == 66);

// A saved compile error comes back as this class.
const core::ExceptionKindRegistrar registrar(SelectException::kind_id, [] {
    return std::unique_ptr<core::Exception>(std::make_unique<SelectException>());
});

}  // namespace

SelectException::SelectException() : SelectException(0, {}) {}

void throw_numeric_select_exception(const core::NumericException& error) {
    constexpr unsigned message_numeric_overflow = 5119;
    throw_select_exception(select_numeric_error, error.code() == core::NumericException::overflow
                                                     ? core::load_message(message_numeric_overflow)
                                                     : core::wstring());
}

SelectException::SelectException(SelectErrorCode code, core::wstring text)
    : core::Exception(kind_id, std::move(text)), code_(code) {}

void SelectException::serialize(core::ListOutStream& out) const {
    out.putBeginOfList();
    core::Exception::serialize(out);
    out.put(static_cast<int>(code_));
    out.putEndOfList();
}

void SelectException::deserialize(core::ListInStream& in) {
    in.getBeginOfList();
    core::Exception::deserialize(in);
    code_ = in.getInt();
    in.skipListContent();
    in.getEndOfList();
}

unsigned select_error_message_id(SelectErrorCode code) {
    if (code < 0 || code >= static_cast<SelectErrorCode>(std::size(kMessageIds))) return 0;
    return kMessageIds[code];
}

core::wstring select_error_text(SelectErrorCode code, core::wstring_view token) {
    core::wstring text;
    if (code == select_too_complex)
        text = core::format_message(static_cast<unsigned>(msg_statement_too_complex), {statement_nesting_limit});
    else if (unsigned id = select_error_message_id(code)) text = core::load_message(id);
    if (!token.empty()) {
        text += u" \"";
        text += token;
        text += u'"';
    }
    return text;
}

bool is_name_error(SelectErrorCode code) {
    switch (code) {
        case 9:   // no such table or nested table
        case 15:  // no such field
        case 16:  // a field of another nested table
        case 19:  // a path whose composite parts disagree
        case 45:  // an ambiguous name
        case 64:  // a path through alternatives into a nested table
            return true;
        default: return false;
    }
}

void throw_select_exception(SelectErrorCode code, core::wstring_view token) {
    throw SelectException(code, select_error_text(code, token));
}

void with_view_select_error(core::wstring_view sourceName, const std::function<void()>& ask) {
    // The kind of the data-access layer's DBViewSelectException, which this layer cannot include.
    static constexpr core::GUID view_select_kind = core::make_guid("{4775C762-429D-47C5-ACF9-B91FEA41A880}");
    try {
        ask();
    } catch (const core::Exception& e) {
        if (!(e.kind() == view_select_kind)) throw;
        throw_select_exception(32, core::wstring(sourceName) + u":" + e.text());
    }
}

}  // namespace korvane

// korvane::SelectException: an error in a query text, with its code (SelectErrorCode) and the
// message of the code's id followed by the offending text in quotation marks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/exception.h"
#include "platform/core/numeric.h"

namespace korvane {

// 0 to 65 have message ids; a higher code has none.
using SelectErrorCode = int32_t;

// The text nests deeper than the statements' limit (interfaces/statement_limits.h): the message
// of a statement too complex, with the limit.
inline constexpr SelectErrorCode select_too_complex = 65;

class SelectException : public core::Exception {
public:
    static constexpr core::GUID kind_id = core::make_guid("{AE209C88-6B01-464C-ADC9-0B72E240492F}");

    SelectException();
    SelectException(SelectErrorCode code, core::wstring text);

    SelectErrorCode code() const { return code_; }
    // Where the error lies in the root query text (UTF-16 units from its start), or -1 when no
    // place is known. The place never changes the message, and is not part of the stored form.
    int32_t offset() const { return offset_; }
    void setOffset(int32_t offset) { offset_ = offset; }
    // Sets the place unless one is known already (the innermost place that knows wins).
    void placeAt(int32_t offset) {
        if (offset_ < 0) offset_ = offset;
    }

    std::unique_ptr<core::Exception> clone() const override { return std::make_unique<SelectException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<SelectException, core::Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
    // {<base form>, code}; items after the code are skipped on reading.
    void serialize(core::ListOutStream& out) const override;
    void deserialize(core::ListInStream& in) override;

private:
    SelectErrorCode code_ = 0;
    int32_t offset_ = -1;
};

// Whether a code reports a name (a table, a field or a nested table): its place is the name's.
bool is_name_error(SelectErrorCode code);

// The message id of a code, or 0 for a code without one.
unsigned select_error_message_id(SelectErrorCode code);
// The message of the code, then, when the token text is not empty, a blank and the token text in
// quotation marks.
core::wstring select_error_text(SelectErrorCode code, core::wstring_view token);
[[noreturn]] void throw_select_exception(SelectErrorCode code, core::wstring_view token);

// A numeric error met while a query compiles or runs (a literal of more digits than a number
// holds, an overflow while constants are folded): query error 58, quoting "Numeric overflow" for
// an overflow and nothing for any other numeric error.
inline constexpr SelectErrorCode select_numeric_error = 58;
[[noreturn]] void throw_numeric_select_exception(const core::NumericException& error);
// Runs `work`; a numeric error it raises leaves as error 58 (above).
template <class Work>
decltype(auto) numeric_errors_as_select(Work&& work) {
    try {
        return work();
    } catch (const core::NumericException& error) {
        throw_numeric_select_exception(error);
    }
}

// Runs `ask` (a query-defined table asked for its text or its columns) and turns the table's
// refusal, a DBViewSelectException of the data-access layer, into error 32 quoting the source's
// name, ":" and the refusal's text. Other exceptions pass unchanged.
void with_view_select_error(core::wstring_view sourceName, const std::function<void()>& ask);

}  // namespace korvane

// Name checks before a definition text is built: only names the engine's grammar reads as one
// name may enter a text, so no name can change what the text defines.
#include "dataaccess/engine_names.h"

#include "platform/core/char_class.h"
#include "platform/core/exception.h"
#include "platform/core/messages.h"
#include "schema/database_exception.h"

namespace korvane {

namespace {

// The length is counted without the leading # of a temporary table, so a # followed by 128
// letters, 129 characters in all, still passes.
constexpr size_t max_engine_name = 128;
constexpr int32_t msg_invalid_table = 162;
constexpr int32_t msg_invalid_field = 163;
constexpr int32_t msg_invalid_index_name = 164;

[[noreturn]] void refuse(int32_t messageId, core::wstring_view name) {
    core::wstring detail = core::load_message(static_cast<unsigned>(messageId));
    detail += u": \"";
    // One character beyond the limit is kept, so an overlong name still shows as too long, while a
    // name of any length adds at most 129 characters to the message.
    detail += name.substr(0, max_engine_name + 1);
    detail += u'"';
    throw DataBaseException(db_error_statement, std::move(detail), {}, messageId);
}

}  // namespace

bool is_engine_name(core::wstring_view name, bool allowTemporary) {
    // Only one # is taken off: a lone # then fails as empty, and ##a fails at its second #, which
    // is neither a letter, a digit nor an underscore.
    if (allowTemporary && !name.empty() && name.front() == u'#') name.remove_prefix(1);
    if (name.empty() || name.size() > max_engine_name) return false;
    for (char16_t c : name)
        if (c != u'_' && !core::is_letter_or_digit(c)) return false;
    return true;
}

void check_table_name(core::wstring_view name) {
    if (!is_engine_name(name, true)) refuse(msg_invalid_table, name);
}

void check_column_name(core::wstring_view name) {
    if (!is_engine_name(name, false)) refuse(msg_invalid_field, name);
}

void check_index_name(core::wstring_view name) {
    if (!is_engine_name(name, false)) refuse(msg_invalid_index_name, name);
}

void check_storage_name(core::wstring_view name) {
    // The # of a temporary table is refused here, and a name of 114 to 128 characters passes the
    // first test but fails the second.
    if (!is_engine_name(name, false) || name.size() > max_files_table_name) refuse(msg_invalid_table, name);
}

void check_file_name(core::wstring_view name) {
    if (name.empty()) throw core::FileException(3, core::wstring());
    if (name.size() > max_stored_file_name)
        throw core::FileException(8, core::wstring(name.substr(0, max_stored_file_name + 1)));
}

}  // namespace korvane

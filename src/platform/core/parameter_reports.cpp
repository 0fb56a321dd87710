// The parameter reports: texts in the process language, raised as ParameterException.
#include "platform/core/parameter_reports.h"

#include "platform/core/format.h"
#include "platform/core/language.h"
#include "platform/core/parameter_exception.h"
#include "platform/core/term_string.h"

namespace core {

namespace {

// Builds messages in the process language and throws them as script errors. The parameter reports
// hand a reason, a pattern and a parameter number to raise_mismatch, which throws
// ParameterException; the index, offset and changed-collection reports throw a plain
// ContextException. The text is made at the time of the throw, so a later change of language does
// not alter it.
constexpr TermPair type_mismatch{u"Invalid parameter type (parameter %d)", u"Недопустимый тип параметра (параметр %d)"};
constexpr TermPair value_mismatch{u"Invalid parameter value (parameter %d)",
                                  u"Недопустимое значение параметра (параметр %d)"};
constexpr TermPair ctor_type_mismatch{u"Invalid constructor parameter type (parameter %d)",
                                      u"Недопустимый тип параметра конструктора (параметр %d)"};
constexpr TermPair property_mismatch{u"Invalid property value type", u"Недопустимый тип значения свойства"};
constexpr TermPair bad_index{u"Index out of range", u"Индекс находится за границами диапазона"};
constexpr TermPair collection_changed{u"The collection changed while it was being iterated",
                                      u"Коллекция изменилась во время обхода"};
constexpr TermPair bad_offset{u"Invalid offset", u"Недопустимое смещение"};

wstring text_of(const TermPair& pair) {
    const char16_t* text = term_string(pair, current_language());
    // A language without a text falls back to English, so the report still says something.
    return text ? wstring(text) : wstring(pair.english);
}

[[noreturn]] void raise_mismatch(ParameterException::Reason reason, const TermPair& pattern, int32_t parameter,
                                 wstring_view extra) {
    // Widened before the 1 is added, so that the largest int32_t does not overflow.
    wstring text = format(text_of(pattern), {static_cast<int64_t>(parameter) + 1});
    if (!extra.empty()) {
        // Added after formatting, so a percent sign in `extra` is not taken for a placeholder.
        // Parameter 0 with "Number" gives "Invalid parameter type (parameter 1): Number" in
        // English.
        text += u": ";
        text += extra;
    }
    // The exception keeps the number counted from 0; only the text counts from 1.
    throw ParameterException(reason, parameter, std::move(text));
}

}  // namespace

void parameter_type_mismatch(int32_t parameter, wstring_view text) {
    raise_mismatch(ParameterException::Reason::TypeMismatch, type_mismatch, parameter, text);
}

void parameter_value_mismatch(int32_t parameter, wstring_view text) {
    raise_mismatch(ParameterException::Reason::ValueMismatch, value_mismatch, parameter, text);
}

void ctor_parameter_type_mismatch(int32_t parameter, wstring_view text) {
    raise_mismatch(ParameterException::Reason::CtorTypeMismatch, ctor_type_mismatch, parameter, text);
}

void property_type_mismatch() {
    // This text has no %d to fill, so it bypasses raise_mismatch, and -1 marks that no parameter
    // is meant.
    throw ParameterException(ParameterException::Reason::PropertyTypeMismatch, -1, text_of(property_mismatch));
}

wstring collect_error_bad_index() { return text_of(bad_index); }
wstring collect_error_bad_offset() { return text_of(bad_offset); }

// The kind lets a handler tell a bad index from other errors of the same class.
void raise_bad_index() { throw ContextException(ContextException::bad_index_kind, collect_error_bad_index()); }

void raise_bad_offset() { throw ContextException(collect_error_bad_offset()); }

void raise_collection_changed() { throw ContextException(text_of(collection_changed)); }

}  // namespace core

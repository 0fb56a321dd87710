// The filter's condition in the query language: one comparison per used item, joined by AND.
#include "globalctx/literal_formatter.h"
#include "listsettings/filter.h"
#include "listsettings/filter_item.h"
#include "listsettings/list_settings_functions.h"
#include "listsettings/list_settings_support.h"
#include "platform/core/text.h"
#include "platform/core/value_list.h"

namespace korvane {

namespace {

// The field a query names for a filter field: a field that stands for another names that one.
core::InterfacePtr<IColumn> query_field(const core::InterfacePtr<IColumn>& field) {
    if (!field) return nullptr;
    core::InterfacePtr<IRefColumn> ref = field.query<IRefColumn>();
    if (!ref || ref->presentationColumns().empty()) return field;
    return ref->presentationColumns().front();
}

const char16_t* comparison_operator(int32_t kind) {
    switch (kind) {
        case comparison_equal: return u"=";
        case comparison_not_equal: return u"<>";
        case comparison_less: return u"<";
        case comparison_less_or_equal: return u"<=";
        case comparison_greater: return u">";
        case comparison_greater_or_equal: return u">=";
        default: return nullptr;
    }
}

// The bounds' operators of the interval kinds: lower, upper.
std::pair<const char16_t*, const char16_t*> interval_operators(int32_t kind) {
    switch (kind) {
        case comparison_interval_including_bounds: return {u">=", u"<="};
        case comparison_interval_including_lower_bound: return {u">=", u"<"};
        case comparison_interval_including_upper_bound: return {u">", u"<="};
        default: return {u">", u"<"};
    }
}

// Escapes the LIKE pattern characters; the backslash first, so added ones are not doubled again.
core::wstring escape_like(core::wstring_view text) {
    core::wstring out(text);
    for (const char16_t* c : {u"\\", u"%", u"_", u"[", u"]", u"-", u"^"})
        out = core::replace_all(out, c, core::wstring(u"\\") + c);
    return out;
}

// The item can be written: it has a field and, for the list kinds, a value list. An unknown kind
// (a damaged block's) writes the field text alone.
bool writable_condition(FilterItem& item) {
    if (!item.getField()) return false;
    const int32_t kind = item.getComparisonType();
    return !is_list_comparison(kind) || value_list_of(item.getValue());
}

}  // namespace

LiteralFormatter FilterItem::conditionText(const core::wstring& fieldText) {
    core::Value value = value_.value();
    if (field_)
        if (core::InterfacePtr<IRefColumn> ref = field_.query<IRefColumn>()) {
            core::Value compared;
            ref->comparisonValue(compared, value);
            value = compared;
        }
    LiteralFormatter out;
    out.appendText(fieldText);
    if (const char16_t* op = comparison_operator(comparison_)) {
        out.appendText(op);
        out.appendLiteral(value);
    } else if (is_interval_comparison(comparison_)) {
        auto [lower, upper] = interval_operators(comparison_);
        out.appendText(lower);
        out.appendLiteral(valueFrom_.value());
        out.appendText(u" AND ");
        out.appendText(fieldText);
        out.appendText(upper);
        out.appendLiteral(valueTo_.value());
    } else if (comparison_ == comparison_contain) {
        const core::wstring pattern = u"%" + escape_like(trim_whitespace(value.toText())) + u"%";
        out.appendText(u" LIKE ");
        out.appendStringLiteral(pattern);
        out.appendText(u" ESCAPE ");
        out.appendStringLiteral(u"\\");
    } else if (is_list_comparison(comparison_)) {
        const bool negated =
            comparison_ == comparison_not_in_list || comparison_ == comparison_not_in_list_by_hierarchy;
        core::InterfacePtr<core::IValueList> list = value_list_of(value);
        const int32_t n = list ? list->count() : 0;
        if (n == 0) {
            out.clearText();
            out.appendText(negated ? u"TRUE" : u"FALSE");
            return out;
        }
        out.appendText(negated ? u" NOT IN (" : u" IN (");
        for (int32_t i = 0; i < n; ++i) {
            if (i > 0) out.appendText(u",");
            out.appendLiteral(list->itemAt(i)->value());
        }
        out.appendText(u")");
    }
    return out;
}

LiteralFormatter Filter::conditionText(int32_t language, const core::wstring& prefix) {
    core::wstring qualifier = prefix;
    if (!qualifier.empty()) qualifier += u'.';
    LiteralFormatter out;
    bool first = true;
    for (int32_t i = 0; i < count(); ++i) {
        core::InterfacePtr<FilterItem> item = items_[static_cast<size_t>(i)];
        // An item without a field, or of a list kind without a list, cannot be written: it is left
        // out so that the rest of the filter still narrows the list.
        if (!item->getUse() || !writable_condition(*item)) continue;
        if (!first) out.appendText(u" AND ");
        first = false;
        out.appendText(u"(");
        core::InterfacePtr<IColumn> field = query_field(item->getField());
        out.appendFormatter(item->conditionText(qualifier + field->name(language)));
        out.appendText(u")");
    }
    return out;
}

}  // namespace korvane

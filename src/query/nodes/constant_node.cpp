// Constants and the literal writers.
#include "query/nodes/constant_node.h"

#include "interfaces/object_manager.h"
#include "platform/core/case_fold.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_array.h"
#include "platform/core/value_list.h"
#include "query/compiler/query_terms.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/parameter_node.h"

namespace korvane::query {

namespace {

// Turns values into literal text in two forms, engine SQL and query text, and implements the
// expression node that carries a constant or a folded parameter. The node keeps the value it was
// built with and, when it stands for a parameter, a link to the query and the parameter's name. As
// long as that query exists and its root parameters are not deferred, SQL, printing and evaluation
// go through the query, so a later change of the parameter shows; otherwise they use the stored
// value. The result type comes from the stored value in both cases.
core::wstring quoted(const core::wstring& text) {
    core::wstring out = u"\"";
    for (char16_t c : text) {
        out += c;
        // An inner quote is doubled: a"b becomes "a""b".
        if (c == u'"') out += c;
    }
    out += u'"';
    return out;
}

// "WORD(y,m,d)" at midnight, else "WORD(y,m,d,h,m,s)".
core::wstring date_literal(const char16_t* word, const core::Date& date) {
    int year, month, day, hour, minute, second;
    date.split(year, month, day, hour, minute, second);
    std::string numbers = std::to_string(year) + "," + std::to_string(month) + "," + std::to_string(day);
    // The time is written only when it is not midnight: 5 March 2024 gives DATETIME(2024,3,5), and
    // at 14:30 it gives DATETIME(2024,3,5,14,30,0).
    if (date != date.begOfDay())
        numbers += "," + std::to_string(hour) + "," + std::to_string(minute) + "," + std::to_string(second);
    return core::wstring(word) + u"(" + core::ascii_to_wide(numbers) + u")";
}

void append_item(core::wstring& out, const core::Value& item, bool literal) {
    if (!out.empty()) out += u", ";
    out += write_sql_literal(item, literal);
}

// A reference is tried first and needs no `literal`; lists and arrays do. Items go back through
// write_sql_literal, so a list holding 1 and the list (2, 3) comes out flat as "1, 2, 3", with no
// parentheses of its own.
core::wstring object_literal(const core::Value& value, bool literal) {
    if (auto ref = value.getObject<IStoredObjectRef>()) return ref->reference().toText();
    core::wstring out;
    if (auto list = value.getObject<core::IValueList>()) {
        if (!literal) throw_select_exception(7, {});
        for (int32_t i = 0, n = list->count(); i < n; ++i) {
            auto item = list->itemAt(i);
            append_item(out, item ? item->value() : core::Value(), literal);
        }
        return out;
    }
    if (auto array = value.getObject<core::IValueArray>()) {
        if (!literal) throw_select_exception(7, {});
        for (int32_t i = 0, n = array->count(); i < n; ++i) {
            core::Value element;
            array->get(i, element);
            append_item(out, element, true);
        }
        return out;
    }
    throw_select_exception(7, {});
}

}  // namespace

// `literal` matters for object values alone; the other types are written the same way with or
// without it.
core::wstring write_sql_literal(const core::Value& value, bool literal) {
    switch (value.typeCode()) {
        case core::Type::Undefined: return u"UNDEFINED";
        case core::Type::Null: return u"NULL";
        case core::Type::Boolean: return value.toBool() ? u"TRUE" : u"FALSE";
        case core::Type::Number: return value.toNumeric().toString();
        case core::Type::String: return quoted(value.stringOrEmpty());
        case core::Type::Date: {
            const std::optional<core::Date> date = value.getDate();
            if (!date) throw_select_exception(7, u"DATETIME");
            return date_literal(u"DATETIME", *date);
        }
        case core::Type::Object: return object_literal(value, literal);
    }
    return {};
}

// Unlike write_sql_literal, this raises no error of its own: a date value without a date prints as
// the default date, and an object falls through to the empty text.
core::wstring print_query_literal(const core::Value& value, int32_t language) {
    switch (value.typeCode()) {
        case core::Type::Undefined: return query_term(termUndefined, language);
        case core::Type::Null: return query_term(termNull, language);
        case core::Type::Boolean: return query_term(value.toBool() ? termTrue : termFalse, language);
        case core::Type::Number: return value.toNumeric().toString();
        case core::Type::String: return quoted(value.stringOrEmpty());
        case core::Type::Date:
            return date_literal(query_term(termDatetime, language), value.getDate().value_or(core::Date()));
        case core::Type::Object: break;
    }
    return {};
}

// value_ is declared before parameter_ and so is initialised first, which lets it read `parameter`
// before the move empties it. Keep that member order.
ConstantNode::ConstantNode(QueryTranslator& query, core::wstring parameter)
    : value_(query.currentParameterValue(parameter)), query_(&query), parameter_(std::move(parameter)) {}

ExprNodeRef ConstantNode::clone() const {
    // The stored value is copied and the link set afterwards, so cloning does not read the
    // parameter again through the other constructor.
    auto* copy = new ConstantNode(value_);
    copy->query_ = query_;
    copy->parameter_ = parameter_;
    copy->copyAliasesFrom(*this);
    return ExprNodeRef(copy);
}

core::Value ConstantNode::currentValue() const {
    if (!query_ || query_->rootParametersDeferred()) return value_;
    return query_->currentParameterValue(parameter_);
}

core::Value ConstantNode::evaluate() {
    if (!query_) return value_;
    return currentValue();
}

ExprNodeRef folded_constant(ExprNode& node) {
    // The kind is tested before the cast. A parameter without a query has nothing to bind to and
    // is evaluated like other expressions.
    if (node.kindId() == node_kind::parameter) {
        auto& parameter = static_cast<ParameterNode&>(node);
        if (QueryTranslator* query = parameter.query()) return ExprNodeRef(new ConstantNode(*query, parameter.name()));
    }
    return ExprNodeRef(new ConstantNode(node.evaluate()));
}

bool ConstantNode::checkUsage(int32_t usage, QueryTranslator&) { return value_usage_allowed(*this, usage); }

core::wstring ConstantNode::emitSql(int32_t, SqlSources*, bool literal, uint32_t) {
    if (query_ && !query_->rootParametersDeferred()) {
        // A slot, if the query has one for this parameter, wins over the parameter's text.
        if (core::wstring slot = query_->parameterSlot(parameter_, literal); !slot.empty()) return slot;
        return query_->parameterText(parameter_, literal);
    }
    // Reached without a query or with deferred parameters, the two cases in which currentValue
    // returns the stored value.
    return write_sql_literal(currentValue(), literal);
}

core::TypeDomainPattern literal_result_type(const core::Value& value) {
    core::TypeDomainPattern pattern;
    if (value.isUndefined()) return pattern;
    pattern.add(value.typeId());
    // A string gives its length; a number or a date no qualifiers: a literal's scale is how it
    // was written, not a type that a UNION or a column should take on.
    if (value.isString()) {
        const size_t length = value.stringView().size();
        // The length is at least 1: "abc" gives 3, the empty string 1.
        pattern.setStringQualifiers(core::StringQualifiers(static_cast<uint32_t>(std::max<size_t>(length, 1)), true));
    }
    return pattern;
}

core::TypeDomainPattern ConstantNode::resultType() { return literal_result_type(value_); }

core::wstring ConstantNode::print(int32_t language, uint32_t) { return print_query_literal(currentValue(), language); }

core::InterfacePtr<IQueryExpression> ConstantNode::asValue() { return wrap_node(this, WrapperKind::constant); }

bool ConstantNode::equalsSameKind(const ExprNode& other, const ExprNode*, const ExprNode*) const {
    const auto& that = static_cast<const ConstantNode&>(other);
    // Two nodes bound to the same parameter name, ignoring case, are equal without either value
    // being read.
    if (query_ && that.query_ && core::equals_nocase(parameter_, that.parameter_)) return true;
    // Otherwise the answer rests on the values.
    return currentValue() == that.currentValue();
}

}  // namespace korvane::query

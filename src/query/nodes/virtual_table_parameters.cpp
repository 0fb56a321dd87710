// The conversion of virtual-table arguments by their descriptors' kinds, the parsing of one
// argument given as text, the condition holder and the bound-table record.
#include "query/nodes/virtual_table_parameters.h"

#include "interfaces/query_description.h"
#include "listsettings/list_settings_functions.h"
#include "platform/core/case_fold.h"
#include "platform/core/scom_process.h"
#include "query/compiler/field_substitution.h"
#include "query/compiler/query_translator.h"
#include "query/compiler/select_exception.h"
#include "query/nodes/expr_list_node.h"
#include "query/nodes/expr_node.h"

namespace korvane::query {

namespace {

// The table's name in the process language, or its English name.
core::wstring table_name_of(IQuerySource& table) {
    core::wstring name = table.name(get_language());
    return name.empty() ? table.name(0) : name;
}

// The index in the message counts from 0: the third argument of table T is reported as "T, 2".
[[noreturn]] void refuse_parameter(IQuerySource& table, int32_t index) {
    throw_select_exception(7, table_name_of(table) + u", " + core::ascii_to_wide(std::to_string(index)));
}

// A bad index ends in std::out_of_range, not in a select exception, so parseSourceParameter tests
// the range itself beforehand and reports error 26.
const QueryParameter& descriptor_at(IQuerySource& table, int32_t index) {
    const std::vector<QueryParameter>& descriptors = table.parameters();
    if (index < 0 || static_cast<size_t>(index) >= descriptors.size()) throw std::out_of_range("vector");
    return descriptors[static_cast<size_t>(index)];
}

bool is_empty_argument(const ExprNode* node) { return !node || node->kindId() == node_kind::empty; }

// Whether one of the allowed field-name objects has the name in any of its languages.
bool allowed_name(const std::vector<core::InterfacePtr<core::IUnknown>>& allowed, const core::wstring& name) {
    for (const auto& object : allowed) {
        auto column = core::query_interface<IColumn>(object.get());
        if (column && column_named(column.get(), name)) return true;
    }
    return false;
}

// Objects that are not columns are dropped, so positions here need not match those in the allowed
// list.
ColumnList allowed_columns(const std::vector<core::InterfacePtr<core::IUnknown>>& allowed) {
    ColumnList columns;
    for (const auto& object : allowed)
        if (auto column = core::query_interface<IColumn>(object.get())) columns.push_back(column);
    return columns;
}

}  // namespace

// --- the condition holder

VirtualTableConditionHolder::VirtualTableConditionHolder(ExprNode* condition,
                                                         std::vector<core::InterfacePtr<core::IUnknown>> allowedFields)
    : condition_(condition), allowedFields_(std::move(allowedFields)) {}

// Emits the condition anew on each call, with the allowed fields as candidates and the table's own
// names from the map. The ids belong to the latest call only, since the list is cleared first; a
// null condition gives empty text and no ids.
void VirtualTableConditionHolder::writeSql(core::wstring& out,
                                           const std::vector<std::pair<core::wstring, core::wstring>>& nameMap) {
    // Held until the text is complete, because the emission writes into ids_ through the collector
    // pointer while collectedIds may be called from another thread.
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.clear();
    FieldSubstitution substitution;
    substitution.candidates = allowed_columns(allowedFields_);
    for (const auto& [from, to] : nameMap) substitution.nameMap.push_back(NameMapEntry{from, to});
    substitution.idCollector = &ids_;
    out = condition_ ? condition_->emitSql(usageCondition, &substitution, false, 0) : core::wstring();
}

// Has something to answer only after writeSql has run; before that the list is empty.
void VirtualTableConditionHolder::collectedIds(std::vector<core::CompositeID>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    out = ids_;
}

// --- binding

void QueryTranslator::bindVirtualTableParameters(IQuerySource* table, ExprNode* arguments,
                                                 std::vector<core::GenericValue>& out) {
    out.clear();
    if (!table) return;
    // One slot per declared parameter, whatever the number of arguments. With three parameters and
    // the arguments (, x), slot 1 is bound and slots 0 and 2 keep the default value, which marks
    // them as omitted.
    out.assign(table->parameters().size(), core::GenericValue());
    const int32_t count = arguments ? arguments->operandCount() : 0;
    if (static_cast<size_t>(count) > out.size()) throw_select_exception(26, table_name_of(*table));
    for (int32_t i = 0; i < count; ++i) {
        ExprNode* argument = arguments->operand(i);
        if (is_empty_argument(argument)) continue;
        bindVirtualTableParameter(table, i, argument, out[static_cast<size_t>(i)]);
    }
}

// Converts one argument by the kind of its descriptor. `out` is assigned as the last step of a
// conversion, so it stays unchanged when the argument is empty, is refused or has a kind not
// listed here.
void QueryTranslator::bindVirtualTableParameter(IQuerySource* table, int32_t index, ExprNode* argument,
                                                core::GenericValue& out) {
    const QueryParameter& descriptor = descriptor_at(*table, index);
    if (is_empty_argument(argument)) return;
    switch (descriptor.kind) {
        case 0:
        case 8:
            // The check has to precede the constant test and the evaluation. It gets no scope,
            // unlike the condition below, and the value is computed here once, so an argument that
            // is not constant is refused.
            argument->check(*this, nullptr, 0);
            if (!argument->isConstant()) refuse_parameter(*table, index);
            out = core::GenericValue(argument->evaluate());
            return;
        case 1: {
            // A choice is written as a bare word, which the parser delivers as a field reference.
            // Its name is only compared with the choices and not resolved as a field; any other
            // kind of expression yields an empty name and is refused.
            const core::wstring written =
                argument->kindId() == node_kind::field_ref ? argument->name() : core::wstring();
            if (written.empty()) refuse_parameter(*table, index);
            for (const QueryParameter::NamedValue& choice : descriptor.values) {
                if (core::equals_nocase(choice.names[0], written) || core::equals_nocase(choice.names[1], written)) {
                    out = choice.value;
                    return;
                }
            }
            // Does not return, so control cannot run on into the next case.
            refuse_parameter(*table, index);
        }
        case 2: {
            // The scope offers the descriptor's columns as candidates for the names in the
            // condition. The usage test follows the check and refuses an expression that cannot
            // serve as a condition.
            QueryScope scope;
            scope.candidates = allowed_columns(descriptor.objects);
            argument->check(*this, &scope, 0);
            if (!argument->checkUsage(usageCondition, *this)) refuse_parameter(*table, index);
            // The holder keeps the expression and the allowed fields, not SQL text, because the
            // names to write are known only when the table calls writeSql with its name map.
            core::InterfacePtr<VirtualTableConditionHolder> holder(
                new VirtualTableConditionHolder(argument, descriptor.objects));
            auto condition = core::current_process()->createObject<IConditionObject>(CLSID_ConditionObject);
            if (!condition) refuse_parameter(*table, index);
            condition->setCondition(static_cast<IVirtualTableCondition*>(holder.get()));
            out = core::GenericValue(core::Value(condition.query<core::IUnknown>()));
            return;
        }
        case 4: {
            ExprNodeRef list(argument);
            // A single field is wrapped into a list of one, so that the loop below handles `A` and
            // `(A, B)` alike.
            if (argument->kindId() != node_kind::expr_list) {
                list = ExprNodeRef(new ExprListNode());
                static_cast<ExprListNode*>(list.get())->append(argument);
            }
            core::wstring names;
            for (int32_t i = 0; i < list->operandCount(); ++i) {
                ExprNode* element = list->operand(i);
                if (!element || element->kindId() != node_kind::field_ref) refuse_parameter(*table, index);
                const core::wstring written = element->name();
                // The name may be in any language of an allowed field, but the text as written is
                // what goes into the result: fields A and B give "A,B", without a space. A field X
                // that is not allowed is reported as "T.X".
                if (!allowed_name(descriptor.objects, written))
                    throw_select_exception(15, table_name_of(*table) + u"." + written);
                if (!names.empty()) names += u",";
                names += written;
            }
            out = core::GenericValue(core::Value(names));
            return;
        }
        default: return;
    }
}

// Parses the text of one parameter without checking or binding it. Empty text gives a null node,
// which callers take as an omitted parameter.
ExprNodeRef QueryTranslator::parseVirtualTableParameterText(IQuerySource* table, int32_t index,
                                                            const core::wstring& text,
                                                            std::vector<core::wstring>* braceTexts) {
    if (text.empty()) return nullptr;
    // The added parenthesis closes the argument list for the parser. The string is declared before
    // the restoring object and so is destroyed after it, which keeps the text alive for as long as
    // the lexer is set to it.
    const core::wstring parsed = text + u")";
    // Everything below runs on the translator's lexer, given back as it was on every path.
    const LexerRestore restore(*this);
    // Tests a bit, not the whole kind: of the kinds bound above, 4 passes, while 0, 1, 2 and 8 do
    // not.
    const bool nested = (descriptor_at(*table, index).kind & 4) != 0;
    lexer_.reset(parsed);
    lexer_.braceTexts().clear();
    ExprNodeRef list = parseArgumentList(true, keywordDictionary, true, nested);
    // Catches text that closes the list too early: in "1) x" the parser stops at the first
    // parenthesis and the rest is reported by its first word.
    if (!is_blank_text(lexer_.position)) throw_select_exception(1, first_word_text(lexer_.position));
    // Must be copied before the return, when the lexer gets its earlier state back.
    if (braceTexts) *braceTexts = lexer_.braceTexts();
    // A lone argument is handed out without its list, so it binds as the expression itself.
    // Several values stay together as a list, the form that kind 4 accepts.
    if (list->operandCount() == 1) return ExprNodeRef(list->operand(0));
    if (list->operandCount() == 0) return ExprNodeRef(new EmptyExprNode());
    return list;
}

// Also hands the table back through the reference, since compileVirtualTableParameter needs it for
// the binding that follows.
ExprNodeRef QueryTranslator::parseSourceParameter(core::InterfacePtr<IQuerySource>& table, core::IUnknown* tableObject,
                                                  int32_t index, const core::wstring& text) {
    table = core::query_interface<IQuerySource>(tableObject);
    if (!table) throw_select_exception(26, {});
    if (index < 0 || static_cast<size_t>(index) >= table->parameters().size())
        throw_select_exception(26, table_name_of(*table));
    return parseVirtualTableParameterText(table.get(), index, text, nullptr);
}

void QueryTranslator::sourceParameter(core::IUnknown* source, int32_t index, core::Value& out) {
    out = core::Value();
    core::InterfacePtr<IQuerySourceInfo> info = core::query_interface<IQuerySourceInfo>(source);
    if (!info) throw_select_exception(26, {});
    std::vector<core::wstring> texts;
    info->parameterTexts(texts, 0);
    // An index beyond the written arguments is no error here: the answer stays Undefined.
    if (index < 0 || static_cast<size_t>(index) >= texts.size()) return;
    compileSourceParameter(out, info->table().get(), index, texts[static_cast<size_t>(index)]);
}

// Only parses and answers the expression node. Errors of number handling are turned into select
// exceptions, and empty text leaves the answer Undefined.
void QueryTranslator::compileSourceParameter(core::Value& out, core::IUnknown* tableObject, int32_t index,
                                             const core::wstring& text) {
    out = core::Value();
    core::InterfacePtr<IQuerySource> table;
    ExprNodeRef node = numeric_errors_as_select([&] { return parseSourceParameter(table, tableObject, index, text); });
    if (node) out = core::Value(node->asValue().query<core::IUnknown>());
}

// Parses like compileSourceParameter and then also binds, giving the node in `answer` and the
// converted value in `out`. Both are set only after the binding has succeeded; if it throws, or
// the text is empty, `out` keeps what the caller had in it.
void QueryTranslator::compileVirtualTableParameter(core::Value& answer, core::IUnknown* tableObject, int32_t index,
                                                   const core::wstring& text, core::Value& out) {
    answer = core::Value();
    core::InterfacePtr<IQuerySource> table;
    ExprNodeRef node = numeric_errors_as_select([&] { return parseSourceParameter(table, tableObject, index, text); });
    if (!node) return;
    core::GenericValue value;
    numeric_errors_as_select([&] { bindVirtualTableParameter(table.get(), index, node.get(), value); });
    out = value;
    answer = core::Value(node->asValue().query<core::IUnknown>());
}

// --- the bound table and the source's argument texts

void VirtualTableInstance::assign(IQuerySource* source, const std::vector<core::CompositeID>& definitions,
                                  const std::vector<core::GenericValue>& parameterValues) {
    // Table and values are taken over before the null test, so a null source still stores the
    // values but ends without columns.
    table = core::InterfacePtr<IQuerySource>(source);
    values = parameterValues;
    columns.clear();
    identityColumns.clear();
    if (!source) return;
    // Adds an entry for each definition, even when the table returns no column, so positions keep
    // matching the definitions; this is why the loop below tests for null.
    for (const core::CompositeID& id : definitions) columns.emplace_back(source->columnById(id));
    std::vector<core::CompositeID> identities;
    source->columnIds(nullptr, identities);
    // Walking the table's list on the outside gives its order: definitions c, a, b with identities
    // a, c yield a, c. An identity that is not among the definitions is passed over, and the break
    // adds a column once per listed identity.
    for (const core::CompositeID& id : identities) {
        for (const auto& column : columns) {
            if (column && column->id() == id) {
                identityColumns.push_back(column);
                break;
            }
        }
    }
}

void source_parameter_texts(const QuerySource& source, std::vector<core::wstring>& out, int32_t language) {
    out.clear();
    ExprNode* arguments = source.parameters.get();
    if (!arguments) return;
    for (int32_t i = 0; i < arguments->operandCount(); ++i) {
        ExprNode* argument = arguments->operand(i);
        // An omitted argument gives an empty text instead of being skipped, so a text's position
        // remains its parameter index.
        core::wstring text = argument ? argument->print(language, 0) : core::wstring();
        // Without the parentheses a list printed as `A, B` would read as two arguments. A list of
        // one value needs none.
        if (argument && argument->kindId() == node_kind::expr_list && argument->operandCount() > 1)
            text = u"(" + text + u")";
        out.push_back(std::move(text));
    }
}

}  // namespace korvane::query

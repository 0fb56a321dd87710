// QueryResultColumnsCollection: Count, IndexOf, Find and Get over the owner's column list, the
// visible columns as properties, keyed access and enumeration. A collection without owner is
// empty.
#include "query/results/query_result_columns.h"

#include "platform/core/case_fold.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/context_def_noncached.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/scom_process.h"
#include "platform/core/script_args.h"
#include "query/results/query_result_column.h"
#include "query/results/query_result_data.h"

namespace korvane::query {

namespace {

// Gives scripts numbered, named and keyed access to the columns of one result. Each way in works
// out a position and passes it to item, which makes a new QueryResultColumn bound to the owner, so
// reading the same column twice gives two objects. setOwner has to come before use, since count is
// 0 and name searches fail without an owner. Positions are zero-based and shared by the property
// numbers, Get, IndexOf and the owner's list.
constexpr int32_t columns_method_count = 0;
constexpr int32_t columns_method_index_of = 1;
constexpr int32_t columns_method_find = 2;
constexpr int32_t columns_method_get = 3;

struct MethodDef {
    const char16_t* english;
    const char16_t* russian;
    int32_t params;
};
// The columns_method_ constants are used as subscripts here, so a row must stay at the position of
// its constant and collection_method_count must follow the number of rows.
constexpr MethodDef collection_methods[] = {
    {u"Count", u"Количество", 0},
    {u"IndexOf", u"Индекс", 1},
    {u"Find", u"Найти", 1},
    {u"Get", u"Получить", 1},
};
constexpr int32_t collection_method_count = 4;

}  // namespace

QueryResultColumns::QueryResultColumns() { setTypeId(CLSID_QueryResultColumnsType); }

QueryResultColumns::~QueryResultColumns() = default;

core::InterfacePtr<QueryResultColumns> QueryResultColumns::create() {
    core::InterfacePtr<core::IIndexedValues> face;
    if (core::create_instance<QueryResultColumns>(nullptr, core::IIndexedValues::iid, face.putVoid()) < 0 || !face)
        return nullptr;
    return core::InterfacePtr<QueryResultColumns>(static_cast<QueryResultColumns*>(face.get()));
}

void QueryResultColumns::setOwner(QueryResultData* owner) { owner_ = core::InterfacePtr<QueryResultData>(owner); }

int32_t QueryResultColumns::count() { return owner_ ? owner_->visibleColumnCount : 0; }

// The index is not checked here: getPropVal and Get test it against count first, while the name
// searches pass a position taken from the list itself. Without an owner the call succeeds with an
// empty value; it fails when the column object cannot be made.
bool QueryResultColumns::item(core::Value& out, int32_t index) {
    if (!owner_) {
        out = core::Value();
        return true;
    }
    auto column = QueryResultColumn::create();
    if (!column) {
        out = core::Value();
        return false;
    }
    column->bind(owner_.get(), index);
    out = core::Value(column.query<core::IValue>());
    return true;
}

// Searches beyond the visible columns too. With three columns of which two are visible, the third
// one's name gives 2; a column bound to 2 then answers false for its properties, because
// getPropVal tests the number against the visible count.
int32_t QueryResultColumns::findColumn(core::wstring_view name) const {
    if (!owner_) return -1;
    const auto& columns = owner_->columns;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] && core::compare_nocase(columns[i]->name, name) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

// Fails when no column has the name, which tells a missing key from a found one. The pair carries
// the key exactly as the caller gave it, so its letter case can differ from the column's name.
bool QueryResultColumns::item(core::Value& out, const core::Value& key) {
    const int32_t position = findColumn(key.stringOrEmpty());
    if (position < 0) return false;
    core::Value column;
    item(column, position);
    // The pair and the enumerator are the platform's classes, made through the process: the host
    // decides what answers for them.
    core::SCOM_Process* process = core::current_process();
    auto pair = process ? process->createObject<core::IKeyAndValue>(core::CLSID_KeyAndValue) : nullptr;
    if (!pair) return false;
    pair->set(key, column);
    out = core::Value(pair);
    return true;
}

core::InterfacePtr<core::IValueIterator> QueryResultColumns::createEnumerator() {
    core::SCOM_Process* process = core::current_process();
    auto enumerator = process ? process->createObject<core::IIndexedEnumerator>(core::CLSID_Enumerator) : nullptr;
    if (!enumerator) return nullptr;
    // The enumerator gets the indexed face, whose count covers the visible columns, so hidden ones
    // lie outside the range it is told of.
    enumerator->attach(static_cast<core::IIndexedValues*>(this));
    return enumerator.query<core::IValueIterator>();
}

// ---- IContext

const char16_t* QueryResultColumns::getPropName(int32_t prop, int32_t lang) {
    // Language 0 is the one that has names; another language gets null. The at call raises the
    // range error for a number outside the list.
    if (!owner_ || lang != 0) return nullptr;
    return owner_->columns.at(prop)->name.c_str();
}

bool QueryResultColumns::isPropReadable(int32_t prop) { return prop >= 0 && prop < count(); }

int32_t QueryResultColumns::findProp(core::wstring_view name) {
    return core::ContextDefNoncached::findProp(this, name);
}

int32_t QueryResultColumns::getNMethods() { return collection_method_count; }

const char16_t* QueryResultColumns::getMethodName(int32_t method, int32_t lang) {
    if (method < 0 || method >= collection_method_count) return nullptr;
    if (lang == 0) return collection_methods[method].english;
    if (lang == 1) return collection_methods[method].russian;
    return nullptr;
}

int32_t QueryResultColumns::getNParams(int32_t method) {
    return method >= 0 && method < collection_method_count ? collection_methods[method].params : 0;
}

bool QueryResultColumns::hasRetVal(int32_t method) { return method >= 0 && method < collection_method_count; }

int32_t QueryResultColumns::findMethod(core::wstring_view name) {
    return core::ContextDefNoncached::findMethod(this, name);
}

bool QueryResultColumns::getPropVal(int32_t prop, core::GenericValue& out) {
    // Tested before the item is made, because item would bind a column to whatever number it is
    // given.
    if (prop < 0 || prop >= count()) return false;
    return core::at_component_face([&] {
        core::Value column;
        item(column, prop);
        out = core::GenericValue(column);
        return true;
    });
}

bool QueryResultColumns::call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) {
    return core::at_component_face([&] { return callMethod(method, result, params); });
}

bool QueryResultColumns::callMethod(int32_t method, core::GenericValue* result,
                                    std::vector<core::GenericValue*>& params) {
    switch (method) {
        case columns_method_count:
            core::set_script_result(result, core::Value(static_cast<uint32_t>(count())));
            return true;
        case columns_method_index_of: {
            // With no place for the answer the argument is not examined, so a wrong one raises
            // nothing in a procedure call.
            if (!result) return true;
            auto ref = core::script_arg(params, 0).getObject<IQueryResultColumnRef>();
            auto columnResult = ref ? ref->resultData() : nullptr;
            // Identity is compared through IUnknown, the one face whose pointer is the same for an
            // object however it was reached. The owners are compared and not the collections, so a
            // column taken from an earlier Columns read of the same result is accepted. An unbound
            // column has no result and is a type mismatch.
            auto ownerIdentity = owner_ ? owner_.query<core::IUnknown>() : nullptr;
            if (!ref || !columnResult || columnResult.get() != ownerIdentity.get())
                core::parameter_type_mismatch(0, {});
            *result = core::GenericValue(core::Value(static_cast<uint32_t>(ref->columnNumber())));
            return true;
        }
        case columns_method_find: {
            if (!result) return true;
            core::Value found;
            const int32_t position = findColumn(core::script_arg(params, 0).stringOrEmpty());
            // A name that is not found leaves the value empty and raises nothing, unlike Get with
            // a bad index.
            if (position >= 0) item(found, position);
            *result = core::GenericValue(found);
            return true;
        }
        case columns_method_get: {
            // Unlike IndexOf and Find, Get checks its argument even when the result is dropped, so
            // a bad index raises in a procedure call too.
            std::optional<core::Numeric> number = core::script_arg(params, 0).getNumeric();
            if (!number) core::parameter_type_mismatch(0, {});
            // The number's 32-bit integer (a number beyond 32 bits is the numeric range error),
            // compared unsigned with the count; a negative number is a bad index even when its
            // integer part is 0.
            const int32_t position = number->toInt32();
            if (number->isNegative() || static_cast<uint32_t>(position) >= static_cast<uint32_t>(count()))
                core::raise_bad_index();
            core::Value column;
            item(column, position);
            core::set_script_result(result, column);
            return true;
        }
        default: return false;
    }
}

}  // namespace korvane::query

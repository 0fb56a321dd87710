// The four script types of query results (QueryResultColumn, QueryResultColumnsCollection,
// QueryResult, QueryResultSelection): their type objects with names, descriptions, definitions and
// defaults, and the class records of the types and of the objects behind their values, appended
// in a fixed order.
#include "query/results/result_types.h"

#include "globalctx/system_enumerations.h"
#include "module/class_registrar.h"
#include "platform/core/context_def_core.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/messages.h"
#include "platform/core/object_type_core.h"
#include "platform/core/scom_process.h"
#include "query/results/query_result_column.h"
#include "query/results/query_result_columns.h"
#include "query/results/query_result_data.h"
#include "query/results/result_selection.h"

namespace korvane::query {

namespace {

// Describes four script types of query results and registers them together with the classes behind
// their values. The constant tables hold the two-language names, the properties and the methods;
// ResultTypeBase hands them to the platform when a type object is constructed, and createIValue
// then makes a value of that type. Column and result values are created with the type object's own
// definition, while collections and selections are created without one. Parameter defaults are
// looked up by a method's position in its table, so the tables and getParamDefValue have to change
// together. The registrars at the end refer to everything above them.
constexpr core::TermPair column_names{u"QueryResultColumn", u"КолонкаРезультатаЗапроса"};
constexpr core::TermPair columns_names{u"QueryResultColumnsCollection", u"КоллекцияКолонокРезультатаЗапроса"};
constexpr core::TermPair result_names{u"QueryResult", u"РезультатЗапроса"};
constexpr core::TermPair selection_names{u"QueryResultSelection", u"ВыборкаИзРезультатаЗапроса"};

// These numbers and the name pairs above are template arguments of ResultTypeBase, so they must
// stay compile-time constants, and the pairs, bound by reference, need static storage. getString
// passes the number to load_message.
constexpr unsigned column_description = 5103;
constexpr unsigned columns_description = 5104;
constexpr unsigned result_description = 5105;
constexpr unsigned selection_description = 5106;

const core::ContextPropDef column_props[] = {
    {{u"Name", u"Имя"}, false},
    {{u"Width", u"Ширина"}, false},
    {{u"ValueType", u"ТипЗначения"}, false},
};
// The count is written by hand beside the array: 3 for Name, Width and ValueType. An entry added
// to the array needs the count raised too. Having no methods is expressed as a null array with
// count 0.
const core::ContextTables column_tables{column_props, 3, nullptr, 0};

const core::ContextPropDef result_props[] = {{{u"Columns", u"Колонки"}, false}};
// The position here is the method number that ResultType::getParamDefValue tests: Choose is 0 and
// Unload is 1. The parameters listed in param_set are the ones that function has defaults for, so
// a change to either needs the same change in the other.
const core::ContextMethodDef result_methods[] = {
    {{u"Choose", u"Выбрать"}, 3, true, core::param_set({0, 1, 2})},
    {{u"Unload", u"Выгрузить"}, 1, true, core::param_set({0})},
    {{u"IsEmpty", u"Пустой"}, 0, true},
};
const core::ContextTables result_tables{result_props, 1, result_methods, 3};

// Counting from 0, Choose is 1 and FindNext is 6, the two numbers SelectionType::getParamDefValue
// tests. A method inserted before them would shift those numbers and attach the defaults to the
// wrong methods; new ones go at the end, with the count in selection_tables raised.
const core::ContextMethodDef selection_methods[] = {
    {{u"Next", u"Следующий"}, 0, true},
    {{u"Choose", u"Выбрать"}, 3, true, core::param_set({0, 1, 2})},
    {{u"Group", u"Группировка"}, 0, true},
    {{u"RecordType", u"ТипЗаписи"}, 0, true},
    {{u"Level", u"Уровень"}, 0, true},
    {{u"NextByFieldValue", u"СледующийПоЗначениюПоля"}, 1, true},
    {{u"FindNext", u"НайтиСледующий"}, 2, true, core::param_set({1})},
    {{u"Count", u"Количество"}, 0, true},
    {{u"Reset", u"Сбросить"}, 0, true},
    {{u"Get", u"Получить"}, 1, true},
};
const core::ContextTables selection_tables{nullptr, 0, selection_methods, 10};

core::HRESULT create_selection_instance(core::IUnknown* outer, const core::GUID& riid, void** out) {
    return core::create_instance<ResultSelection>(outer, riid, out);
}

// A selection without a result: it walks nothing.
core::InterfacePtr<core::IValue> make_empty_selection() {
    core::InterfacePtr<core::IValue> value;
    // A negative HRESULT means failure, and the caller then gets null instead of a value.
    if (core::create_instance<ResultSelection>(nullptr, core::IValue::iid, value.putVoid()) < 0) return nullptr;
    return value;
}

// The defaults of Choose: Linear, then two undefined values; with no value asked for, true.
bool choose_default(int32_t param, core::GenericValue* out, core::InterfacePtr<core::IEnumValFactory>& iterations) {
    if (!out) return true;
    // The only default here that can fail: it needs the enumeration's factory, so false comes back
    // when that cannot be made.
    if (param == 0) return iteration_default(*out, iterations);
    // Parameters 1 and 2 go on to the undefined value below; with a value asked for, a number such
    // as 3 has no default and gives false.
    if (param != 1 && param != 2) return false;
    *out = core::GenericValue();
    return true;
}

// The script types cannot be constructed; their values are made by the type objects.
template <const core::TermPair& Names, unsigned Description>
class ResultTypeBase : public core::Implements<core::ObjectTypeCore, core::ContextDefCore> {
public:
    bool getString(core::wstring& out) override {
        out = core::load_message(Description);
        return true;
    }
    bool hasCtor(int) override { return false; }
    core::InterfacePtr<core::IValue> ctor(const core::Value*, int) override { return nullptr; }

protected:
    // The type id and names are set first, then the tables, and the name caches are filled last,
    // when both are in place. A null `tables` skips setTables, as ColumnsType does.
    ResultTypeBase(const core::GUID& typeId, const core::ContextTables* tables) {
        setType(typeId, Names);
        if (tables) setTables(tables);
        fillNameCaches();
    }
    // Goes through the ContextDefCore base, since this object also derives from ObjectTypeCore.
    // The pointer is to this same type object, not to a copy.
    core::IContextDefBase* ownDefinition() { return static_cast<core::ContextDefCore*>(this); }
    // The QueryResultIteration factory of the defaults, made at the first default asked for.
    core::InterfacePtr<core::IEnumValFactory> iterations_;
};

class ColumnType final : public ResultTypeBase<column_names, column_description> {
public:
    ColumnType() : ResultTypeBase(CLSID_QueryResultColumnType, &column_tables) {}
    core::InterfacePtr<core::IValue> createIValue() override {
        // The column is tied to this type's definition, and so to column_tables. A failed creation
        // gives null, which is passed on instead of being queried.
        auto column = QueryResultColumn::create(ownDefinition());
        return column ? column.query<core::IValue>() : nullptr;
    }
};

class ColumnsType final : public ResultTypeBase<columns_names, columns_description> {
public:
    // No tables: the collection type declares no properties or methods of its own here.
    ColumnsType() : ResultTypeBase(CLSID_QueryResultColumnsType, nullptr) {}
    core::InterfacePtr<core::IValue> createIValue() override {
        auto collection = QueryResultColumns::create();
        return collection ? collection.query<core::IValue>() : nullptr;
    }
};

class ResultType final : public ResultTypeBase<result_names, result_description> {
public:
    ResultType() : ResultTypeBase(CLSID_QueryResultType, &result_tables) {}
    core::InterfacePtr<core::IValue> createIValue() override {
        auto result = QueryResultData::create(ownDefinition());
        return result ? result.query<core::IValue>() : nullptr;
    }
    // Choose: Linear and two undefined values; Unload: Linear.
    bool getParamDefValue(int32_t method, int32_t param, core::GenericValue* out) override {
        // Method numbers are positions in result_methods. Unload has a single parameter, so for it
        // only parameter 0 has a default.
        if (method == 0) return choose_default(param, out, iterations_);
        if (method == 1 && param == 0) {
            // A null `out` only asks whether a default exists, so the answer comes without making
            // the factory.
            if (!out) return true;
            return iteration_default(*out, iterations_);
        }
        return false;
    }
};

class SelectionType final : public ResultTypeBase<selection_names, selection_description> {
public:
    SelectionType() : ResultTypeBase(CLSID_QueryResultSelectionType, &selection_tables) {}
    core::InterfacePtr<core::IValue> createIValue() override { return make_empty_selection(); }
    // Choose: Linear and two undefined values; FindNext: "" for its second parameter.
    bool getParamDefValue(int32_t method, int32_t param, core::GenericValue* out) override {
        if (method == 1) return choose_default(param, out, iterations_);
        // Position 6 is FindNext, and parameter 1 is its second one. Its first parameter falls
        // through to false, matching param_set({1}) in the table.
        if (method == 6 && param == 1) {
            if (out) *out = core::GenericValue(core::Value(core::wstring()));
            return true;
        }
        return false;
    }
};

// The entry with a null interface id ends the list. All four type records share this map.
const core::CategoryMapEntry type_categories[] = {{core::category_implemented, &core::IType::iid}, {0, nullptr}};
const core::CategoryMapEntry* type_category_map() { return type_categories; }

core::HRESULT create_column(core::IUnknown* outer, const core::GUID& riid, void** out) {
    return core::create_instance<QueryResultColumn>(outer, riid, out);
}
core::HRESULT create_columns(core::IUnknown* outer, const core::GUID& riid, void** out) {
    return core::create_instance<QueryResultColumns>(outer, riid, out);
}
core::HRESULT create_result(core::IUnknown* outer, const core::GUID& riid, void** out) {
    return core::create_instance<QueryResultData>(outer, riid, out);
}

// In this order: each type object, then the class of its values.
const ClassRegistrar column_type_record{
    core::make_class_record(CLSID_QueryResultColumnType, &core::create_instance<ColumnType>, 1, nullptr,
                            &core::class_names_of<column_names>, &type_category_map)};
// Records of value classes carry just the class id and the creating function, without the names
// and category map given for type objects. Objects at namespace scope in one source file are
// initialized in the order of their definitions, so moving a registrar changes the order of the
// records.
const ClassRegistrar column_record{core::make_class_record(CLSID_QueryResultColumn, &create_column)};
const ClassRegistrar columns_type_record{
    core::make_class_record(CLSID_QueryResultColumnsType, &core::create_instance<ColumnsType>, 1, nullptr,
                            &core::class_names_of<columns_names>, &type_category_map)};
const ClassRegistrar columns_record{core::make_class_record(CLSID_QueryResultColumns, &create_columns)};
const ClassRegistrar result_type_record{
    core::make_class_record(CLSID_QueryResultType, &core::create_instance<ResultType>, 1, nullptr,
                            &core::class_names_of<result_names>, &type_category_map)};
const ClassRegistrar result_record{core::make_class_record(CLSID_QueryResultData, &create_result)};
const ClassRegistrar selection_type_record{
    core::make_class_record(CLSID_QueryResultSelectionType, &core::create_instance<SelectionType>, 1, nullptr,
                            &core::class_names_of<selection_names>, &type_category_map)};
const ClassRegistrar selection_record{core::make_class_record(CLSID_QueryResultSelection, &create_selection_instance)};

}  // namespace

// The first successful call stores the factory in the caller's pointer, and later calls with the
// same pointer skip straight to getValue. On failure `out` is left untouched and `factory` stays
// null, so the next call tries again.
bool iteration_default(core::GenericValue& out, core::InterfacePtr<core::IEnumValFactory>& factory) {
    if (!factory) {
        auto* process = core::current_process();
        if (!process) return false;
        factory = process->createObject<core::IEnumValFactory>(query_result_iteration_enumeration.factoryClassId);
        if (!factory) return false;
    }
    out = core::GenericValue(factory->getValue(iteration_linear));
    return true;
}

}  // namespace korvane::query

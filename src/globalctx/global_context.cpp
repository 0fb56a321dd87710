// The global context and its definition. Everything is delegated: to the infobase, its database
// component, the configuration, the event log, the users' data, the reference search and the value
// serialization routines; the global context checks the script's arguments and turns the errors of
// those parts into script errors. It relies on the infobase owning it (the infobase is kept
// without a reference) and on `attach` coming before scripts run.
#include "globalctx/global_context.h"

#include <optional>

#include "globalctx/metadata_script_objects.h"
#include "globalctx/module_errors.h"
#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"
#include "globalctx/system_enumerations.h"
#include "globalctx/value_serialization.h"
#include "interfaces/config_storage.h"
#include "interfaces/data_base.h"
#include "interfaces/event_log.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_user.h"
#include "interfaces/md_object.h"
#include "interfaces/md_script_object.h"
#include "interfaces/message_output.h"
#include "interfaces/reference_search.h"
#include "interfaces/right_descriptor.h"
#include "interfaces/rights.h"
#include "interfaces/script_modules.h"
#include "module/class_registrar.h"
#include "platform/core/case_fold.h"
#include "platform/core/context_def_core.h"
#include "platform/core/context_def_ext_core.h"
#include "platform/core/context_def_extern_base.h"
#include "platform/core/context_exception.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/exception_object.h"
#include "platform/core/generic_value.h"
#include "platform/core/itype.h"
#include "platform/core/ivalue.h"
#include "platform/core/object.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/params_string.h"
#include "platform/core/scom_process.h"
#include "platform/core/term_string.h"
#include "platform/core/value_array.h"
#include "platform/core/value_table_interfaces.h"
#include "platform/host/host_services.h"

namespace korvane {

namespace {

// Interfaces the two classes answer without operations of their own.
constexpr core::GUID global_context_marker = core::make_guid("{063E0766-1B05-4629-B1FB-277CA88CDDAF}");
// Named in the definition's category map below and answered by its findInterface; the two must
// stay in step.
constexpr core::GUID definition_category = core::make_guid("{D751C9CA-B011-4E2C-8D8D-39652A5A6BCE}");
constexpr core::GUID definition_marker = core::make_guid("{A913953E-B2A7-40F7-BEDC-80800755F73D}");

// Objects and types the properties and methods hand out.
constexpr core::GUID CLSID_ComparisonTypeFactory = core::make_guid("{A3A34E93-80C4-4EFB-A4FC-E21A232927EE}");
// Created anew by getPropVal through property_classes; a class id, unlike the type ids that
// follow.
constexpr core::GUID CLSID_BoundTypeFactory = core::make_guid("{4287E854-C53E-4716-ABE4-33C1E08A2B6E}");
// Reported both for the Metadata property and as the return type of CurrentLanguage.
constexpr core::GUID type_id_metadata_object = core::make_guid("{18A31CC0-159D-11D6-A3C7-0050BAE0A776}");
// Serves two ends: the declared type of the Filters property and the id under which getPropVal
// creates the type object that makes its value.
constexpr core::GUID type_id_filter_criteria = core::make_guid("{E41FD1E0-0A8F-11D6-A3C7-0050BAE0A776}");
constexpr core::GUID type_id_array = core::make_guid("{51E7A0D2-530B-11D4-B98A-008048DA3034}");
constexpr core::GUID type_id_value_table = core::make_guid("{ACF6192E-81CA-46EF-93A6-5A6968B78663}");
constexpr core::GUID type_id_boolean = core::make_guid("{5D4125AD-F6E7-4313-BE32-F71D0AB60915}");
constexpr core::GUID type_id_string = core::make_guid("{9B6ABF8B-0173-48E5-B0A0-83B21FCF63C5}");
constexpr core::GUID type_id_date = core::make_guid("{AAE38C48-A877-411C-A6D3-FBAA1F83C4BD}");

// The built-in user of an infobase without users; the exclusive-mode right of the configuration.
constexpr core::GUID built_in_user_id = core::make_guid("{071523A4-516F-4FCE-BA4B-0D11AB7A1893}");
// Checked by setExclusiveMode against the id of the configuration itself, not of an object within
// it.
constexpr core::GUID exclusive_mode_right = core::make_guid("{8FB221E3-0D4F-43F2-AD71-1984CAD63375}");

// Three columns of the table FindByRef and DeleteObjects hand back.
constexpr core::TermPair column_ref{u"Ref", u"Ссылка"};
constexpr core::TermPair column_data{u"Data", u"Данные"};
constexpr core::TermPair column_metadata{u"Metadata", u"Метаданные"};

// The values are row numbers of global_methods, and call() switches on them. m_begin_transaction
// is 0 and m_value_from_file is 18, which makes method_count 19. A new method needs its place here
// and the same place in the table.
enum Method : int32_t {
    m_begin_transaction,
    m_commit_transaction,
    m_rollback_transaction,
    m_message,
    m_find_marked_for_deletion,
    m_find_by_ref,
    m_delete_objects,
    m_access_right,
    m_is_in_role,
    m_set_exclusive_mode,
    m_exclusive_mode,
    m_nstr,
    m_get_operative_timestamp,
    m_write_log_event,
    m_current_language,
    m_value_to_string_internal,
    m_value_from_string_internal,
    m_value_to_file,
    m_value_from_file,
    method_count
};

// The row number is the property number in getPropVal, and also the index into property_types and
// property_classes, so the three tables must keep one order.
constexpr core::ContextPropDef global_props[] = {
    {{u"Metadata", u"Метаданные"}},
    {{u"Filters", u"КритерииОтбора"}},
    {{u"ComparisonType", u"ВидСравнения"}},
    {{u"QueryResultIteration", u"ОбходРезультатаЗапроса"}},
    {{u"SelectRecordType", u"ТипЗаписиЗапроса"}},
    {{u"BoundType", u"ВидГраницы"}},
    {{u"MessageStatus", u"СтатусСообщения"}},
    {{u"EventLogLevel", u"УровеньЖурналаРегистрации"}},
};
// Written by hand: a new property needs this number raised and a row added to each of the three
// tables.
constexpr int32_t prop_count = 8;

// After the names come the number of parameters and whether call() writes a result. Parameter sets
// count from zero: the {1} of Message is its status, the second argument.
constexpr core::ContextMethodDef global_methods[] = {
    {{u"BeginTransaction", u"НачатьТранзакцию"}, 0, false},
    {{u"CommitTransaction", u"ЗафиксироватьТранзакцию"}, 0, false},
    {{u"RollbackTransaction", u"ОтменитьТранзакцию"}, 0, false},
    {{u"Message", u"Сообщить"}, 2, false, core::param_set({1})},
    {{u"FindMarkedForDeletion", u"НайтиПомеченныеНаУдаление"}, 0, true},
    {{u"FindByRef", u"НайтиПоСсылкам"}, 1, true},
    {{u"DeleteObjects", u"УдалитьОбъекты"}, 3, false, core::param_set({2}), core::param_set({1})},
    {{u"AccessRight", u"ПравоДоступа"}, 2, true},
    {{u"IsInRole", u"РольДоступна"}, 1, true},
    {{u"SetExclusiveMode", u"УстановитьМонопольныйРежим"}, 1, false},
    {{u"ExclusiveMode", u"МонопольныйРежим"}, 0, true},
    {{u"NStr", u"НСтр"}, 1, true},
    {{u"GetOperativeTimestamp", u"ПолучитьОперативнуюОтметкуВремени"}, 0, true},
    {{u"WriteLogEvent", u"ЗаписьЖурналаРегистрации"}, 5, false, core::param_set({1, 2, 3, 4})},
    {{u"CurrentLanguage", u"ТекущийЯзык"}, 0, true},
    {{u"ValueToStringInternal", u"ЗначениеВСтрокуВнутр"}, 1, true},
    {{u"ValueFromStringInternal", u"ЗначениеИзСтрокиВнутр"}, 1, true},
    {{u"ValueToFile", u"ЗначениеВФайл"}, 2, true},
    {{u"ValueFromFile", u"ЗначениеИзФайла"}, 1, true},
};
// Compares lengths only. Two swapped rows would still compile, and a script would then run the
// wrong method.
static_assert(sizeof(global_methods) / sizeof(global_methods[0]) == method_count);
constexpr core::ContextTables global_tables{global_props, prop_count, global_methods, method_count};

// Per property: its type, and the value type of its enumeration (null: none).
struct PropertyTypes {
    core::GUID type;
    core::GUID enumValueType;
};
const PropertyTypes property_types[prop_count] = {
    {type_id_metadata_object, {}},
    {type_id_filter_criteria, {}},
    {core::make_guid("{F5B33F41-5396-4640-91E3-7EB1931D567A}"),
     core::make_guid("{B1B064F3-AE38-49BF-8C6D-390C65FD94AF}")},
    {query_result_iteration_enumeration.factoryTypeId, query_result_iteration_enumeration.valueTypeId},
    {select_record_type_enumeration.factoryTypeId, select_record_type_enumeration.valueTypeId},
    {core::make_guid("{BE0E91BE-9984-4E23-8588-977D20C9CFF0}"),
     core::make_guid("{54482F42-E2B1-4CA7-8223-9959AB20C1F4}")},
    {message_status_enumeration.factoryTypeId, message_status_enumeration.valueTypeId},
    {event_log_level_enumeration.factoryTypeId, event_log_level_enumeration.valueTypeId},
};

// The class whose new object each of properties 2-7 hands out.
const core::GUID property_classes[prop_count] = {
    {},
    {},
    CLSID_ComparisonTypeFactory,
    query_result_iteration_enumeration.factoryClassId,
    select_record_type_enumeration.factoryClassId,
    CLSID_BoundTypeFactory,
    message_status_enumeration.factoryClassId,
    event_log_level_enumeration.factoryClassId,
};

// Gives nothing both for methods without a result and for ValueFromStringInternal and
// ValueFromFile, where the type depends on the value that is read.
std::optional<core::GUID> method_return_type(int32_t method) {
    switch (method) {
        case m_find_marked_for_deletion: return type_id_array;
        case m_find_by_ref: return type_id_value_table;
        case m_access_right:
        case m_is_in_role:
        case m_exclusive_mode:
        case m_value_to_file: return type_id_boolean;
        case m_nstr:
        case m_value_to_string_internal: return type_id_string;
        case m_get_operative_timestamp: return type_id_date;
        case m_current_language: return type_id_metadata_object;
        default: return std::nullopt;
    }
}

// The descriptive half of the pair: it answers names, counts and types from the static tables and
// holds no infobase, while GlobalContext does the work for the numbers resolved here.
class GlobalContextDefinition final : public core::Implements<core::ContextDefCore, core::ContextDefExtCore> {
public:
    // The tables are set in the constructor because finalConstruct fills the name caches
    // afterwards and needs them in place.
    GlobalContextDefinition() { setTables(&global_tables); }
    core::HRESULT finalConstruct() override { return fillNameCaches(); }

    bool getPropType(int32_t prop, core::TypeDomainPattern& out) override {
        if (prop < 0 || prop >= prop_count) return false;
        out = core::TypeDomainPattern(property_types[prop].type);
        return true;
    }
    // False for the first two properties, whose enumValueType is null: they are no enumerations.
    bool getPropEnumType(int32_t prop, core::TypeDomainPattern& out) override {
        if (prop < 0 || prop >= prop_count || core::is_null(property_types[prop].enumValueType)) return false;
        out = core::TypeDomainPattern(property_types[prop].enumValueType);
        return true;
    }
    // False means that no type is declared, which covers procedures, numbers outside the table and
    // results of varying type.
    bool getMethodReturnType(int32_t method, core::TypeDomainPattern& out) override {
        std::optional<core::GUID> type = method_return_type(method);
        if (!type) return false;
        out = core::TypeDomainPattern(*type);
        return true;
    }

protected:
    void* findInterface(const core::GUID& riid) override {
        // Both ids are answered with the same base pointer. The cast goes through ContextDefCore
        // first to fix which of the two base classes the pointer is taken from.
        if (riid == definition_category || riid == definition_marker)
            return static_cast<core::IContextDefBase*>(static_cast<core::ContextDefCore*>(this));
        return Implements::findInterface(riid);
    }
};

// Database errors meant for the script author become script errors with their detail text;
// other errors pass unchanged.
template <class F>
void guard_database_errors(F&& work) {
    // Tests the kind before the fields are read, so only a database error is examined by its code.
    // The bare throw passes on the original exception object with its type intact.
    try {
        work();
    } catch (const core::Exception& e) {
        if (e.kind() != database_exception_kind) throw;
        ModuleErrorFields fields = module_error_fields(e);
        if (!is_context_error(fields.code)) throw;
        throw core::ContextException(core::ContextException::kind_id, fields.detail);
    }
}

// Does not return, so callers need no return or else branch after it and may treat the failed
// condition as settled.
[[noreturn]] void raise_message(unsigned id) {
    throw core::ContextException(core::ContextException::kind_id, load_message(id));
}

// A list that is too short and a null entry both read as Undefined, so handlers need not tell a
// missing argument from an empty slot. With one argument passed, index 1 gives Undefined.
const core::Value& param(std::vector<core::GenericValue*>& params, size_t index) {
    static const core::Value undefined;
    return index < params.size() && params[index] != nullptr ? *params[index] : undefined;
}

// For required strings: a missing argument reads as Undefined and is refused like any value that
// yields no string. The mismatch call is relied on not to return, since the text is dereferenced
// right after it.
core::wstring string_param(std::vector<core::GenericValue*>& params, size_t index) {
    std::optional<core::wstring> text = param(params, index).getString();
    if (!text) core::parameter_type_mismatch(static_cast<int32_t>(index), u"");
    return *text;
}

// Brings the code to the integer type in which it is compared with the core::Type constants.
int32_t type_code(const core::Value& value) { return static_cast<int32_t>(value.typeCode()); }

// The id of the metadata object behind a script value, or nothing when it is no metadata object.
std::optional<core::GUID> metadata_id_of(const core::Value& value) {
    // Held in a local so that the object lives until its id has been copied out; md is a bare
    // pointer.
    auto object = value.object();
    IMDObject* md = object ? md_object_of(object.get()) : nullptr;
    if (md == nullptr) return std::nullopt;
    return md->id();
}

// The working half of the pair. Scripts reach it by number through getPropVal and call(); the
// private methods each serve one script method or a step shared by several, and all of them rest
// on the two fields that attach sets.
class GlobalContext final : public core::Implements<core::ContextDefExternBase, host::IGlobalContextInit> {
public:
    // Creates the definition along with the object; finalConstruct then fails the creation if
    // there is none, so no context exists without its names.
    GlobalContext() { attachDefinition(CLSID_GlobalContextDefinition); }
    core::HRESULT finalConstruct() override { return hasDefinition() ? core::S_OK : core::E_FAIL; }

    // Without configuration storage the infobase is still kept and configuration_ is null. The
    // methods that use the configuration test it for that reason; a null infobase is caught once,
    // at the top of call().
    void attach(core::IUnknown* infoBase) override {
        auto ib = core::query_interface<IInfoBase>(infoBase);
        infoBase_ = ib.get();  // the infobase owns this object
        core::InterfacePtr<IConfiguration> root;
        if (infoBase_ != nullptr)
            if (auto storage = infoBase_->configStorage())
                root = core::query_interface<IConfiguration>(storage->metadata().get());
        configuration_ = root;
    }

    bool getPropVal(int32_t prop, core::GenericValue& out) override {
        if (prop < 0 || prop >= prop_count) return false;
        core::SCOM_Process* process = core::current_process();
        if (process == nullptr) return false;
        // Properties 0 and 1 have values of their own making; 2 to 7 are a plain new object of the
        // class in property_classes.
        if (prop == 0) return metadataValue(out);
        // The filter criteria have no factory class in the table: the type object is created first
        // and then asked for a value of its type.
        if (prop == 1) {
            auto type = process->createObject<core::IType>(type_id_filter_criteria);
            auto value = type ? type->createIValue() : nullptr;
            if (!value) return false;
            out = core::Value(value);
            return true;
        }
        // Not cached, so two reads of the same property give two objects.
        auto object = process->createObject<core::IUnknown>(property_classes[prop]);
        if (!object) return false;
        out = core::Value(object);
        return true;
    }
    // All properties are read-only.
    bool setPropVal(int32_t, const core::GenericValue&) override { return false; }

    // Runs one script method by its number. Failures of the script's making leave as exceptions;
    // false is returned only when there is no infobase.
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override {
        // A number outside the table asks for nothing, and nothing is left undone.
        if (method < 0 || method >= method_count) return true;
        // From here on the private methods use infoBase_ without testing it.
        if (infoBase_ == nullptr) return false;
        // A caller that drops the result passes null; the local takes its place so that every
        // branch can write to out.
        core::GenericValue ignored;
        core::GenericValue& out = result != nullptr ? *result : ignored;
        switch (method) {
            case m_begin_transaction: database()->beginTransaction(); break;
            case m_commit_transaction:
                // Comes first, so that a commit without a transaction ends in a script error and
                // never reaches the database component.
                checkOpenTransaction();
                // The outermost commit that the component refuses has rolled the work back (a
                // nested level was rolled back, or readers kept the file locked past the lock
                // wait): the script is told, never left to go on as if it were stored. A nested
                // level's answer is the component's to keep until the outermost one.
                if (!database()->commitTransaction() && database()->transactionDepth() == 0)
                    raise_message(gc_message_transaction_rolled_back);
                break;
            case m_rollback_transaction:
                // The same condition as for a commit: a call may only undo a transaction it has
                // opened itself.
                checkOpenTransaction();
                database()->rollbackTransaction();
                break;
            case m_message: message(params); break;
            case m_find_marked_for_deletion: findMarkedForDeletion(out); break;
            case m_find_by_ref: findByRef(out, params); break;
            case m_delete_objects: deleteObjects(params); break;
            case m_access_right: out = core::Value(accessRight(params)); break;
            case m_is_in_role: out = core::Value(isInRole(param(params, 0))); break;
            case m_set_exclusive_mode: setExclusiveMode(params); break;
            case m_exclusive_mode: {
                // Asks the infobase directly instead of through database(), because a closed
                // database is a valid state here and gives False, not an exception.
                auto db = infoBase_->database();
                out = core::Value(db && db->openMode() == 0);
                break;
            }
            case m_nstr: out = core::Value(nstr(string_param(params, 0))); break;
            case m_get_operative_timestamp: out = core::Value(infoBase_->operativeTimestamp()); break;
            case m_write_log_event: writeLogEvent(params); break;
            case m_current_language: currentLanguage(out); break;
            case m_value_to_string_internal: valueToString(out, param(params, 0)); break;
            case m_value_from_string_internal: valueFromString(out, params); break;
            case m_value_to_file: {
                // Checked by type code beforehand because the result of getString is dereferenced
                // without a test. The path is argument 0 and the value argument 1.
                if (type_code(param(params, 0)) != core::Type::String) core::parameter_type_mismatch(0, u"");
                out = core::Value(value_to_file(*param(params, 0).getString(), param(params, 1)));
                break;
            }
            case m_value_from_file: {
                if (type_code(param(params, 0)) != core::Type::String) core::parameter_type_mismatch(0, u"");
                // Read into a local first: when the file gives no value the script gets an error
                // and the result stays untouched.
                core::GenericValue read;
                if (!value_from_file(*param(params, 0).getString(), read)) raise_message(gc_message_value_not_read);
                out = read;
                break;
            }
        }
        return true;
    }

protected:
    void* findInterface(const core::GUID& riid) override {
        if (riid == host::CATID_GlobalContext || riid == global_context_marker)
            return static_cast<core::IContext*>(this);
        return Implements::findInterface(riid);
    }

private:
    // Throws instead of returning null, so the transaction branches can call through the result at
    // once.
    core::InterfacePtr<IDataBase> database() {
        auto db = infoBase_->database();
        if (!db) throw core::Exception(u"the infobase has no open database");
        return db;
    }

    void checkOpenTransaction() {
        // An infobase without an application module is treated as having no transaction open, and
        // the script gets the same message.
        auto module = core::query_interface<IApplicationModuleObject>(infoBase_->module().get());
        // The depth counts from the innermost script call, so a call cannot end its caller's work.
        if (!module || module->transactionDepth() <= 0) raise_message(gc_message_no_transaction);
    }

    // A new ConfigurationMetadataObject on every read.
    bool metadataValue(core::GenericValue& out) {
        // False leaves the property without a value when there is no infobase or configuration, or
        // when no object could be made.
        if (infoBase_ == nullptr || !configuration_) return false;
        core::Value value = make_configuration_metadata(infoBase_, md_object_of(configuration_.get()));
        if (value.isUndefined()) return false;
        out = value;
        return true;
    }

    // The arguments are checked before the output is looked up, so a wrong status is an error even
    // where nobody shows messages.
    void message(std::vector<core::GenericValue*>& params) {
        core::wstring text = string_param(params, 0);
        int32_t status = message_ordinary;
        const core::Value& statusValue = param(params, 1);
        // An explicit Undefined counts as left out and gives message_ordinary. Anything else must
        // be a value of the message status enumeration; a bare number is a type mismatch on
        // argument 1.
        if (!statusValue.isUndefined()) {
            std::optional<int32_t> ordinal = core::enum_ordinal(statusValue, message_status_enumeration.valueTypeId);
            if (!ordinal) core::parameter_type_mismatch(1, u"");
            status = *ordinal;
        }
        // With no output present the text is dropped without an error.
        if (IMessageOutput* output = current_message_output()) output->message(text.c_str(), status);
    }

    // Gives a new search object to each script call, so the objects set and the results found in
    // one call do not mix with those of another. It throws when none can be made, and callers use
    // the result untested.
    core::InterfacePtr<IReferenceSearch> referenceSearch() {
        core::InterfacePtr<IReferenceSearch> search;
        if (core::SCOM_Process* process = core::current_process())
            process->createObject(CLSID_ReferenceSearch, nullptr, IReferenceSearch::iid, search.putVoid());
        if (!search) throw core::Exception(u"the reference search is not available");
        return search;
    }

    void findMarkedForDeletion(core::GenericValue& out) {
        core::InterfacePtr<core::IValueArray> array = core::make_value_array();
        auto search = referenceSearch();
        // Only the search itself is guarded, since this is the step whose database errors are to
        // reach the script as script errors.
        guard_database_errors([&] { search->findMarkedForDeletion(); });
        search->fillArray(array.get());
        out = core::Value(array);
    }

    // Checks only that argument 0 is an array; whether its elements are references is asked of the
    // search afterwards, and failing that is a value mismatch, not a type mismatch.
    core::InterfacePtr<core::IValueArray> arrayParam(std::vector<core::GenericValue*>& params) {
        auto array = param(params, 0).getObject<core::IValueArray>();
        if (!array) core::parameter_type_mismatch(0, u"");
        return array;
    }

    // Makes the empty table that FindByRef returns and DeleteObjects hands out, with the columns
    // Ref, Data and Metadata in that order.
    core::InterfacePtr<core::IValueTableBase> referenceTable() {
        auto table = core::current_process()->createObject<core::IValueTableBase>(core::CLSID_ValueTable);
        if (!table) throw core::Exception(u"the value table is not available");
        // The column names follow the built-in language of the configuration, so script code
        // written in that language finds them; without a configuration variant 0 is used.
        const int32_t language = configuration_ ? configuration_->builtInLanguageVariant() : 0;
        table->prepare(0);
        for (auto [names, width] : {std::pair{column_ref, 20}, {column_data, 20}, {column_metadata, 10}}) {
            core::VTColumnInfo column;
            const char16_t* name = core::term_string(names, language);
            // One text serves as both names and the title. The English term stands in when the
            // language variant has none.
            column.name0 = column.name1 = column.title = core::wstring(name != nullptr ? name : names.english);
            column.width = width;
            table->addColumn(column, -1, -1);
        }
        return table;
    }

    // The references are checked before setObjects, so the search never receives an array with
    // other elements. The table becomes the result only after the search and the filling have
    // succeeded.
    void findByRef(core::GenericValue& out, std::vector<core::GenericValue*>& params) {
        auto array = arrayParam(params);
        auto table = referenceTable();
        auto search = referenceSearch();
        if (!search->arrayHoldsReferences(array.get())) core::parameter_value_mismatch(0, u"");
        search->setObjects(array.get());
        // References from tables the user may not view are listed too (their Data hidden).
        guard_database_errors([&] { search->searchReferences(false, true); });
        search->fillTable(table.get(), false);
        out = core::Value(table);
    }

    // Works in two ways. With the check, references are searched for first and listed in the table
    // for argument 2; without it, all given objects are marked at once. Both paths end in
    // deleteMarked.
    void deleteObjects(std::vector<core::GenericValue*>& params) {
        auto array = arrayParam(params);
        // Left out, the check is its default, False; given, it must be a Boolean (Undefined too is refused).
        const bool checkGiven = params.size() > 1 && params[1] != nullptr;
        // The optional tells a wrong type (empty) from a plain False, so a non-Boolean is refused
        // and not read as False.
        std::optional<bool> check = checkGiven ? param(params, 1).getBoolean() : std::optional<bool>(false);
        if (!check) core::parameter_type_mismatch(1, u"");
        auto table = referenceTable();
        auto search = referenceSearch();
        if (!search->arrayHoldsReferences(array.get())) core::parameter_value_mismatch(0, u"");
        // Exclusive mode is demanded only for the checked deletion, and before the search starts,
        // so a refusal leaves everything as it was.
        if (*check && !search->isExclusiveMode()) raise_message(gc_message_no_exclusive_mode);
        search->setObjects(array.get());
        if (*check) {
            // Must follow setObjects, which tells the search whose references to look for.
            guard_database_errors([&] { search->searchReferences(false, true); });
            search->fillTable(table.get(), true);
            // Argument 2 is an output, written through the caller's pointer. It is set only on the
            // checked path and before anything is deleted; otherwise the script's variable keeps
            // its value.
            if (params.size() > 2 && params[2] != nullptr) *params[2] = core::Value(table);
        } else {
            // No search has run on this path, so every object is marked without regard to what
            // refers to it.
            search->markAllToDelete();
        }
        // Receive the counts from deleteMarked; they are not passed on to the script.
        int32_t deleted = 0;
        int32_t notDeleted = 0;
        search->deleteMarked(&deleted, &notDeleted);
    }

    // The object is looked at before the right's name. For a value that is no metadata object the
    // answer is True even if the name is misspelt; for a metadata object an unknown name is an
    // error.
    bool accessRight(std::vector<core::GenericValue*>& params) {
        // Rights are kept for metadata objects only: anything else is not restricted.
        std::optional<core::GUID> objectId = metadata_id_of(param(params, 1));
        if (!objectId) return true;
        core::wstring name = string_param(params, 0);
        IRightsCatalogue* rights = configuration_ ? configuration_->rightsTable() : nullptr;
        std::optional<core::GUID> rightId;
        if (rights != nullptr) {
            std::vector<core::GUID> ids;
            rights->rightIds(ids);
            // The script may write the name in either language and in any letter case; the first
            // right that matches is taken.
            for (const core::GUID& id : ids) {
                RightDescriptor right = rights->getRight(id);
                if (core::equals_nocase(name, right.names.english) || core::equals_nocase(name, right.names.russian)) {
                    rightId = id;
                    break;
                }
            }
        }
        // Also reached without a configuration or rights catalogue, since no name can be found
        // then. The message ends with the name as the script wrote it.
        if (!rightId)
            throw core::ContextException(core::ContextException::kind_id,
                                         load_message(gc_message_unknown_right) + name);
        return infoBase_->hasRight(*objectId, *rightId);
    }

    // The configuration's main part, or null.
    core::InterfacePtr<IConfigurationMainObject> mainPart() {
        // Holds the default role and default language, which isInRole and currentLanguage fall
        // back on.
        if (!configuration_) return nullptr;
        return core::query_interface<IConfigurationMainObject>(configuration_->findPart(CLSID_MDMainPart));
    }

    // First settles which roles apply, then which role is asked for, and compares by id. The
    // argument may be a role's name or its metadata object.
    bool isInRole(const core::Value& role) {
        InfoBaseUser user;
        std::vector<core::GUID> roles;
        // With no current user, or with the built-in one, the configuration's default role is the
        // only role held; if none is set, the answer is False for every question.
        if (infoBase_->currentUser(user) && user.id != built_in_user_id) {
            roles = user.roles;
        } else {
            auto main = mainPart();
            core::GUID defaultRole = main ? *main->defaultRole() : core::GUID{};
            if (core::is_null(defaultRole)) return false;
            roles.push_back(defaultRole);
        }
        // A name that no role bears raises no error: wanted stays null and is then looked for
        // among the roles like any other id.
        core::GUID wanted{};
        if (type_code(role) == core::Type::String) {
            core::wstring name = *role.getString();
            const int32_t count = configuration_ ? configuration_->childCount(CLSID_MDRole) : 0;
            for (int32_t i = 0; i < count; ++i) {
                core::InterfacePtr<IMDObject> object(configuration_->child(CLSID_MDRole, i));
                if (object && core::equals_nocase(object->name(), name)) {
                    wanted = object->id();
                    break;
                }
            }
        } else {
            // The object is not tested for being a role. Another kind of metadata object is simply
            // not found among the roles and gives False.
            std::optional<core::GUID> id = metadata_id_of(role);
            if (!id) return false;
            wanted = *id;
        }
        for (const core::GUID& id : roles)
            if (id == wanted) return true;
        return false;
    }

    // The right is checked before the argument, so a user without it gets that message whatever
    // was passed.
    void setExclusiveMode(std::vector<core::GenericValue*>& params) {
        const core::GUID configurationId = configuration_ ? configuration_->id() : core::GUID{};
        if (!infoBase_->hasRight(configurationId, exclusive_mode_right)) raise_message(gc_message_no_exclusive_right);
        std::optional<bool> mode = param(params, 0).getBoolean();
        if (!mode) core::parameter_type_mismatch(0, u"");
        try {
            // Mode 0 is exclusive and 1 shared: SetExclusiveMode(True) opens with 0, after which
            // ExclusiveMode, comparing openMode with 0, answers True.
            infoBase_->openDatabase(*mode ? 0 : 1);
        } catch (const core::Exception& e) {
            // Only the case of other users being connected becomes a script error, with the
            // original exception attached as an object; every other failure passes unchanged.
            if (e.kind() != infobase_exception_kind || module_error_fields(e).code != infobase_code_others_connected)
                throw;
            throw core::ContextException(core::ContextException::kind_id, e.text(), core::make_exception_object(e));
        }
    }

    core::wstring nstr(const core::wstring& text) {
        core::BasicParamsString strings(text);
        // The UTF-8 text is a temporary that lives to the end of this statement. Keeping the
        // string_view in a variable of its own would leave it pointing at freed text.
        return strings.param(std::string_view(core::to_utf8(infoBase_->userLanguageCode())));
    }

    // All arguments are checked before the log is asked for, so a faulty call raises its error
    // even in an infobase without a log.
    void writeLogEvent(std::vector<core::GenericValue*>& params) {
        core::wstring event = string_param(params, 0);
        // A blank event name is a value mismatch, while an argument that yields no string has
        // already been refused as a type mismatch.
        if (is_blank(event)) core::parameter_value_mismatch(0, u"");
        int32_t level = event_level_note;
        const core::Value& levelValue = param(params, 1);
        // Undefined keeps the level at event_level_note; any other value must belong to the event
        // level enumeration.
        if (type_code(levelValue) != core::Type::Undefined) {
            std::optional<int32_t> ordinal = core::enum_ordinal(levelValue, event_log_level_enumeration.valueTypeId);
            if (!ordinal) core::parameter_type_mismatch(1, u"");
            level = *ordinal;
        }
        core::GUID metadata{};
        const core::Value& object = param(params, 2);
        if (type_code(object) != core::Type::Undefined)
            if (std::optional<core::GUID> id = metadata_id_of(object)) metadata = *id;
        core::Value data = param(params, 3);
        const core::Value& commentValue = param(params, 4);
        core::wstring comment;
        // Tested for Undefined first because string_param would refuse an omitted comment; it
        // becomes an empty one.
        if (type_code(commentValue) != core::Type::Undefined) comment = string_param(params, 4);
        core::wstring presentation;
        // A text is stored beside the data only for references; for other data the presentation
        // stays empty.
        if (data.getObject<IRefValue>()) presentation = data.toText();
        auto log = infoBase_->eventLog();
        // Without a log the event is dropped silently, and the script goes on.
        if (!log) return;
        log->writeEvent(EventLogEventId{event, level}, comment, metadata, data, presentation);
    }

    // Takes the user's own language, or the configuration's default if the user has none set. Each
    // early return leaves the result as it came in, without an error.
    void currentLanguage(core::GenericValue& out) {
        InfoBaseUser user;
        core::GUID languageId{};
        // Without a current user, or with a null user id, the default language is not consulted
        // either, and the method gives no value.
        if (infoBase_->currentUser(user) && !core::is_null(user.id)) {
            languageId = user.languageId;
            if (core::is_null(languageId))
                if (auto main = mainPart()) languageId = *main->defaultLanguage();
        }
        if (core::is_null(languageId) || !configuration_) return;
        // The id may name a language that the configuration does not have; the null result is
        // caught with the test of the service below.
        core::InterfacePtr<IMDObject> language(configuration_->findChild(CLSID_MDLanguage, languageId));
        auto navigator = language ? get_metadata_service() : nullptr;
        if (!navigator) return;
        core::InterfacePtr<core::IUnknown> object;
        navigator->createScriptObject(object, infoBase_, language.get());
        if (object) out = core::Value(object);
    }

    void valueToString(core::GenericValue& out, const core::Value& value) {
        core::wstring text;
        // Any core::Exception from the serialization is replaced by one general message, so its
        // own text does not reach the script. The result is set only on success.
        try {
            value_to_string_internal(value, text);
        } catch (const core::Exception&) {
            raise_message(gc_message_value_not_read);
        }
        out = core::Value(text);
    }

    void valueFromString(core::GenericValue& out, std::vector<core::GenericValue*>& params) {
        // Kept outside the try block: inside it, the type mismatch could be swallowed by the
        // handler and reported as an unreadable value.
        if (type_code(param(params, 0)) != core::Type::String) core::parameter_type_mismatch(0, u"");
        core::GenericValue read;
        try {
            value_from_string_internal(*param(params, 0).getString(), read);
        } catch (const core::Exception&) {
            raise_message(gc_message_value_not_read);
        }
        out = read;
    }

    // Null until attach has found an infobase; call() returns false until then.
    IInfoBase* infoBase_ = nullptr;
    core::InterfacePtr<IConfiguration> configuration_;
};

// The list ends at the entry with the null pointer. The id named here is one that findInterface
// answers.
const core::CategoryMapEntry global_context_categories[] = {{core::category_implemented, &host::CATID_GlobalContext},
                                                            {0, nullptr}};
const core::CategoryMapEntry* global_context_category_map() { return global_context_categories; }
const core::CategoryMapEntry definition_categories[] = {{core::category_implemented, &definition_category},
                                                        {0, nullptr}};
const core::CategoryMapEntry* definition_category_map() { return definition_categories; }

// The definition first: the global context creates one when it is made.
const ClassRegistrar definition_record{core::make_class_record(CLSID_GlobalContextDefinition,
                                                               &core::create_instance<GlobalContextDefinition>, 0,
                                                               nullptr, nullptr, &definition_category_map)};
// The creation function is the usual one for the class; the object is not usable until attach has
// been called on it.
const ClassRegistrar global_context_record{core::make_class_record(
    CLSID_GlobalContext, &core::create_instance<GlobalContext>, 0, nullptr, nullptr, &global_context_category_map)};

}  // namespace

}  // namespace korvane

// ListColumns and ListColumn: live views on the host's column source; a column keeps its identity
// through the collection's cache and reads its AutoDelete flag from the source.
#include <map>

#include "globalctx/service_accessors.h"
#include "interfaces/list_settings.h"
#include "listsettings/list_settings_support.h"
#include "listsettings/list_settings_types.h"
#include "listsettings/list_settings_vocabulary.h"
#include "module/class_registrar.h"
#include "platform/core/case_fold.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/context_core.h"
#include "platform/core/context_def_ext_core.h"
#include "platform/core/context_exception.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/enumerator.h"
#include "platform/core/generic_value.h"
#include "platform/core/language.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/script_args.h"
#include "platform/core/type.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

namespace {

// Gives scripts a collection of list columns and single column objects, both of which answer from
// a source object that the host attaches. The collection turns a position into the source's column
// id, and that id into a cached column object, so repeated lookups return the same object. Names
// are copied into the column at each lookup, while the AutoDelete flag is read from and written to
// the source on every access. Neither class owns the source, so the collection unbinds its columns
// before it drops or replaces it. The registrars at the end make both classes and their script
// types creatable.
enum ListColumnsMethod : int32_t {
    columns_add = 0,
    columns_delete = 1,
    columns_clear = 2,
    columns_get = 3,
    columns_set = 4,
    columns_count = 5,
    columns_find = 6,
};
enum ListColumnProperty : int32_t { column_name = 0, column_auto_delete = 1 };

[[noreturn]] void refuse_without_source() { throw core::ContextException(load_message(message_not_changeable)); }

class ListColumnObject final
    : public core::Implements<core::ValueImplBase, core::ContextCore, core::ContextDefExtCore> {
public:
    ListColumnObject() {
        setTypeId(CLSID_ListColumnType);
        setTables(&list_column_tables);
    }
    core::HRESULT finalConstruct() override { return fillNameCaches(); }

    // The key is the source's column id, not a position, so the column stays the same one when its
    // neighbours move.
    void bind(core::IUnknown* source, int32_t key) {
        source_ = source;
        key_ = key;
        refresh();
    }
    // The collection lets the column go from its source (the source is detached or replaced, or
    // the collection goes): the column answers as an unbound one from then on.
    void unbind() {
        // The name copy in data_ is left alone, so name() still returns the last text read, while
        // AutoDelete reads as false and can't be written.
        source_ = nullptr;
        key_ = -1;
    }
    // Runs on binding and on each cache hit in columnAt, not when the name is read: a column that
    // a script holds shows the name from its last lookup. If the source doesn't offer the
    // interface, data_ keeps its old content.
    void refresh() {
        core::InterfacePtr<core::IK5DSColumnInfo> info = core::query_interface<core::IK5DSColumnInfo>(source_);
        if (info) info->getColumnInfo(key_, data_);
    }
    // Language 1 selects name1 and every other language name0. Lookups by name compare against
    // this result, so they depend on the language current at the time.
    core::wstring name() const { return core::current_language() == 1 ? data_.name1 : data_.name0; }

    bool getPropVal(int32_t prop, core::GenericValue& out) override {
        if (prop == column_name) {
            out = core::Value(name());
            return true;
        }
        if (prop != column_auto_delete) return false;
        core::InterfacePtr<IColumnAutoDelete> flags = core::query_interface<IColumnAutoDelete>(source_);
        // Reading is lenient where writing is not: without a source the flag is false, not an
        // error.
        out = core::Value(flags ? flags->autoDelete(key_) : false);
        return true;
    }
    bool setPropVal(int32_t prop, const core::GenericValue& value) override {
        // The name is turned down here too, so it can't be written through the property.
        if (prop != column_auto_delete) return false;
        if (value.typeCode() != core::Type::Boolean) core::property_type_mismatch();
        core::InterfacePtr<IColumnAutoDelete> flags = core::query_interface<IColumnAutoDelete>(source_);
        // A column without source has no flag to write: refused rather than reported as done.
        if (!flags) refuse_without_source();
        flags->setAutoDelete(key_, value.toBool());
        return true;
    }
    bool getPropType(int32_t prop, core::TypeDomainPattern& out) override {
        if (prop != column_name && prop != column_auto_delete) return false;
        out = core::TypeDomainPattern(prop == column_name ? core::type_id_string : core::type_id_boolean);
        return true;
    }

private:
    // Not counted, so it must be cleared through unbind() before the source can go away.
    core::IUnknown* source_ = nullptr;
    int32_t key_ = -1;
    core::ColumnInfo data_;
};

// Cached by id, not by position: with ids 7 and 9 at positions 0 and 1, removing the first moves
// id 9 to position 0, and item 0 is then the same object that item 1 was.
class ListColumnsObject final : public core::Implements<IColumnSourceHolder, core::ValueImplBase, core::ContextCore,
                                                        core::IIndexedValues, core::IValueEnumerable> {
public:
    ListColumnsObject() {
        setTypeId(CLSID_ListColumnsType);
        setTables(&list_columns_tables);
    }
    // Scripts may hold columns longer than the collection lives, so they are unbound here.
    ~ListColumnsObject() override { releaseColumns(); }
    core::HRESULT finalConstruct() override { return fillNameCaches(); }

    // The columns handed out hold the source as the collection does (not counted): when the
    // collection lets its source go, its columns let it go too.
    void setColumnSource(core::IUnknown* source) override {
        // Setting the same source again keeps the cache, and the columns already handed out stay
        // bound.
        if (source == source_) return;
        // Ids mean something only within one source; an entry kept from the old one could be taken
        // for a new column with the same id.
        releaseColumns();
        source_ = source;
    }
    void clearColumnSource() override {
        releaseColumns();
        source_ = nullptr;
    }

    int32_t count() override {
        // Asked of the source each time, since the cache holds only the columns looked up so far.
        core::InterfacePtr<core::IK5DSColumnInfo> info = core::query_interface<core::IK5DSColumnInfo>(source_);
        return info ? info->getColumnCount() : 0;
    }
    bool item(core::Value& out, int32_t index) override {
        ListColumnObject* column = columnAt(index);
        out = column ? core::Value(static_cast<core::IValue*>(column)) : core::Value();
        return column != nullptr;
    }
    core::InterfacePtr<core::IValueIterator> createEnumerator() override {
        return core::make_enumerator(static_cast<core::IIndexedValues*>(this));
    }

    // The columns also appear as properties of the collection, with the position as property
    // number. Such a number holds only until the columns change.
    int32_t getNProps() override { return count(); }
    const char16_t* getPropName(int32_t prop, int32_t lang) override {
        // Names are given for language 0 alone, but the text itself still follows the current
        // language through name().
        if (lang != 0) return nullptr;
        ListColumnObject* column = columnAt(prop);
        if (column == nullptr) return nullptr;
        // name() returns a temporary, so the text is kept in a member for the returned pointer;
        // the next successful call overwrites it.
        nameBuffer_ = column->name();
        return nameBuffer_.c_str();
    }
    bool isPropWritable(int32_t) override { return false; }
    // Ignores case, unlike findColumn, which wants an exact match. With equal names the lowest
    // position wins.
    int32_t findProp(core::wstring_view name) override {
        for (int32_t i = 0; i < count(); ++i)
            if (ListColumnObject* column = columnAt(i); column && core::equals_nocase(column->name(), name)) return i;
        return -1;
    }
    bool getPropVal(int32_t prop, core::GenericValue& out) override { return item(out, prop); }
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override {
        switch (method) {
            case columns_add: {
                // Both arguments are checked before the source is touched, so a wrong flag type
                // doesn't leave a column behind.
                const core::wstring name = stringArg(params, 0);
                // Left out, the flag is its default, false; given, it must be a Boolean (Undefined too is refused).
                bool autoDelete = false;
                if (core::script_arg_given(params, 1)) {
                    const core::Value& flag = core::script_arg(params, 1);
                    if (flag.typeCode() != core::Type::Boolean) core::parameter_type_mismatch(1, u"");
                    autoDelete = flag.toBool();
                }
                core::wstring error;
                if (!source()->addColumn(name, error)) throw core::ContextException(error);
                // addColumn reports only success or an error text, so the new column is looked up
                // by name, which also creates and caches its object. If no column has that exact
                // name, the script gets an empty value.
                ListColumnObject* column = findColumn(name);
                if (column != nullptr) column->setPropVal(column_auto_delete, core::Value(autoDelete));
                core::set_script_result(result,
                                        column ? core::Value(static_cast<core::IValue*>(column)) : core::Value());
                return true;
            }
            case columns_delete: {
                const core::wstring name = stringArg(params, 0);
                core::wstring error;
                if (!source()->deleteColumn(name, error)) throw core::ContextException(error);
                return true;
            }
            case columns_clear: source()->clearColumns(); return true;
            case columns_get: {
                // Kept in 64 bits until the range is checked: 4294967296 cut to 32 bits would pass
                // as 0. With 3 columns, 0 to 2 are accepted.
                const int64_t index = core::script_int_arg(params, 0);
                if (index < 0 || index >= count()) core::raise_bad_index();
                core::Value value;
                item(value, static_cast<int32_t>(index));
                core::set_script_result(result, value);
                return true;
            }
            case columns_set: {
                const core::wstring text = stringArg(params, 0);
                core::wstring error;
                if (!source()->setColumns(text, error)) throw core::ContextException(error);
                return true;
            }
            case columns_count: core::set_script_result(result, core::Value(count())); return true;
            case columns_find: {
                ListColumnObject* column = findColumn(stringArg(params, 0));
                core::set_script_result(result,
                                        column ? core::Value(static_cast<core::IValue*>(column)) : core::Value());
                return true;
            }
            default: return false;
        }
    }

private:
    // Unbinding has to come before clearing: clear() only drops the cache's own references, and a
    // column still held by a script would keep its pointer to the source.
    void releaseColumns() {
        for (auto& entry : cache_) entry.second->unbind();
        cache_.clear();
    }
    // There is no conversion: a number is refused, not turned into its text.
    static core::wstring stringArg(std::vector<core::GenericValue*>& params, size_t i) {
        const core::Value& value = core::script_arg(params, i);
        if (value.typeCode() != core::Type::String) core::parameter_type_mismatch(static_cast<int32_t>(i), u"");
        return value.toText();
    }
    // The source's operations are slots of the object the host hands over, asked under no id;
    // without a source the script gets an error, not a call through null.
    IListColumnSource* source() {
        if (source_ == nullptr) refuse_without_source();
        return static_cast<IListColumnSource*>(source_);
    }
    // Returns a borrowed pointer that the cache keeps alive until releaseColumns(). It is null
    // when there is no column information, the index is out of range or the object can't be made.
    ListColumnObject* columnAt(int32_t index) {
        core::InterfacePtr<core::IK5DSColumnInfo> info = core::query_interface<core::IK5DSColumnInfo>(source_);
        if (!info || index < 0 || index >= info->getColumnCount()) return nullptr;
        const int32_t key = info->getColumnId(index);
        auto it = cache_.find(key);
        if (it != cache_.end()) {
            // The source may have renamed the column since the last lookup.
            it->second->refresh();
            return it->second.get();
        }
        core::InterfacePtr<core::IValue> made = core::make_object<ListColumnObject, core::IValue>();
        if (!made) return nullptr;
        // The cast down is unchecked and holds only because make_object was asked for a
        // ListColumnObject just above.
        auto* column = static_cast<ListColumnObject*>(static_cast<core::ValueImplBase*>(made.get()));
        column->bind(source_, key);
        // The cache takes its own reference, as the one in made ends with this function.
        cache_.emplace(key, core::InterfacePtr<ListColumnObject>(column));
        return column;
    }
    // Exact, case-sensitive match on the name in the current language; the first match wins.
    ListColumnObject* findColumn(const core::wstring& name) {
        for (int32_t i = 0; i < count(); ++i)
            if (ListColumnObject* column = columnAt(i); column && column->name() == name) return column;
        return nullptr;
    }

    core::IUnknown* source_ = nullptr;
    std::map<int32_t, core::InterfacePtr<ListColumnObject>> cache_;
    core::wstring nameBuffer_;
};

// A collection made this way has no source yet: it counts 0 columns, and methods that need the
// source are refused until setColumnSource() is called.
core::InterfacePtr<core::IValue> new_list_columns(core::IType*, core::IContextDefBase*) {
    return core::make_object<ListColumnsObject, core::IValue>();
}
core::InterfacePtr<core::IValue> new_list_column(core::IType*, core::IContextDefBase*) {
    return core::make_object<ListColumnObject, core::IValue>();
}

// Add, get and find yield a column and count a number; the remaining methods set no result, so no
// type is reported for them.
bool list_columns_method_type(int32_t method, core::TypeDomainPattern& out) {
    switch (method) {
        case columns_add:
        case columns_get:
        case columns_find: out = core::TypeDomainPattern(CLSID_ListColumnType); return true;
        case columns_count: out = core::TypeDomainPattern(core::type_id_number); return true;
        default: return false;
    }
}

const ListSettingsTypeDef list_columns_type{&CLSID_ListColumnsType,    &list_columns_names,   5115,
                                            &list_columns_tables,      &CLSID_ListColumnType, nullptr,
                                            &list_columns_method_type, &new_list_columns};
// The places that carry tables and method types for the collection are null here; the column sets
// its own tables in its constructor and has no methods.
const ListSettingsTypeDef list_column_type{
    &CLSID_ListColumnType, &list_column_names, 5116, nullptr, nullptr, nullptr, nullptr, &new_list_column};

// Namespace-scope objects in one source file are initialized in order of definition, so keep the
// records below the type definitions they use.
const ClassRegistrar list_columns_type_record{list_settings_type_record(
    list_columns_type, &list_settings_type_creator<list_columns_type>, &core::class_names_of<list_columns_names>)};
const ClassRegistrar list_column_type_record{list_settings_type_record(
    list_column_type, &list_settings_type_creator<list_column_type>, &core::class_names_of<list_column_names>)};
// These two register the object classes under their own ids, apart from the script types above.
const ClassRegistrar list_columns_record{
    core::make_class_record(CLSID_ListColumns, &core::create_instance<ListColumnsObject>)};
const ClassRegistrar list_column_record{
    core::make_class_record(CLSID_ListColumn, &core::create_instance<ListColumnObject>)};

}  // namespace

}  // namespace korvane

// SelectionItem: the type object and the row snapshot (a private one-row record buffer), whose
// columns are read through the infobase's data model on every read.
#include "globalctx/selection_item.h"

#include "interfaces/object_manager.h"
#include "module/class_registrar.h"
#include "platform/core/case_fold.h"
#include "platform/core/icontext.h"
#include "platform/core/messages.h"
#include "platform/core/object.h"
#include "platform/core/object_type_core.h"
#include "platform/core/scom_process.h"
#include "platform/core/typed_value.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

namespace {

// Gives scripts one row of a record set as an object with read-only properties. The type object
// creates an empty value, and init must then fill it with the column list and a copy of the
// source's current row. Reads by property number and by field id meet in valueOf, which prefers a
// value put in by id and otherwise goes to the copied row. Two class records make the type and the
// value creatable by id.
constexpr core::TermPair selection_item_names{u"SelectionItem", u"ЭлементВыборки"};
constexpr unsigned selection_item_description_message = 5101;

// The property number is the index into columns_, loaded_ and values_, so the three must keep one
// length; init alone sizes them. Before init there are no properties.
class SelectionItemValue final
    : public core::Implements<core::ValueImplBase, core::IContext, ISelectionItemInit, ISelectionItemValues> {
public:
    SelectionItemValue() { setTypeId(type_id_selection_item); }

    void init(IInfoBase* infoBase, IRecordReader* source, const std::vector<SelectionColumn>& columns) override {
        infoBase_ = core::InterfacePtr<IInfoBase>(infoBase);
        columns_ = columns;
        // assign overwrites old entries as well as sizing, so a second init forgets values put in
        // before it.
        loaded_.assign(columns_.size(), false);
        values_.assign(columns_.size(), core::Value());
        row_ = nullptr;
        auto writer = core::current_process()->createObject<IRecordWriter>(CLSID_RecordBuffer);
        // Without a buffer or source, row_ stays null: the columns still exist and take values by
        // id, but the rest read as empty.
        if (!writer || source == nullptr) return;
        writer->begin(source->columnNames());
        // Copies every source column, not just the listed ones, because SelectionColumn::column is
        // a number in the source row and must mean the same in the copy.
        for (int32_t i = 0; i < source->columnCount(); ++i) writer->copyValue(source, i, 0);
        writer->endRow();
        // The reader is another interface of the same buffer, and this reference keeps the buffer
        // alive once writer is gone. It must stand on the one row before valueOf reads from it.
        row_ = core::query_interface<IRecordReader>(writer.get());
        if (row_) row_->seek(0);
    }

    void setValueById(const core::CompositeID& id, const core::GenericValue& value) override {
        // No early exit, since several columns may hold one field; an id that no column has
        // changes nothing.
        for (size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i].fieldId == id) {
                values_[i] = value;
                loaded_[i] = true;
            }
    }
    void getValueById(const core::CompositeID& id, core::GenericValue& out) override {
        for (size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i].fieldId == id) {
                valueOf(i, out);
                return;
            }
        out = core::GenericValue();
    }
    bool reserved5() override { return false; }
    bool reserved6() override { return true; }

    int32_t getNProps() override { return static_cast<int32_t>(columns_.size()); }
    const char16_t* getPropName(int32_t prop, int32_t lang) override {
        // lang is the index into names, 0 for English and 1 for Russian, so it is checked first.
        // The returned pointer is into columns_ and lasts until the next init or the end of this
        // object.
        if (!hasColumn(prop) || (lang != 0 && lang != 1)) return nullptr;
        return columns_[static_cast<size_t>(prop)].names[lang].c_str();
    }
    bool isPropReadable(int32_t) override { return true; }
    bool isPropWritable(int32_t) override { return false; }
    int32_t findProp(core::wstring_view name) override {
        // Either language matches, whatever the case. If two columns share a name the first wins,
        // and the later one can be reached only by its number.
        for (size_t i = 0; i < columns_.size(); ++i)
            if (core::equals_nocase(columns_[i].names[0], name) || core::equals_nocase(columns_[i].names[1], name))
                return static_cast<int32_t>(i);
        return -1;
    }
    int32_t getNMethods() override { return 0; }
    const char16_t* getMethodName(int32_t, int32_t) override { return nullptr; }
    int32_t getNParams(int32_t) override { return 0; }
    bool isParamIn(int32_t, int32_t) override { return true; }
    bool isParamOut(int32_t, int32_t) override { return true; }
    bool getParamDefValue(int32_t, int32_t, core::GenericValue*) override { return false; }
    bool hasRetVal(int32_t) override { return false; }
    int32_t findMethod(core::wstring_view) override { return -1; }
    core::IContextDefBase* getContextDef() override { return nullptr; }
    bool getPropVal(int32_t prop, core::GenericValue& out) override {
        if (!hasColumn(prop)) return false;
        valueOf(static_cast<size_t>(prop), out);
        return true;
    }
    bool setPropVal(int32_t, const core::GenericValue&) override { return false; }
    bool call(int32_t, core::GenericValue*, std::vector<core::GenericValue*>&) override { return false; }

private:
    // Also turns away the -1 that findProp gives for an unknown name, before the cast to size_t
    // would make it a huge index.
    bool hasColumn(int32_t prop) const { return prop >= 0 && prop < static_cast<int32_t>(columns_.size()); }

    // A value put in first; else the snapshot's column read through the data model, converted to
    // the column's type.
    void valueOf(size_t i, core::GenericValue& out) {
        // The flag decides, not the value, so even an empty value put in hides the stored one.
        // Such values are returned as given, without conversion to the column's type.
        if (loaded_[i]) {
            out = values_[i];
            return;
        }
        out = core::GenericValue();
        auto model = infoBase_ ? infoBase_->objectManager() : nullptr;
        if (!model || !row_) return;
        core::Value read;
        model->columnToValue(read, row_.get(), columns_[i].column);
        if (core::is_null(columns_[i].typeId)) {
            out = read;
            return;
        }
        // The assignment does the converting: typed already carries the column's type when the raw
        // value arrives.
        core::TypedValue typed{core::TypeDomainPattern(columns_[i].typeId)};
        typed = read;
        out = typed.value();
    }

    core::InterfacePtr<IInfoBase> infoBase_;
    core::InterfacePtr<IRecordReader> row_;
    std::vector<SelectionColumn> columns_;
    std::vector<bool> loaded_;
    std::vector<core::Value> values_;
};

// Scripts cannot construct the value, as there is no constructor; createIValue gives one that
// still needs init.
class SelectionItemType final : public core::Implements<core::ObjectTypeCore> {
public:
    SelectionItemType() { setType(type_id_selection_item, selection_item_names); }
    bool getString(core::wstring& out) override {
        out = core::load_message(selection_item_description_message);
        return true;
    }
    core::InterfacePtr<core::IValue> createIValue() override {
        return core::current_process()->createObject<core::IValue>(CLSID_SelectionItem);
    }
    bool hasCtor(int) override { return false; }
    core::InterfacePtr<core::IValue> ctor(const core::Value*, int) override { return nullptr; }
};

const char16_t* const* selection_item_class_names() {
    // The null ends the list, and static storage keeps it valid after the return.
    static const char16_t* const list[] = {selection_item_names.english, selection_item_names.russian, nullptr};
    return list;
}

const ClassRegistrar selection_item_type_record{core::make_class_record(
    CLSID_SelectionItemType, &core::create_instance<SelectionItemType>, 1, nullptr, &selection_item_class_names)};
// Registered without names: the script names belong to the type's record, and createIValue finds
// this class by its id.
const ClassRegistrar selection_item_value_record{
    core::make_class_record(CLSID_SelectionItem, &core::create_instance<SelectionItemValue>)};

}  // namespace

}  // namespace korvane

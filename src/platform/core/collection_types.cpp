// Type objects of the collections: names, and the making of new empty values.
#include "platform/core/collection_types.h"

#include "platform/core/enumeration.h"
#include "platform/core/key_and_value.h"
#include "platform/core/object.h"
#include "platform/core/object_type_core.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/scom_process.h"
#include "platform/core/sort_direction.h"
#include "platform/core/structure.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_array.h"
#include "platform/core/value_list.h"
#include "platform/core/value_table_ds.h"
#include "platform/core/value_table_line.h"
#include "platform/core/value_tree.h"

namespace core {

namespace {

using ValueMaker = HRESULT (*)(IUnknown* outer, const GUID& riid, void** out);

// One row per type, used by index: CollectionTypeObject<N> reads its id, names and maker from row
// N. typeId is a reference, so the GUID it names must have static storage.
struct CollectionType {
    const GUID& typeId;
    TermPair names;
    ValueMaker maker;  // null: values are not made by the type
};

constexpr CollectionType collection_types[] = {
    {type_id_array, {u"Array", u"Массив"}, &create_array_instance},
    {type_id_structure, {u"Structure", u"Структура"}, &create_structure_instance},
    {type_id_key_and_value, {u"KeyAndValue", u"КлючИЗначение"}, nullptr},
    {type_id_value_list, {u"ValueList", u"СписокЗначений"}, &create_value_list_instance},
    {type_id_value_table, {u"ValueTable", u"ТаблицаЗначений"}, &create_value_table_instance},
    {type_id_value_table_row, {u"ValueTableRow", u"СтрокаТаблицыЗначений"}, nullptr},
    {type_id_value_tree, {u"ValueTree", u"ДеревоЗначений"}, &create_value_tree_instance},
};

// Each row gets a class of its own, because create_instance takes only a class and has no argument
// that could carry the row.
template <size_t N>
class CollectionTypeObject final : public Implements<ObjectTypeCore> {
public:
    CollectionTypeObject() { setType(collection_types[N].typeId, collection_types[N].names); }

    InterfacePtr<IValue> createIValue() override {
        InterfacePtr<IValue> value;
        if (ValueMaker maker = collection_types[N].maker) maker(nullptr, IValue::iid, value.putVoid());
        return value;
    }
    bool hasCtor(int parameterCount) override {
        if (collection_types[N].maker == nullptr) return false;
        // Every type with a maker can be made without parameters; only the array also takes one,
        // its size.
        return parameterCount == 0 || (parameterCount == 1 && collection_types[N].typeId == type_id_array);
    }
    // New Array(n): n Undefined elements.
    InterfacePtr<IValue> ctor(const Value* parameters, int count) override {
        // Past this check, a count of 1 can only mean the array, which is why the query for
        // IValueArray below suits the value.
        if (!hasCtor(count)) return nullptr;
        InterfacePtr<IValue> value = createIValue();
        if (count == 1) {
            std::optional<Numeric> n = parameters[0].getNumeric();
            // The lines below dereference n and size, so they depend on these two reports not
            // returning.
            if (!n) ctor_parameter_type_mismatch(0, u"");
            std::optional<int32_t> size = n->tryToInt32();
            if (!size || *size < 0) parameter_value_mismatch(0, u"");
            InterfacePtr<IValueArray> array = value.query<IValueArray>();
            for (int32_t i = 0; i < *size; ++i) array->append(Value());
        }
        return value;
    }
};

// Expands to one register_type_object call per index, in table order.
template <size_t... I>
void register_all(SCOM_Process& process, std::index_sequence<I...>) {
    (register_type_object(process, collection_types[I].typeId, &create_instance<CollectionTypeObject<I>>), ...);
}

}  // namespace

void register_collection_types(SCOM_Process& process) {
    // The index sequence comes from the table's size, so a new row in collection_types is
    // registered without a change here.
    register_all(process, std::make_index_sequence<std::size(collection_types)>());
    register_enumeration_types<sort_direction_enumeration>(process);
}

}  // namespace core

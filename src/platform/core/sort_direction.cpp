// The SortDirection enumeration: its items and the creator of its factory.
#include "platform/core/sort_direction.h"

#include "platform/core/enumeration.h"

namespace core {

namespace {

// Each item ties the numeric value to its English and Russian names.
constexpr EnumValItem sort_direction_items[] = {
    {sort_ascending, {u"Asc", u"Возр"}},
    {sort_descending, {u"Desc", u"Убыв"}},
};

}  // namespace

// The final 2 is the length of sort_direction_items and has to change together with the array.
// create_sort_direction_factory passes this definition on by reference, hence its static lifetime.
const EnumerationDef sort_direction_enumeration{type_id_sort_direction, type_id_sort_direction_factory,
                                                CLSID_SortDirection,    {u"SortDirection", u"НаправлениеСортировки"},
                                                sort_direction_items,   2};

HRESULT create_sort_direction_factory(IUnknown* outer, const GUID& riid, void** out) {
    return create_enum_factory(sort_direction_enumeration, outer, riid, out);
}

}  // namespace core

// The script value SelectionItem (ЭлементВыборки): a snapshot of one row of a record set whose
// columns scripts read as properties, converted to each column's type; values may be put in by
// field id ahead of the stored ones.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/infobase.h"
#include "interfaces/record_set.h"
#include "platform/core/composite_id.h"
#include "platform/core/generic_value.h"

namespace korvane {

inline constexpr core::GUID CLSID_SelectionItemType = core::make_guid("{024E62D6-E6AC-4D91-A510-37B6CBFB3811}");
inline constexpr core::GUID type_id_selection_item = CLSID_SelectionItemType;
inline constexpr core::GUID CLSID_SelectionItem = core::make_guid("{23467C1D-2D06-4805-8A0D-7BDFAB8AE84C}");

struct SelectionColumn {
    int32_t column = 0;         // the column's number in the source row
    core::wstring names[2];     // English and Russian property names
    core::CompositeID fieldId;  // the field the column holds
    core::GUID typeId{};        // the values' type; null: as the row stores them
};

class ISelectionItemInit : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{CE1F95DF-83DB-46F8-A726-FEC1FFB35BBF}");
    // slot 3: copies the source's current row; the infobase is held.
    virtual void init(IInfoBase* infoBase, IRecordReader* source, const std::vector<SelectionColumn>& columns) = 0;
};

class ISelectionItemValues : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{C7E20ADB-7D36-40A1-BD51-10830BD48BE5}");
    // slot 3: every column of that field takes the value.
    virtual void setValueById(const core::CompositeID& id, const core::GenericValue& value) = 0;
    // slot 4: the first column of that field gives the value; Undefined when none has it.
    virtual void getValueById(const core::CompositeID& id, core::GenericValue& out) = 0;
    virtual bool reserved5() = 0;  // slot 5: false
    virtual bool reserved6() = 0;  // slot 6: true
};

}  // namespace korvane

// The value tables of tabular parts as the host's runtime and scripts see them: the table with its
// binding operations, its rows (attached by the table) and the factory that makes rows with one
// shared type object.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/script_runtime_context.h"
#include "platform/core/line_iterator.h"
#include "platform/core/unknown.h"
#include "platform/core/value_table_interfaces.h"

namespace korvane {

inline constexpr core::GUID CLSID_TabularPartValueTable = core::make_guid("{5D005BE9-8780-4896-B704-651DBAC46A40}");
inline constexpr core::GUID CLSID_TabularPartValueTableDef = core::make_guid("{944F9C93-2D25-4AAB-939C-05E6957BF227}");
inline constexpr core::GUID CLSID_TabularPartRowFactory = core::make_guid("{07FF9557-CCFE-4EDD-8546-15760CB9D49F}");
inline constexpr core::GUID CLSID_TabularPartRow = core::make_guid("{700EDFC6-B966-4998-AD07-F43DBEAD0B3C}");

// The id of the virtual LineNumber column, always at index 0; -1 stands for no column.
inline constexpr int32_t line_number_column = -2;

// The table: the platform's table operations (with LineNumber in front of the bound columns), then
// the module's four. The table answers this interface also under the table ids
// core::IValueTableBaseRO::iid and core::IID_ValueTableBaseRW, never under
// core::IValueTableBase::iid: it has no prepare or addColumn.
class ITabularPartValueTable : public core::IValueTableBaseRO {
public:
    static constexpr core::GUID iid = core::IID_ValueTableWriter;
    // 30: the stored columns from the source (IMDColumnSource), titled in the language the
    // context gives (IScriptRuntimeContext, not counted); the binding id is kept for the binder.
    virtual void bindColumns(core::IUnknown* context, core::IUnknown* columnSource, const core::GUID& bindingId,
                             const core::GUID& rowClassId, core::IUnknown* typeObject) = 0;
    virtual void setReadOnly(bool readOnly) = 0;  // 31
    virtual bool isReadOnly() = 0;                // 32
    // 33: rows equal in the group columns become one, totals added up, other columns removed;
    // nothing when an id is in both lists.
    virtual void groupBy(const std::vector<int32_t>& groupIds, const std::vector<int32_t>& totalIds) = 0;
};

// How a table attaches a row object to one of its lines.
class ITabularPartRowAttach : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{51C05CF2-181C-4BA3-9246-3CFE70AED307}");
    virtual void attach(core::IValueTableBaseRO* table, const core::LineIterator& line) = 0;  // slot 3
    virtual const core::LineIterator* lineIterator() = 0;                                     // slot 4
};

// What a row's value answers as its type.
class ITypeObjectSetter : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{D51D6B14-3F6E-435E-B923-1FBE486E47D7}");
    virtual void setTypeObject(core::IUnknown* typeObject) = 0;  // slot 3
};

// The row factory's set-up: the class of the type object its rows share, and a second id kept
// for the caller.
class IRowFactoryInit : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{CD75EF2C-FCC5-4CBE-8F0A-26BD3ADD2EC5}");
    virtual void init(const core::GUID& typeClassId, const core::GUID& second) = 0;  // slot 3
};

}  // namespace korvane

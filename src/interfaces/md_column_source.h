// The column source of tabular parts: the children of one class of a metadata object as the
// column list of a tabular-part value table, and the events by which it tells its sinks that the
// columns changed.
#pragma once

#include <cstdint>

#include "interfaces/md_object.h"
#include "platform/core/composite_id.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

inline constexpr core::GUID CLSID_MDColumnSource = core::make_guid("{39A9CB02-78E5-4FEB-A03E-1A2F4211C851}");

// One column: the names in languages 0 and 1, the title, the value type.
struct MDColumnInfo {
    core::wstring names[2];
    core::wstring title;
    core::TypeDomainPattern type;
};

class IMDColumnSource : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{EC9E1656-A29A-4864-B73B-C02C7E9D6A10}");
    virtual int32_t columnCount() = 0;                                 // slot 3
    virtual void columnId(core::CompositeID& out, int32_t index) = 0;  // slot 4: the child's id
    // slot 5: false (out untouched) when the id names no typed child of the column class; an empty
    // language code stands for the configuration's default language.
    virtual bool fillColumnInfo(const core::CompositeID& id, MDColumnInfo& out, const core::wstring& languageCode) = 0;
};

// What the owner of the columns binds the source with.
class IMDColumnSourceBinding : public IMDColumnSource {
public:
    static constexpr core::GUID iid = core::make_guid("{9D22C036-5341-469D-A014-0F4972805EB8}");
    static bool also_answers(const core::GUID& riid) { return riid == IMDColumnSource::iid; }
    // slot 6: the columns become the owner's children of that class (the owner is counted).
    virtual void attach(IMDObject* owner, const core::GUID& columnClassId) = 0;
};

// The outgoing interface of a column source. Kinds: 0 a column's Type changed, 1 a column was
// added, 2 a column was removed (with the column's id), 3 the owner changed (the null id).
class IMDColumnSourceEvents : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{D415600F-175F-42B1-B010-624D25F9A72F}");
    virtual void onColumnsChanged(int32_t kind, const core::GUID* id) = 0;  // slot 3
};

}  // namespace korvane

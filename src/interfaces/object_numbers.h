// IObjectNumbers: numbers that are never reused, and names made of a purpose and a number, for
// pairs of an object id and a purpose, kept in the file "DBNames".
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/db_schema.h"
#include "platform/core/guid.h"
#include "platform/core/unknown.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace korvane {

struct ObjectNumberEntry {
    core::wstring name;
    uint32_t number = 0;
};

class IObjectNumbers : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{754F6A62-3AB9-46C6-99D5-E508D8DF183F}");
    // The files "DBNames" and "DBNames.New" under `base`; then load.
    virtual void init(const core::URL& base, bool writable) = 0;  // slot 3
    // On a miss a writable registry adds the pair; a read-only one answers "" and 0.
    virtual void nameOf(core::wstring& out, const core::GUID& id,
                        const core::wstring& purpose) = 0;                              // slot 4
    virtual uint32_t numberOf(const core::GUID& id, const core::wstring& purpose) = 0;  // slot 5
    virtual void entryOf(ObjectNumberEntry& out, const core::GUID& id,
                         const core::wstring& purpose) = 0;                             // slot 6
    virtual void emptyList(std::vector<ObjectNumberEntry>& out, int32_t argument) = 0;  // slot 7
    // Forgets the pairs whose names the schema no longer uses (the null id's names stay).
    virtual void purge(IDBSchema* schema) = 0;  // slot 8
    virtual void save() = 0;                    // slot 9: writes "DBNames.New"
    virtual void commit() = 0;                  // slot 10: "DBNames.New" becomes "DBNames"
    virtual void discard() = 0;                 // slot 11: removes "DBNames.New"
    virtual void load() = 0;                    // slot 12: reads "DBNames"
};

inline constexpr core::GUID CLSID_ObjectNumberRegistry = core::make_guid("{D95A8A60-3722-4258-96C1-87789FCE9CBF}");

}  // namespace korvane

// The physical schema as other folders see it: type components and the schema, table, field and
// index interfaces.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

// The kind of one type alternative; the codes are stored in schema lists and record sets.
enum SqlTypeKind : int32_t {
    sql_kind_none = 0,
    sql_undefined = 1,
    sql_boolean = 2,
    sql_numeric = 3,
    sql_datetime = 4,
    sql_string = 5,
    sql_binary = 6,
    sql_rowversion = 7,
    sql_ref = 8,
    sql_any_kind = 9,  // the any-reference kind of the statement side
};

// What a REF component refers to.
enum RefKind : int32_t {
    ref_kind_none = 0,
    ref_dangling = 1,  // a named table that is absent or cannot be referred to
    ref_self = 2,      // the record's own key
    ref_table = 3,     // a record of the named table
    ref_any = 4,       // a record of any table, stored with the table's number
};

// One alternative of a field type.
struct SqlTypeComponent {
    int32_t kind = sql_kind_none;
    int32_t length = 0;  // digits of NUMERIC, characters of STRING, bytes of BINARY; 0 = unlimited
    int32_t scale = 0;
    uint8_t varying = 0;
    uint8_t flag = 0;  // set by the statement side only; never persisted
    core::wstring refTable;
    int32_t refKind = ref_kind_none;

    SqlTypeComponent() = default;
    // Keeps only what the kind uses; the rest stays zero or empty.
    SqlTypeComponent(int32_t kind_, int32_t length_, int32_t scale_, bool varying_, uint8_t flag_,
                     core::wstring refTable_, int32_t refKind_)
        : kind(kind_), flag(flag_) {
        if (kind == sql_numeric) {
            length = length_;
            scale = scale_;
        } else if (kind == sql_string || kind == sql_binary) {
            length = length_;
            varying = varying_ ? 1 : 0;
        } else if (kind == sql_ref) {
            length = length_;
            refTable = std::move(refTable_);
            refKind = refKind_;
        }
    }

    bool isDefined() const { return kind != sql_undefined; }
    bool isSelfRef() const { return kind == sql_ref && refKind == ref_self; }
    bool isAnyRef() const { return kind == sql_ref && refKind == ref_any; }

    friend bool operator==(const SqlTypeComponent&, const SqlTypeComponent&) = default;
};

using SqlType = std::vector<SqlTypeComponent>;

class IDBTable;

class IDBField : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{E9A390A5-7374-427B-9547-CFF39C61FB64}");
    virtual const core::wstring& name() const = 0;  // slot 3
    virtual const SqlType& type() const = 0;        // slot 4
    virtual bool isSelfRef() const = 0;             // slot 5
    virtual bool nullable() const = 0;              // slot 6
};

class IDBIndex : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{3177747D-3F8E-4688-B567-77422AD51C9E}");
    virtual const core::wstring& name() const = 0;                                // slot 3
    virtual bool unique() const = 0;                                              // slot 4
    virtual const std::vector<core::InterfacePtr<IDBField>>& fields() const = 0;  // slot 5
    virtual IDBField* fieldByName(const core::wstring& name) const = 0;           // slot 6
};

class IDBTable : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{2A45295C-D3FD-4CE0-81EF-C9F06A654CF2}");
    virtual const core::wstring& name() const = 0;                                 // slot 3
    virtual int32_t nested() const = 0;                                            // slot 4
    virtual int32_t tableNumber() const = 0;                                       // slot 5
    virtual const std::vector<core::InterfacePtr<IDBField>>& fields() const = 0;   // slot 6
    virtual IDBField* fieldByName(const core::wstring& name) const = 0;            // slot 7
    virtual const std::vector<core::InterfacePtr<IDBTable>>& tables() const = 0;   // slot 8
    virtual IDBTable* tableByName(const core::wstring& name) const = 0;            // slot 9
    virtual const std::vector<core::InterfacePtr<IDBIndex>>& indexes() const = 0;  // slot 10
    virtual IDBIndex* indexByName(const core::wstring& name) const = 0;            // slot 11
    virtual IDBTable* parent() const = 0;                                          // slot 12
};

class IDBSchema : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{CEB95907-40D3-412D-A390-579AF427D1B5}");
    virtual const std::vector<core::InterfacePtr<IDBTable>>& tables() const = 0;  // slot 3
    virtual IDBTable* tableByNumber(int32_t number) const = 0;                    // slot 4
    virtual IDBTable* tableByName(const core::wstring& name) const = 0;           // slot 5
};

// The class id of the schema.
inline constexpr core::GUID CLSID_DBSchema = core::make_guid("{00BCEC39-D4CA-4C7E-BD49-5AF7D1576A65}");

}  // namespace korvane

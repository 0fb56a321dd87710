// korvane::DBField: one field of a schema table, with its composite type.
#pragma once

#include "interfaces/db_schema.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/object.h"

namespace korvane {

class DBField : public core::Implements<IDBField> {
public:
    static core::InterfacePtr<DBField> create();
    static DBField* from(IDBField* field) { return static_cast<DBField*>(field); }
    static const DBField* from(const IDBField* field) { return static_cast<const DBField*>(field); }

    // IDBField
    const core::wstring& name() const override { return name_; }
    const SqlType& type() const override { return type_; }
    bool isSelfRef() const override { return isSelfRef_; }
    bool nullable() const override { return nullable_; }

    void init(core::wstring name, IDBTable* owner);
    void setName(core::wstring name) { name_ = std::move(name); }
    IDBTable* owner() const { return owner_; }
    void setOwner(IDBTable* owner) { owner_ = owner; }

    // Adds an alternative to the type, keeping kinds ascending; false (nothing changed) when the
    // type cannot take it: REF SELF and ROWVERSION stand alone, each kind at most once, and an
    // unlimited STRING or BINARY only as the first alternative.
    bool addTypeComponent(const SqlTypeComponent& component);
    // Adds an alternative without the checks (for the schema loader), in kind order.
    void insertTypeComponent(const SqlTypeComponent& component);
    // False (nothing changed) for a type with REF SELF or ROWVERSION.
    bool setNullable();
    void setNullableFlag(bool nullable) { nullable_ = nullable; }
    void setSelfRef(bool selfRef) { isSelfRef_ = selfRef; }
    // For the schema's reference walks, which retarget or loosen REF alternatives in place.
    SqlType& mutableType() { return type_; }

    // The brace-list form: {name, nullable, {count, {letter, length | varying << 31, scale,
    // referenced table, reference kind}...}}.
    void saveTo(core::ListOutStream& out) const;
    void loadFrom(core::ListInStream& in);

    int32_t columnPosition() const { return columnPosition_; }
    void setColumnPosition(int32_t position) { columnPosition_ = position; }

    // The number of physical columns of the field: the type column, one per defined component and
    // one more per any-reference.
    int32_t physicalColumnCount() const;
    bool hasTypeColumn() const;
    bool hasKindSuffixes() const { return type_.size() >= 2; }

private:
    core::wstring name_;
    SqlType type_;
    bool isSelfRef_ = false;
    bool nullable_ = false;
    int32_t columnPosition_ = 0;
    IDBTable* owner_ = nullptr;  // not counted: the table owns its fields
};

}  // namespace korvane

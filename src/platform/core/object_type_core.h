// core::ObjectTypeCore: the IType part of the type object of an object type, with the platform's
// default answers; and the registration of type objects with a process.
#pragma once

#include "platform/core/class_record.h"
#include "platform/core/itype.h"
#include "platform/core/term_string.h"

namespace core {

class SCOM_Process;

// List it in core::Implements<...>; the class's constructor gives the type id (which is also the
// type class's id) and the type's names with setType. Code Object (100); the name by language (null outside 0/1);
// presentation the name in the process language; not a component type; values mutable; no values made and no
// constructor unless a class overrides createIValue / hasCtor / ctor.
class ObjectTypeCore : public IType {
public:
    static constexpr GUID iid = IType::iid;

    ObjectTypeCore() = default;

    int32_t getTypeCode() override;
    const GUID* getTypeID() override { return &typeId_; }
    const char16_t* getTypeString(int language) override { return term_string(names_, language); }
    bool getString(wstring& out) override;
    bool isCOMType() override { return false; }
    bool isValueMutable() override { return true; }
    InterfacePtr<IValue> createIValue() override { return nullptr; }
    bool hasCtor(int) override { return false; }
    InterfacePtr<IValue> ctor(const Value*, int) override { return nullptr; }

    const TermPair& names() const { return names_; }

protected:
    ~ObjectTypeCore() = default;
    void setType(const GUID& typeId, const TermPair& names) {
        typeId_ = typeId;
        names_ = names;
    }

private:
    GUID typeId_;
    TermPair names_{nullptr, nullptr};
};

// Registers `creator` as the maker of the type object of `typeId` with `process` (its
// registerType with a class object over the creator); S_FALSE when the id is taken already.
HRESULT register_type_object(SCOM_Process& process, const GUID& typeId, InstanceCreator creator);

}  // namespace core

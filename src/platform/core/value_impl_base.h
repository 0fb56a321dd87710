// core::ValueImplBase: the IValue part of a value object of a registered type.
#pragma once

#include <atomic>

#include "platform/core/object_value_core.h"

namespace core {

// List it in core::Implements<...> (instead of ObjectValueCore); the class's constructor gives the
// type id with setTypeId (parts of Implements are default-constructed). getIType
// finds the type object through the current process once and holds it (one atomic pointer rather
// than a lock: value objects are made in numbers); getString presents the value by its type's name
// in the process language. The rest are ObjectValueCore's answers.
class ValueImplBase : public ObjectValueCore {
public:
    ValueImplBase() = default;

    InterfacePtr<IType> getIType() override;
    bool getString(wstring& out) override;

    const GUID& typeId() const { return typeId_; }

protected:
    ~ValueImplBase();
    void setTypeId(const GUID& typeId) { typeId_ = typeId; }

private:
    GUID typeId_;
    std::atomic<IType*> type_{nullptr};  // one reference held once found
};

}  // namespace core

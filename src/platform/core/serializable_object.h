// ISerializableObject: a component object that saves itself into and loads itself from a
// persistence storage, and names the class id under which it is re-created.
#pragma once

#include "platform/core/unknown.h"

namespace core {

class IOutPersistenceStorage;
class IInPersistenceStorage;

class ISerializableObject : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{45B81B41-9540-11D4-9427-008048DA11F9}");
    // slot 3: the class id, valid while the object is held.
    virtual const GUID* classId() = 0;
    virtual void save(IOutPersistenceStorage* storage) = 0;  // slot 4
    virtual void load(IInPersistenceStorage* storage) = 0;   // slot 5
};

}  // namespace core

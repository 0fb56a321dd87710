// The interfaces of script enumerations: the factory, the value type's factory access, and the
// persistence of enumeration values.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/unknown.h"
#include "platform/core/value.h"

namespace core {

class IInPersistenceStorage;
class IOutPersistenceStorage;

class IEnumValFactory : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A89A27EA-9190-4F45-BA27-B6A3287E26A8}");
    virtual Value getValue(int32_t ordinal) = 0;          // slot 3: Undefined when none
    virtual void getValues(std::vector<Value>& out) = 0;  // slot 4: cleared, then list order
};

// Answered by the value type object: a new factory of its enumeration.
class IEnumValTypeFactory : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{53E74331-6764-4F49-A1FC-A007732F6F6E}");
    virtual InterfacePtr<IEnumValFactory> enumValFactory() = 0;  // slot 3
};

// Answered by the value type object: reads a value written by IEnumValWriter; ListStreamException
// for a malformed block or an ordinal the enumeration lacks.
class IEnumValReader : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{DDC6DDF5-4996-4922-BB27-DB01305608D0}");
    virtual Value deserialize(IInPersistenceStorage* storage) = 0;  // slot 3
};

// Answered by each value: writes the block {ordinal}.
class IEnumValWriter : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{2EEB0B49-B2E0-4525-BB46-993E6267AAF2}");
    virtual void serialize(IOutPersistenceStorage* storage) = 0;  // slot 3
};

}  // namespace core

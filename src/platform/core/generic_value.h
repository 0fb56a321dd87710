// core::GenericValue: the value holder of script arguments and results, with its saved form.
#pragma once

#include "platform/core/value.h"

namespace core {

class IInPersistenceStorage;
class IOutPersistenceStorage;
class ListInStream;
class ListOutStream;

// The category of value classes whose object form the generic value reader may re-create by class
// id, beside the classes registered as script value types (their class records list it).
inline constexpr GUID CATID_PersistentValueClass = make_guid("{C4DC153B-AC3E-4B4B-9C49-455F574EF916}");

// A Value that can be saved in the generic value form:
//   {0} Undefined, {1} Null, {2,true|false}, {3,number}, {4,"text"},
//   {5,YYYYMMDDhhmmss} or {5,YYYYMMDDhhmmss,ticks} when the date has a fraction of a second,
//   {100,class id,<the object's own block>} for an object that saves itself (ISerializableObject).
// Objects need a persistence storage (they write into it and may add binary objects); saving an
// object value through a bare stream, or an object that cannot save itself, raises core::Exception.
// Loading re-creates an object by its class id through the current process.
// Values inside values (a list of lists...) are read and written no deeper than
// `value_nesting_limit` levels, and no deeper than the thread's stack allows (stack_room.h; the
// message then names the thread's stack as the reason): a deeper form is refused with a
// ListStreamException (reading) or an Exception (writing), never a stack overflow, whatever text
// a script hands in.
inline constexpr int value_nesting_limit = 1000;

// The most levels of values inside values that the last read or write of a value on this thread
// went through (1 for a plain value). A reader needs more of the stack per level than a writer:
// a writer that went deep checks by reading that the form it wrote reads back on its thread.
int value_levels_reached();

class GenericValue : public Value {
public:
    using Value::Value;
    GenericValue() = default;
    GenericValue(const Value& v) : Value(v) {}

    void serialize(IOutPersistenceStorage* storage) const { serialize(storage, *this); }
    static void serialize(IOutPersistenceStorage* storage, const Value& value);
    // Raises ListStreamException for a malformed form or a class the process cannot create; the
    // value is unchanged then.
    void deserialize(IInPersistenceStorage* storage) { deserialize(storage, *this); }
    static void deserialize(IInPersistenceStorage* storage, Value& value);

    // The same for values without objects, on a bare stream.
    void serialize(ListOutStream& out) const { serialize(out, *this); }
    static void serialize(ListOutStream& out, const Value& value);
    void deserialize(ListInStream& in);
    static Value deserializeValue(ListInStream& in);
};

}  // namespace core

// core::GenericValue: the generic saved form of values, objects included.
#include "platform/core/generic_value.h"

#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/guid_text.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/serializable_object.h"
#include "platform/core/stack_room.h"
#include "platform/core/value_class.h"

namespace core {

namespace {

// The levels of values inside values that this thread is reading or writing: an object's own block
// reads or writes its values through the same routines, so each level passes here once. The
// deepest level the outermost read or write went through is kept for value_levels_reached.
thread_local int value_levels = 0;
thread_local int deepest_levels = 0;

// Counts one level for as long as it lives. The destructor also runs when an exception passes
// through, so a refused or malformed value leaves the counter balanced for the next call on this
// thread. A copy would count down without having counted up, hence the deleted copies.
class ValueLevel {
public:
    ValueLevel() {
        // Only the outermost value starts a new measurement; nested ones just raise the maximum,
        // which stays readable after the counter is back at 0.
        if (value_levels == 0) deepest_levels = 0;
        if (++value_levels > deepest_levels) deepest_levels = value_levels;
    }
    ~ValueLevel() { --value_levels; }
    ValueLevel(const ValueLevel&) = delete;
    ValueLevel& operator=(const ValueLevel&) = delete;

    // Why this level is one too many (for the limit or for the stack left), or the empty text.
    static wstring tooDeep() {
        // The current level is already counted, so level 1000 passes and level 1001 is refused.
        if (value_levels > value_nesting_limit)
            return u"the value is nested too deeply (more than " + decimal(value_nesting_limit) + u" levels)";
        if (stack_short(value_levels)) return u"the value is nested too deeply for the stack of this thread";
        return {};
    }
};

// Writes one value as a list of its type code and its data. An object's save may come back here
// for the values it holds, one level deeper.
void write_value(ListOutStream& out, IOutPersistenceStorage* storage, const Value& value) {
    const ValueLevel level;
    if (wstring deep = ValueLevel::tooDeep(); !deep.empty()) throw Exception(std::move(deep));
    Type::Code code = value.typeCode();
    InterfacePtr<ISerializableObject> object;
    // Checked before the list is opened, so an object refused here leaves no half-written list of
    // its own. The bare-stream overloads pass a null storage and therefore end here for objects.
    if (code == Type::Object) {
        object = value.getObject<ISerializableObject>();
        if (!object || storage == nullptr) throw Exception(u"a value of this type cannot be saved");
    }
    out.putBeginOfList();
    out.put(static_cast<int>(code));
    switch (code) {
        case Type::Boolean: out.put(*value.getBoolean()); break;
        case Type::Number: out.put(*value.getNumeric()); break;
        case Type::String: out.put(*value.getString()); break;
        case Type::Date: {
            Date d = *value.getDate();
            out.putRaw(d.toString());
            // The ticks are left out for a whole second; read_date tells the two forms apart by
            // whether an item follows.
            if (d.fractionTicks() != 0) out.put(d.fractionTicks());
            break;
        }
        case Type::Object:
            // The class id must come before the object's block, since read_object needs it to
            // create the object that loads the block.
            out.put(*object->classId());
            object->save(storage);
            break;
        default: break;
    }
    out.putEndOfList();
}

Date read_date(ListInStream& in) {
    // Taken before the token is read, so that an error points at the start of the date and not
    // behind it.
    int64_t at = in.position();
    wstring text = in.getRawToken();
    Date d;
    try {
        d = Date::fromString(text);
    } catch (const Exception& e) {
        // Turns the plain error of the date parser into a stream error that carries the position.
        throw ListStreamException(e.text(), at);
    }
    if (!in.hasMoreItems()) return d;
    at = in.position();
    int fraction = in.getInt();
    // The fraction must stay below one full second, or adding it would move the date into another
    // second.
    if (fraction < 0 || fraction >= static_cast<int>(Date::ticks_per_second))
        throw ListStreamException(u"bad fraction of a second", at);
    return Date::fromTicks(d.ticks() + static_cast<uint64_t>(fraction));
}

Value read_object(ListInStream& in, IInPersistenceStorage* storage) {
    int64_t at = in.position();
    GUID classId = in.getGUID();
    if (storage == nullptr) throw ListStreamException(u"a saved object needs a persistence storage", at);
    InterfacePtr<ISerializableObject> object;
    SCOM_Process* process = current_process();
    // Stored text must not create whatever class it names: only value classes are made.
    if (process == nullptr || !is_value_class(*process, classId))
        throw ListStreamException(u"the saved object's class " + to_string(classId) + u" is no value class", at);
    // Both a negative result and a null object count as failure, so load is never called on null.
    if (process->createObject(classId, ISerializableObject::iid, object.putVoid()) < 0 || !object)
        throw ListStreamException(u"cannot create the saved object of class " + to_string(classId), at);
    // The object must read exactly the block it saved: read_value expects the closing brace right
    // after it.
    object->load(storage);
    return Value(object);
}

// Mirrors write_value: it opens the list, lets the type code choose how the data is read, and
// closes the list. The level is counted before anything is read, so a value nested too deeply is
// refused before its list is opened.
Value read_value(ListInStream& in, IInPersistenceStorage* storage) {
    const ValueLevel level;
    if (wstring deep = ValueLevel::tooDeep(); !deep.empty()) throw ListStreamException(std::move(deep), in.position());
    in.getBeginOfList();
    int64_t at = in.position();
    Value result;
    switch (in.getInt()) {
        case Type::Undefined: break;
        case Type::Null: result = Value::null(); break;
        case Type::Boolean: result = Value(in.getBool()); break;
        case Type::Number: result = Value(in.getNumeric()); break;
        case Type::String: result = Value(in.getString()); break;
        case Type::Date: result = Value(read_date(in)); break;
        case Type::Object: result = read_object(in, storage); break;
        default: throw ListStreamException(u"unknown kind of value", at);
    }
    in.getEndOfList();
    return result;
}

}  // namespace

// Holds after a failed read or write too, and then includes the level that was refused. A list of
// plain values that go through these routines gives 2.
int value_levels_reached() { return deepest_levels; }

void GenericValue::serialize(IOutPersistenceStorage* storage, const Value& value) {
    if (storage == nullptr) throw Exception(u"no storage to save a value into");
    write_value(storage->stream(), storage, value);
}

void GenericValue::deserialize(IInPersistenceStorage* storage, Value& value) {
    if (storage == nullptr) throw Exception(u"no storage to load a value from");
    // The value is built completely before it is assigned, so an exception leaves the caller's
    // value as it was.
    value = read_value(storage->stream(), storage);
}

void GenericValue::serialize(ListOutStream& out, const Value& value) { write_value(out, nullptr, value); }

// The cast picks the assignment of the base class, because read_value returns a plain Value.
void GenericValue::deserialize(ListInStream& in) { static_cast<Value&>(*this) = read_value(in, nullptr); }

Value GenericValue::deserializeValue(ListInStream& in) { return read_value(in, nullptr); }

}  // namespace core

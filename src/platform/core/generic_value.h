// core::GenericValue: the value holder of script arguments and results, with its brace-list form.
#pragma once

#include "platform/core/value.h"

namespace core {

class ListInStream;
class ListOutStream;

// A Value that can be saved in the generic value form:
//   {0} Undefined, {1} Null, {2,true|false}, {3,number}, {4,"text"},
//   {5,YYYYMMDDhhmmss} or {5,YYYYMMDDhhmmss,ticks} when the date has a fraction of a second.
// Object values have no generic form yet: saving one raises core::Exception.
class GenericValue : public Value {
public:
    using Value::Value;
    GenericValue() = default;
    GenericValue(const Value& v) : Value(v) {}

    void serialize(ListOutStream& out) const;
    // Raises ListStreamException for a malformed form; the value is unchanged then.
    void deserialize(ListInStream& in);

    static void serialize(ListOutStream& out, const Value& value);
    static Value deserializeValue(ListInStream& in);
};

}  // namespace core

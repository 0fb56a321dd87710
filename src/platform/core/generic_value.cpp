// core::GenericValue: the generic brace-list form of values.
#include "platform/core/generic_value.h"

#include "platform/core/exception.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"

namespace core {

void GenericValue::serialize(ListOutStream& out) const { serialize(out, *this); }

void GenericValue::deserialize(ListInStream& in) { static_cast<Value&>(*this) = deserializeValue(in); }

void GenericValue::serialize(ListOutStream& out, const Value& value) {
    Type::Code code = value.typeCode();
    if (code == Type::Object) throw Exception(u"a value of this type cannot be saved");
    out.putBeginOfList();
    out.put(static_cast<int>(code));
    switch (code) {
        case Type::Boolean: out.put(*value.getBoolean()); break;
        case Type::Number: out.put(*value.getNumeric()); break;
        case Type::String: out.put(*value.getString()); break;
        case Type::Date: {
            Date d = *value.getDate();
            out.putRaw(d.toString());
            if (d.fractionTicks() != 0) out.put(d.fractionTicks());
            break;
        }
        default: break;
    }
    out.putEndOfList();
}

Value GenericValue::deserializeValue(ListInStream& in) {
    in.getBeginOfList();
    int64_t at = in.position();
    Value result;
    switch (in.getInt()) {
        case Type::Undefined: break;
        case Type::Null: result = Value::null(); break;
        case Type::Boolean: result = Value(in.getBool()); break;
        case Type::Number: result = Value(in.getNumeric()); break;
        case Type::String: result = Value(in.getString()); break;
        case Type::Date: {
            at = in.position();
            wstring text = in.getRawToken();
            Date d;
            try {
                d = Date::fromString(text);
            } catch (const Exception& e) {
                throw ListStreamException(e.text(), at);
            }
            if (in.hasMoreItems()) {
                at = in.position();
                int fraction = in.getInt();
                if (fraction < 0 || fraction >= static_cast<int>(Date::ticks_per_second))
                    throw ListStreamException(u"bad fraction of a second", at);
                d = Date::fromTicks(d.ticks() + static_cast<uint64_t>(fraction));
            }
            result = Value(d);
            break;
        }
        default: throw ListStreamException(u"unknown kind of value", at);
    }
    in.getEndOfList();
    return result;
}

}  // namespace core

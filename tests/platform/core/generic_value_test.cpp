// core::GenericValue: the generic brace-list form of values.
#include <gtest/gtest.h>

#include "platform/core/generic_value.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"

namespace {

using namespace core;

template <class T>
wstring saved(const T& item) {
    ListOutStream out;
    item.serialize(out);
    return out.text();
}

TEST(GenericValueTest, BraceListFormRoundTrips) {
    struct Case {
        Value value;
        const char16_t* form;
    };
    const Case cases[] = {
        {Value(), u"{0}"},
        {Value::null(), u"{1}"},
        {Value(true), u"{2,true}"},
        {Value(false), u"{2,false}"},
        {Value(Numeric::fromAscii("-12.125")), u"{3,-12.125}"},
        {Value(u"say \"hi\", {ok}"), u"{4,\"say \"\"hi\"\", {ok}\"}"},
        {Value(Date(2004, 2, 29, 13, 14, 15)), u"{5,20040229131415}"},
        {Value(Date(2004, 2, 29, 13, 14, 15) + DateSpan(42)), u"{5,20040229131415,42}"},
        {Value(Date()), u"{5,00010101000000}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saved(GenericValue(c.value)), c.form);
        ListInStream in{wstring(c.form)};
        GenericValue read(u"previous");
        read.deserialize(in);
        EXPECT_EQ(read, GenericValue(c.value)) << to_utf8(c.form);
    }
}

TEST(GenericValueTest, BadFormsAreRejected) {
    const char16_t* cases[] = {u"{}", u"{6}", u"{100}", u"{2,\"x\"}", u"{3,1e5}", u"{5,2004}",
                               u"{5,20040229131415,10000}", u"{5,20040229131415,-1}", u"{4,1}"};
    for (const char16_t* text : cases) {
        ListInStream in{wstring(text)};
        GenericValue v(7);
        EXPECT_THROW(v.deserialize(in), ListStreamException) << to_utf8(text);
        EXPECT_EQ(v, Value(7));
    }
}

}  // namespace

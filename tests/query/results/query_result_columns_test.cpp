// The columns collection of a result and its column values: Count, Get, Find, IndexOf, the
// columns as properties, keyed access and enumeration; Name, Width and ValueType of a column.
#include "query/results/query_result_columns.h"

#include <gtest/gtest.h>

#include "platform/core/collection_interfaces.h"
#include "platform/core/enumerator.h"
#include "platform/core/key_and_value.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_description_value.h"
#include "query/results/query_result_column.h"
#include "query/results/result_fixtures.h"

namespace korvane::query {
namespace {

using korvane::testing::make_typed_result;
using korvane::testing::ScriptCall;
using korvane::testing::str;

// ScriptCall::run selects a method by number, so these four must follow the collection's own
// method order. VisibleColumnsAreProperties checks two of them against findMethod.
constexpr int32_t method_count = 0;
constexpr int32_t method_index_of = 1;
constexpr int32_t method_find = 2;
constexpr int32_t method_get = 3;

core::TypeDomainPattern date_time_pattern() { return core::TypeDomainPattern(core::type_id_date); }

// Three types in one pattern: a string of 5, a boolean and a date. The expected width of the
// column that uses it is 19, the same as that of the plain date column, not the string's 5.
core::TypeDomainPattern composite_pattern() {
    core::TypeDomainPattern pattern = korvane::testing::string_pattern(5);
    pattern.add(core::type_id_boolean);
    pattern.add(core::type_id_date);
    return pattern;
}

// The platform's pair and enumerator classes as the host registers them, counting what is made
// of each through the process.
int pairs_made = 0;
// The class records take plain function addresses, which leaves no object to hold the counts. They
// live at namespace scope, outlast a test and have to be zeroed in SetUp.
int enumerators_made = 0;
core::HRESULT make_counted_pair(core::IUnknown* outer, const core::GUID& riid, void** out) {
    // Counted before the instance is made, so a creation that failed would be counted too.
    ++pairs_made;
    return core::create_key_and_value_instance(outer, riid, out);
}
core::HRESULT make_counted_enumerator(core::IUnknown* outer, const core::GUID& riid, void** out) {
    ++enumerators_made;
    return core::create_enumerator_instance(outer, riid, out);
}
// The records keep the platform's own class ids, so code that asks the process for a pair or an
// enumerator gets it through the counting functions, with no change on its side.
const core::SCOM_ClassRecord counted_pair_record = core::make_class_record(core::CLSID_KeyAndValue, &make_counted_pair);
const core::SCOM_ClassRecord counted_enumerator_record =
    core::make_class_record(core::CLSID_Enumerator, &make_counted_enumerator);

class ResultColumnsTest : public korvane::testing::ModuleClassesTest {
protected:
    void SetUp() override {
        ModuleClassesTest::SetUp();
        // process_ comes from the base fixture, so the registration follows that fixture's SetUp.
        process_->registerClass(counted_pair_record);
        process_->registerClass(counted_enumerator_record);
        pairs_made = 0;
        enumerators_made = 0;
        // Four columns, but a visible count of 3: column 3, Hidden, exists in the result and lies
        // past the visible ones. The tests below rely on that gap to tell the lookups that stop at
        // the count from those that do not.
        result_ = make_typed_result({{u"Name", korvane::testing::string_pattern(0)},
                                     {u"When", date_time_pattern()},
                                     {u"Either", composite_pattern()},
                                     {u"Hidden", korvane::testing::string_pattern(3)}},
                                    3, {{str(u"a"), korvane::testing::day(2020, 1, 2), str(u"b"), str(u"c")}});
    }
    void TearDown() override {
        // The result is let go before the base fixture tears down, so that it does not outlive
        // what that fixture set up.
        result_ = nullptr;
        ModuleClassesTest::TearDown();
    }

    // Reads property 0 of the result and casts the interface down to the concrete class. The cast
    // is unchecked and holds just because property 0 is known to be a QueryResultColumns.
    core::InterfacePtr<QueryResultColumns> columnsOf(QueryResultData& result) {
        core::GenericValue value;
        EXPECT_TRUE(result.getPropVal(0, value));
        auto indexed = value.getObject<core::IIndexedValues>();
        return core::InterfacePtr<QueryResultColumns>(static_cast<QueryResultColumns*>(indexed.get()));
    }

    // Gives a marker text when the value is no column or its name cannot be read, so a wrong
    // result shows up as a failed comparison and not as a null dereference.
    static core::wstring nameOf(const core::Value& column) {
        auto context = column.getObject<core::IContext>();
        core::GenericValue name;
        if (!context || !context->getPropVal(0, name)) return u"<none>";
        return name.stringOrEmpty();
    }

    // Reads the number through the column's reference interface, which works for the hidden column
    // too, where nameOf would give the marker. A value without that interface gives -1.
    static int32_t numberOf(const core::Value& column) {
        auto ref = column.getObject<IQueryResultColumnRef>();
        return ref ? ref->columnNumber() : -1;
    }

    core::InterfacePtr<QueryResultData> result_;
};

// One table covers success and three kinds of error. Each exception type has its own handler,
// which checks that the case expected that outcome, so an error of the wrong kind fails there.
TEST_F(ResultColumnsTest, GetConvertsTheNumberAndTestsItsInteger) {
    auto columns = columnsOf(*result_);
    enum Outcome { column, bad_index, type_mismatch, out_of_range };
    struct Case {
        core::Value index;
        Outcome outcome;
        const char16_t* name;  // the column read
    };
    // With a count of 3 the valid numbers are 0 to 2. A fraction is dropped, so 1.7 reads column
    // 1, yet -0.5 does not turn into 0 and is a bad index. Text is a type mismatch even when it
    // reads as a number.
    const Case cases[] = {
        {core::Value(0), column, u"Name"},
        {core::Value(2), column, u"Either"},
        {core::Numeric::fromAscii("1.7"), column, u"When"},
        {core::Numeric::fromAscii("-0.5"), bad_index, nullptr},
        {core::Value(-1), bad_index, nullptr},
        {core::Value(3), bad_index, nullptr},  // Count: the hidden column is not reached
        {core::Numeric::fromAscii("2147483647"), bad_index, nullptr},
        // Beyond 32 bits the number's conversion to an integer refuses it.
        {core::Numeric::fromAscii("4294967296"), out_of_range, nullptr},
        {core::Numeric::fromAscii("-4294967296"), out_of_range, nullptr},
        {core::Value(u"0"), type_mismatch, nullptr},
        {core::Value(), type_mismatch, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.index.toText()));
        ScriptCall call{{c.index}, {}};
        try {
            ASSERT_TRUE(call.run(*columns, method_get));
            // Stops a case that should have failed but returned. The error cases have a null name,
            // which the comparison below must not receive.
            ASSERT_EQ(c.outcome, column);
            EXPECT_EQ(nameOf(call.result), c.name);
        } catch (const core::ParameterException& error) {
            EXPECT_EQ(c.outcome, type_mismatch);
            // Parameter positions count from 0, so the single argument of Get is reported as 0.
            EXPECT_EQ(error.parameter(), 0);
        } catch (const core::ContextException& error) {
            EXPECT_EQ(c.outcome, bad_index);
            EXPECT_EQ(error.kind(), core::ContextException::bad_index_kind);
            EXPECT_EQ(error.text(), core::collect_error_bad_index());
        } catch (const core::NumericException& error) {
            EXPECT_EQ(c.outcome, out_of_range);
            EXPECT_EQ(error.code(), core::NumericException::out_of_range);
        }
    }
}

// With no columns even number 0 is past the end, so Get raises the same bad index error as for a
// number that is too large, while Count still answers 0.
TEST_F(ResultColumnsTest, GetOnAResultWithoutColumnsIsABadIndex) {
    auto empty = make_typed_result({}, 0, {});
    auto columns = columnsOf(*empty);
    ScriptCall call{{core::Value(0)}, {}};
    try {
        call.run(*columns, method_get);
        ADD_FAILURE() << "no error";
    } catch (const core::ContextException& error) {
        EXPECT_EQ(error.kind(), core::ContextException::bad_index_kind);
    }
    ScriptCall count;
    ASSERT_TRUE(count.run(*columns, method_count));
    EXPECT_EQ(count.result.toNumeric(), core::Numeric(0));
}

// Find ignores case and searches past the visible count. A name that is not there, or an argument
// that is not text, gives the undefined value and raises no error.
TEST_F(ResultColumnsTest, FindSearchesEveryColumnByName) {
    auto columns = columnsOf(*result_);
    struct Case {
        core::Value name;
        int32_t found;  // -1: the empty value
    };
    const Case cases[] = {
        {core::Value(u"WHEN"), 1},
        {core::Value(u"hidden"), 3},  // past the visible columns: found, its properties unread
        {core::Value(u"Nothing"), -1},
        {core::Value(1), -1},
    };
    for (const Case& c : cases) {
        ScriptCall call{{c.name}, {}};
        ASSERT_TRUE(call.run(*columns, method_find));
        // The number is compared and not the name, because the name of the hidden column cannot be
        // read.
        if (c.found >= 0) EXPECT_EQ(numberOf(call.result), c.found);
        else EXPECT_TRUE(call.result.isUndefined());
    }
}

// IndexOf goes by the result a column belongs to, not by its name or number: column 0 of another
// result, also called Name, is refused just like a plain number or a column bound to nothing.
TEST_F(ResultColumnsTest, IndexOfKnowsOnlyColumnsOfItsOwnResult) {
    auto columns = columnsOf(*result_);
    // Find is the way to the hidden column here, since Get refuses number 3. IndexOf then gives 3,
    // so it is not limited to the visible count.
    ScriptCall hidden{{core::Value(u"Hidden")}, {}};
    ASSERT_TRUE(hidden.run(*columns, method_find));
    ScriptCall index{{hidden.result}, {}};
    ASSERT_TRUE(index.run(*columns, method_index_of));
    EXPECT_EQ(index.result.toNumeric(), core::Numeric(3));

    // Another result with the same columns, and other values.
    auto other = make_typed_result({{u"Name", korvane::testing::string_pattern(0)}}, 1, {});
    ScriptCall foreign{{core::Value(0)}, {}};
    // The other collection is a temporary that ends with this statement; the column it gave stays
    // held by foreign.result.
    ASSERT_TRUE(foreign.run(*columnsOf(*other), method_get));
    auto unbound = QueryResultColumn::create();
    for (const core::Value& arg :
         std::vector<core::Value>{foreign.result, core::Value(0), core::Value(unbound.query<core::IValue>())}) {
        ScriptCall call{{arg}, {}};
        try {
            call.run(*columns, method_index_of);
            ADD_FAILURE() << "no error";
        } catch (const core::ParameterException& error) {
            EXPECT_EQ(error.parameter(), 0);
        }
    }
}

// As properties the columns end at the visible count of 3, so Hidden is not found here although
// Find reaches it. The properties can be read but not set.
TEST_F(ResultColumnsTest, VisibleColumnsAreProperties) {
    auto columns = columnsOf(*result_);
    EXPECT_EQ(columns->getNProps(), 3);
    EXPECT_EQ(core::wstring(columns->getPropName(1, 0)), u"When");
    // The second argument picks one of the names of a property. A column has a single name, so the
    // next one is null.
    EXPECT_EQ(columns->getPropName(1, 1), nullptr);
    EXPECT_EQ(columns->findProp(u"either"), 2);
    EXPECT_EQ(columns->findProp(u"Hidden"), -1);
    EXPECT_TRUE(columns->isPropReadable(0));
    EXPECT_FALSE(columns->isPropWritable(0));
    core::GenericValue value;
    ASSERT_TRUE(columns->getPropVal(2, value));
    EXPECT_EQ(nameOf(value), u"Either");
    EXPECT_FALSE(columns->getPropVal(3, value));
    EXPECT_FALSE(columns->setPropVal(0, value));
    // The Russian name in lower case leads to Get, and the English one to IndexOf.
    EXPECT_EQ(columns->findMethod(u"получить"), method_get);
    EXPECT_EQ(columns->findMethod(u"IndexOf"), method_index_of);
    for (int32_t method = 0; method < 4; ++method) EXPECT_TRUE(columns->hasRetVal(method));
    EXPECT_EQ(columns->getNParams(method_count), 0);
    EXPECT_EQ(columns->getNParams(method_find), 1);
    ScriptCall none;
    // A number past the last method makes the call return false and raises no error.
    EXPECT_FALSE(none.run(*columns, 4));
}

// Access by a text key gives a pair of key and column and reaches the hidden column. The
// enumerator gives bare columns and stops at the visible count.
TEST_F(ResultColumnsTest, KeyedAccessAndEnumeration) {
    auto columns = columnsOf(*result_);
    core::Value pair;
    ASSERT_TRUE(columns->item(pair, core::Value(u"hidden")));
    auto keyAndValue = pair.getObject<core::IKeyAndValue>();
    ASSERT_TRUE(keyAndValue);
    // The key is the text that was asked for, in lower case, not the column's own name Hidden.
    EXPECT_EQ(keyAndValue->key().stringOrEmpty(), u"hidden");
    EXPECT_EQ(numberOf(keyAndValue->value()), 3);
    EXPECT_FALSE(columns->item(pair, core::Value(u"Nothing")));
    // Two lookups, one pair: the name that was not found made none.
    EXPECT_EQ(pairs_made, 1) << "the pair is made by class id through the process";

    auto iterator = columns->createEnumerator();
    ASSERT_TRUE(iterator);
    EXPECT_EQ(enumerators_made, 1) << "the enumerator is made by class id through the process";
    std::vector<core::wstring> names;
    core::Value column;
    while (iterator->next(column)) names.push_back(nameOf(column));
    EXPECT_EQ(names, (std::vector<core::wstring>{u"Name", u"When", u"Either"}));
}

// A collection that was created but not tied to a result behaves as one with no columns: the
// counts are 0, and lookups by name fail quietly without reading a result.
TEST_F(ResultColumnsTest, ACollectionWithoutOwnerIsEmpty) {
    auto columns = QueryResultColumns::create();
    EXPECT_EQ(columns->count(), 0);
    EXPECT_EQ(columns->getNProps(), 0);
    core::Value out;
    EXPECT_FALSE(columns->item(out, core::Value(u"Name")));
    ScriptCall find{{core::Value(u"Name")}, {}};
    ASSERT_TRUE(find.run(*columns, method_find));
    EXPECT_TRUE(find.result.isUndefined());
}

TEST_F(ResultColumnsTest, ColumnsAnswerNameWidthAndValueType) {
    struct Case {
        int32_t column;
        const char16_t* name;
        uint32_t width;
        core::TypeDomainPattern type;
    };
    const Case cases[] = {
        {0, u"Name", 32, korvane::testing::string_pattern(0)},
        {1, u"When", 19, date_time_pattern()},
        {2, u"Either", 19, composite_pattern()},
    };
    auto columns = columnsOf(*result_);
    for (const Case& c : cases) {
        core::Value value;
        // With a number, item gives the column itself; with a text key it gives a pair.
        ASSERT_TRUE(columns->item(value, c.column));
        auto context = value.getObject<core::IContext>();
        ASSERT_TRUE(context);
        core::GenericValue name, width, type;
        ASSERT_TRUE(context->getPropVal(0, name));
        ASSERT_TRUE(context->getPropVal(1, width));
        ASSERT_TRUE(context->getPropVal(2, type));
        EXPECT_EQ(name.stringOrEmpty(), c.name);
        EXPECT_EQ(width.toNumeric(), core::Numeric(c.width));
        auto pattern = type.getObject<core::ITypeDomainPatternValue>();
        ASSERT_TRUE(pattern);
        EXPECT_EQ(pattern->pattern(), c.type);
        // A column has three properties, 0 to 2, and none of them can be set.
        EXPECT_FALSE(context->getPropVal(3, name));
        EXPECT_FALSE(context->setPropVal(0, name));

        auto ref = value.getObject<IQueryResultColumnRef>();
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->columnNumber(), c.column);
        // Pointers to different interfaces of one object may differ, so the owner is compared by
        // its IUnknown.
        EXPECT_EQ(ref->resultData().get(), result_.query<core::IUnknown>().get());
    }
    core::Value first, again;
    columns->item(first, 0);
    columns->item(again, 0);
    // A new column object is made for each request, so two values for the same column must not be
    // compared by address.
    EXPECT_NE(first.object().get(), again.object().get());
}

// Reading fails both without a result and with a number past the visible count. In either case the
// method returns false and leaves the caller's value alone.
TEST_F(ResultColumnsTest, UnboundOrHiddenColumnsReadNothing) {
    auto unbound = QueryResultColumn::create();
    auto hidden = QueryResultColumn::create();
    // Binding accepts number 3; the visible count is applied when a property is read.
    hidden->bind(result_.get(), 3);
    for (QueryResultColumn* column : {unbound.get(), hidden.get()}) {
        for (int32_t prop = 0; prop < 3; ++prop) {
            core::GenericValue value(core::Value(u"untouched"));
            EXPECT_FALSE(column->getPropVal(prop, value));
            EXPECT_EQ(value.stringOrEmpty(), u"untouched");
        }
    }
    EXPECT_FALSE(unbound->resultData());
}

}  // namespace
}  // namespace korvane::query

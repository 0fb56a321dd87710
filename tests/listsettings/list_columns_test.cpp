// List columns over a host's column source, and without one.
#include <gtest/gtest.h>

#include <map>

#include "interfaces/list_settings.h"
#include "listsettings/module_process_fixture.h"
#include "platform/core/context_exception.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/itype.h"
#include "platform/core/messages.h"
#include "platform/core/parameter_exception.h"

namespace {

using namespace core;
using namespace korvane;

// Columns by key with names and AutoDelete flags; names starting with "!" are refused.
class FakeColumnSource : public Implements<IListColumnSource, IK5DSColumnInfo, IColumnAutoDelete> {
public:
    FakeColumnSource() = default;
    // Hands out keys from 10 upwards, so the first column has index 0 but key 10. Code that mixed
    // up index and key would fail at once. A refused name uses up no key and leaves its reason in
    // error.
    bool addColumn(const wstring& name, wstring& error) override {
        if (!name.empty() && name[0] == u'!') {
            error = u"refused: " + name;
            return false;
        }
        keys.push_back(nextKey);
        // The key just appended is used for the name as well, and only then does the counter move
        // on.
        names[nextKey++] = name;
        return true;
    }
    // Refuses every deletion with a fixed text, so a test can follow that text through to the
    // script.
    bool deleteColumn(const wstring&, wstring& error) override {
        error = u"cannot delete";
        return false;
    }
    // Drops only the keys. Names and flags stay, and the counter goes on, so a key is not handed
    // out twice.
    void clearColumns() override { keys.clear(); }
    // Accepts any text without storing it; the tests only need the call to arrive and succeed.
    bool setColumns(const wstring&, wstring&) override { return true; }
    int32_t getColumnCount() override { return static_cast<int32_t>(keys.size()); }
    // The index is not checked, so callers must stay within 0 and the column count less one.
    int32_t getColumnId(int32_t index) override { return keys[static_cast<size_t>(index)]; }
    bool getColumnInfo(int32_t id, ColumnInfo& out) override {
        // Reading with the index operator creates an empty name for an unknown id, and the method
        // still reports success.
        out.name0 = names[id];
        out.name1 = names[id] + u"Ru";
        return true;
    }
    void setAutoDelete(int32_t key, bool value) override { flags[key] = value; }
    // Tests for the key first, so asking about a column without a flag gives false and adds no
    // entry.
    bool autoDelete(int32_t key) override { return flags.count(key) != 0 && flags[key]; }

    std::vector<int32_t> keys;
    std::map<int32_t, wstring> names;
    std::map<int32_t, bool> flags;
    int32_t nextKey = 10;
};

// A source as the host builds it: its column operations are slots of the object itself, which
// answers no id for them (only IUnknown, IK5DSColumnInfo and IColumnAutoDelete).
class HostColumnSource final : public FakeColumnSource {
protected:
    // Hides the id alone. The class still inherits the column operations, so they can be called on
    // the object although a query for them gives nothing.
    void* findInterface(const GUID& riid) override {
        if (riid == IListColumnSource::iid) return nullptr;
        return FakeColumnSource::findInterface(riid);
    }
};

// Creates the collection by class id in each test, attaches a fake source through
// IColumnSourceHolder and then calls the script methods by name. The fakes are inspected directly
// to see what reached them.
class ListColumnsTest : public korvane_test::ModuleProcessTest {
protected:
    Value call(IContext& columns, const char16_t* method, std::vector<Value> args) {
        return korvane_test::script_call(columns, method, std::move(args));
    }
    // Compares the whole message, because the source's own error text has to reach the script
    // unchanged. A missing refusal is recorded without ending the test.
    void expectRefused(IContext& columns, const char16_t* method, std::vector<Value> args, const wstring& text) {
        try {
            call(columns, method, std::move(args));
            ADD_FAILURE() << "not refused: " << to_utf8(method);
        } catch (const ContextException& e) {
            EXPECT_EQ(e.text(), text);
        }
    }
};

// Add's second argument, when given, must be a Boolean: any other value, Undefined included, is a
// type mismatch of parameter 1 and no column is asked of the source.
TEST_F(ListColumnsTest, AddTakesOnlyABooleanAsItsSecondArgument) {
    InterfacePtr<IContext> columns = process_->createObject<IContext>(CLSID_ListColumns);
    ASSERT_TRUE(columns);
    auto source = make_object<FakeColumnSource, IListColumnSource>();
    columns.query<IColumnSourceHolder>()->setColumnSource(source.get());
    // Undefined, a number and the text "true" could each pass for a Boolean under a loose
    // conversion, and none of them may.
    for (const Value& flag : {Value(), Value(1), Value(u"true")}) {
        try {
            call(*columns, u"Add", {Value(u"X"), flag});
            ADD_FAILURE() << "accepted: " << to_utf8(flag.toText());
        } catch (const ParameterException& e) {
            EXPECT_EQ(e.parameter(), 1);
            EXPECT_EQ(e.reason(), ParameterException::Reason::TypeMismatch);
        }
    }
    // The count comes from the source, so 0 shows that the refusal happened before the source was
    // asked.
    EXPECT_EQ(call(*columns, u"Count", {}), Value(0));
}

TEST_F(ListColumnsTest, ColumnsOverASource) {
    InterfacePtr<IContext> columns = process_->createObject<IContext>(CLSID_ListColumns);
    ASSERT_TRUE(columns);
    auto source = make_object<FakeColumnSource, IListColumnSource>();
    // Direct access to the fake, to read the flags by key instead of through the collection.
    FakeColumnSource& fake = *static_cast<FakeColumnSource*>(source.get());
    columns.query<IColumnSourceHolder>()->setColumnSource(source.get());

    Value added = call(*columns, u"Add", {Value(u"Amount"), Value(true)});
    // Leaving out the second argument means false, in line with the default value checked further
    // down.
    call(*columns, u"Add", {Value(u"Date")});
    EXPECT_EQ(fake.flags[10], true);
    EXPECT_EQ(fake.flags[11], false);
    EXPECT_EQ(call(*columns, u"Count", {}), Value(2));
    // Two calls for the same index must give equal values, so a script can compare columns.
    EXPECT_EQ(call(*columns, u"Get", {Value(0)}), call(*columns, u"Get", {Value(0)}));
    EXPECT_EQ(call(*columns, u"Get", {Value(0)}), added);
    // Unlike the filter's search, this one heeds case: "amount" does not find "Amount".
    EXPECT_TRUE(call(*columns, u"Find", {Value(u"amount")}).isUndefined());
    EXPECT_EQ(call(*columns, u"Find", {Value(u"Date")}), call(*columns, u"Get", {Value(1)}));
    EXPECT_EQ(wstring(columns->getPropName(1, 0)), u"Date");
    // Columns have only one name for scripts, although the source also supplies a second one,
    // "DateRu".
    EXPECT_EQ(columns->getPropName(1, 1), nullptr);
    GenericValue defaultFlag;
    // Method 0 is Add and parameter 1 its flag.
    ASSERT_TRUE(columns->getParamDefValue(0, 1, &defaultFlag));
    EXPECT_EQ(defaultFlag, Value(false));

    expectRefused(*columns, u"Add", {Value(u"!x"), Value(false)}, u"refused: !x");
    expectRefused(*columns, u"Delete", {Value(u"Date")}, u"cannot delete");
    // The type mismatch can also be caught as a ContextException, which is how general script
    // error handling sees it.
    EXPECT_THROW(call(*columns, u"Add", {Value(u"X"), Value(1)}), ContextException);

    InterfacePtr<IContext> column = added.valueObject().query<IContext>();
    // Property 1 of a column is its flag. It was added as true, so reading false afterwards shows
    // that the write went through.
    ASSERT_TRUE(column->setPropVal(1, Value(false)));
    GenericValue flag;
    ASSERT_TRUE(column->getPropVal(1, flag));
    EXPECT_EQ(flag, Value(false));
    columns.query<IColumnSourceHolder>()->clearColumnSource();
}

// Every operation a script passes to the source reaches a source that offers them only as slots
// of the object the host hands over.
TEST_F(ListColumnsTest, ASourceWithItsOperationsOnTheObjectItselfServesEveryMethod) {
    InterfacePtr<IContext> columns = process_->createObject<IContext>(CLSID_ListColumns);
    ASSERT_TRUE(columns);
    // Asks for the column information interface, since this source gives no answer for
    // IListColumnSource.
    auto info = make_object<HostColumnSource, IK5DSColumnInfo>();
    ASSERT_TRUE(info);
    InterfacePtr<IUnknown> object = info.query<IUnknown>();
    ASSERT_FALSE(info.query<IListColumnSource>()) << "the source answers no id for its operations";
    HostColumnSource& host = *static_cast<HostColumnSource*>(info.get());
    // The collection receives only IUnknown, as from a host, and has to find the operations on the
    // object by itself.
    columns.query<IColumnSourceHolder>()->setColumnSource(object.get());

    Value added = call(*columns, u"Add", {Value(u"Amount"), Value(true)});
    EXPECT_EQ(call(*columns, u"Get", {Value(0)}), added);
    EXPECT_EQ(host.flags[10], true);
    call(*columns, u"Add", {Value(u"Date")});
    EXPECT_EQ(call(*columns, u"Count", {}), Value(2));
    expectRefused(*columns, u"Add", {Value(u"!x"), Value(false)}, u"refused: !x");
    expectRefused(*columns, u"Delete", {Value(u"Date")}, u"cannot delete");
    call(*columns, u"Set", {Value(u"Amount")});
    call(*columns, u"Clear", {});
    // The source's Clear empties its keys, so a count of 0 shows that the call really arrived.
    EXPECT_EQ(call(*columns, u"Count", {}), Value(0));
    columns.query<IColumnSourceHolder>()->clearColumnSource();
}

// A column a script keeps outlives the source: once the collection lets the source go (the host
// detaches it, attaches another, or the collection itself goes) and the source is released, the
// column answers as an unbound one instead of reading the freed source.
TEST_F(ListColumnsTest, KeptColumnOutlivesItsSource) {
    enum class Parting { detached, replaced, collectionReleased };
    // Each way of parting gets a new collection and new sources, so nothing carries over from the
    // round before.
    for (Parting parting : {Parting::detached, Parting::replaced, Parting::collectionReleased}) {
        SCOPED_TRACE(static_cast<int>(parting));
        InterfacePtr<IContext> columns = process_->createObject<IContext>(CLSID_ListColumns);
        ASSERT_TRUE(columns);
        auto source = make_object<FakeColumnSource, IListColumnSource>();
        auto other = make_object<FakeColumnSource, IListColumnSource>();
        columns.query<IColumnSourceHolder>()->setColumnSource(source.get());
        // Added with the flag set to true, so that a later false cannot have come from the source.
        InterfacePtr<IContext> column =
            call(*columns, u"Add", {Value(u"Amount"), Value(true)}).valueObject().query<IContext>();
        ASSERT_TRUE(column);
        switch (parting) {
            case Parting::detached: columns.query<IColumnSourceHolder>()->clearColumnSource(); break;
            case Parting::replaced: columns.query<IColumnSourceHolder>()->setColumnSource(other.get()); break;
            case Parting::collectionReleased: columns = nullptr; break;
        }
        // Gives up the test's own reference. From here on the column must not touch the source.
        source = nullptr;

        GenericValue flag;
        ASSERT_TRUE(column->getPropVal(1, flag));
        EXPECT_EQ(flag, Value(false));
        // Reading an unbound column falls back to false, but a write has nowhere to go and must be
        // refused.
        EXPECT_THROW(column->setPropVal(1, Value(true)), ContextException);
        GenericValue name;
        ASSERT_TRUE(column->getPropVal(0, name));
        // The name is still known because the column keeps it itself, without asking the source.
        EXPECT_EQ(name, Value(u"Amount"));
        // The pointer is null in the round that released the collection. In the other two the
        // count is 0, with no source attached or with the empty replacement.
        if (columns) {
            EXPECT_EQ(call(*columns, u"Count", {}), Value(0));
            columns.query<IColumnSourceHolder>()->clearColumnSource();
        }
    }
}

TEST_F(ListColumnsTest, WithoutASource) {
    InterfacePtr<IContext> columns = process_->createObject<IContext>(CLSID_ListColumns);
    ASSERT_TRUE(columns);
    // Counting works without a source and gives 0, while the calls that would change the columns
    // are refused with one common message.
    EXPECT_EQ(call(*columns, u"Count", {}), Value(0));
    const wstring refused = core::load_message(5035);
    expectRefused(*columns, u"Add", {Value(u"A"), Value(false)}, refused);
    expectRefused(*columns, u"Delete", {Value(u"A")}, refused);
    expectRefused(*columns, u"Clear", {}, refused);
    expectRefused(*columns, u"Set", {Value(u"A")}, refused);
    EXPECT_THROW(call(*columns, u"Get", {Value(0)}), ContextException);

    // Creates a column from its type alone, so it has never had a source, unlike the kept column
    // in the test before.
    InterfacePtr<IType> type = process_->createObject<IType>(CLSID_ListColumnType);
    ASSERT_TRUE(type);
    InterfacePtr<IContext> column = type->createIValue().query<IContext>();
    ASSERT_TRUE(column);
    GenericValue flag;
    ASSERT_TRUE(column->getPropVal(1, flag));
    EXPECT_EQ(flag, Value(false));
    // Written as a try block so that the text can be compared with the message the collection
    // gives.
    try {
        column->setPropVal(1, Value(true));
        ADD_FAILURE() << "written without a source";
    } catch (const ContextException& e) {
        EXPECT_EQ(e.text(), refused);
    }
}

}  // namespace

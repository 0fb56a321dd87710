// Array, value list, structure, key-and-value pair and the enumerator.
#include <gtest/gtest.h>

#include "platform/core/cloneable.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/collection_types.h"
#include "platform/core/context_exception.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/enumerator.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/itype.h"
#include "platform/core/key_and_value.h"
#include "platform/core/parameter_exception.h"
#include "platform/core/scom_process.h"
#include "platform/core/sort_direction.h"
#include "platform/core/structure.h"
#include "platform/core/type.h"
#include "platform/core/value_array.h"
#include "platform/core/value_list.h"
#include "platform/core/value_table_ds.h"
#include "platform/core/value_tree.h"

namespace {

using namespace core;

// Calls a script method by name with the given arguments; answers the result.
Value call(IUnknown* object, const char16_t* method, std::vector<Value> args) {
    // The checks here are EXPECT because fatal gtest assertions need a function returning void.
    // Exceptions thrown by the script method pass through to the caller, which the EXPECT_THROW
    // cases below depend on.
    InterfacePtr<IContext> context = query_interface<IContext>(object);
    EXPECT_TRUE(context);
    const int32_t m = context->findMethod(method);
    EXPECT_GE(m, 0) << to_utf8(method);
    // The context takes pointers to GenericValue, so the arguments are copied first and their
    // addresses gathered afterwards. Growing this vector once params is filled could move the
    // elements and leave the pointers dangling.
    std::vector<GenericValue> values(args.begin(), args.end());
    std::vector<GenericValue*> params;
    for (GenericValue& v : values) params.push_back(&v);
    GenericValue result;
    EXPECT_TRUE(context->call(m, &result, params));
    return result;
}

// Reads the items through the enumerator rather than by count and index, so comparing the result
// checks contents and enumeration order together.
std::vector<Value> walk(IUnknown* collection) {
    std::vector<Value> out;
    InterfacePtr<IValueIterator> it = query_interface<IValueEnumerable>(collection)->createEnumerator();
    Value v;
    while (it->next(v)) out.push_back(v);
    return out;
}

// Each row starts from a new array, runs its script calls in order and then compares the whole
// contents. With one item, Insert accepts index 1 and appends, while index 2 is reported; Set has
// no such allowance and reports index 1 already.
TEST(ArrayTest, ScriptMethodsAsTableOfCases) {
    const struct {
        const char* what;
        std::vector<std::pair<const char16_t*, std::vector<Value>>> calls;
        // Contents after all the calls, a failing last one included, so a row with badIndex also
        // states that the failed call left the array as it was.
        std::vector<Value> expected;
        bool badIndex;  // the last call reports a bad index
    } cases[] = {
        {"add", {{u"Add", {Value(1)}}, {u"Добавить", {Value(u"x")}}}, {Value(1), Value(u"x")}, false},
        {"add without a value", {{u"Add", {}}}, {Value()}, false},
        {"insert at count", {{u"Add", {Value(1)}}, {u"Insert", {Value(1), Value(2)}}}, {Value(1), Value(2)}, false},
        {"insert at 0", {{u"Add", {Value(1)}}, {u"Insert", {Value(0), Value(2)}}}, {Value(2), Value(1)}, false},
        {"insert past count", {{u"Add", {Value(1)}}, {u"Insert", {Value(2), Value(2)}}}, {Value(1)}, true},
        {"set", {{u"Add", {Value(1)}}, {u"Set", {Value(0), Value(5)}}}, {Value(5)}, false},
        {"set outside", {{u"Add", {Value(1)}}, {u"Set", {Value(1), Value(5)}}}, {Value(1)}, true},
        {"delete", {{u"Add", {Value(1)}}, {u"Add", {Value(2)}}, {u"Delete", {Value(0)}}}, {Value(2)}, false},
        {"delete -1", {{u"Add", {Value(1)}}, {u"Delete", {Value(-1)}}}, {Value(1)}, true},
        {"get outside", {{u"Get", {Value(0)}}}, {}, true},
        {"clear", {{u"Add", {Value(1)}}, {u"Clear", {}}}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InterfacePtr<IValueArray> array = make_value_array();
        for (size_t i = 0; i < c.calls.size(); ++i) {
            const bool last = i + 1 == c.calls.size();
            // Caught by hand instead of with EXPECT_THROW because the kind of the exception is
            // checked too. Earlier calls of a row are setup and must not throw.
            if (last && c.badIndex) {
                try {
                    call(array.get(), c.calls[i].first, c.calls[i].second);
                    ADD_FAILURE() << "no report";
                } catch (const ContextException& e) {
                    EXPECT_EQ(e.kind(), ContextException::bad_index_kind);
                }
                // As this is the last call, the loop ends here and the contents are still compared
                // below.
                continue;
            }
            call(array.get(), c.calls[i].first, c.calls[i].second);
        }
        EXPECT_EQ(walk(array.get()), c.expected);
    }
    InterfacePtr<IValueArray> array = make_value_array();
    array->append(Value(u"a"));
    // Find answers an index, and undefined rather than -1 when nothing matches, so a script must
    // test for undefined.
    EXPECT_EQ(call(array.get(), u"Find", {Value(u"a")}), Value(0));
    EXPECT_TRUE(call(array.get(), u"Find", {Value(u"b")}).isUndefined());
    // UBound is the last index, not the count: one item gives 0.
    EXPECT_EQ(call(array.get(), u"UBound", {}), Value(0));
    // The text "0" is not converted to an index. A wrong argument type is a ParameterException,
    // whereas a number out of range is a ContextException.
    EXPECT_THROW(call(array.get(), u"Get", {Value(u"0")}), ParameterException);
    // Copies are independent.
    InterfacePtr<IValueArray> copy = clone_object(array.get()).query<IValueArray>();
    copy->append(Value(1));
    EXPECT_EQ(array->count(), 1);
    EXPECT_EQ(copy->count(), 2);
}

TEST(ValueListTest, ItemsMovesAndSorts) {
    InterfacePtr<IValueList> list = make_value_list();
    // The order 3, 1, 2 is chosen so that the sorts below can be told apart: ascending gives 1, 2,
    // 3, descending 3, 2, 1, and by presentation (one, three, two) 1, 3, 2.
    list->add(value_list_item(Value(3), u"three"));
    list->add(value_list_item(Value(1), u"one", true));
    list->add(value_list_item(Value(2), u"two"));
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemAt(1)->value(), Value(1));
    EXPECT_TRUE(list->itemAt(1)->check());
    // At the interface level a bad index gives an empty pointer or false, not an exception. With
    // three items, index 3 is already outside for reading and 4 is outside for inserting.
    EXPECT_FALSE(list->itemAt(3));
    EXPECT_FALSE(list->insert(4, value_list_item(Value(9))));
    EXPECT_EQ(list->indexOf(list->findByValue(Value(2)).get()), 2);
    EXPECT_FALSE(list->findByValue(Value(7)));

    const struct {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture; they work on the
        // list passed in.
        void (*edit)(IValueList*);
        // Values in list order after the edit. move(0, 2) carries the 3 past 1 and 2, giving 1, 2,
        // 3, while move(0, 3) would land beyond the last index 2 and is refused, leaving 3, 1, 2.
        std::vector<int> expected;
        bool changed;
    } cases[] = {
        {"sort by value", [](IValueList* l) { l->sortByValue(sort_ascending); }, {1, 2, 3}, true},
        {"sort by value desc", [](IValueList* l) { l->sortByValue(sort_descending); }, {3, 2, 1}, true},
        {"sort by presentation", [](IValueList* l) { l->sortByPresentation(sort_ascending); }, {1, 3, 2}, true},
        {"move down", [](IValueList* l) { EXPECT_TRUE(l->move(0, 2)); }, {1, 2, 3}, true},
        {"move past the end", [](IValueList* l) { EXPECT_FALSE(l->move(0, 3)); }, {3, 1, 2}, false},
        {"move from -1", [](IValueList* l) { EXPECT_FALSE(l->move(-1, 1)); }, {3, 1, 2}, false},
        {"remove", [](IValueList* l) { EXPECT_TRUE(l->remove(1)); }, {3, 2}, true},
        {"remove outside", [](IValueList* l) { EXPECT_FALSE(l->remove(3)); }, {3, 1, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case edits its own clone, so the cases do not depend on one another and the
        // original stays 3, 1, 2 for the script checks further down.
        InterfacePtr<IValueList> l = clone_object(list.get()).query<IValueList>();
        ASSERT_TRUE(l);
        c.edit(l.get());
        std::vector<int> values;
        for (int32_t i = 0; i < l->count(); ++i) values.push_back(l->itemAt(i)->value().toNumeric().toInt32());
        EXPECT_EQ(values, c.expected);
    }

    // A value type converts what the list holds and what goes in.
    InterfacePtr<IValueList> typed = make_value_list();
    typed->add(value_list_item(Value(u"x")));
    // Setting the type reaches back to the item added before it: the text "x" is a number from
    // here on.
    typed->setValueType(TypeDomainPattern(type_id_number));
    EXPECT_TRUE(typed->itemAt(0)->value().isNumber());
    // A write through the item passes the same conversion as the list's own items did, so true is
    // stored as a number.
    typed->itemAt(0)->setValue(Value(true));
    EXPECT_TRUE(typed->itemAt(0)->value().isNumber());

    // Script face: Move with a bad offset is reported, the list unchanged.
    EXPECT_THROW(call(list.get(), u"Move", {Value(0), Value(5)}), ContextException);
    EXPECT_EQ(list->itemAt(0)->value(), Value(3));
    // The Russian method name is found just as the English ones are. The count is still 3 because
    // the edits above ran on clones.
    EXPECT_EQ(call(list.get(), u"Количество", {}), Value(3));
    // The script's Add answers the new item as an object value, from which the item interface is
    // taken to check that the second argument became the presentation.
    Value item = call(list.get(), u"Add", {Value(4), Value(u"four")});
    EXPECT_EQ(item.getObject<IValueListItem>()->presentation(), u"four");
    EXPECT_THROW(call(list.get(), u"SortByValue", {Value(1)}), ParameterException) << "not a SortDirection";
}

TEST(StructureTest, KeysIgnoreCaseAndKeepOrder) {
    InterfacePtr<IStructure> s = make_structure();
    // The rows go into one structure one after another. "NAME" falls on the existing "Name", so
    // three accepted inserts leave two items; a leading digit, an empty key and a space are
    // refused with false.
    const struct {
        const char16_t* key;
        int value;
        bool accepted;
    } inserts[] = {
        {u"Name", 1, true}, {u"Код", 2, true}, {u"NAME", 3, true},
        {u"1st", 4, false}, {u"", 5, false},   {u"with space", 6, false},
    };
    for (const auto& c : inserts) EXPECT_EQ(s->insert(c.key, Value(c.value)), c.accepted) << to_utf8(c.key);
    EXPECT_EQ(s->count(), 2);
    Value v;
    ASSERT_TRUE(s->property(u"name", v));
    EXPECT_EQ(v, Value(3)) << "the later insert replaces the value";
    wstring key;
    ASSERT_TRUE(s->itemAt(0, key, v));
    EXPECT_EQ(key, u"Name") << "the first spelling stays";

    // Script properties are numbered by item position: "Код" was inserted second, so its index is
    // 1 in whatever letter case it is asked for. A missing name gives -1.
    auto context = s.query<IContext>();
    EXPECT_EQ(context->findProp(u"КОД"), 1);
    EXPECT_EQ(context->findProp(u"Nothing"), -1);
    GenericValue prop;
    ASSERT_TRUE(context->getPropVal(1, prop));
    EXPECT_EQ(prop, Value(2));
    // The same bad key that makes insert return false is an exception when it comes from a script,
    // and so is a key that is not a string.
    EXPECT_THROW(call(s.get(), u"Insert", {Value(u"bad key")}), ParameterException);
    EXPECT_THROW(call(s.get(), u"Insert", {Value(5)}), ParameterException);
    EXPECT_EQ(call(s.get(), u"Property", {Value(u"код")}), Value(true));

    // Walking gives key-and-value pairs in order; a change while walking is an error.
    std::vector<Value> items = walk(s.get());
    // Fatal, because items[1] is read next.
    ASSERT_EQ(items.size(), 2u);
    auto pair = items[1].getObject<IKeyAndValue>();
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->key(), Value(u"Код"));
    EXPECT_EQ(pair->value(), Value(2));
    // The pair is also readable from a script by property index, where 1 is the value.
    GenericValue pairValue;
    ASSERT_TRUE(items[1].getObject<IContext>()->getPropVal(1, pairValue));
    EXPECT_EQ(pairValue, Value(2));

    InterfacePtr<IValueIterator> it = s.query<IValueEnumerable>()->createEnumerator();
    ASSERT_TRUE(it->next(v));
    s->insert(u"Name", Value(9));  // a value change is no change of the items
    ASSERT_TRUE(it->next(v));
    // Both items have been read by now, so next would otherwise just return false. Removing an
    // item makes the enumerator throw even at its end.
    s->remove(u"Name");
    EXPECT_THROW(it->next(v), ContextException);
}

TEST(EnumeratorTest, WalksSkipsClonesAndResets) {
    InterfacePtr<IValueArray> array = make_value_array();
    for (int i = 0; i < 4; ++i) array->append(Value(i));
    InterfacePtr<IValueIterator> it = make_enumerator(array.query<IIndexedValues>().get());
    ASSERT_TRUE(it);
    // The steps share one enumerator, so their order matters. After 0 is read the position is 1;
    // skipping 1 makes it 2, so next gives 2; skipping 0 changes nothing and next gives 3; after
    // that the end is reached.
    const struct {
        const char* what;
        // A value of -2 is a marker for the row that calls skip(-1), which the code below handles
        // apart from the ordinary skips.
        int skip;  // -1: none
        bool skipOk;
        int next;  // expected next value, -1: the end
    } steps[] = {
        {"first", -1, true, 0},
        {"skip 1", 1, true, 2},
        {"skip 0", 0, true, 3},
        {"at the end", -1, true, -1},
        {"skip past the end", 5, false, -1},
        {"negative skip", -2, true, -1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.skip >= 0) {
            // Skipping more items than are left returns false, and the next call that follows must
            // still report the end.
            EXPECT_EQ(it->skip(s.skip), s.skipOk);
        }
        if (s.skip == -2) {
            EXPECT_FALSE(it->skip(-1));
        }
        Value v;
        const bool more = it->next(v);
        EXPECT_EQ(more, s.next >= 0);
        if (more) {
            EXPECT_EQ(v, Value(s.next));
        }
    }
    ASSERT_TRUE(it->reset());
    Value v;
    // Reads 0 after the reset, so both the enumerator and the clone taken from it stand at
    // position 1.
    ASSERT_TRUE(it->next(v));
    InterfacePtr<IValueIterator> copy;
    ASSERT_EQ(it->clone(copy.put()), S_OK);
    ASSERT_TRUE(copy->next(v));
    EXPECT_EQ(v, Value(1)) << "a clone goes on from the same position";
    array->append(Value(9));
    // Items are left to read, yet the append to the array underneath makes next throw instead of
    // going on.
    EXPECT_THROW(copy->next(v), ContextException);
    // An enumerator over nothing ends at once.
    InterfacePtr<IValueIterator> empty = make_enumerator(nullptr);
    EXPECT_FALSE(empty->next(v));
}

TEST(CollectionTypesTest, TypeObjectsMakeEmptyValues) {
    InterfacePtr<SCOM_Process> process = SCOM_Process::create();
    // The process is made current before the types are registered and looked up below.
    set_current_process(process.get());
    register_collection_types(*process);
    const struct {
        GUID typeId;
        const char16_t* english;
        // False for a type whose createIValue answers an empty pointer: a key-and-value pair has
        // no empty value to make.
        bool makesValues;
    } cases[] = {
        {type_id_array, u"Array", true},
        {type_id_structure, u"Structure", true},
        {type_id_value_list, u"ValueList", true},
        {type_id_value_table, u"ValueTable", true},
        {type_id_key_and_value, u"KeyAndValue", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8(c.english));
        InterfacePtr<IType> type = Type(c.typeId).getIType();
        ASSERT_TRUE(type);
        EXPECT_EQ(wstring(type->getTypeString(0)), c.english);
        InterfacePtr<IValue> value = type->createIValue();
        EXPECT_EQ(static_cast<bool>(value), c.makesValues);
        if (value) {
            // Goes the whole way round: the id gives the type object, that makes a value, and the
            // value's own type must carry the same id.
            EXPECT_EQ(*value->getIType()->getTypeID(), c.typeId);
        }
    }
    // The constructor takes a pointer to the arguments and their number. One number n makes an
    // array of n items, here 3, and text in its place is refused.
    InterfacePtr<IType> array = Type(type_id_array).getIType();
    Value three(3);
    InterfacePtr<IValue> made = array->ctor(&three, 1);
    ASSERT_TRUE(made);
    EXPECT_EQ(made.query<IValueArray>()->count(), 3);
    Value text(u"x");
    EXPECT_THROW(array->ctor(&text, 1), ParameterException);
    // The empty value of the value-table type is an empty table.
    EXPECT_EQ(Value::emptyOf(Type(type_id_value_table)).getObject<IValueTableBase>()->rowCount(), 0);
    // The local pointer lets go of the process when the test ends, so it is taken off as current
    // first; later tests would otherwise find a process that may be gone.
    set_current_process(nullptr);
}

}  // namespace

namespace {

using namespace core;

TEST(ValueTreeTest, RowsOnEveryLevel) {
    InterfacePtr<IValueTree> tree = make_value_tree();
    // Position -1 appends the column, and the result is its index, 0 for the first one.
    ASSERT_EQ(tree->addColumn(VTColumnInfo{u"Name", u"Имя", TypeDomainPattern(type_id_string), u"", 0}, -1), 0);
    // Column names ignore letter case, so "name" clashes with "Name" and -1 is returned without a
    // column being added.
    EXPECT_EQ(tree->addColumn(VTColumnInfo{u"name", u"", {}, u"", 0}, -1), -1);
    InterfacePtr<IValueTreeRows> top = tree->rows();
    InterfacePtr<IValueTreeRow> a = top->add();
    InterfacePtr<IValueTreeRow> b = top->add();
    // Builds two top rows, a and b, and a1 under a. A top row has no parent row, while a1 is on
    // level 1 with a as its parent.
    InterfacePtr<IValueTreeRow> a1 = a->rows()->add();
    a1->setCell(0, Value(u"a1"));
    a->setValue(0, Value(u"a"));
    EXPECT_EQ(a1->level(), 1);
    EXPECT_EQ(a1->parent().get(), a.get());
    EXPECT_FALSE(a->parent());
    EXPECT_EQ(b->index(), 1);
    EXPECT_EQ(a1->getValue(0), Value(u"a1"));
    EXPECT_EQ(b->getValue(0), Value(u"")) << "empty string of the column's type";
    tree->addColumn(VTColumnInfo{u"Qty", u"", TypeDomainPattern(type_id_number), u"", 0}, -1);
    EXPECT_EQ(a1->getValue(1), Value(0)) << "rows on every level get the new column";

    // Row collections throw on a bad index: a has one child, so 2 lies past its end, and the top
    // level has rows 0 and 1.
    EXPECT_THROW(a->rows()->insert(2), ContextException);
    EXPECT_THROW(top->deleteRow(2), ContextException);
    // The pointers a and a1 keep the row objects alive but not their place in the tree. Index -1
    // marks a detached row, and setCell on a detached row returns false instead of throwing.
    top->deleteRow(0);
    EXPECT_EQ(a->index(), -1);
    EXPECT_FALSE(a1->setCell(0, Value(u"x"))) << "the child of a deleted row is detached too";
    EXPECT_EQ(b->index(), 0);
    // Holding top and b does not keep the tree itself alive, so b is detached along with it.
    tree = nullptr;
    EXPECT_FALSE(b->setCell(0, Value(u"x")));
}

}  // namespace

namespace {

using namespace core;

TEST(ValueListTest, ShowsItsItemsAsADataSource) {
    InterfacePtr<IValueList> list = make_value_list();
    list->add(value_list_item(Value(1), u"one", true));
    list->add(value_list_item(Value(2), u"two"));
    auto ds = list.query<IK5DataSource>();
    ASSERT_TRUE(ds);
    // Lines are walked by bookmarks: First needs no starting bookmark, Next goes on from the one
    // given, and an empty result means there is no further line.
    InterfacePtr<IK5Bookmark> first = ds->getLinkedBookmark(nullptr, LinkType::First);
    InterfacePtr<IK5Bookmark> second = ds->getLinkedBookmark(first.get(), LinkType::Next);
    ASSERT_TRUE(second);
    EXPECT_FALSE(ds->getLinkedBookmark(second.get(), LinkType::Next));
    // Columns 0, 1 and 2 are the value, the presentation and the check mark of an item. Column 3
    // does not exist, so only the false result is checked for it.
    const struct {
        int32_t column;
        bool exists;
        Value value;
    } cells[] = {{0, true, Value(2)}, {1, true, Value(u"two")}, {2, true, Value(false)}, {3, false, Value()}};
    for (const auto& c : cells) {
        GenericValue out;
        EXPECT_EQ(ds->getCellValue(second.get(), c.column, out), c.exists);
        if (c.exists) {
            EXPECT_EQ(out, c.value);
        }
    }
    LineInfo info;
    ASSERT_TRUE(ds->getLineInfo(second.get(), info));
    EXPECT_EQ(info.index, 1);
    // The bookmark is still held here, so the item object lives on after its removal; the list has
    // to notice that it no longer belongs to it.
    list->remove(1);
    EXPECT_FALSE(ds->getLineInfo(second.get(), info)) << "a removed item is no line";
}

TEST(ValueListTest, LinesByValueForHostLists) {
    InterfacePtr<IValueList> list = make_value_list();
    list->add(value_list_item(Value(3), u"three"));
    list->add(value_list_item(Value(1)));
    auto lines = list.query<IK5LineValues>();
    ASSERT_TRUE(lines);
    InterfacePtr<IK5Bookmark> line;
    // The found line is written into the argument, and a reference to that same argument is
    // returned, which comparing the addresses shows.
    EXPECT_EQ(&lines->lineOfValue(line, Value(1)), &line);
    ASSERT_TRUE(line);
    EXPECT_EQ(line.get(), list->itemAt(1).query<IK5Bookmark>().get()) << "the line is the item";
    Value value;
    wstring text;
    EXPECT_EQ(lines->lineValue(value, line.get()), Value(1));
    EXPECT_EQ(lines->linePresentation(text, line.get()), u"1") << "no presentation: the value's text";
    lines->lineOfValue(line, Value(3));
    EXPECT_EQ(lines->linePresentation(text, line.get()), u"three");
    // The variable still holds the line of 3 from the call before, so a failed search has to clear
    // it.
    lines->lineOfValue(line, Value(7));
    EXPECT_FALSE(line);

    // Bookmarks that are no line of this list.
    InterfacePtr<IValueList> other = make_value_list();
    other->add(value_list_item(Value(1), u"one"));
    // Its value, 1, also occurs in the first list, so the lookup must go by the item itself and
    // not by an equal value.
    InterfacePtr<IK5Bookmark> foreign = other->itemAt(0).query<IK5Bookmark>();
    // The cast gives both elements one type; a bare nullptr would keep the type of the braced list
    // from being deduced.
    for (IK5Bookmark* bookmark : {foreign.get(), static_cast<IK5Bookmark*>(nullptr)}) {
        // Both results start out filled, so the checks fail if a bookmark that is no line leaves
        // the old contents in place.
        value = Value(5);
        text = u"x";
        EXPECT_TRUE(lines->lineValue(value, bookmark).isUndefined());
        EXPECT_EQ(lines->linePresentation(text, bookmark), u"");
    }
}

}  // namespace

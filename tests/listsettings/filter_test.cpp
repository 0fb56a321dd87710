// Filters: the script methods, taking over another filter's conditions, and the filter block.
#include "listsettings/filter.h"

#include <gtest/gtest.h>

#include <limits>

#include "fakes/text_storages.h"
#include "globalctx/literal_formatter.h"
#include "listsettings/filter_item.h"
#include "listsettings/list_settings_fixtures.h"
#include "listsettings/list_settings_vocabulary.h"
#include "listsettings/module_process_fixture.h"
#include "platform/core/context_exception.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/generic_value.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/messages.h"
#include "platform/core/parameter_exception.h"
#include "platform/core/type_ids.h"
#include "platform/core/uuid.h"
#include "platform/core/value_list.h"

namespace {

using namespace core;
using namespace korvane;
using korvane::testing::in_storage;
using korvane::testing::out_storage;
using korvane_test::FakeColumn;
using korvane_test::FakeListSource;

// Drives a Filter and its FilterItems both through script method numbers and through direct C++
// calls, and checks that the two views agree. Items are built by addNamed, script calls go through
// call or valueMismatch, and names reads the resulting order back. The block tests save one filter
// to text and load it into another, or load handwritten text with older, later and damaged
// layouts. Tests that attach a list source detach it again before they end.
class FilterTest : public korvane_test::ModuleProcessTest {
protected:
    // The inner cast picks the path through ContextCore, so script calls go to the IContext that
    // belongs to that base.
    static IContext& script(Filter& filter) { return static_cast<IContext&>(static_cast<ContextCore&>(filter)); }

    // Gives the item the name, the name with "Ru" added, and the name again as its key, so "B" can
    // also be looked up as "BRu". The returned pointer keeps the item alive after the filter drops
    // it, which several tests rely on.
    InterfacePtr<FilterItem> addNamed(Filter& filter, const wstring& name) {
        InterfacePtr<FilterItem> item = FilterItem::create();
        item->setNames(name, name + u"Ru");
        item->setKeyName(name);
        item->setValueType(TypeDomainPattern(type_id_number));
        filter.addItem(item.get());
        return item;
    }
    Value call(Filter& filter, int32_t method, std::vector<Value> args) {
        return korvane_test::script_call(script(filter), method, std::move(args));
    }
    // Turns a refused argument into a number the test can compare. The tests read 0 as the first
    // argument and 1 as the second.
    int valueMismatch(Filter& filter, int32_t method, std::vector<Value> args) {
        return korvane_test::value_mismatch_of(script(filter), method, std::move(args));
    }
    // Lists the first names in filter order, so one comparison checks both which items are left
    // and how they are ordered.
    std::vector<wstring> names(Filter& filter) {
        std::vector<wstring> out;
        for (auto& item : filter.items()) out.push_back(item->getName(0));
        return out;
    }
};

TEST_F(FilterTest, AddFindDeleteAndMoveByScript) {
    InterfacePtr<Filter> filter = Filter::create();
    // A plain text is no item to add, so the first argument is refused and the filter must stay
    // empty.
    EXPECT_EQ(valueMismatch(*filter, filter_method_add, {Value(u"X")}), 0);
    EXPECT_EQ(filter->count(), 0);

    addNamed(*filter, u"A");
    addNamed(*filter, u"B");
    EXPECT_EQ(call(*filter, filter_method_count, {}), Value(2));
    // A name without a match gives Undefined instead of an exception.
    EXPECT_TRUE(call(*filter, filter_method_find, {Value(u"Z")}).isUndefined());
    // The search ignores case and also looks at the second name: "bru" finds "BRu" of item B. The
    // result is the item itself, not a copy, hence the comparison by interface pointer.
    EXPECT_EQ(call(*filter, filter_method_find, {Value(u"bru")}),
              Value(static_cast<IFilterItem*>(filter->items()[1].get())));
    // Property lookup ignores case too and gives the item's index, 0 for A.
    EXPECT_EQ(script(*filter).findProp(u"a"), 0);
    EXPECT_EQ(wstring(script(*filter).getPropName(1, 1)), u"BRu");
    // An item has two names, numbered 0 and 1, so number 2 gives null.
    EXPECT_EQ(script(*filter).getPropName(1, 2), nullptr);

    // Move takes an index and a shift. With two items, 0 + 2 lands past the last index 1 and is
    // reported as -2, while 1 - 2 = -1 below is reported as argument 1. The order must not change
    // in either case.
    EXPECT_EQ(valueMismatch(*filter, filter_method_move, {Value(0), Value(2)}), -2);
    EXPECT_EQ(names(*filter), (std::vector<wstring>{u"A", u"B"}));
    EXPECT_EQ(valueMismatch(*filter, filter_method_move, {Value(1), Value(-2)}), 1);
    call(*filter, filter_method_move, {Value(0), Value(1)});
    EXPECT_EQ(names(*filter), (std::vector<wstring>{u"B", u"A"}));
    // The negative shift shows that the second argument is relative: 1 - 1 = 0 puts A in front
    // again.
    call(*filter, filter_method_move, {Value(1), Value(-1)});
    EXPECT_EQ(names(*filter), (std::vector<wstring>{u"A", u"B"}));

    // The valid indexes are 0 and 1, so 2 and -1 are both refused as the first argument, and Move
    // checks its index in the same way.
    EXPECT_EQ(valueMismatch(*filter, filter_method_delete, {Value(2)}), 0);
    EXPECT_EQ(valueMismatch(*filter, filter_method_delete, {Value(-1)}), 0);
    EXPECT_EQ(valueMismatch(*filter, filter_method_move, {Value(2), Value(0)}), 0);
    EXPECT_THROW(call(*filter, filter_method_get, {Value(2)}), ContextException);
    // Taken before the deletion so that the removed item can still be asked for its parent
    // afterwards.
    InterfacePtr<FilterItem> first = filter->items()[0];
    call(*filter, filter_method_delete, {Value(0)});
    EXPECT_EQ(names(*filter), (std::vector<wstring>{u"B"}));
    // Removing an item must clear its link to the filter, otherwise the item would go on reporting
    // to a filter it has left.
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(call(*filter, filter_method_index_of, {Value(static_cast<IFilterItem*>(first.get()))}), Value(-1));
    // The direct call answers an index beyond the end with an empty pointer, where the script's
    // Get throws.
    EXPECT_FALSE(filter->item(5));
}

TEST_F(FilterTest, AttachedFilterRefusesChangesToItsSet) {
    InterfacePtr<Filter> filter = Filter::create();
    auto source = make_object<FakeListSource, ITableNames>();
    addNamed(*filter, u"A");
    addNamed(*filter, u"B");
    // From here on the set of items belongs to the list source, and scripts may only reorder it.
    filter->setListSource(source.get());
    // All three methods get the same text argument. Comparing the message text shows that the
    // refusal comes from the attached source and not from an unsuitable argument.
    for (int32_t method : {filter_method_add, filter_method_delete, filter_method_get_available_fields}) {
        SCOPED_TRACE(method);
        try {
            call(*filter, method, {Value(u"A")});
            FAIL() << "not refused";
        } catch (const ContextException& e) {
            EXPECT_EQ(e.text(), core::load_message(112));
        }
    }
    call(*filter, filter_method_move, {Value(0), Value(1)});  // reordering stays allowed
    EXPECT_EQ(names(*filter), (std::vector<wstring>{u"B", u"A"}));
    // The local source pointer is declared after the filter and so released before it; the filter
    // is detached while the source surely exists.
    filter->setListSource(nullptr);
}

TEST_F(FilterTest, ResetSkipsReadOnlyItems) {
    InterfacePtr<Filter> filter = Filter::create();
    InterfacePtr<FilterItem> a = addNamed(*filter, u"A");
    InterfacePtr<FilterItem> b = addNamed(*filter, u"B");
    // Both items start switched on, so any difference after the reset comes from the read-only
    // flag alone.
    a->setUse(true);
    b->setUse(true);
    b->setReadOnly(true);
    call(*filter, filter_method_reset, {});
    EXPECT_FALSE(a->getUse());
    EXPECT_TRUE(b->getUse());
}

TEST_F(FilterTest, AssignFromAnEmptyFilterSwitchesOffOrRemoves) {
    InterfacePtr<Filter> filter = Filter::create();
    InterfacePtr<FilterItem> kept = addNamed(*filter, u"Kept");
    InterfacePtr<FilterItem> byPath = addNamed(*filter, u"ByPath");
    kept->setUse(true);
    byPath->setUse(true);
    // The stored id is the only thing that sets the two items apart. With no counterpart in the
    // other filter, an item with such an id is removed, and one without it stays but is switched
    // off.
    byPath->setStoredId(CompositeID(create_UUID()));
    InterfacePtr<Filter> empty = Filter::create();
    filter->assignFrom(empty.get());
    EXPECT_EQ(names(*filter), (std::vector<wstring>{u"Kept"}));
    EXPECT_FALSE(kept->getUse());

    // An item of the other filter with the same key name gives its condition.
    InterfacePtr<Filter> other = Filter::create();
    // The key differs from "Kept" in case only, so matching by key must ignore case.
    InterfacePtr<FilterItem> theirs = addNamed(*other, u"KEPT");
    theirs->setComparisonType(comparison_greater);
    theirs->setValue(Value(4));
    theirs->setUse(true);
    filter->assignFrom(other.get());
    // The comparison kind, the value and the use flag are all taken over, and the filter keeps its
    // own item object, which is why the old pointer shows the change.
    EXPECT_EQ(kept->getComparisonType(), comparison_greater);
    EXPECT_EQ(kept->getValue(), Value(4));
    EXPECT_TRUE(kept->getUse());
}

TEST_F(FilterTest, AssignFromSurvivesASinkThatRemovesItems) {
    InterfacePtr<Filter> filter = Filter::create();
    // Every item gets a stored id, so assigning from an empty filter has to remove each of them
    // and the loop has work left when the sink strikes.
    for (const char16_t* name : {u"A", u"B", u"C"}) addNamed(*filter, name)->setStoredId(CompositeID(create_UUID()));
    // The action changes the very list that assignFrom is walking. A loop that trusted an iterator
    // or a count taken beforehand would go on into items that no longer exist.
    korvane_test::act_once_on(static_cast<IFilter*>(filter.get()), IFilterItemsSink::iid, [&] { filter->removeAll(); });
    InterfacePtr<Filter> empty = Filter::create();
    filter->assignFrom(empty.get());  // removes A; the sink removes B and C under the loop
    EXPECT_EQ(filter->count(), 0);
}

TEST_F(FilterTest, ResetSurvivesASinkThatRemovesItems) {
    InterfacePtr<Filter> filter = Filter::create();
    // All items are switched on so that resetting the first one is a real change and sends a
    // notification.
    for (const char16_t* name : {u"A", u"B", u"C"}) addNamed(*filter, name)->setUse(true);
    // This sink listens for changed conditions rather than for changes to the set, because a reset
    // touches only the conditions.
    korvane_test::act_once_on(static_cast<IFilter*>(filter.get()), IFilterChangeSink::iid,
                              [&] { filter->removeAll(); });
    call(*filter, filter_method_reset, {});  // A's change makes the sink remove every item
    EXPECT_EQ(filter->count(), 0);
}

TEST_F(FilterTest, ItemsHeldByScriptsOutliveTheirFilter) {
    // Declared outside the block below, so this reference outlives the filter.
    InterfacePtr<FilterItem> item;
    {
        InterfacePtr<Filter> filter = Filter::create();
        item = addNamed(*filter, u"A");
        // Checked while the filter lives, so that the null parent further down can only come from
        // the filter's end.
        EXPECT_EQ(item->parent(), filter.get());
    }
    EXPECT_EQ(item->parent(), nullptr);
    item->setUse(true);  // would call the filter that is gone
    EXPECT_TRUE(item->getUse());
}

TEST_F(FilterTest, EmptyFilterBlock) {
    InterfacePtr<Filter> filter = Filter::create();
    auto out = out_storage();
    filter->save(out.get());
    // The first field is the version, 2 for blocks written now, the fourth is the item count, and
    // the last braces hold the items.
    EXPECT_EQ(out->text(), u"{2,00000000-0000-0000-0000-000000000000,0,0,{}}");
}

TEST_F(FilterTest, BlockRoundTripsItemsAndValueLists) {
    InterfacePtr<Filter> filter = Filter::create();
    InterfacePtr<FilterItem> equal = addNamed(*filter, u"Number");
    equal->setComparisonType(comparison_less_or_equal);
    equal->setValue(Value(12));
    equal->setUse(true);
    InterfacePtr<FilterItem> list = addNamed(*filter, u"Codes");
    // The value is set before the comparison kind on purpose: switching to the list kind turns the
    // single 3 into a value list that already holds 3.
    list->setValue(Value(3));
    list->setComparisonType(comparison_in_list);
    // The value refers to the item's own list object, so adding 5 here changes the item without
    // another setValue. The list then holds 3 and 5.
    list->getValue().valueObject().query<IValueList>()->add(value_list_item(Value(5)));
    list->setStoredId(CompositeID(17));
    auto out = out_storage();
    filter->save(out.get());

    InterfacePtr<Filter> loaded = Filter::create();
    // This item must be gone after the load: a load replaces the items instead of adding to them,
    // so the count is 2 and not 3.
    addNamed(*loaded, u"Replaced");
    loaded->load(in_storage(out->text()).get());
    ASSERT_EQ(loaded->count(), 2);
    FilterItem& a = *loaded->items()[0];
    EXPECT_EQ(a.getName(0), u"Number");
    EXPECT_EQ(a.getKeyName(), u"Number");
    EXPECT_EQ(a.getComparisonType(), comparison_less_or_equal);
    EXPECT_EQ(a.getValue(), Value(12));
    EXPECT_TRUE(a.getUse());
    EXPECT_EQ(a.getValueType(), TypeDomainPattern(type_id_number));
    wstring presentation;
    a.getPresentation(presentation, 0);
    EXPECT_EQ(presentation, u"Number");  // the effective presentation became its own
    FilterItem& b = *loaded->items()[1];
    EXPECT_EQ(b.getComparisonType(), comparison_in_list);
    EXPECT_EQ(b.getStoredId(), CompositeID(17));
    InterfacePtr<IValueList> values = b.getValue().valueObject().query<IValueList>();
    // The checks below dereference the list, so the test stops here if the value came back as
    // something else.
    ASSERT_TRUE(values);
    ASSERT_EQ(values->count(), 2);
    EXPECT_EQ(values->itemAt(0)->value(), Value(3));
    EXPECT_EQ(values->itemAt(1)->value(), Value(5));
    // Loaded items must point to the filter that read them, just like items added by hand.
    EXPECT_EQ(loaded->items()[0]->parent(), loaded.get());

    // Saving the loaded filter again must give the same text, which also covers the fields not
    // compared one by one above.
    auto again = out_storage();
    loaded->save(again.get());
    EXPECT_EQ(again->text(), out->text());
}

TEST_F(FilterTest, OlderAndLaterBlocksLoad) {
    // One item up to its second name, in the layout of version 0. The third of its three values is
    // the upper bound 5, and the names stand in the order key, first name, second name.
    const wstring head =
        u"{0,00000000-0000-0000-0000-000000000000,0,1,{{0,00000000-0000-0000-0000-000000000000,"
        u"{3,0},{3,0},{3,5},0,true,{1,{b0be78f2-0ee6-4d31-a3bb-77dd32ba5bec},{0,0,false},{0,true},"
        u"{3}},\"N\",\"N\",\"NRu\",";
    // head.substr(2) cuts off "{0" so that another version number can go in front. Version 0 has
    // no presentation, and the item falls back to its name "N"; from version 1 on "Shown" is read.
    // The version 7 case puts extra fields into the item, the item list and the block itself, and
    // the reader must step over all of them.
    const struct {
        const char* what;
        wstring block;
        const char16_t* presentation;
    } cases[] = {
        {"version 0", head + u"0}}}", u"N"},
        {"version 1", u"{1" + head.substr(2) + u"\"Shown\",0}}}", u"Shown"},
        {"later version with more items", u"{7" + head.substr(2) + u"\"Shown\",0,\"extra\",{1}},{\"more\"}},42}",
         u"Shown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InterfacePtr<Filter> loaded = Filter::create();
        loaded->load(in_storage(c.block).get());
        ASSERT_EQ(loaded->count(), 1);
        FilterItem& item = *loaded->items()[0];
        EXPECT_EQ(item.getName(1), u"NRu");
        EXPECT_EQ(item.getValueTo(), Value(5));
        EXPECT_TRUE(item.getUse());
        wstring presentation;
        item.getPresentation(presentation, 0);
        EXPECT_EQ(presentation, c.presentation);
    }
}

TEST_F(FilterTest, ABlockWhoseValueIsNoValueClassIsRefused) {
    // The value of the only item names the record buffer, which no stored value may create.
    const wstring block =
        u"{2,00000000-0000-0000-0000-000000000000,0,1,{{0,00000000-0000-0000-0000-000000000000,"
        u"{100,8182374E-7600-47BF-974E-05F8E0432420,{0}},{0},{0},0,true,"
        u"{1,{b0be78f2-0ee6-4d31-a3bb-77dd32ba5bec},{0,0,false},{0,true},{3}},\"N\",\"N\",\"N\","
        u"\"N\",0}}}";
    InterfacePtr<Filter> loaded = Filter::create();
    // A try block instead of EXPECT_THROW, because the message has to be examined as well.
    try {
        loaded->load(in_storage(block).get());
        ADD_FAILURE() << "the block was read";
    } catch (const ListStreamException& e) {
        // Looks for the reason in the text, so that a block refused for some other mistake does
        // not pass the test.
        EXPECT_NE(e.text().find(u"no value class"), wstring::npos) << to_utf8(e.text());
    }
    // The refused item must not be left behind half read.
    EXPECT_EQ(loaded->count(), 0);
}

TEST_F(FilterTest, BlockWithoutListSourceLoadsIntoAFilterThatHasOne) {
    InterfacePtr<Filter> filter = Filter::create();
    InterfacePtr<FilterItem> item = addNamed(*filter, u"N");
    // The source used below has only a column with id 9, so id 5 cannot be bound to a field.
    item->setStoredId(CompositeID(5));
    item->setValue(Value(8));
    auto out = out_storage();
    filter->save(out.get());

    auto source = make_object<FakeListSource, ITableNames>();
    // make_object hands out the ITableNames interface; the cast goes back to the fake itself to
    // fill its columns.
    static_cast<FakeListSource*>(source.get())
        ->columns_.push_back(FakeColumn::make(u"Other", TypeDomainPattern(type_id_number), CompositeID(9)));
    InterfacePtr<Filter> loaded = Filter::create();
    loaded->setListSource(source.get());
    loaded->load(in_storage(out->text()).get());
    ASSERT_EQ(loaded->count(), 1);
    EXPECT_EQ(loaded->items()[0]->getValue(), Value(8));
    // An item without a field answers with its stored id, so the 5 survives even though the
    // attached source does not know it.
    EXPECT_EQ(loaded->items()[0]->getDataId(), CompositeID(5));
    loaded->setListSource(nullptr);
}

TEST_F(FilterTest, ItemBoundToTheListSourcesField) {
    auto source = make_object<FakeListSource, ITableNames>();
    static_cast<FakeListSource*>(source.get())
        ->columns_.push_back(FakeColumn::make(u"Amount", TypeDomainPattern(type_id_number), CompositeID(9)));
    InterfacePtr<Filter> filter = Filter::create();
    filter->setListSource(source.get());
    InterfacePtr<IFilterItem> bound = filter->addItemById(CompositeID(9));
    // The source has no column 10. The call still gives an item, which remembers the id it was
    // asked for.
    InterfacePtr<IFilterItem> unknown = filter->addItemById(CompositeID(10));
    ASSERT_TRUE(bound && unknown);
    EXPECT_EQ(bound->getName(0), u"Amount");
    // Searching by id must give the same object that addItemById returned.
    EXPECT_EQ(filter->findItem(CompositeID(9)).get(), bound.get());
    EXPECT_EQ(unknown->getDataId(), CompositeID(10));
    bound->setValue(Value(3));
    bound->setUse(true);
    auto out = out_storage();
    filter->save(out.get());

    InterfacePtr<Filter> loaded = Filter::create();
    loaded->setListSource(source.get());
    loaded->load(in_storage(out->text()).get());
    ASSERT_EQ(loaded->count(), 2);
    // The block stores the field's id 9, and loading looks it up in the attached source and binds
    // the item again.
    EXPECT_TRUE(loaded->items()[0]->getField());
    // The second argument is put before the field name as a table prefix. The item with the
    // unknown id adds nothing to the text.
    EXPECT_EQ(loaded->conditionText(0, u"T").text(), u"(T.Amount=3)");
    // Both filters hold on to the same source, so each one has to let go of it.
    loaded->setListSource(nullptr);
    filter->setListSource(nullptr);
}

TEST_F(FilterTest, AStoredUnknownComparisonKindKeepsItsItemAndWritesItsFieldAlone) {
    auto source = make_object<FakeListSource, ITableNames>();
    static_cast<FakeListSource*>(source.get())
        ->columns_.push_back(FakeColumn::make(u"Amount", TypeDomainPattern(type_id_number), CompositeID(9)));
    // Builds an item stored for field 9, leaving open only the comparison kind and the first
    // value.
    const auto item = [](const wstring& kind, const wstring& value) {
        return u"{9,00000000-0000-0000-0000-000000000000,{3," + value + u"},{3,0},{3,0}," + kind +
               u",true,{1,{b0be78f2-0ee6-4d31-a3bb-77dd32ba5bec},{0,0,false},{0,true},{3}},\"A\",\"Amount\",\"Amount\","
               u"\"[Amount]\",0}";
    };
    // 4294967295 is the largest unsigned 32-bit number, so the kind must survive reading and
    // writing without a change of sign or a cut.
    for (const wstring kind : {u"15", u"99", u"4294967295"}) {
        SCOPED_TRACE(to_utf8(kind));
        const wstring block =
            u"{2,00000000-0000-0000-0000-000000000000,0,2,{" + item(u"4", u"1") + u"," + item(kind, u"5") + u"}}";
        InterfacePtr<Filter> loaded = Filter::create();
        loaded->setListSource(source.get());
        loaded->load(in_storage(block).get());
        ASSERT_EQ(loaded->count(), 2);
        EXPECT_TRUE(loaded->items()[1]->getField());
        // Kind 4 writes "greater than" with its value 1. The unknown kind has no operator, so only
        // the field appears and the stored 5 stays out of the text.
        EXPECT_EQ(loaded->conditionText(0, u"T").text(), u"(T.Amount>1) AND (T.Amount)");
        auto again = out_storage();
        loaded->save(again.get());
        EXPECT_EQ(again->text(), block);  // nothing read is lost
        loaded->setListSource(nullptr);
    }
}

TEST_F(FilterTest, StoredBlocksAsTheyLoad) {
    auto source = make_object<FakeListSource, ITableNames>();
    static_cast<FakeListSource*>(source.get())
        ->columns_.push_back(FakeColumn::make(u"Amount", TypeDomainPattern(type_id_number), CompositeID(9)));
    // The closing 3 is the id an item answers with when its field is not found; a bound item
    // answers with the field's own id instead. That is why the expected lines below show 3 and 9.
    const auto item = [](const wstring& field, const wstring& names) {
        return u"{" + field +
               u",00000000-0000-0000-0000-000000000000,{3,5},{3,0},{3,0},4,true,"
               u"{1,{b0be78f2-0ee6-4d31-a3bb-77dd32ba5bec},{0,0,false},{0,true},{3}}," +
               names + u",3}";
    };
    const wstring head = u"{2,00000000-0000-0000-0000-000000000000,0,";
    // Field 8 is not among the source's columns, so this item stays unbound and must keep the
    // names and the presentation it was stored with.
    const wstring gone = item(u"8", u"\"K\",\"N0\",\"N1\",\"Shown\"");
    // Each item as "name0 name1 presentation data-id bound".
    const korvane_test::StoredBlockCase cases[] = {
        {"a known field binds, an unknown one keeps what was stored",
         head + u"2,{" + item(u"9", u"\"A\",\"Amount\",\"Amount\",\"[Amount]\"") + u"," + gone + u"}}",
         {"Amount Amount [Amount] 9 bound", "N0 N1 Shown 3 unbound"},
         false},
        {"a block that ends early keeps the items read before",
         head + u"2,{" + gone + u",{8,00000000-0000-0000-0000-000000000000,{3,5}}}}",
         {"N0 N1 Shown 3 unbound"},
         true},
        {"a count beyond the items is a damaged block",
         head + u"4294967295,{" + gone + u"}}",
         {"N0 N1 Shown 3 unbound"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InterfacePtr<Filter> loaded = Filter::create();
        loaded->setListSource(source.get());
        // A damaged block is reported as a failure, yet the items read completely before the
        // damage stay. With a count of 4294967295 and one item present, reading has to end at the
        // first missing item rather than rely on the count.
        EXPECT_EQ(korvane_test::load_block(*loaded, c.block), !c.damaged);
        std::vector<std::string> got;
        for (auto& it : loaded->items()) {
            wstring presentation;
            it->getPresentation(presentation, 0);
            got.push_back(to_utf8(it->getName(0)) + " " + to_utf8(it->getName(1)) + " " + to_utf8(presentation) + " " +
                          std::to_string(it->getDataId().number()) + (it->getField() ? " bound" : " unbound"));
            // Holds for items kept from a damaged block too, as they are already part of the
            // filter.
            EXPECT_EQ(it->parent(), loaded.get());
        }
        EXPECT_EQ(got, c.expected);
        loaded->setListSource(nullptr);
    }
}

TEST_F(FilterTest, ControlsReachItemsAndPropertiesById) {
    InterfacePtr<Filter> filter = Filter::create();
    InterfacePtr<FilterItem> a = addNamed(*filter, u"A");
    a->setStoredId(CompositeID(4));
    InterfacePtr<FilterItem> b = addNamed(*filter, u"B");
    b->setStoredId(CompositeID(5));
    addNamed(*filter, u"C")->setStoredId(CompositeID(6));

    // The item's properties by id, unchecked, and their descriptions.
    IPropertiesById& byId = *a;
    // Writes by id, the way controls reach the item, without going through setValue.
    byId.setById(CompositeID(filter_item_value), Value(9));
    byId.setById(CompositeID(filter_item_use), Value(1));  // not a Boolean: ignored
    Value out;
    ASSERT_TRUE(byId.getById(CompositeID(filter_item_value), out));
    EXPECT_EQ(out, Value(9));
    EXPECT_FALSE(a->getUse());
    IPropertyDescriptions& described = *a;
    ASSERT_EQ(described.describedCount(), 5);
    EXPECT_EQ(described.describedId(1), CompositeID(filter_item_use));
    // Described properties are numbered from 1, so with a count of 5 the last one is number 5.
    EXPECT_EQ(described.describedId(5), CompositeID(filter_item_whole));
    wstring name0, name1;
    TypeDomainPattern type;
    ASSERT_TRUE(described.describe(CompositeID(filter_item_value), name0, name1, type));
    EXPECT_EQ(name1, u"Значение");
    // The value may be of the item's own type, here a number, or a value list, which the list
    // comparison kinds store.
    EXPECT_EQ(type, TypeDomainPattern({type_id_number, type_id_value_list}));
    EXPECT_FALSE(described.describe(CompositeID(-7), name0, name1, type));
    // Created by class id and tied to no item, so it can describe the properties but has no item
    // type to report, which leaves the type empty below.
    InterfacePtr<IPropertyDescriptions> general =
        process_->createObject<IPropertyDescriptions>(CLSID_FilterItemDescriptor);
    ASSERT_TRUE(general);
    ASSERT_TRUE(general->describe(CompositeID(filter_item_value_to), name0, name1, type));
    EXPECT_TRUE(type.isEmpty());

    // The filter's items by data id, as lines and by scroll position.
    EXPECT_EQ(filter->itemById(CompositeID(5)).get(), static_cast<IFilterItem*>(b.get()));
    // For the filter, the ids are those of its items, and the property value is the item itself.
    ASSERT_TRUE(static_cast<IPropertiesById&>(*filter).getById(CompositeID(5), out));
    EXPECT_EQ(out, Value(static_cast<IFilterItem*>(b.get())));
    // The expected lines follow the position times the last index, cut to a whole number. With
    // three items 0.5 * 2 = 1 gives B, 0.99 * 2 = 1.98 also gives B, and 2.0 * 2 = 4 is held at
    // the last index 2.
    const struct {
        double position;
        FilterItem* expected;
    } positions[] = {{0.0, a.get()},
                     {0.5, b.get()},
                     {0.99, b.get()},
                     {2.0, filter->items()[2].get()},
                     // Far outside 0 .. 1 the position is still kept within the list.
                     {1e12, filter->items()[2].get()},
                     {std::numeric_limits<double>::infinity(), filter->items()[2].get()},
                     {-1e12, a.get()},
                     {std::numeric_limits<double>::quiet_NaN(), a.get()}};
    // Converting a huge, infinite or NaN double to an integer is undefined in C++, so the position
    // has to be limited before the conversion. NaN fails every ordered comparison and needs a
    // definite result as well, here the first line.
    for (const auto& p : positions)
        EXPECT_EQ(filter->getLineByScrollPos(p.position, nullptr).get(), static_cast<IK5Bookmark*>(p.expected))
            << p.position;
    // The reverse of the lookup above: index 1 divided by the last index 2.
    EXPECT_EQ(filter->getScrollPos(b.get(), nullptr), 0.5);
    EXPECT_EQ(filter->getLinkedBookmark(b.get(), LinkType::Next).get(),
              static_cast<IK5Bookmark*>(filter->items()[2].get()));
    InterfacePtr<IK5Bookmark> line = filter->addLine(nullptr);
    ASSERT_TRUE(line);
    EXPECT_EQ(filter->count(), 4);
    // A line added by the user's control goes to the end of the list and is switched on from the
    // start.
    EXPECT_TRUE(filter->items()[3]->getUse());
    EXPECT_TRUE(filter->deleteLine(line.get()));
    // The pointer still keeps the item alive, but it is no longer in the filter, so the second
    // deletion reports false and changes nothing.
    EXPECT_FALSE(filter->deleteLine(line.get()));
}

}  // namespace

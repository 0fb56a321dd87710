// Filter items: allowed comparison kinds, list conversion, notifications and the script face.
#include "listsettings/filter_item.h"

#include <gtest/gtest.h>

#include <string>

#include "listsettings/comparison_type.h"
#include "listsettings/filter.h"
#include "listsettings/list_settings_fixtures.h"
#include "listsettings/list_settings_vocabulary.h"
#include "listsettings/module_process_fixture.h"
#include "platform/core/context_exception.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/core/enum_val_value_base.h"
#include "platform/core/generic_value.h"
#include "platform/core/messages.h"
#include "platform/core/parameter_exception.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_list.h"

namespace {

using namespace core;
using namespace korvane;
using korvane_test::FakeColumn;

using korvane_test::string_of;

// Checks how a FilterItem keeps its comparison kind, value and use flag consistent, through its
// direct setters and through the property and method indexes that script uses. The tests show the
// two routes differ: script writes are checked and throw when refused, while direct setters such
// as setComparisonType accept kinds the type does not allow. Sets of kinds are compared as bit
// masks, one bit per kind, so kinds 0 and 1 together give 3. Notifications are read from a log
// that an item's sink and its filter's sink can share, which makes their order visible.
ComparisonKindSet set_of(std::initializer_list<int32_t> kinds) {
    ComparisonKindSet set = 0;
    for (int32_t k : kinds) set |= ComparisonKindSet(1) << k;
    return set;
}

// Records notifications as text, in arrival order, into a shared log.
class RecordingSink final : public Implements<IFilterItemSink, IFilterChangeSink> {
public:
    RecordingSink() = default;
    // Only the number of the property's id is logged, so a test has to expect "item -6" rather
    // than a name.
    void propertyChanged(const CompositeID& id) override { log->push_back("item " + std::to_string(id.number())); }
    void changed() override { log->push_back("filter"); }
    // Borrowed from the test and written to without a check, so it must be set before the sink is
    // attached and must outlive it.
    std::vector<std::string>* log = nullptr;
};

using korvane_test::advise_sink;

class FilterItemTest : public korvane_test::ModuleProcessTest {
protected:
    // Makes a new factory on each call, so two values of the same kind are different objects and
    // have to be compared by ordinal.
    Value comparisonValue(int32_t kind) {
        return process_->createObject<IEnumValFactory>(CLSID_ComparisonTypeFactory)->getValue(kind);
    }
    // Goes through ContextDefExternBase to reach the item's IContext, so that tests use the
    // checked script route and not the C++ setters.
    static IContext& script(FilterItem& item) {
        return static_cast<IContext&>(static_cast<ContextDefExternBase&>(item));
    }
};

TEST_F(FilterItemTest, AllowedKindsByType) {
    const GUID reference = make_guid("{11111111-2222-3333-4444-555555555555}");
    // Kind 10, Contain, is for strings only, and for a string of length 0, which means unlimited,
    // it is the only one. Kinds 12 and 14 need a reference in the type. A mix of Boolean and
    // reference gets the same set as the reference alone.
    const struct {
        const char* what;
        TypeDomainPattern type;
        ComparisonKindSet expected;
    } cases[] = {
        {"Boolean", TypeDomainPattern(type_id_boolean), set_of({0, 1})},
        {"String(10)", string_of(10), set_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13})},
        {"String(0)", string_of(0), set_of({10})},
        {"Number", TypeDomainPattern(type_id_number), set_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13})},
        {"Date", TypeDomainPattern(type_id_date), set_of({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13})},
        {"reference", TypeDomainPattern(reference), set_of({0, 1, 11, 12, 13, 14})},
        {"Boolean or reference", TypeDomainPattern({type_id_boolean, reference}), set_of({0, 1, 11, 12, 13, 14})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(allowed_comparison_kinds(c.type), c.expected);
        InterfacePtr<FilterItem> item = FilterItem::create();
        item->setValueType(c.type);
        EXPECT_EQ(item->allowedKinds(), c.expected);
        // An item limited to its value leaves only kind 0, Equal, whatever its type allowed a
        // moment before.
        item->setValueOnly(true);
        EXPECT_EQ(item->allowedKinds(), set_of({0}));
    }
}

TEST_F(FilterItemTest, NewItemAndKindChecksByScript) {
    InterfacePtr<FilterItem> item = FilterItem::create();
    EXPECT_EQ(item->getComparisonType(), comparison_equal);
    EXPECT_FALSE(item->getUse());
    EXPECT_FALSE(item->getReadOnly());
    EXPECT_TRUE(item->getConditionChangeable());
    EXPECT_TRUE(item->exposedIds().empty());

    item->setField(FakeColumn::make(u"Date", TypeDomainPattern(type_id_date)).get());
    try {
        // Contain is not in the set for dates. The write must throw with message 113 and, as
        // checked after it, leave the kind as it was.
        script(*item).setPropVal(filter_item_prop_comparison, comparisonValue(comparison_contain));
        FAIL() << "Contain on a date field";
    } catch (const ContextException& e) {
        EXPECT_EQ(e.text(), core::load_message(113));
    }
    EXPECT_EQ(item->getComparisonType(), comparison_equal);
    // The number 3 is the ordinal of a kind that dates do allow, yet it is refused: script has to
    // pass a value of the enumeration, not its number.
    EXPECT_THROW(script(*item).setPropVal(filter_item_prop_comparison, Value(3)), Exception);
    EXPECT_TRUE(script(*item).setPropVal(filter_item_prop_comparison, comparisonValue(comparison_less)));
    EXPECT_EQ(item->getComparisonType(), comparison_less);

    // Reading ComparisonType twice gives values of two factories.
    GenericValue first, second;
    ASSERT_TRUE(script(*item).getPropVal(filter_item_prop_comparison, first));
    ASSERT_TRUE(script(*item).getPropVal(filter_item_prop_comparison, second));
    // The values are equal by ordinal although the objects differ, so code must not compare kinds
    // read from script by pointer.
    EXPECT_EQ(enum_ordinal(first, CLSID_ComparisonTypeValueType), comparison_less);
    EXPECT_NE(first.valueObject().get(), second.valueObject().get());
}

TEST_F(FilterItemTest, BindingToAnUnlimitedStringSwitchesToContainQuietly) {
    std::vector<std::string> log;
    InterfacePtr<FilterItem> item = FilterItem::create();
    auto recorder = make_object<RecordingSink, IFilterItemSink>();
    static_cast<RecordingSink*>(recorder.get())->log = &log;
    // Attached before the field is bound, so an empty log really means that nothing was sent, not
    // that the sink came too late.
    advise_sink(static_cast<IFilterItem*>(item.get()), IFilterItemSink::iid, recorder.get());
    // Length 0 allows Contain alone, so the Equal of a new item no longer fits and binding
    // replaces it.
    item->setField(FakeColumn::make(u"Text", string_of(0)).get());
    EXPECT_EQ(item->getComparisonType(), comparison_contain);
    EXPECT_TRUE(log.empty());
}

// A number item of the value given switched to the list kind: its value becomes a list holding that number.
InterfacePtr<FilterItem> number_item_in_list(int32_t value) {
    InterfacePtr<FilterItem> item = FilterItem::create();
    item->setValueType(TypeDomainPattern(type_id_number));
    item->setValue(Value(value));
    // The value has to be set before this line, since the conversion works on what the item holds
    // at the switch: 7 becomes a list with the one entry 7.
    item->setComparisonType(comparison_in_list);
    return item;
}

TEST_F(FilterItemTest, ListKindsConvertTheValue) {
    InterfacePtr<FilterItem> item = number_item_in_list(7);
    InterfacePtr<IValueList> list = item->getValue().valueObject().query<IValueList>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemAt(0)->value(), Value(7));
    item->setComparisonType(comparison_not_in_list);  // between list kinds nothing converts
    // The same list object is expected, so a pointer to it taken earlier stays valid across the
    // change.
    EXPECT_EQ(item->getValue().valueObject().query<IValueList>().get(), list.get());
    // Leaving the list kinds takes the value out of the list again, so 7 has gone to a list and
    // back unchanged.
    item->setComparisonType(comparison_equal);
    EXPECT_EQ(item->getValue(), Value(7));

    InterfacePtr<FilterItem> empty = FilterItem::create();
    empty->setValueType(TypeDomainPattern(type_id_number));
    // No value was set here, and the list comes out empty instead of holding a 0. The way back
    // then gives 0, the default of the number type.
    empty->setComparisonType(comparison_in_list);
    list = empty->getValue().valueObject().query<IValueList>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 0);
    empty->setComparisonType(comparison_equal);
    EXPECT_EQ(empty->getValue(), Value(0));
}

// Retyping (a field bound, say, when a stored filter is loaded) keeps a list item's values: the
// list is no value of the item's type, and assigning it again would drop every entry.
TEST_F(FilterItemTest, AListItemKeepsItsValuesWhenRetyped) {
    InterfacePtr<FilterItem> item = number_item_in_list(7);
    InterfacePtr<IValueList> list = item->getValue().valueObject().query<IValueList>();
    ASSERT_TRUE(list);
    // Goes straight into the item's own list, so the item now holds 7 and 8, and both must survive
    // the next line.
    list->add(core::value_list_item(Value(8)));
    item->setValueType(TypeDomainPattern(type_id_number));
    EXPECT_EQ(item->getComparisonType(), comparison_in_list);
    InterfacePtr<IValueList> kept = item->getValue().valueObject().query<IValueList>();
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->count(), 2);
    EXPECT_EQ(kept->itemAt(0)->value(), Value(7));
    EXPECT_EQ(kept->itemAt(1)->value(), Value(8));
}

TEST_F(FilterItemTest, NotificationsGoToTheFilterFirstThenTheItemsSinks) {
    std::vector<std::string> log;
    InterfacePtr<Filter> filter = Filter::create();
    InterfacePtr<FilterItem> item = FilterItem::create();
    item->setValueType(TypeDomainPattern(type_id_number));
    // The item joins the filter before any sink is attached, so adding it leaves nothing in the
    // log.
    filter->addItem(item.get());
    auto sink = make_object<RecordingSink, IFilterItemSink>();
    static_cast<RecordingSink*>(sink.get())->log = &log;
    advise_sink(static_cast<IFilterItem*>(item.get()), IFilterItemSink::iid, sink.get());
    // One sink object listens to both sides and writes to one log. With two logs the order between
    // filter and item could not be checked.
    advise_sink(static_cast<IFilter*>(filter.get()), IFilterChangeSink::iid, sink.get());

    item->setComparisonType(comparison_greater);
    // One change of kind reports two properties, -6 and then -2. For each of them the filter hears
    // first, so a listener on the item runs when the filter's listeners have already been told.
    EXPECT_EQ(log, (std::vector<std::string>{"filter", "item -6", "filter", "item -2"}));
    log.clear();
    item->setComparisonType(comparison_greater);  // the same kind: nothing happens
    item->setReadOnly(true);
    item->setStoredId(CompositeID(3));
    EXPECT_TRUE(log.empty());
    item->setPresentation(u"P");  // the whole item: the filter alone hears of it
    EXPECT_EQ(log, (std::vector<std::string>{"filter"}));
}

TEST_F(FilterItemTest, ReadOnlyItemRefusesWritesAndStillReads) {
    InterfacePtr<FilterItem> item = FilterItem::create();
    item->setValueType(TypeDomainPattern(type_id_number));
    item->setReadOnly(true);
    IContext& context = script(*item);
    for (int32_t prop : {filter_item_prop_presentation, filter_item_prop_value, filter_item_prop_value_from}) {
        SCOPED_TRACE(prop);
        // The value fits the property's type, so the refusal can only come from the item being
        // read-only. The message number checked below confirms it.
        Value value = prop == filter_item_prop_presentation ? Value(u"P") : Value(1);
        try {
            context.setPropVal(prop, value);
            FAIL() << "written";
        } catch (const ContextException& e) {
            EXPECT_EQ(e.text(), core::load_message(5035));
        }
    }
    // The item has properties 0 to 7. Index 8 is the first unknown one and returns false instead
    // of throwing.
    for (int32_t prop = 0; prop < 8; ++prop) {
        GenericValue out;
        EXPECT_TRUE(context.getPropVal(prop, out)) << prop;
    }
    GenericValue none;
    EXPECT_FALSE(context.getPropVal(8, none));
    // Writes to Name and ValueType are ignored and report success; an unknown index is not handled.
    item->setReadOnly(false);
    item->setNames(u"N", u"N");
    EXPECT_TRUE(context.setPropVal(filter_item_prop_name, Value(u"X")));
    EXPECT_TRUE(context.setPropVal(filter_item_prop_value_type, Value(u"X")));
    EXPECT_EQ(item->getName(0), u"N");
    EXPECT_EQ(item->getValueType(), TypeDomainPattern(type_id_number));
    EXPECT_FALSE(context.setPropVal(8, Value(u"X")));
    // The Russian name is found even when written all in capitals.
    EXPECT_EQ(context.findProp(u"ВИДСРАВНЕНИЯ"), filter_item_prop_comparison);
}

TEST_F(FilterItemTest, ScriptSetAndValueChecks) {
    InterfacePtr<FilterItem> item = FilterItem::create();
    item->setValueType(TypeDomainPattern(type_id_number));
    // Starts from another kind so that the change to Equal made by the call can be seen. The same
    // is done again before the failing call further down.
    item->setComparisonType(comparison_greater);
    IContext& context = script(*item);
    GenericValue five(Value(5)), no(Value(false)), text(Value(u"x"));
    // Arguments are passed as pointers, and nullptr stands for one left out. With the value alone,
    // use is switched on; a second argument sets it explicitly.
    std::vector<GenericValue*> params{&five};
    ASSERT_TRUE(context.call(filter_item_method_set, nullptr, params));
    EXPECT_EQ(item->getValue(), Value(5));
    EXPECT_EQ(item->getComparisonType(), comparison_equal);
    EXPECT_TRUE(item->getUse());

    params = {&five, &no};
    ASSERT_TRUE(context.call(filter_item_method_set, nullptr, params));
    EXPECT_FALSE(item->getUse());
    params = {nullptr, &text};
    EXPECT_THROW(context.call(filter_item_method_set, nullptr, params), ContextException);
    // The value and Equal are in place before a use that is not Boolean is refused; use stays.
    GenericValue seven(Value(7));
    item->setComparisonType(comparison_greater);
    params = {&seven, &text};
    EXPECT_THROW(context.call(filter_item_method_set, nullptr, params), ContextException);
    EXPECT_EQ(item->getValue(), Value(7));
    EXPECT_EQ(item->getComparisonType(), comparison_equal);
    // Still false from the earlier call with two arguments: the refused one changed the value and
    // the kind but not this flag.
    EXPECT_FALSE(item->getUse());

    try {
        context.setPropVal(filter_item_prop_value, Value(u"text"));
        FAIL() << "a string into a number item";
    } catch (const ContextException& e) {
        EXPECT_EQ(e.text(), core::load_message(94));
    }
    // A number is not converted to Boolean here, so 1 does not count as true.
    EXPECT_THROW(context.setPropVal(filter_item_prop_use, Value(1)), Exception);
    // Limiting the item to its value also switches use on, and from then on script can't switch it
    // off.
    item->setValueOnly(true);
    EXPECT_TRUE(item->getUse());
    EXPECT_THROW(context.setPropVal(filter_item_prop_use, Value(false)), ContextException);
}

TEST_F(FilterItemTest, SetMakesTheItemEqualToTheValueFromEveryKind) {
    // The list kinds are the hard case: the 3 has become a list by the time the method is called,
    // and the result must be the plain number 5, not a list holding it.
    for (int32_t kind = 0; kind < comparison_kind_count; ++kind) {
        SCOPED_TRACE(kind);
        InterfacePtr<FilterItem> item = FilterItem::create();
        item->setValueType(TypeDomainPattern(type_id_number));
        item->setValue(Value(3));
        item->setComparisonType(kind);
        korvane_test::script_call(script(*item), filter_item_method_set, {Value(5)});
        EXPECT_EQ(item->getComparisonType(), comparison_equal);
        EXPECT_EQ(item->getValue(), Value(5));
        EXPECT_TRUE(item->getUse());
    }
}

}  // namespace

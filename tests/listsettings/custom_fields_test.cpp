// Custom fields: the script collection's methods and name map, the field's flags, and filters
// that make items from them.
#include "listsettings/custom_fields.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "fakes/infobase_stand_in.h"
#include "infobase/infobase_exception.h"
#include "interfaces/infobase_service.h"
#include "listsettings/custom_field.h"
#include "listsettings/filter.h"
#include "listsettings/list_settings_fixtures.h"
#include "listsettings/module_process_fixture.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/generic_value.h"
#include "platform/core/language.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_list.h"
#include "support/small_stack.h"

namespace {

using namespace core;
using namespace korvane;

class CustomFieldsTest : public korvane_test::ModuleProcessTest {
protected:
    // Creation goes through the class id, then the pointer is cast down to the concrete class,
    // because the tests use the same object as a collection, a script context and a tree. The
    // result has to hold its own reference, as the local pointer gives its one up on return.
    InterfacePtr<CustomFieldsObject> make() {
        InterfacePtr<ICustomFields> fields = process_->createObject<ICustomFields>(CLSID_CustomFields);
        return InterfacePtr<CustomFieldsObject>(static_cast<CustomFieldsObject*>(fields.get()));
    }
    // The cast goes by way of ContextCore to reach the IContext that belongs to it; script calls
    // in these tests all enter through this reference.
    static IContext& script(CustomFieldsObject& fields) {
        return static_cast<IContext&>(static_cast<ContextCore&>(fields));
    }
    Value call(CustomFieldsObject& fields, int32_t method, std::vector<Value> args) {
        return korvane_test::script_call(script(fields), method, std::move(args));
    }
    // Lists the English names in collection order, so one comparison checks both the content and
    // the positions.
    std::vector<wstring> names(CustomFieldsObject& fields) {
        std::vector<wstring> out;
        for (int32_t i = 0; i < fields.count(); ++i) out.push_back(fields.get(i)->getName(0));
        return out;
    }
    // Method numbers as the script context counts them. They must match the type object's
    // definition; TheMethodsAreThoseOfTheTypeObject checks insert and find by name.
    enum { add = 0, del = 1, find = 5, move = 6, insert = 7 };
};

TEST_F(CustomFieldsTest, AddFindDeleteInsertAndMove) {
    InterfacePtr<CustomFieldsObject> fields = make();
    Value a = call(*fields, add, {Value(u"A"), Value(u"a")});
    // Find ignores case, so "a" finds A. The fields inside the two script values are compared,
    // since a field can be wrapped in more than one value.
    EXPECT_EQ(field_of(call(*fields, find, {Value(u"a")})).get(), field_of(a).get());
    EXPECT_EQ(field_of(a)->getPresentation({}), u"a");

    Value x1 = call(*fields, add, {Value(u"X"), Value(u"")});
    Value x2 = call(*fields, add, {Value(u"X"), Value(u"")});
    // Two fields may share a name. Both stay in the list, but the name map holds one of them, the
    // one added last, so Find gives x2.
    EXPECT_EQ(field_of(call(*fields, find, {Value(u"x")})).get(), field_of(x2).get());
    call(*fields, del, {x1});
    // Deleting x1 takes the name X out of the map although x2 is still in the list: Find gives
    // Undefined while the count is 2, for A and x2.
    EXPECT_TRUE(call(*fields, find, {Value(u"X")}).isUndefined());
    EXPECT_EQ(fields->count(), 2);

    // The arguments are name, presentation, two left out here, and the index. Starting from A, X,
    // index 0 puts First in front, while -1 and 99 both append, in the order of the calls.
    call(*fields, insert, {Value(u"First"), Value(u""), Value(), Value(), Value(0)});
    call(*fields, insert, {Value(u"Last"), Value(u""), Value(), Value(), Value(-1)});
    call(*fields, insert, {Value(u"Past"), Value(u""), Value(), Value(), Value(99)});
    EXPECT_EQ(names(*fields), (std::vector<wstring>{u"First", u"A", u"X", u"Last", u"Past"}));
    // Move with 1 brings x2 from index 2 to index 1. Move with 5, as large as the count, then
    // brings it to the front instead of failing.
    call(*fields, move, {x2, Value(1)});
    EXPECT_EQ(names(*fields), (std::vector<wstring>{u"First", u"X", u"A", u"Last", u"Past"}));
    call(*fields, move, {x2, Value(5)});
    EXPECT_EQ(names(*fields), (std::vector<wstring>{u"X", u"First", u"A", u"Last", u"Past"}));
    // The name has to be text: a number is not converted but raises an exception.
    EXPECT_THROW(call(*fields, add, {Value(1), Value(u"")}), Exception);

    // By key: a pair of the name and the field's script value.
    Value pair;
    // The key lookup ignores case as Find does: "first" gives the field named First.
    ASSERT_TRUE(static_cast<IItemByKey&>(*fields).item(pair, Value(u"first")));
    InterfacePtr<IContext> pairContext = pair.valueObject().query<IContext>();
    ASSERT_TRUE(pairContext);
    GenericValue value;
    ASSERT_TRUE(pairContext->getPropVal(pairContext->findProp(u"Value"), value));
    EXPECT_EQ(field_of(value)->getName(0), u"First");
    // An unknown key is an ordinary answer, false. Passing Delete something that is not a field is
    // an error and throws.
    EXPECT_FALSE(static_cast<IItemByKey&>(*fields).item(pair, Value(u"none")));
    EXPECT_THROW(call(*fields, del, {Value(1)}), Exception);
}

TEST_F(CustomFieldsTest, InsertAtAnyWholeIndex) {
    // The names after Insert of N into A, B by the index: outside 0 .. count it appends.
    const struct {
        // The index stays 64 bits wide until it is checked. Cut to 32 bits, both (1 << 32) + 1 and
        // -(1 << 32) + 1 would become 1 and put N between A and B, and INT64_MIN would become 0
        // and put it in front.
        int64_t index;
        std::vector<wstring> after;
    } cases[] = {
        {0, {u"N", u"A", u"B"}},
        {1, {u"A", u"N", u"B"}},
        {2, {u"A", u"B", u"N"}},
        {-1, {u"A", u"B", u"N"}},
        {(int64_t{1} << 32) + 1, {u"A", u"B", u"N"}},
        {-(int64_t{1} << 32) + 1, {u"A", u"B", u"N"}},
        {INT64_MIN, {u"A", u"B", u"N"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Each case needs its own collection, as the expected lists assume exactly A and B before
        // the insert.
        InterfacePtr<CustomFieldsObject> fields = make();
        call(*fields, add, {Value(u"A"), Value(u"")});
        call(*fields, add, {Value(u"B"), Value(u"")});
        call(*fields, insert, {Value(u"N"), Value(u""), Value(), Value(), Value(c.index)});
        EXPECT_EQ(names(*fields), c.after);
    }
}

TEST_F(CustomFieldsTest, NamesAndPathsOfFieldsWithEnglishNamesOnly) {
    InterfacePtr<ICustomField> parent = CustomFieldObject::create();
    InterfacePtr<ICustomField> field = CustomFieldObject::create();
    // A null Russian name means that none is given, so Owner has an English name only.
    parent->setNames(u"Owner", nullptr);
    // addChild also tells the child its parent, and that is what puts "Owner." before the child's
    // name in getPath.
    parent->addChild(field.get());
    field->setNames(u"Code", u"Код");
    field->setNames(u"", nullptr);  // an empty English text leaves the English name
    field->setNames(nullptr, u"");  // and an empty Russian one the Russian name
    EXPECT_EQ(field->getName(0), u"Code");
    EXPECT_EQ(field->getName(1), u"Код");
    field->setNames(u"Number", nullptr);  // English only: the Russian name stays
    EXPECT_EQ(field->getName(1), u"Код");
    InterfacePtr<ICustomField> english = CustomFieldObject::create();
    english->setNames(u"Date", nullptr);
    parent->addChild(english.get());
    // The fallback to English works for each step of a path separately: Owner has no Russian name
    // and stays Owner, Date likewise, while the field with a Russian name gives "Owner.Код".
    EXPECT_EQ(english->getPath(1), u"Owner.Date");
    EXPECT_EQ(field->getPath(1), u"Owner.Код");
    EXPECT_EQ(field->getPath(0), u"Owner.Number");
    // Name in Russian shows the English name of a field that has no Russian one; two script
    // values of one field show each other's changes.
    const int language = current_language();
    // The current language is shared state that outlasts this test, so the earlier value is kept
    // and put back at the end.
    set_current_language(1);
    Value first = wrap_field(english.get()), second = wrap_field(english.get());
    GenericValue name;
    // Properties are addressed by number here: 0 is the name, 1 the presentation.
    ASSERT_TRUE(first.valueObject().query<IContext>()->getPropVal(0, name));
    EXPECT_EQ(name, Value(u"Date"));
    // The write goes through one script value and the read below through the other. Both reach the
    // same field, so a wrapper must not keep a copy of the text.
    ASSERT_TRUE(first.valueObject().query<IContext>()->setPropVal(1, Value(u"Shown")));
    GenericValue presentation;
    ASSERT_TRUE(second.valueObject().query<IContext>()->getPropVal(1, presentation));
    EXPECT_EQ(presentation, Value(u"Shown"));
    // Once a presentation has been set, asking for it with a language code or with an empty one
    // gives the same text.
    EXPECT_EQ(english->getPresentation("ru_RU"), english->getPresentation({}));
    set_current_language(language);
}

TEST_F(CustomFieldsTest, FilterFlagsOfAField) {
    InterfacePtr<ICustomField> field = process_->createObject<ICustomField>(CLSID_CustomFieldObject);
    ASSERT_TRUE(field);
    // custom_field_in_filter_more alone is enough for the Filter property to read true, although
    // custom_field_in_filter is not set.
    field->setFlags(custom_field_in_filter_more | custom_field_in_order);
    InterfacePtr<IContext> value = wrap_field(field.get()).valueObject().query<IContext>();
    ASSERT_TRUE(value);
    const int32_t filter = value->findProp(u"Отбор");
    ASSERT_EQ(filter, 6);
    GenericValue out;
    ASSERT_TRUE(value->getPropVal(filter, out));
    EXPECT_EQ(out, Value(true));
    // With all three filter bits set, writing false has to clear all three and leave the order bit
    // alone. If custom_field_in_filter_more stayed, the property would still read true after the
    // write.
    field->setFlags(field->getFlags() | custom_field_in_filter | custom_field_in_filter_list);
    ASSERT_TRUE(value->setPropVal(filter, Value(false)));
    EXPECT_EQ(field->getFlags(), uint32_t(custom_field_in_order));
    ASSERT_TRUE(value->getPropVal(filter, out));
    EXPECT_EQ(out, Value(false));
    // A write to a read-only property is refused by returning false, not by an exception.
    EXPECT_FALSE(value->setPropVal(0, Value(u"Name")));  // read-only
}

// The flag properties take any value as Boolean: one that reads as true sets the bits, any other
// clears them.
TEST_F(CustomFieldsTest, FlagPropertiesTakeAnyValueAsBoolean) {
    InterfacePtr<ICustomField> field = process_->createObject<ICustomField>(CLSID_CustomFieldObject);
    ASSERT_TRUE(field);
    InterfacePtr<IContext> value = wrap_field(field.get()).valueObject().query<IContext>();
    ASSERT_TRUE(value);
    struct Case {
        const char16_t* name;
        uint32_t bit;
    } properties[] = {{u"Dimension", custom_field_as_dimension},
                      {u"Field", custom_field_as_field},
                      {u"Filter", custom_field_in_filter},
                      {u"Order", custom_field_in_order}};
    struct Written {
        Value value;
        // The expected reading of the value: 1 and the text "true" count as true, 0 and Undefined
        // as false.
        bool set;
    } written[] = {{Value(1), true}, {Value(0), false}, {Value(u"true"), true}, {Value(), false}};
    for (const Case& c : properties) {
        const int32_t prop = value->findProp(c.name);
        ASSERT_GE(prop, 0);
        for (const Written& w : written) {
            SCOPED_TRACE(to_utf8(w.value.toText()));
            // The field starts in the opposite state, with no flags where the bit should appear
            // and with the bit where it should go, so a write that does nothing fails the test.
            field->setFlags(w.set ? 0 : c.bit);
            ASSERT_TRUE(value->setPropVal(prop, w.value));
            // The whole flag word is compared. Writing true to Filter therefore sets
            // custom_field_in_filter and neither of the other two filter bits, although writing
            // false clears them too.
            EXPECT_EQ(field->getFlags(), w.set ? c.bit : 0u);
        }
    }
}

// ValueType takes only a type description: any other value is the property type report, and the
// field keeps its type.
TEST_F(CustomFieldsTest, ValueTypeTakesOnlyATypeDescription) {
    InterfacePtr<ICustomField> field = process_->createObject<ICustomField>(CLSID_CustomFieldObject);
    ASSERT_TRUE(field);
    field->setValueType(TypeDomainPattern(type_id_number));
    InterfacePtr<IContext> value = wrap_field(field.get()).valueObject().query<IContext>();
    ASSERT_TRUE(value);
    const int32_t valueType = value->findProp(u"ValueType");
    ASSERT_EQ(valueType, 3);
    // Undefined is refused as well, so it cannot be used to reset the type. The number type set
    // above has to survive all three attempts.
    for (const Value& wrong : {Value(5), Value(u"Number"), Value()}) {
        EXPECT_THROW(value->setPropVal(valueType, wrong), Exception);
        EXPECT_EQ(field->valueType(), TypeDomainPattern(type_id_number));
    }
}

TEST_F(CustomFieldsTest, FilterMakesItemsByPathFromItsAvailableFields) {
    InterfacePtr<Filter> filter = Filter::create();
    // The filter hands out its own collection, not a copy: the fields inserted through this
    // pointer are the ones addItemByPath looks in.
    InterfacePtr<ICustomFields> available = filter->getAvailableFields();
    ASSERT_TRUE(available);
    InterfacePtr<ICustomField> amount = CustomFieldObject::create();
    amount->setNames(u"Amount", u"Сумма");
    amount->setValueType(TypeDomainPattern(type_id_number));
    amount->setPresentation(u"The amount");
    InterfacePtr<ICustomField> hidden = CustomFieldObject::create();
    hidden->setNames(u"Hidden", nullptr);
    InterfacePtr<ICustomField> codes = CustomFieldObject::create();
    codes->setNames(u"Codes", nullptr);
    codes->setValueType(TypeDomainPattern(type_id_number));
    // Only the list bit is set, and Codes can still be used in the filter further down, so this
    // bit alone makes a field available there.
    codes->setFlags(custom_field_in_filter_list);
    // uint32_t(-1) lies past the end of the collection and appends, which keeps the fields in the
    // order written.
    for (ICustomField* f : {amount.get(), hidden.get(), codes.get()}) available->insert(f, uint32_t(-1));
    // The flag is set after the insert on purpose: the filter has to read it when the item is
    // made, not remember what it was when the field went in.
    amount->setFlags(custom_field_in_filter);

    // A path that cannot be used gives a null item, not an exception, so callers must check the
    // result.
    EXPECT_FALSE(filter->addItemByPath(u"Hidden", u"", u""));      // not for filters
    EXPECT_FALSE(filter->addItemByPath(u"Amount.Sub", u"", u""));  // no path below a field
    // With the name and presentation left empty, the item takes both from the field: Amount from
    // the path and "The amount" from the field's presentation.
    InterfacePtr<IFilterItem> item = filter->addItemByPath(u"Amount", u"", u"");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getName(0), u"Amount");
    EXPECT_EQ(item->getKeyName(), u"Amount");
    EXPECT_EQ(item->getValueType(), TypeDomainPattern(type_id_number));
    // A new item starts switched off, yet it already has an identifier of its own.
    EXPECT_FALSE(item->getUse());
    EXPECT_TRUE(item->getStoredId().isGuid());
    wstring presentation;
    item->getPresentation(presentation, 0);
    EXPECT_EQ(presentation, u"The amount");

    InterfacePtr<IFilterItem> list = filter->addItemByPath(u"Codes", u"C", u"");
    ASSERT_TRUE(list);
    // A name given by the caller replaces the one from the path, also when the Russian name is
    // asked for.
    EXPECT_EQ(list->getName(1), u"C");
    EXPECT_EQ(list->getComparisonType(), comparison_equal) << "the comparison kind stays Equal";
    EXPECT_TRUE(list->getValue().valueObject().query<IValueList>());

    // A path below a field resolves through the field sources of the field's type.
    const GUID ref = make_guid("{5A5A5A5A-0000-1111-2222-333344445556}");
    InterfacePtr<ICustomField> owner = CustomFieldObject::create();
    owner->setNames(u"Owner", u"Владелец");
    owner->setValueType(TypeDomainPattern(ref));
    owner->setFlags(custom_field_in_filter);
    available->insert(owner.get(), uint32_t(-1));
    InterfacePtr<ITableNames> target = make_object<korvane_test::FakeListSource, ITableNames>();
    // make_object returns an interface pointer, so the fake is reached by a cast back to its class
    // in order to add the column.
    static_cast<korvane_test::FakeListSource*>(target.get())
        ->columns_.push_back(korvane_test::FakeColumn::make(u"Code", TypeDomainPattern(type_id_number)));
    InterfacePtr<IQueryContext> typeFields = make_object<korvane_test::FakeTypeFields, IQueryContext>();
    static_cast<korvane_test::FakeTypeFields*>(typeFields.get())->sources.emplace_back(ref, target);
    // The field sources must be set before a path below Owner is asked for: the type of Owner
    // leads to the fake source, and its column Code gives the last step.
    filter->setTypeFields(typeFields.get());
    InterfacePtr<IFilterItem> below = filter->addItemByPath(u"Owner.Code", u"", u"");
    ASSERT_TRUE(below);
    // Dots cannot stay in the derived name: "Owner.Code" becomes OwnerCode, while the key name
    // keeps the path as written.
    EXPECT_EQ(below->getName(0), u"OwnerCode");
    EXPECT_EQ(below->getKeyName(), u"Owner.Code");
    EXPECT_EQ(below->getValueType(), TypeDomainPattern(type_id_number));
    below->getPresentation(presentation, 0);
    // The presentation covers the last step only; Owner does not appear in it.
    EXPECT_EQ(presentation, u"[Code]");
    EXPECT_FALSE(filter->addItemByPath(u"Owner.Missing", u"", u""));

    // Taking over an empty filter drops the items made by path.
    InterfacePtr<Filter> empty = Filter::create();
    filter->assignFrom(empty.get());
    EXPECT_EQ(filter->count(), 0);
}

// An item made for a field with bit 0x20 (by path, for the field, or rebound to its path) holds a
// new value list of the field's type as its value; its comparison kind is not changed (a new item
// compares Equal).
TEST_F(CustomFieldsTest, AnItemForAListFieldHoldsAValueListAndComparesEqual) {
    enum class Way { by_path, for_field, rebound };
    const struct {
        const char* name;
        Way way;
    } cases[] = {{"addItemByPath", Way::by_path}, {"addItemForField", Way::for_field}, {"setItemPath", Way::rebound}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InterfacePtr<Filter> filter = Filter::create();
        InterfacePtr<ICustomFields> available = filter->getAvailableFields();
        ASSERT_TRUE(available);
        InterfacePtr<ICustomField> codes = CustomFieldObject::create();
        codes->setNames(u"Codes", nullptr);
        codes->setValueType(TypeDomainPattern(type_id_number));
        codes->setFlags(custom_field_in_filter | custom_field_in_filter_list);
        InterfacePtr<ICustomField> plain = CustomFieldObject::create();
        plain->setNames(u"Plain", nullptr);
        plain->setValueType(TypeDomainPattern(type_id_string));
        plain->setFlags(custom_field_in_filter);
        available->insert(codes.get(), uint32_t(-1));
        available->insert(plain.get(), uint32_t(-1));
        InterfacePtr<IFilterItem> item;
        int32_t comparison = comparison_equal;  // a new item's
        switch (c.way) {
            case Way::by_path: item = filter->addItemByPath(u"Codes", u"", u""); break;
            case Way::for_field: item = filter->addItemForField(codes.get(), u"", u"", u""); break;
            case Way::rebound:
                // A rebound item keeps the comparison it had.
                item = filter->addItemByPath(u"Plain", u"", u"");
                ASSERT_TRUE(item);
                // Read before the path changes, so the check further down compares with what the
                // item had as Plain and not with an assumed default.
                comparison = item->getComparisonType();
                // Plain is a string field and Codes a number field with the list bit, so rebinding
                // has to replace both the value type and the value, and nothing else that is
                // checked here.
                filter->setItemPath(item.get(), u"Codes", u"");
                break;
        }
        ASSERT_TRUE(item);
        EXPECT_EQ(item->getComparisonType(), comparison);
        InterfacePtr<IValueList> values = item->getValue().valueObject().query<IValueList>();
        ASSERT_TRUE(values);
        // The value is a list, but the value type stays that of one element, the number type of
        // the field.
        EXPECT_EQ(item->getValueType(), TypeDomainPattern(type_id_number));
        // Switched to InList, the item selects from that same list (no list inside a list).
        item->setComparisonType(comparison_in_list);
        // The addresses are compared: an equal but new list would lose what had been put into the
        // first one, and a list wrapped in another would break the selection.
        EXPECT_EQ(item->getValue().valueObject().query<IValueList>().get(), values.get());
        EXPECT_EQ(values->count(), 0);
    }
}

TEST_F(CustomFieldsTest, ExpandingANodeBuildsItsSubFieldsOnce) {
    const GUID ref = make_guid("{5A5A5A5A-0000-1111-2222-333344445555}");
    auto sourceWith = [](const char16_t* name, const TypeDomainPattern& type) {
        InterfacePtr<ITableNames> source = make_object<korvane_test::FakeListSource, ITableNames>();
        static_cast<korvane_test::FakeListSource*>(source.get())
            ->columns_.push_back(korvane_test::FakeColumn::make(name, type));
        return source;
    };
    TypeDomainPattern text(type_id_string);
    text.setStringQualifiers(StringQualifiers(10, true));
    InterfacePtr<IQueryContext> typeFields = make_object<korvane_test::FakeTypeFields, IQueryContext>();
    auto& sources = static_cast<korvane_test::FakeTypeFields*>(typeFields.get())->sources;
    // Both sources belong to the same type, and their columns differ in case only. They become one
    // sub-field, which keeps the first spelling, Name, and accepts the types of both, string and
    // number.
    sources.emplace_back(ref, sourceWith(u"Name", text));
    sources.emplace_back(ref, sourceWith(u"NAME", TypeDomainPattern(type_id_number)));

    InterfacePtr<CustomFieldsObject> fields = make();
    fields->setTypeFields(typeFields.get());
    InterfacePtr<ICustomField> owner = CustomFieldObject::create();
    owner->setNames(u"Owner", nullptr);
    owner->setValueType(TypeDomainPattern(ref));
    // This flag is set on Owner alone; the sub-field is expected to take it over when the node is
    // expanded.
    owner->setFlags(custom_field_in_order);
    InterfacePtr<ICustomField> plain = CustomFieldObject::create();
    plain->setNames(u"Plain", nullptr);
    fields->insert(owner.get(), 0);
    fields->insert(plain.get(), uint32_t(-1));

    IK5DataSource& tree = *fields;
    // A null bookmark stands for the root of the tree, so First gives the first top-level line.
    InterfacePtr<IK5Bookmark> top = tree.getLinkedBookmark(nullptr, LinkType::First);
    ASSERT_TRUE(top);
    // Asking for the first child is what expands the node. The sub-fields are built here from the
    // field sources and not when Owner was inserted.
    InterfacePtr<IK5Bookmark> child = tree.getLinkedBookmark(top.get(), LinkType::First);
    ASSERT_TRUE(child);
    // With a single child, First and Last must give the same bookmark object, and Parent must lead
    // back to the very object held in top. Nodes are kept, not made anew for each request.
    EXPECT_EQ(tree.getLinkedBookmark(top.get(), LinkType::Last).get(), child.get());
    EXPECT_EQ(tree.getLinkedBookmark(child.get(), LinkType::Parent).get(), top.get());
    GenericValue value;
    // Column 0 of a line holds the field itself as a script value.
    ASSERT_TRUE(tree.getCellValue(child.get(), 0, value));
    InterfacePtr<ICustomField> sub = field_of(value);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->getName(0), u"Name");
    EXPECT_TRUE(sub->valueType().contains(type_id_string));
    EXPECT_TRUE(sub->valueType().contains(type_id_number));
    EXPECT_EQ(sub->getFlags(), uint32_t(custom_field_in_order));
    EXPECT_EQ(sub->getPath(0), u"Owner.Name");
    std::vector<InterfacePtr<ICustomField>> children;
    owner->getChildren(children);
    // Expanding also adds the sub-field to the field, not only to the tree, and it must do so once
    // although two sources were merged.
    EXPECT_EQ(children.size(), 1u);

    // Once expanded, a node keeps its sub-fields.
    sources.clear();
    LineInfo info;
    // The sources are empty by now, so Owner can show its sub-field (index 1) only from what was
    // built before. Plain, next to it, has none and gives 0.
    ASSERT_TRUE(tree.getLineInfo(top.get(), info));
    EXPECT_EQ(info.index, 1);
    EXPECT_EQ(info.level, 0);
    InterfacePtr<IK5Bookmark> second = tree.getLinkedBookmark(top.get(), LinkType::Next);
    ASSERT_TRUE(tree.getLineInfo(second.get(), info));
    EXPECT_EQ(info.index, 0) << "a type with no field sources has no children";
    ASSERT_TRUE(tree.getLineInfo(child.get(), info));
    EXPECT_EQ(info.level, 1);
    EXPECT_EQ(info.bookmark.get(), child.get()) << "the line information carries the line's bookmark";
    EXPECT_TRUE(tree.setPageSize(10));
}

TEST_F(CustomFieldsTest, TreeNodesAreValuesOfANamelessType) {
    // A line of the tree is a node, a value of the nameless node type.
    InterfacePtr<CustomFieldsObject> fields = make();
    call(*fields, add, {Value(u"A"), Value(u"a")});
    InterfacePtr<IK5Bookmark> line = static_cast<IK5DataSource&>(*fields).getLinkedBookmark(nullptr, LinkType::First);
    ASSERT_TRUE(line);
    // The bookmark and the script value are two interfaces of one node object, so a line can be
    // handed to a script directly.
    InterfacePtr<IValue> node = query_interface<IValue>(line.get());
    ASSERT_TRUE(node);
    ASSERT_TRUE(node->getIType());
    EXPECT_EQ(*node->getIType()->getTypeID(), CLSID_FieldNodeType);

    // Made by class id or by the type: an empty node, also a bookmark; the type has no name.
    InterfacePtr<IValue> byClass = process_->createObject<IValue>(CLSID_FieldNode);
    ASSERT_TRUE(byClass);
    EXPECT_TRUE(query_interface<IK5Bookmark>(byClass.get()));
    InterfacePtr<IType> type;
    // This overload returns a result code, where zero or more means success, and writes the new
    // object through the pointer's address.
    ASSERT_GE(process_->createObject(CLSID_FieldNodeType, IType::iid, type.putVoid()), 0);
    // A nameless type answers with null, not with an empty text, so callers must not read the
    // result unchecked.
    EXPECT_EQ(type->getTypeString(0), nullptr);
    InterfacePtr<IValue> made = type->createIValue();
    ASSERT_TRUE(made);
    EXPECT_NE(made.get(), byClass.get());
    LineInfo info;
    // The node is complete as an object but belongs to no tree, and the collection has to notice
    // that before it reads a field from it.
    EXPECT_FALSE(static_cast<IK5DataSource&>(*fields).getLineInfo(query_interface<IK5Bookmark>(made.get()).get(), info))
        << "a node of no collection is no line of it";
}

TEST_F(CustomFieldsTest, ALineIsANodeOfThisTreeWhileItIsInIt) {
    InterfacePtr<CustomFieldsObject> fields = make();
    InterfacePtr<CustomFieldsObject> others = make();
    call(*fields, add, {Value(u"A"), Value(u"a")});
    call(*others, add, {Value(u"B"), Value(u"b")});
    IK5DataSource& tree = *fields;
    InterfacePtr<IK5Bookmark> line = tree.getLinkedBookmark(nullptr, LinkType::First);
    InterfacePtr<IK5Bookmark> other = static_cast<IK5DataSource&>(*others).getLinkedBookmark(nullptr, LinkType::First);
    ASSERT_TRUE(line);
    ASSERT_TRUE(other);
    LineInfo info;
    GenericValue value;
    EXPECT_TRUE(tree.getLineInfo(line.get(), info));
    EXPECT_FALSE(tree.getLineInfo(other.get(), info)) << "a line of another collection";
    // Each entry point checks membership for itself: the cell and the neighbours of a foreign line
    // are refused just like its line information.
    EXPECT_FALSE(tree.getCellValue(other.get(), 0, value));
    EXPECT_FALSE(tree.getLinkedBookmark(other.get(), LinkType::Next));

    // A line the collection let go is none of its lines any more, although a script keeps it.
    fields->remove(fields->get(0).get());
    EXPECT_FALSE(tree.getLineInfo(line.get(), info));
    EXPECT_FALSE(tree.getCellValue(line.get(), 0, value));
    // Same asks for no other line, and even it gives null once the line has left the tree.
    EXPECT_FALSE(tree.getLinkedBookmark(line.get(), LinkType::Same));
    call(*fields, add, {Value(u"A"), Value(u"a")});
    // Name and presentation match those of the removed field, yet the old line stays dead: a line
    // is tied to its node, not to the name.
    EXPECT_FALSE(tree.getLineInfo(line.get(), info)) << "a new field has a new line";
    EXPECT_TRUE(tree.getLineInfo(tree.getLinkedBookmark(nullptr, LinkType::First).get(), info));
}

TEST_F(CustomFieldsTest, TheMethodsAreThoseOfTheTypeObject) {
    InterfacePtr<CustomFieldsObject> fields = make();
    IContext& context = script(*fields);
    IContextDefBase* definition = context.getContextDef();
    ASSERT_NE(definition, nullptr) << "the CustomFields type object's definition";
    // The definition and the type object are one object seen through two interfaces, so the method
    // table belongs to the type and not to each collection.
    InterfacePtr<IType> type = query_interface<IType>(definition);
    ASSERT_TRUE(type);
    EXPECT_EQ(*type->getTypeID(), CLSID_CustomFieldsType);
    EXPECT_EQ(context.getNMethods(), definition->getNMethods());
    // The Russian name in lower case must lead to the number in the fixture's enum; the English
    // name of Find is checked below in the other direction.
    EXPECT_EQ(context.findMethod(u"вставить"), insert);
    EXPECT_EQ(context.getNParams(insert), 5);
    EXPECT_EQ(context.hasRetVal(add), definition->hasRetVal(add));
    EXPECT_EQ(wstring(context.getMethodName(find, 0)), u"Find");
}

}  // namespace

namespace {

// A sub-field a script keeps outlives its parent field: it forgets the parent instead of reading
// it when asked for its path.
TEST_F(CustomFieldsTest, ASubFieldOutlivesItsParent) {
    InterfacePtr<ICustomField> parent = CustomFieldObject::create();
    InterfacePtr<ICustomField> child = CustomFieldObject::create();
    parent->setNames(u"Owner", u"Владелец");
    child->setNames(u"Code", u"Код");
    // The parent keeps the child alive, while the child only knows its parent without holding it.
    // Two owning references would keep both alive for ever.
    parent->addChild(child.get());
    EXPECT_EQ(child->getPath(0), u"Owner.Code");
    // This was the only owning reference, so the parent is destroyed here. On its way out it has
    // to clear the link in the child, or getParent would return a dangling pointer.
    parent = nullptr;
    EXPECT_EQ(child->getParent(), nullptr);
    // With no parent left, the path is the child's own name alone.
    EXPECT_EQ(child->getPath(1), u"Код");
}

}  // namespace

namespace {

// A field tree is as deep as its user expands it, one level at a time (here a type whose only
// field refers to the type itself). Walking it, asking a deep line's level and path, and letting
// it go take no stack for each level: all of it runs on a thread of 256 KB.
TEST_F(CustomFieldsTest, ADeepFieldTreeTakesNoStackForEachLevel) {
    // Five thousand levels share 256 KB, about 52 bytes for each. A walk or a release that calls
    // itself once per level would need more than that and overflow the stack.
    constexpr int levels = 5000;
    const GUID ref = make_guid("{7B7B7B7B-0000-1111-2222-333344445555}");
    InterfacePtr<IQueryContext> typeFields = make_object<korvane_test::FakeTypeFields, IQueryContext>();
    InterfacePtr<ITableNames> source = make_object<korvane_test::FakeListSource, ITableNames>();
    static_cast<korvane_test::FakeListSource*>(source.get())
        ->columns_.push_back(korvane_test::FakeColumn::make(u"Parent", TypeDomainPattern(ref)));
    // The column's type is the type it belongs to, so each expansion offers one more Parent field
    // without end. Only building a level on request keeps this tree finite.
    static_cast<korvane_test::FakeTypeFields*>(typeFields.get())->sources.emplace_back(ref, source);

    korvane::testing::run_on_stack(256 * 1024, [&] {
        // The collection is made inside the thread's function so that its destruction, too, runs
        // on the small stack.
        InterfacePtr<CustomFieldsObject> fields = make();
        fields->setTypeFields(typeFields.get());
        {
            // The inner scope drops this pointer, leaving the collection to hold the top field;
            // otherwise the release further down would not free the tree from its top.
            InterfacePtr<ICustomField> top = CustomFieldObject::create();
            top->setNames(u"Item", nullptr);
            top->setValueType(TypeDomainPattern(ref));
            fields->insert(top.get(), 0);
        }
        IK5DataSource& tree = *fields;
        InterfacePtr<IK5Bookmark> line = tree.getLinkedBookmark(nullptr, LinkType::First);
        // Each step expands one level: the line starts at level 0 and reaches level 5000 after as
        // many steps. A null line ends the loop early and fails the check after it.
        for (int level = 0; level < levels && line; ++level) line = tree.getLinkedBookmark(line.get(), LinkType::First);
        ASSERT_TRUE(line);
        LineInfo info;
        ASSERT_TRUE(tree.getLineInfo(line.get(), info));
        EXPECT_EQ(info.level, levels);
        GenericValue value;
        ASSERT_TRUE(tree.getCellValue(line.get(), 0, value));
        InterfacePtr<ICustomField> deepest = field_of(value);
        ASSERT_TRUE(deepest);
        wstring expected = u"Item";
        // Builds "Item" followed by 5000 times ".Parent", 35004 characters in all, so a path that
        // loses even one step is noticed.
        for (int level = 0; level < levels; ++level) expected += u".Parent";
        EXPECT_EQ(deepest->getPath(0), expected);
        // The bookmark goes first so that it holds no node when the collection is released. From
        // then on only the deepest field is kept.
        line = nullptr;
        fields = nullptr;  // the collection goes first, its deepest field after it
        // The whole chain above has gone, so the path shrinks from 5001 names to the field's own.
        EXPECT_EQ(deepest->getPath(0), u"Parent");
        deepest = nullptr;

        // A tree of fields alone, let go from its top while a script keeps its deepest field.
        InterfacePtr<ICustomField> root = CustomFieldObject::create();
        root->setNames(u"Item", nullptr);
        InterfacePtr<ICustomField> last = root;
        for (int level = 0; level < levels; ++level) {
            InterfacePtr<ICustomField> child = CustomFieldObject::create();
            child->setNames(u"Parent", nullptr);
            last->addChild(child.get());
            // Moving on releases the previous field, which stays alive because its parent holds
            // it. In the end only root and last are held from outside.
            last = child;
        }
        EXPECT_EQ(last->getPath(0), expected);
        // Frees root and the 4999 fields between it and last. The release has to stop at last,
        // which is still held here.
        root = nullptr;
        EXPECT_EQ(last->getPath(0), u"Parent") << "the kept field outlives the tree above it";
        last = nullptr;

        // And a tree no script keeps any of.
        root = CustomFieldObject::create();
        last = root;
        for (int level = 0; level < levels; ++level) {
            InterfacePtr<ICustomField> child = CustomFieldObject::create();
            last->addChild(child.get());
            last = child;
        }
        // Dropping this pointer frees nothing, as the tree still holds the field. The next line
        // then lets go of all 5001 fields at once.
        last = nullptr;
        root = nullptr;
    });
}

// An attribute whose presentation differs by language; an infobase whose user's language code is
// set by the test (or that refuses it, as without a logged-in user).
class BilingualColumn final : public Implements<IColumn> {
public:
    BilingualColumn() = default;
    wstring name(int32_t) override { return name_; }
    // Language 1 gives the Russian text and any other number the English one, so the test can tell
    // which language was asked for.
    void presentation(wstring& out, int32_t language) override { out = language == 1 ? russian_ : english_; }
    IUnknown* owner() override { return nullptr; }
    CompositeID id() override { return {}; }
    const TypeDomainPattern& types() override { return types_; }
    void physicalName(wstring& out, IObjectNumbers*) override { out = name_; }

    wstring name_, english_, russian_;
    TypeDomainPattern types_{type_id_string};
};

class LanguageInfoBase final : public korvane::testing::InfoBaseStandIn {
public:
    wstring userLanguageCode() override {
        // The refusal comes before the code is looked at, so a case can set a Russian code and
        // still show that it is not used.
        if (refuse) throw InfoBaseException(18, u"");
        return code;
    }
    wstring code;
    bool refuse = false;
};

TEST_F(CustomFieldsTest, SubFieldPresentationsFollowTheInfoBasesLanguageCode) {
    // The infobase's code decides, not the process language. Case and region do not matter (RUS,
    // ru_RU), but "rum" is another language although it begins with "ru". An empty, refused or
    // absent code gives English, even in a Russian process.
    const struct {
        const char* what;
        int processLanguage;
        bool infoBase;
        const char16_t* code;
        bool refuse;
        std::vector<wstring> expected;  // the single sub-field's presentation, then the merged one's
    } cases[] = {
        {"Russian code, English process", 0, true, u"ru", false, {u"Товар", u"Сумма"}},
        {"regional Russian code", 0, true, u"ru_RU", false, {u"Товар", u"Сумма"}},
        {"English code, Russian process", 1, true, u"en", false, {u"Goods", u"Amount"}},
        {"three-letter Russian code", 0, true, u"RUS", false, {u"Товар", u"Сумма"}},
        {"a code of another language", 1, true, u"rum", false, {u"Goods", u"Amount"}},
        {"an empty code", 1, true, u"", false, {u"Goods", u"Amount"}},
        {"the infobase refuses the code", 1, true, u"ru", true, {u"Goods", u"Amount"}},
        {"no infobase", 1, false, u"ru", false, {u"Goods", u"Amount"}},
    };
    const GUID single = make_guid("{6B6B6B6B-0000-1111-2222-333344445555}");
    const GUID merged = make_guid("{7C7C7C7C-0000-1111-2222-333344445555}");
    auto source = [](const char16_t* name, const char16_t* english, const char16_t* russian) {
        InterfacePtr<IColumn> column = make_object<BilingualColumn, IColumn>();
        auto* self = static_cast<BilingualColumn*>(column.get());
        self->name_ = name;
        self->english_ = english;
        self->russian_ = russian;
        InterfacePtr<ITableNames> made = make_object<korvane_test::FakeListSource, ITableNames>();
        static_cast<korvane_test::FakeListSource*>(made.get())->columns_.push_back(column);
        return made;
    };
    InterfacePtr<IQueryContext> typeFields = make_object<korvane_test::FakeTypeFields, IQueryContext>();
    auto& sources = static_cast<korvane_test::FakeTypeFields*>(typeFields.get())->sources;
    sources.emplace_back(single, source(u"Goods", u"Goods", u"Товар"));
    // Two sources of one type: their attributes of one name make one sub-field, presented as the
    // first that gives a presentation.
    sources.emplace_back(merged, source(u"Amount", u"", u""));
    // The source before this one gives empty presentations, so Amount or Сумма has to come from
    // here; stopping at the first source would leave the sub-field without a text.
    sources.emplace_back(merged, source(u"Amount", u"Amount", u"Сумма"));
    InterfacePtr<IInfoBaseService> service = current_service<IInfoBaseService>();
    ASSERT_TRUE(service);
    const int language = current_language();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_current_language(c.processLanguage);
        InterfacePtr<IInfoBase> infoBase = make_object<LanguageInfoBase, IInfoBase>();
        static_cast<LanguageInfoBase*>(infoBase.get())->code = c.code;
        static_cast<LanguageInfoBase*>(infoBase.get())->refuse = c.refuse;
        // The infobase is put in place before any node is expanded, as that is when its language
        // code is needed.
        service->setCurrentInfoBase(c.infoBase ? infoBase.get() : nullptr);

        // A new collection for each case: one used before would go on with the infobase of the
        // earlier case.
        InterfacePtr<CustomFieldsObject> fields = make();
        fields->setTypeFields(typeFields.get());
        std::vector<InterfacePtr<ICustomField>> tops;
        for (const GUID& type : {single, merged}) {
            tops.push_back(CustomFieldObject::create());
            tops.back()->setNames(u"Top", nullptr);
            tops.back()->setValueType(TypeDomainPattern(type));
            fields->insert(tops.back().get(), uint32_t(-1));
        }
        IK5DataSource& tree = *fields;
        std::vector<wstring> presentations;
        // Walks the top-level lines with Next until it gives null, first the type with one source,
        // then the merged one, which is the order of the expected texts.
        for (InterfacePtr<IK5Bookmark> top = tree.getLinkedBookmark(nullptr, LinkType::First); top;
             top = tree.getLinkedBookmark(top.get(), LinkType::Next)) {
            // First expands the node and so creates the sub-field whose presentation is under
            // test.
            InterfacePtr<IK5Bookmark> child = tree.getLinkedBookmark(top.get(), LinkType::First);
            ASSERT_TRUE(child);
            GenericValue value;
            ASSERT_TRUE(tree.getCellValue(child.get(), 0, value));
            presentations.push_back(field_of(value)->getPresentation({}));
            // The collection keeps the infobase it fetched first: the second node is expanded for
            // its code although the service has none by then.
            service->setCurrentInfoBase(nullptr);
        }
        EXPECT_EQ(presentations, c.expected);
    }
    // Puts back the language that the cases changed, so that later tests find the one they started
    // with.
    set_current_language(language);
}

}  // namespace

// The list settings' classes as the host creates them: type objects, item-control settings and the
// row change tracker.
#include <gtest/gtest.h>

#include "interfaces/comparison_type.h"
#include "interfaces/list_settings.h"
#include "listsettings/module_process_fixture.h"
#include "platform/core/class_record.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/connection_point.h"
#include "platform/core/context_exception.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext_def_ext.h"
#include "platform/core/itype.h"
#include "platform/core/key_and_value.h"
#include "platform/core/language.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_table_ds.h"
#include "platform/core/wstring.h"

namespace {

using namespace core;
using namespace korvane;

// Creates list-settings objects through the test process by class id and checks what a host or
// script gets back from them. Type objects are asked for names, definitions and string forms;
// collections are driven by script calls and by their host interfaces. One counter serves all
// three sink interfaces, so a test advises the sink first, changes something, then compares the
// exact number of notifications. The interface pointer keeps the sink alive, and the cast
// reference beside it serves only to read the count.
class CountingSink final : public Implements<IFilterSettingsSink, IOrderSettingSink, IRowChangeOwner> {
public:
    CountingSink() = default;
    void settingsChanged() override { ++count; }
    void tableEvent() override { ++count; }
    int count = 0;
};

using korvane_test::advise_sink;

using ListSettingsClassesTest = korvane_test::ModuleProcessTest;

TEST_F(ListSettingsClassesTest, TypeObjects) {
    const SCOM_ClassRecord* record = process_->classRecord(CLSID_FilterSettingsType);
    ASSERT_NE(record, nullptr);
    // The out pointer is null, so the record has nowhere to store an instance and must answer with
    // an error code.
    EXPECT_EQ(record->createInstance(nullptr, IUnknown::iid, nullptr), E_POINTER);

    InterfacePtr<IType> itemType = process_->createObject<IType>(CLSID_FilterItemType);
    InterfacePtr<IType> filterType = process_->createObject<IType>(CLSID_FilterType);
    ASSERT_TRUE(itemType && filterType);
    EXPECT_TRUE(itemType.query<IContextDefExt>());
    // The extended definition is optional among these types: a caller has to query for it and be
    // ready for null, as with the filter type here.
    EXPECT_FALSE(filterType.query<IContextDefExt>());
    EXPECT_EQ(wstring(itemType->getTypeString(1)), u"ЭлементОтбора");
    // Language numbers stop at 1. The raw pointer is compared, since null is the answer for a
    // language that does not exist.
    EXPECT_EQ(itemType->getTypeString(2), nullptr);

    ContextValueInfo info;
    // Filled in beforehand to show that getElementInfo leaves the name as it finds it while it
    // sets anyType.
    info.englishName = u"kept";
    itemType.query<IContextDefExt>()->getElementInfo(info);
    EXPECT_EQ(info.englishName, u"kept");
    EXPECT_TRUE(info.anyType);

    // A value made by the type answers its names through the type.
    InterfacePtr<IValue> item = itemType->createIValue();
    ASSERT_TRUE(item);
    InterfacePtr<IContext> context = item.query<IContext>();
    InterfacePtr<IContextDefBase> definition = itemType.query<IContextDefBase>();
    // The item has eight properties, 0 to 7, so index 8 below is the first one past the end and
    // has no name.
    for (int32_t prop = 0; prop < 8; ++prop)
        EXPECT_EQ(wstring(context->getPropName(prop, 0)), wstring(definition->getPropName(prop, 0)));
    EXPECT_EQ(definition->getPropName(8, 0), nullptr);
    // Set, at index 0, is the item's one method. Index 1 is past the end and must count zero
    // parameters.
    EXPECT_EQ(definition->getNParams(1), 0);

    // The method flag picks which question is asked: the return type of a method or the type of a
    // property. Index 99 names no property of the filter settings, yet the answer is still the
    // control's type, so that answer does not depend on the index.
    const struct {
        GUID type;
        bool method;
        int32_t index;
        GUID expected;
    } cases[] = {
        {CLSID_OrderType, true, 5, CLSID_OrderingItemType},
        {CLSID_OrderType, true, 9, CLSID_CustomFieldsType},
        {CLSID_FilterSettingsType, false, 99, CLSID_FilterItemControlType},
        {CLSID_CustomFieldsType, true, 7, CLSID_CustomFieldType},
        {CLSID_FilterItemType, false, 2, CLSID_ComparisonTypeValueType},
        {CLSID_OrderingItemType, false, 2, type_id_sort_direction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        InterfacePtr<IContextDefExt> ext = process_->createObject<IContextDefExt>(c.type);
        ASSERT_TRUE(ext);
        TypeDomainPattern type;
        // The call itself reports whether a type is known; the pattern is compared only after it
        // has said yes.
        ASSERT_TRUE(c.method ? ext->getMethodReturnType(c.index, type) : ext->getPropType(c.index, type));
        EXPECT_EQ(type, TypeDomainPattern(c.expected));
    }
}

// The string form of every list-settings type object, of the values the item-control settings
// make and of their collections, whole and in both languages.
TEST_F(ListSettingsClassesTest, StringFormsNameTheirClasses) {
    // These are texts for people, unlike the identifiers of getTypeString: the filter item is
    // "Элемент отбора" here and "ЭлементОтбора" there. The order setting keeps the joined form in
    // both languages.
    const struct {
        GUID type;
        const char16_t* english;
        const char16_t* russian;
    } types[] = {
        {CLSID_CustomFieldType, u"Custom field", u"Поле настройки"},
        {CLSID_CustomFieldsType, u"Custom fields", u"Поля настройки"},
        {CLSID_FilterType, u"Filter", u"Отбор"},
        {CLSID_FilterItemType, u"Filter item", u"Элемент отбора"},
        {CLSID_OrderType, u"Order", u"Порядок"},
        {CLSID_OrderingItemType, u"Ordering item", u"Элемент порядка"},
        {CLSID_FilterItemControlType, u"Filter item control", u"Элемент управления отбором"},
        {CLSID_OrderingItemControlType, u"Ordering item control", u"Элемент управления порядком"},
        {CLSID_ListColumnsType, u"List columns", u"Колонки списка"},
        {CLSID_ListColumnType, u"List column", u"Колонка списка"},
        {CLSID_FilterSettingsType, u"Filter settings", u"Настройка отбора"},
        {CLSID_OrderSettingType, u"OrderSetting", u"НастройкаПорядка"},
    };
    // The loop below switches the current language, so the value found here is put back at the end
    // for the tests that follow.
    const int language = current_language();
    for (int lang : {0, 1}) {
        // Set before the objects are created, so that both their creation and getString run under
        // the language being checked.
        set_current_language(lang);
        for (const auto& t : types) {
            const wstring expected = lang == 0 ? t.english : t.russian;
            SCOPED_TRACE(to_utf8(expected));
            InterfacePtr<IType> type = process_->createObject<IType>(t.type);
            ASSERT_TRUE(type);
            wstring text;
            type->getString(text);
            EXPECT_EQ(text, expected);
        }
        // The values of the item-control settings: the collections and one control of each side.
        const struct {
            // A settings object is expected to give the same text as its type object in the table
            // above.
            GUID settings;
            const char16_t* english;
            const char16_t* russian;
            const char16_t* controlEnglish;
            const char16_t* controlRussian;
        } sides[] = {
            {CLSID_FilterSettings, u"Filter settings", u"Настройка отбора", u"Filter item control",
             u"Элемент управления отбором"},
            {CLSID_OrderSetting, u"OrderSetting", u"НастройкаПорядка", u"Ordering item control",
             u"Элемент управления порядком"},
        };
        for (const auto& side : sides) {
            InterfacePtr<IValue> settings = process_->createObject<IValue>(side.settings);
            ASSERT_TRUE(settings);
            wstring text;
            settings->getString(text);
            EXPECT_EQ(text, lang == 0 ? side.english : side.russian);
            InterfacePtr<IContext> context = settings.query<IContext>();
            ASSERT_TRUE(context);
            // A control is obtained by adding one. Both sides take a name and a flag, so one call
            // serves for either.
            const Value control = korvane_test::script_call(*context, u"Add", {Value(u"Field"), Value(true)});
            InterfacePtr<IValue> controlValue = control.valueObject().query<IValue>();
            ASSERT_TRUE(controlValue);
            controlValue->getString(text);
            EXPECT_EQ(text, lang == 0 ? side.controlEnglish : side.controlRussian);
        }
    }
    set_current_language(language);
}

TEST_F(ListSettingsClassesTest, ItemControlSettingsOnBothSides) {
    const struct {
        GUID settings;
        GUID sink;
        // The filter side has one method more than the order side: Get, at index 6. The rest of
        // the test runs alike on both.
        bool hasGet;
    } sides[] = {{CLSID_FilterSettings, IFilterSettingsSink::iid, true},
                 {CLSID_OrderSetting, IOrderSettingSink::iid, false}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.hasGet);
        InterfacePtr<IContext> settings = process_->createObject<IContext>(side.settings);
        ASSERT_TRUE(settings);
        // The same sink class serves both sides; side.sink tells advise_sink which interface the
        // collection is to notify.
        auto sink = make_object<CountingSink, IFilterSettingsSink>();
        CountingSink& counter = *static_cast<CountingSink*>(sink.get());
        advise_sink(settings.get(), side.sink, sink.get());
        auto call = [&](const char16_t* method, std::vector<Value> args) {
            return korvane_test::script_call(*settings, method, std::move(args));
        };
        // The names differ only in case and both items are kept. Find ignores case and returns the
        // later one. The blank name is accepted and counted too, but cannot be found.
        Value first = call(u"Add", {Value(u"Name"), Value(true)});
        Value second = call(u"Add", {Value(u"NAME"), Value(false)});
        call(u"Add", {Value(u"  "), Value(true)});
        // Adding through script does not notify the sink: three additions leave the count at 0.
        EXPECT_EQ(counter.count, 0);
        EXPECT_EQ(call(u"Count", {}), Value(3));
        EXPECT_EQ(call(u"Find", {Value(u"name")}), second);
        EXPECT_TRUE(call(u"Find", {Value(u"  ")}).isUndefined());
        EXPECT_EQ(settings->findMethod(u"Получить") >= 0, side.hasGet);
        GenericValue zero(Value(0)), got;
        std::vector<GenericValue*> getParams{&zero};
        // Called by number, since the order side has no name for it. Its methods end at index 5,
        // so call returns false there and the result is not looked at.
        EXPECT_EQ(settings->call(6, &got, getParams), side.hasGet);
        if (side.hasGet) {
            EXPECT_EQ(got, first);
        }
        // Deleting the second item also ends the search by name: the first item stays at index 0
        // under "Name", but Find no longer returns it.
        call(u"Delete", {second});
        EXPECT_EQ(counter.count, 1);
        EXPECT_TRUE(call(u"Find", {Value(u"Name")}).isUndefined());
        EXPECT_EQ(call(u"IndexOf", {first}), Value(0));
        InterfacePtr<IContext> control = first.valueObject().query<IContext>();
        GenericValue name;
        ASSERT_TRUE(control->getPropVal(0, name));
        EXPECT_EQ(name, Value(u"Name"));
        // Success is returned although the name is read-only, so only reading the property again
        // shows that nothing changed.
        EXPECT_TRUE(control->setPropVal(0, Value(u"Other")));  // ignored
        ASSERT_TRUE(control->getPropVal(0, name));
        EXPECT_EQ(name, Value(u"Name"));
        // Two items are left, the first and the blank one, but clearing them is a single
        // notification: the count goes from 1 to 2.
        call(u"Clear", {});
        EXPECT_EQ(counter.count, 2);
        EXPECT_EQ(call(u"Count", {}), Value(0));
    }
}

// The key-and-value pairs that the collections hand out by key are made by the process from the
// pair's class id: a class registered there in the platform's place makes them.
int pairs_made = 0;
// Counts the request and passes it on unchanged to the platform's own function, so the pairs
// behave as usual.
HRESULT counting_pair_creator(IUnknown* outer, const GUID& riid, void** out) {
    ++pairs_made;
    return create_key_and_value_instance(outer, riid, out);
}

TEST_F(ListSettingsClassesTest, PairsByKeyAreMadeByTheProcess) {
    // The class id is already taken by the platform's registration, which has to go before another
    // can be registered under it.
    ASSERT_GE(process_->revokeClass(CLSID_KeyAndValue), 0);
    // Static, because the process belongs to the fixture and outlives the locals of the test body,
    // and the record must stay valid as long as the process may refer to it.
    static const SCOM_ClassRecord counting_pairs = make_class_record(CLSID_KeyAndValue, &counting_pair_creator);
    ASSERT_GE(process_->registerClass(counting_pairs), 0);
    const struct {
        GUID collection;
        // Add takes a flag second in the two item-control settings and a string in the custom
        // fields, whose last two parameters may be left out.
        Value secondOfAdd;
    } collections[] = {
        {CLSID_FilterSettings, Value(true)}, {CLSID_OrderSetting, Value(true)}, {CLSID_CustomFields, Value(u"")}};
    for (const auto& c : collections) {
        SCOPED_TRACE(&c - collections);
        InterfacePtr<IContext> settings = process_->createObject<IContext>(c.collection);
        ASSERT_TRUE(settings);
        korvane_test::script_call(*settings, u"Add", {Value(u"Name"), c.secondOfAdd});
        InterfacePtr<IItemByKey> byKey = settings.query<IItemByKey>();
        ASSERT_TRUE(byKey);
        // Set to zero after Add, so that only pairs made by the lookup are counted.
        pairs_made = 0;
        Value pair;
        // The item was added as "Name" and is found as "name"; the pair carries the key that was
        // asked for.
        ASSERT_TRUE(byKey->item(pair, Value(u"name")));
        EXPECT_EQ(pairs_made, 1);
        InterfacePtr<IKeyAndValue> made = pair.valueObject().query<IKeyAndValue>();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->key(), Value(u"name"));
        EXPECT_FALSE(made->value().isUndefined());
        // A key that is not found returns false before any pair is made, so the count stays at 1.
        EXPECT_FALSE(byKey->item(pair, Value(u"none")));
        EXPECT_EQ(pairs_made, 1);
    }
}

// A host's item control that offers change events for the entry sink interface.
template <class ControlItf, class EntrySinkItf>
class EventfulControl final : public Implements<ConnectionPointContainerPart, ControlItf> {
public:
    // The connection point has to exist before the control is added to a collection, because the
    // entry subscribes during addControl.
    EventfulControl() { this->addConnectionPoint(EntrySinkItf::iid); }
    void setControlNames(const TermPair&) override {}
    const char16_t* controlName(int32_t language) override { return language == 0 ? u"Field" : nullptr; }
    void setEnabled(bool) override {}
    bool isEnabled() override { return true; }
    // Plays the host changing the control: each subscribed entry gets one controlChanged call.
    void changed() {
        this->connectionPoint(EntrySinkItf::iid)->template fire<EntrySinkItf>([](EntrySinkItf* s) {
            s->controlChanged();
        });
    }
    size_t listeners() const { return this->connectionPoint(EntrySinkItf::iid)->sinkCount(); }
};

// Each entry listens to its control's change events from its addition until its removal; a change
// of a control is a change of the collection.
template <class SettingsItf, class ControlItf, class EntrySinkItf>
void check_entries_follow_their_controls(SCOM_Process& process, const GUID& settingsClass, const GUID& sinkIid) {
    using Control = EventfulControl<ControlItf, EntrySinkItf>;
    const struct {
        const char* name;
        bool clear;    // removed by clearControls, else by removeControl
        bool release;  // the collection released instead
    } ways[] = {{"removeControl", false, false}, {"clearControls", true, false}, {"released", false, true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        InterfacePtr<SettingsItf> settings = process.createObject<SettingsItf>(settingsClass);
        ASSERT_TRUE(settings);
        auto sink = make_object<CountingSink, IFilterSettingsSink>();
        CountingSink& counter = *static_cast<CountingSink*>(sink.get());
        advise_sink(settings.get(), sinkIid, sink.get());
        InterfacePtr<ControlItf> made = make_object<Control, ControlItf>();
        Control& control = *static_cast<Control*>(made.get());
        // By the time addControl returns, the entry has subscribed to the control, but the
        // addition itself is not reported to the sink.
        settings->addControl(u"Field", u"", made.get(), CompositeID());
        EXPECT_EQ(counter.count, 0);
        EXPECT_EQ(control.listeners(), 1u);
        // One event travels from the control to its entry, on to the collection and out to the
        // sink, which makes the count 1.
        control.changed();
        EXPECT_EQ(counter.count, 1);
        if (way.release) {
            // Gives up the test's reference to the collection. The control lives on through made,
            // so its listeners can still be counted.
            settings = nullptr;
        } else if (way.clear) {
            settings->clearControls();
        } else {
            settings->removeControl(made.get());
        }
        EXPECT_EQ(control.listeners(), 0u);
        // Taken after the removal, which may itself have notified the sink; only a later change of
        // the control must leave the count alone.
        const int before = counter.count;
        control.changed();
        EXPECT_EQ(counter.count, before);
    }
}

TEST_F(ListSettingsClassesTest, EntriesListenToTheirControlsChanges) {
    {
        SCOPED_TRACE("filter side");
        check_entries_follow_their_controls<IFilterSettings, IFilterItemControl, IFilterControlSink>(
            *process_, CLSID_FilterSettings, IFilterSettingsSink::iid);
    }
    {
        SCOPED_TRACE("order side");
        check_entries_follow_their_controls<IOrderSetting, IOrderingItemControl, IOrderingControlSink>(
            *process_, CLSID_OrderSetting, IOrderSettingSink::iid);
    }
}

TEST_F(ListSettingsClassesTest, RowChangeTracker) {
    InterfacePtr<IRowChangeTracker> tracker = process_->createObject<IRowChangeTracker>(CLSID_RowChangeTracker);
    ASSERT_TRUE(tracker);
    InterfacePtr<IValueTableBase> table = make_value_table();
    VTColumnInfo column;
    column.name0 = u"A";
    // The column is added before the tracker is attached, so it does not show in the owner's count
    // below.
    table->addColumn(column, -1, -1);
    auto owner = make_object<CountingSink, IRowChangeOwner>();
    tracker->attach(owner.get(), table.get());

    InterfacePtr<IValueTableRow> first = table->add();
    InterfacePtr<IValueTableRow> second = table->add();
    EXPECT_TRUE(tracker->hasChanges());
    ASSERT_EQ(tracker->addedRows().size(), 2u);
    EXPECT_EQ(tracker->addedRows()[0].get(), first.get());
    EXPECT_EQ(tracker->addedRows()[1].get(), second.get());
    table->setValueAt(0, 0, Value(1));  // event 5 for an appended row: nothing more
    EXPECT_TRUE(tracker->reportedRows().empty());
    // Two appended rows and one value set make three table events. The owner hears of each, even
    // of the one that adds nothing to the tracker's lists.
    EXPECT_EQ(static_cast<CountingSink*>(owner.get())->count, 3);

    // After a reset the second row is no longer a new one, so setting its value reports it. Two
    // changes of the same row still list it once.
    tracker->reset();
    EXPECT_FALSE(tracker->hasChanges());
    table->setValueAt(1, 0, Value(2));
    table->setValueAt(1, 0, Value(3));
    ASSERT_EQ(tracker->reportedRows().size(), 1u);
    EXPECT_EQ(tracker->reportedRows()[0].get(), second.get());

    // A row put in before others is not tracked singly: the tracker marks everything as changed
    // and empties both lists. From then on even an appended row is not listed.
    table->insert(0);
    EXPECT_TRUE(tracker->isAllChanged());
    EXPECT_TRUE(tracker->addedRows().empty());
    EXPECT_TRUE(tracker->reportedRows().empty());
    table->add();
    EXPECT_TRUE(tracker->addedRows().empty());
    // Detaching keeps the state reached so far, so the all-changed mark is still there after the
    // next row.
    tracker->detach();
    table->add();
    EXPECT_TRUE(tracker->isAllChanged());
}

}  // namespace

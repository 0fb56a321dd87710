// A filter criterion's list over the small configuration of the fixtures: its filter with the one
// field "SelectValue", refresh through the infobase's filter service, its listeners, its
// persistence, what the list and its definition do without the classes they rely on, and what a
// script keeps of a criterion once its infobase and the criterion are gone.
#include "metadata/registry/filter_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "interfaces/filter_list_control.h"
#include "interfaces/list_settings.h"
#include "metadata/registry/filter_criterion_fixtures.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/scom_process.h"
#include "platform/core/value_list.h"
#include "platform/core/value_table_interfaces.h"

using namespace korvane;
using namespace filter_criterion_fixtures;

namespace {

const core::GUID CLSID_FilterListFilter = core::make_guid("{A615BE41-1CA6-11D6-A3C7-0050BAE0A776}");
const core::GUID CLSID_FilterListFilterType = core::make_guid("{A615BE40-1CA6-11D6-A3C7-0050BAE0A776}");
const core::GUID CLSID_FilterListObject = core::make_guid("{D7E28FA1-1A55-11D6-A3C7-0050BAE0A776}");
const core::GUID CLSID_FilterListDefinition = core::make_guid("{D68ACD32-8C31-4BD2-8857-614605C0E098}");
// Asked for by raw id through queryInterface, which writes to an untyped pointer, so the receiving
// variable must be an IPropertiesById for the id and the pointer type to agree.
const core::GUID IID_ListProperties = core::make_guid("{C7E20ADB-7D36-40A1-BD51-10830BD48BE5}");
// Names the single field and its filter item. The next id names the filter as a whole, and the two
// are not interchangeable: the list's getById gives the filter for filter_child and an undefined
// value for select_value.
const core::CompositeID select_value(-60002);
const core::CompositeID filter_child(-60001);

// A listener of a list's refreshes: appends its name to a shared log.
class RefreshSink final : public core::Implements<core::ValueTableEvents> {
public:
    // The log is held by reference, so it must be declared before, and so outlive, any list that
    // may still hold the sink.
    RefreshSink(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void rowAdded(core::IValueTableEventItem*) override {}
    void rowDeleted(int32_t) override {}
    void rowChanged(core::IValueTableEventItem*) override {}
    void rowMoved(core::IValueTableEventItem*, int32_t) override {}
    // The other events leave no trace, so the log shows refreshes alone, in the order the sinks
    // were told.
    void listRefreshed() override { log_.push_back(name_); }
    void columnAdded(int32_t) override {}
    void columnDeleted(int32_t) override {}
    void columnChanged(int32_t) override {}
    void tableCleared() override {}

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// Takes a class away for the life of the object, and gives it back.
class ClassAway {
public:
    // The record is copied before the class is revoked, because the destructor registers from that
    // copy. The class must be registered at this point, as the looked-up record is dereferenced
    // without a check.
    ClassAway(core::SCOM_Process& process, const core::GUID& classId)
        : process_(process), record_(*process.classRecord(classId)) {
        process_.revokeClass(classId);
    }
    // Running in the destructor gives the class back even when a failed ASSERT leaves the test
    // early, so later tests still find it.
    ~ClassAway() { process_.registerClass(record_); }

private:
    core::SCOM_Process& process_;
    core::SCOM_ClassRecord record_;
};

// Gives each test one registered string criterion, "Goods", and short ways to a new list, to its
// filter and to the log of what the filter service was asked.
class FilterListTest : public FilterCriterionTypesTest {
protected:
    // The base fixture comes first, since it supplies the infobase and configuration used here.
    // The criterion is added and given its string type before its types are registered.
    void SetUp() override {
        FilterCriterionTypesTest::SetUp();
        goods_ = addCriterion(u"Goods", 0x100);
        goods_->type_ = core::TypeDomainPattern(core::type_id_string);
        provider()->registerTypes(infoBase_.get());
    }
    // Undoes SetUp in reverse: the types are revoked while infoBase_ is still held, and then the
    // base fixture takes down the rest.
    void TearDown() override {
        provider()->revokeTypes(infoBase_.get());
        FilterCriterionTypesTest::TearDown();
    }
    // The criterion's type ids are told apart by position: 1 makes its manager, 2 the type object
    // of its list, 3 the list value itself. Each call makes a separate list.
    core::InterfacePtr<core::IContext> newList() { return process_->createObject<core::IContext>(goods_->typeIdAt(3)); }
    // The cast holds because the fixture's infobase is a WorkInfoBase. The queried pointer is
    // released at the end of the statement, but infoBase_ keeps the object, so the reference stays
    // valid while the fixture holds it.
    CriterionIndex& index() {
        return *static_cast<WorkInfoBase*>(core::query_interface<IInfoBase>(infoBase_.get()).get())->index_;
    }
    // Property 0 is the filter. getPropVal answers true even when there is none, so callers must
    // test the returned pointer, which is empty when the value holds no IFilter.
    static core::InterfacePtr<IFilter> filterOf(core::IContext* list) {
        core::GenericValue value;
        EXPECT_TRUE(list->getPropVal(0, value));
        return value.getObject<IFilter>();
    }
    // The object must offer a connection point for the given interface, as the point is used at
    // once. A result of 0 or more from advise means success. The tests here drop the cookie and
    // never disconnect.
    static uint32_t connect(core::IUnknown* object, const core::GUID& outgoing, core::IUnknown* sink) {
        core::InterfacePtr<core::IConnectionPoint> point;
        core::query_interface<core::IConnectionPointContainer>(object)->findConnectionPoint(outgoing, point.put());
        uint32_t cookie = 0;
        EXPECT_GE(point->advise(sink, &cookie), 0);
        return cookie;
    }

    // A plain pointer that does not keep the criterion alive; the configuration does that for the
    // length of a test.
    Criterion* goods_ = nullptr;
};

TEST_F(FilterListTest, ABoundListsFilterHoldsTheSelectValueItem) {
    auto list = newList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list.query<core::IValue>()->getIType()->getTypeString(0), core::wstring(u"FilterList.Goods"));
    EXPECT_EQ(list->getNProps(), 1);
    // The list finds its property by a lower-case name, while FilterListSource, in the next test,
    // accepts the exact spelling alone.
    EXPECT_EQ(list->findProp(u"отбор"), 0);
    EXPECT_EQ(list->findMethod(u"Refresh"), 0);
    EXPECT_FALSE(list->isPropWritable(0));

    core::InterfacePtr<IFilter> filter = filterOf(list.get());
    ASSERT_TRUE(filter);
    core::GenericValue asValue;
    list->getPropVal(0, asValue);
    EXPECT_EQ(asValue.typeId(), CLSID_FilterListFilterType);
    ASSERT_EQ(filter->count(), 1);
    core::InterfacePtr<IFilterItem> item = filter->item(0);
    EXPECT_EQ(item->getDataId(), select_value);
    EXPECT_EQ(item->getValue(), core::Value(u"")) << "the empty value of the criterion's type";
    auto described = core::query_interface<core::IChildContexts>(item.get());
    ASSERT_TRUE(described);
    EXPECT_EQ(described->count(), 1) << "single-value mode exposes the value alone";
    core::InterfacePtr<IColumn> field = item->getField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->name(0), u"SelectValue");
    EXPECT_EQ(field->name(1), u"ЗначениеОтбора");
    // The field names no owner even though its types, checked next, are taken from the criterion.
    // The owner is known to the source, not to the field.
    EXPECT_EQ(field->owner(), nullptr);
    EXPECT_EQ(field->types(), core::TypeDomainPattern(core::type_id_string)) << "the criterion's type";
    core::wstring physical;
    field->physicalName(physical, nullptr);
    EXPECT_EQ(physical, u"SelectValue");
}

// Checks the source without any list: first unbound, when it has its field but no owner or types,
// then bound to the criterion.
TEST_F(FilterListTest, TheSourceFindsItsFieldByItsOwnNamesOnly) {
    core::InterfacePtr<FilterListSource> source(new FilterListSource());
    struct Case {
        const char16_t* name;
        bool found;
    };
    // The match is exact, so a change of case or a trailing blank fails. "SelectValue" fails too:
    // the source compares with its own two names, and a match returns the field, whose own name
    // plays no part.
    const Case cases[] = {{u"Filter", true},       {u"Отбор", true},    {u"filter", false},
                          {u"SelectValue", false}, {u"Filter ", false}, {u"", false}};
    for (const Case& c : cases) {
        IColumn* field = source->columnByName(c.name);
        EXPECT_EQ(field != nullptr, c.found) << core::to_utf8(c.name);
        if (field != nullptr) {
            EXPECT_EQ(field->id(), select_value);
        }
    }
    // Lookup by id works the other way round from lookup by name: it takes the field's id and
    // refuses that of the filter.
    EXPECT_TRUE(source->columnById(select_value));
    EXPECT_FALSE(source->columnById(filter_child));
    EXPECT_EQ(source->name(0), u"Filter");
    EXPECT_EQ(source->name(1), u"Отбор");
    EXPECT_EQ(source->name(2), u"");
    core::wstring presentation;
    source->presentation(presentation, 1);
    EXPECT_EQ(presentation, u"Filter");
    EXPECT_EQ(source->kind(), 0);
    ASSERT_EQ(source->columns().size(), 1u);
    ASSERT_EQ(source->extra().size(), 1u);
    EXPECT_EQ(source->owner(), nullptr) << "unbound";
    EXPECT_TRUE(source->columns()[0]->types().isEmpty()) << "no criterion, no type";
    source->setCriterion(static_cast<IMDObject*>(goods_));
    // Interface pointers are compared by address, and an object with several interface bases can
    // have a different IUnknown address for each. Both sides therefore go through IMDObject.
    EXPECT_EQ(source->owner(), static_cast<core::IUnknown*>(static_cast<IMDObject*>(goods_)));
    // The same column had no types a moment ago, so the types follow the criterion bound at the
    // time and are not fixed when the source is made.
    EXPECT_EQ(source->columns()[0]->types(), core::TypeDomainPattern(core::type_id_string));
}

// Three steps give three requests: the plain refresh asks with the empty value, setting "Tea"
// changes the filter item and so refreshes by itself, and the script method asks again with "Tea".
TEST_F(FilterListTest, RefreshHandsTheSelectValueToTheFilterService) {
    auto list = newList();
    auto control = list.query<IFilterListControl>();
    ASSERT_TRUE(control);
    control->refresh();
    control->setSelectValue(core::Value(u"Tea"));
    EXPECT_EQ(filterOf(list.get())->findItem(select_value)->getValue(), core::Value(u"Tea"));
    metadata_test::call_method(list.get(), u"Обновить");
    EXPECT_EQ(index().calls, (std::vector<std::string>{"find Goods  into an object",
                                                       "find Goods Tea into an object" /* the filter's change */,
                                                       "find Goods Tea into an object"}));
    // Methods and properties the definition does not declare change nothing and answer true.
    core::GenericValue kept(core::Value(7));
    // Property 1 does not exist, and the 7 put in beforehand survives, which shows that the output
    // is left untouched and not cleared.
    EXPECT_TRUE(list->getPropVal(1, kept));
    EXPECT_EQ(core::Value(kept), core::Value(7));
    std::vector<core::GenericValue*> none;
    EXPECT_TRUE(list->call(5, nullptr, none));
    // Property 0 exists but is not writable. The write is answered with true and dropped, so the
    // filter is still there afterwards.
    EXPECT_TRUE(list->setPropVal(0, core::GenericValue(core::Value(1))));
    EXPECT_TRUE(filterOf(list.get())) << "the filter stays";
    // Still the three requests from above: neither the undeclared method 5 nor the refused write
    // caused a refresh.
    EXPECT_EQ(index().calls.size(), 3u);
}

TEST_F(FilterListTest, EachRefreshTellsTheListenersInConnectionOrder) {
    std::vector<std::string> log;
    // Connects two sinks, refreshes twice and returns a copy of the log. Clearing the log first
    // keeps the entries of one list out of the result for the next.
    auto check = [&](core::IContext* list) {
        log.clear();
        core::InterfacePtr<RefreshSink> first(new RefreshSink(log, "first"));
        core::InterfacePtr<RefreshSink> second(new RefreshSink(log, "second"));
        connect(list, core::ValueTableEvents::iid, static_cast<core::ValueTableEvents*>(first.get()));
        connect(list, core::ValueTableEvents::iid, static_cast<core::ValueTableEvents*>(second.get()));
        // Listeners of the item interface are accepted and told nothing.
        connect(list, IFilterItemSink::iid, static_cast<core::ValueTableEvents*>(first.get()));
        core::query_interface<IFilterListControl>(list)->refresh();
        core::query_interface<IFilterListControl>(list)->refresh();
        return log;
    };
    const std::vector<std::string> twice{"first", "second", "first", "second"};
    auto list = newList();
    EXPECT_EQ(check(list.get()), twice);
    // One request per refresh, however many listeners are connected: two refreshes and two sinks
    // give four log entries but two requests.
    EXPECT_EQ(index().calls.size(), 2u);
    {
        // The class goes away before the list is made, so the list has no value list to hold its
        // result. Being declared first, this object is destroyed last, and the class returns after
        // the list is gone.
        ClassAway away(*process_, core::CLSID_ValueList);
        auto withoutResult = newList();
        ASSERT_TRUE(withoutResult);
        EXPECT_EQ(check(withoutResult.get()), twice) << "told also without a result";
        // The count is still the 2 left by the first list; this list told its listeners without
        // asking the service.
        EXPECT_EQ(index().calls.size(), 2u) << "nothing computed without a result";
        auto lines = withoutResult.query<core::IK5DataSource>();
        EXPECT_FALSE(lines->getLinkedBookmark(nullptr, core::LinkType::First));
        core::Value out(1);
        // The value passed in comes back unchanged, so a caller cannot tell a missing line from a
        // real value by this result alone.
        EXPECT_EQ(withoutResult.query<core::IK5LineValues>()->lineValue(out, nullptr), core::Value(1));
    }
}

TEST_F(FilterListTest, TheListKeepsOnlyItsVersion) {
    auto list = newList();
    auto persistent = list.query<core::ISerializableObject>();
    ASSERT_TRUE(persistent);
    EXPECT_EQ(*persistent->classId(), goods_->typeIdAt(3));
    auto saved = metadata_test::out_storage();
    persistent->save(saved.get());
    EXPECT_EQ(saved->text(), u"{0}");
    // Loading accepts elements after the version and ignores them. The filter still has its one
    // item, so nothing in the stored text replaces or adds to it.
    persistent->load(metadata_test::in_storage(u"{0,{1,\"x\"},5}").get());
    EXPECT_EQ(filterOf(list.get())->count(), 1);
}

TEST_F(FilterListTest, TheFiltersSourceLivesAsLongAsTheFilterValue) {
    core::InterfacePtr<IFilter> filter;
    {
        auto list = newList();
        // The list is released at the end of this block, leaving the filter as the one thing the
        // test still holds of it.
        filter = filterOf(list.get());
    }
    ASSERT_TRUE(filter);
    core::InterfacePtr<IFilterItem> item = filter->findItem(select_value);
    ASSERT_TRUE(item);
    // A change after the list went reaches no list.
    item->setValue(core::Value(u"Coffee"));
    EXPECT_TRUE(index().calls.empty());
    // The name and types are read through the source, which the filter value must therefore keep
    // alive itself now that the list is gone.
    EXPECT_EQ(item->getField()->name(0), u"SelectValue");
    EXPECT_EQ(item->getField()->types(), core::TypeDomainPattern(core::type_id_string));
    // Adding by id again still finds the field through the source.
    core::InterfacePtr<IFilterItem> again = filter->addItemById(select_value);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->getField());
}

TEST_F(FilterListTest, ListValueClassesMakeNewListsPlainOrAggregated) {
    auto first = process_->createObject<core::IValue>(goods_->typeIdAt(3));
    auto second = process_->createObject<core::IValue>(goods_->typeIdAt(3));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    core::InterfacePtr<core::IType> type;
    process_->createTypeObject(goods_->typeIdAt(2), core::IType::iid, type.putVoid());
    core::InterfacePtr<core::IValue> made = type->createIValue();
    ASSERT_TRUE(made);
    // Compared by address: the value hands back the very type object that made it, not an equal
    // one.
    EXPECT_EQ(made->getIType().get(), type.get());
    EXPECT_TRUE(core::query_interface<IFilterListControl>(made.get()));

    // Any object can serve as the outer one here; a Criterion is simply at hand.
    auto outer = core::make_object<Criterion, core::IUnknown>();
    void* aggregated = nullptr;
    // By the COM rule for aggregation, an object made inside an outer one may be asked for
    // IUnknown alone at creation. Asking for IContext fails and leaves the output null.
    EXPECT_EQ(process_->createObject(goods_->typeIdAt(3), outer.get(), core::IContext::iid, &aggregated),
              core::CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated, nullptr);
    EXPECT_EQ(process_->createObject(goods_->typeIdAt(3), nullptr, core::IUnknown::iid, nullptr), core::E_POINTER);
    core::InterfacePtr<core::IUnknown> inner;
    // The inner IUnknown is the way to the aggregated list's own interfaces. In COM those
    // interfaces count their references on the outer object, so the order of declaration matters:
    // control is released first, then inner, then outer.
    ASSERT_GE(process_->createObject(goods_->typeIdAt(3), outer.get(), core::IUnknown::iid, inner.putVoid()), 0);
    ASSERT_TRUE(inner);
    core::InterfacePtr<IFilterListControl> control;
    EXPECT_GE(inner->queryInterface(IFilterListControl::iid, control.putVoid()), 0);
}

TEST_F(FilterListTest, TheListAnswersItsFilterById) {
    auto list = newList();
    core::InterfacePtr<IPropertiesById> byId;
    ASSERT_GE(list->queryInterface(IID_ListProperties, byId.putVoid()), 0);
    // Starts with a value that is not undefined, so the later check for undefined proves that the
    // call wrote it.
    core::Value out(3);
    EXPECT_TRUE(byId->getById(filter_child, out));
    EXPECT_TRUE(out.getObject<IFilter>());
    EXPECT_TRUE(byId->getById(select_value, out));
    // An id the list does not serve is answered with true and an undefined value, unlike
    // getPropVal with an unknown index, which leaves the output as it was.
    EXPECT_TRUE(out.isUndefined());
    EXPECT_TRUE(byId->isEditable() && byId->isReadOnly());
}

TEST_F(FilterListTest, MadeByClassIdTheObjectsStandAlone) {
    // An unbound list defines nothing and has no filter.
    auto list = process_->createObject<core::IContext>(CLSID_FilterListObject);
    ASSERT_TRUE(list);
    // A bound list has one property. Without a criterion even the filter is not declared, and
    // reading property 0 still answers true but gives nothing.
    EXPECT_EQ(list->getNProps(), 0);
    core::GenericValue value;
    EXPECT_TRUE(list->getPropVal(0, value));
    EXPECT_TRUE(value.isUndefined());
    // With no filter to change and no infobase to ask, both calls do nothing, and the log stays
    // empty.
    core::query_interface<IFilterListControl>(list.get())->setSelectValue(core::Value(1));
    core::query_interface<IFilterListControl>(list.get())->refresh();
    EXPECT_TRUE(index().calls.empty());

    // The filter value aggregates the list settings' filter; its type makes new ones.
    auto filter = process_->createObject<core::IValue>(CLSID_FilterListFilter);
    ASSERT_TRUE(filter);
    EXPECT_TRUE(core::query_interface<IFilter>(filter.get()));
    EXPECT_TRUE(core::query_interface<core::IContext>(filter.get()));
    core::InterfacePtr<core::IType> type;
    ASSERT_GE(process_->createObject(CLSID_FilterListFilterType, core::IType::iid, type.putVoid()), 0);
    core::InterfacePtr<core::IValue> made = type->createIValue();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getIType().get(), type.get());
    EXPECT_EQ(*type->getTypeID(), CLSID_FilterListFilterType);
}

TEST_F(FilterListTest, WithoutTheListSettingsFilterNothingReachesThroughIt) {
    // Must come before the filter and the list are made, since they take the settings' filter in
    // when they are created.
    ClassAway away(*process_, CLSID_Filter);
    auto filter = process_->createObject<core::IValue>(CLSID_FilterListFilter);
    ASSERT_TRUE(filter) << "made all the same";
    EXPECT_FALSE(core::query_interface<IFilter>(filter.get()));
    EXPECT_FALSE(core::query_interface<core::IContext>(filter.get()));

    auto list = newList();
    ASSERT_TRUE(list);
    EXPECT_FALSE(filterOf(list.get()));
    // There is no filter item to keep the 1, so it is lost and causes no refresh. The explicit
    // refresh on the next line then makes the single request, with the empty value.
    core::query_interface<IFilterListControl>(list.get())->setSelectValue(core::Value(1));
    core::query_interface<IFilterListControl>(list.get())->refresh();
    EXPECT_EQ(index().calls, std::vector<std::string>{"find Goods  into an object"}) << "the empty value";

    auto definition = process_->createObject<core::IChildContextLookup>(CLSID_FilterListDefinition);
    // The definition needs both the criterion's id and the configuration to find it in. Both are
    // given here, so the empty context below is due to the missing filter class alone.
    core::query_interface<core::IBindObjectId>(definition.get())->setObjectId(goods_->id());
    core::query_interface<core::IBindConfiguration>(definition.get())->bindObject(IConfiguration::iid, root_.get());
    core::InterfacePtr<core::IUnknown> context;
    definition->childContext(context, filter_child);
    EXPECT_FALSE(context);
}

TEST_F(FilterListTest, ABoundListDefinitionOpensItsOwnFilter) {
    auto definition = process_->createObject<core::IChildContextLookup>(CLSID_FilterListDefinition);
    ASSERT_TRUE(definition);
    core::query_interface<core::IBindObjectId>(definition.get())->setObjectId(goods_->id());
    core::query_interface<core::IBindConfiguration>(definition.get())->bindObject(IConfiguration::iid, root_.get());
    core::InterfacePtr<core::IUnknown> context;
    definition->childContext(context, filter_child);
    auto children = core::query_interface<core::IChildContexts>(context.get());
    ASSERT_TRUE(children);
    ASSERT_EQ(children->count(), 1);
    EXPECT_EQ(children->childId(0), select_value);
    // An index past the end gives the id -1 and not an error; with one child, index 1 is already
    // past it.
    EXPECT_EQ(children->childId(1), core::CompositeID(-1));
    core::ContextValueInfo info;
    ASSERT_TRUE(children->childInfo(select_value, info));
    EXPECT_EQ(info.englishName, u"SelectValue");
    EXPECT_EQ(info.russianName, u"ЗначениеОтбора");
    EXPECT_EQ(info.type, core::TypeDomainPattern(core::type_id_string));
    EXPECT_FALSE(children->childInfo(filter_child, info));

    // The empty id builds no filter, whatever configuration is held.
    core::query_interface<core::IBindObjectId>(definition.get())->setObjectId(core::GUID{});
    // The variable still holds the filter opened above, so finding it empty afterwards shows that
    // childContext clears its output when there is nothing to open.
    definition->childContext(context, filter_child);
    EXPECT_FALSE(context);
    // Another interface id changes nothing; the criterion's id rebuilds the filter.
    core::query_interface<core::IBindConfiguration>(definition.get())->bindObject(IMDObject::iid, root_.get());
    definition->childContext(context, filter_child);
    EXPECT_FALSE(context);
    // The id alone is enough to get the filter back: the configuration bound at the start is still
    // held, and the call with the other interface id did not displace it.
    core::query_interface<core::IBindObjectId>(definition.get())->setObjectId(goods_->id());
    definition->childContext(context, filter_child);
    EXPECT_TRUE(context);
}

TEST_F(FilterListTest, BindingAgainLetsTheFormerFilterGo) {
    auto list = process_->createObject<core::IContext>(CLSID_FilterListObject);
    ASSERT_TRUE(list);
    // The cast relies on the class id above making a FilterListObject; bindList is called on the
    // object itself, not through an interface.
    auto* object = static_cast<FilterListObject*>(list.get());
    core::InterfacePtr<core::IType> type;
    process_->createTypeObject(goods_->typeIdAt(2), core::IType::iid, type.putVoid());
    object->bindList(infoBase_.get(), goods_, type.get());
    core::InterfacePtr<IFilter> former = filterOf(list.get());
    // The arguments are the same as before, yet a new filter is built. The test keeps the former
    // one alive, so the two addresses can be compared without one being reused for the other.
    object->bindList(infoBase_.get(), goods_, type.get());
    core::InterfacePtr<IFilter> current = filterOf(list.get());
    ASSERT_TRUE(former && current);
    EXPECT_NE(former.get(), current.get());
    former->findItem(select_value)->setValue(core::Value(u"Old"));
    EXPECT_TRUE(index().calls.empty()) << "the former filter refreshes nothing";
    current->findItem(select_value)->setValue(core::Value(u"New"));
    EXPECT_EQ(index().calls, std::vector<std::string>{"find Goods New into an object"});
}

TEST_F(FilterListTest, TheListShowsItsResultThroughTheResultsFaces) {
    // Sets what the filter service will answer. It has to be in place before the refresh, which is
    // when the list takes its result.
    index().found = {core::Value(u"Tea"), core::Value(u"Coffee")};
    auto list = newList();
    core::query_interface<IFilterListControl>(list.get())->refresh();
    auto lines = core::query_interface<core::IK5DataSource>(list.get());
    auto values = core::query_interface<core::IK5LineValues>(list.get());
    ASSERT_TRUE(lines && values);
    // With no starting bookmark, First and Last address the ends of the result, here "Tea" and
    // "Coffee".
    core::InterfacePtr<core::IK5Bookmark> first = lines->getLinkedBookmark(nullptr, core::LinkType::First);
    core::InterfacePtr<core::IK5Bookmark> last = lines->getLinkedBookmark(nullptr, core::LinkType::Last);
    ASSERT_TRUE(first && last);
    core::Value value;
    EXPECT_EQ(values->lineValue(value, last.get()), core::Value(u"Coffee"));
    core::wstring text;
    EXPECT_EQ(values->linePresentation(text, first.get()), u"#Tea");
    core::InterfacePtr<core::IK5Bookmark> found;
    // Compared by address: looking a value up gives the same bookmark object as walking to its
    // line.
    EXPECT_EQ(values->lineOfValue(found, core::Value(u"Coffee")).get(), last.get());
    core::LineInfo info;
    ASSERT_TRUE(lines->getLineInfo(last.get(), info));
    // Line indexes start at 0, so the last of two lines is 1.
    EXPECT_EQ(info.index, 1);
}

// What a script keeps of a criterion (its manager, a list, the list's type, the list's filter) goes
// on working alone once everything else has let the infobase and the criterion go: the types
// revoked, the criterion out of the configuration, the configuration and the infobase released.
// Each holds what it reaches; none reads a freed infobase or criterion.
struct KeptObject {
    const char* name;
    // Takes the kept object from a new list and its criterion's manager.
    core::InterfacePtr<core::IUnknown> (*keep)(core::IContext* manager, core::IContext* list);
    // Uses it: what the filter service is asked is checked by the caller.
    void (*use)(core::IUnknown* kept);
    // The full log expected after use, in order. Taking the object must itself ask nothing, or its
    // requests would show up here as well.
    std::vector<std::string> asked;
};

// The lambdas capture nothing, which lets them convert to the plain function pointers of
// KeptObject. The table must stand above the suite's instantiation, which copies its rows.
const KeptObject kept_objects[] = {
    {"manager",
     [](core::IContext* manager, core::IContext*) { return core::query_interface<core::IUnknown>(manager); },
     [](core::IUnknown* kept) {
         auto manager = core::query_interface<core::IContext>(kept);
         const core::Value found = metadata_test::call_method(manager.get(), u"Find", {core::Value(u"Tea")});
         EXPECT_EQ(found.typeId(), core::type_id_array);
     },
     {"find Goods Tea into an object"}},
    {"list",
     [](core::IContext*, core::IContext* list) { return core::query_interface<core::IUnknown>(list); },
     [](core::IUnknown* kept) {
         // Setting the value refreshes once and the method refreshes again, hence two equal
         // requests in the expected log.
         core::query_interface<IFilterListControl>(kept)->setSelectValue(core::Value(u"Coffee"));
         metadata_test::call_method(core::query_interface<core::IContext>(kept).get(), u"Refresh");
     },
     {"find Goods Coffee into an object", "find Goods Coffee into an object"}},
    {"list type",
     [](core::IContext*, core::IContext* list) {
         // Keeps the type alone; the list it came from is released by the caller.
         return core::query_interface<core::IUnknown>(core::query_interface<core::IValue>(list)->getIType().get());
     },
     [](core::IUnknown* kept) {
         auto type = core::query_interface<core::IType>(kept);
         core::wstring presentation;
         EXPECT_TRUE(type->getString(presentation));
         EXPECT_EQ(presentation, u"M5087: Goods");
         // The type can still make a list with the criterion gone from the configuration. The new
         // list is dropped at once and never refreshed, so no request is expected.
         EXPECT_TRUE(core::query_interface<IFilterListControl>(type->createIValue().get()));
     },
     {}},
    {"list filter",
     [](core::IContext*, core::IContext* list) {
         core::GenericValue filter;
         EXPECT_TRUE(list->getPropVal(0, filter));
         return core::query_interface<core::IUnknown>(filter.getObject<IFilter>().get());
     },
     [](core::IUnknown* kept) {
         core::InterfacePtr<IFilterItem> item = core::query_interface<IFilter>(kept)->findItem(select_value);
         // A fatal assertion returns from the function it stands in, which works here because use
         // returns void.
         ASSERT_TRUE(item);
         EXPECT_EQ(item->getField()->types(), core::TypeDomainPattern(core::type_id_string));
         // The change has no list left to refresh, so the service is asked nothing.
         item->setValue(core::Value(u"Tea"));
     },
     {}},
};

// Built on the base fixture and not on FilterListTest, whose TearDown passes infoBase_ to
// revokeTypes; this test has already released it by then.
class KeptFilterObjectTest : public FilterCriterionTypesTest, public ::testing::WithParamInterface<KeptObject> {};

TEST_P(KeptFilterObjectTest, OutlivesTheInfoBaseAndTheCriterion) {
    const KeptObject& kept = GetParam();
    Criterion* goods = addCriterion(u"Goods", 0x100);
    goods->type_ = core::TypeDomainPattern(core::type_id_string);
    provider()->registerTypes(infoBase_.get());
    core::InterfacePtr<core::IUnknown> object;
    {
        // The manager and the list live in this block only, so after it the kept object has to
        // hold whatever it needs by itself.
        auto manager = process_->createObject<core::IContext>(goods->typeIdAt(1));
        auto list = process_->createObject<core::IContext>(goods->typeIdAt(3));
        ASSERT_TRUE(manager && list);
        object = kept.keep(manager.get(), list.get());
        ASSERT_TRUE(object);
    }
    // Taken while the infobase can still be reached, and held separately so that the log can be
    // read after the infobase is released.
    core::InterfacePtr<CriterionIndex> index =
        static_cast<WorkInfoBase*>(core::query_interface<IInfoBase>(infoBase_.get()).get())->index_;
    // The order matters from here: revoking needs the infobase, and the criterion is removed
    // through root_, so both are done before the two pointers are let go.
    provider()->revokeTypes(infoBase_.get());
    static_cast<filter_criterion_fixtures::Root*>(static_cast<IConfiguration*>(root_.get()))->criteria_.clear();
    // The plain pointer may dangle once the configuration has dropped the criterion, so it is
    // cleared to prevent later use.
    goods = nullptr;
    root_ = nullptr;
    infoBase_ = nullptr;

    kept.use(object.get());
    EXPECT_EQ(index->calls, kept.asked);
}

INSTANTIATE_TEST_SUITE_P(EachObject, KeptFilterObjectTest, ::testing::ValuesIn(kept_objects),
                         [](const ::testing::TestParamInfo<KeptObject>& info) {
                             std::string name = info.param.name;
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter's name, so "list type" becomes "list_type". The names
                             // must also differ from one another.
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace

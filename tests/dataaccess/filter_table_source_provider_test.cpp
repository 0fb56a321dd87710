// The filter criteria as table sources: one query source per criterion with its "Ref" column over
// the reference types that own its content attributes, its "Value" parameter and the condition
// text written through the query context; the indexed attributes; the composite type of any
// reference; the class in both provider categories.
#include "dataaccess/filter_table_source_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "dataaccess/db_view_select_exception.h"
#include "dataaccess/filter_condition_builder.h"
#include "fakes/fake_restructure.h"
#include "fakes/marked_messages.h"
#include "fakes/md_object_stub.h"
#include "globalctx/literal_formatter.h"
#include "interfaces/filter_condition.h"
#include "module/module_object.h"
#include "platform/core/class_record.h"
#include "platform/core/messages.h"
#include "platform/core/scom_process.h"

namespace {

using namespace korvane;

const core::GUID goods_ref_type = core::make_guid("{6A000000-0000-0000-0000-000000000001}");
const core::GUID doc_ref_type = core::make_guid("{6A000000-0000-0000-0000-000000000002}");
const core::GUID other_ref_type = core::make_guid("{6A000000-0000-0000-0000-000000000003}");
const core::GUID string_type = core::make_guid("{6A000000-0000-0000-0000-000000000004}");

// Metadata objects by id, as the navigation service finds them.
std::map<core::GUID, core::IUnknown*>& objects_by_id() {
    // The map holds plain pointers and keeps nothing alive. MDItem enters itself when built and
    // erases itself when destroyed, so a lookup does not meet a dead object.
    static std::map<core::GUID, core::IUnknown*> objects;
    return objects;
}

// The link a parent hands its child.
class OwnerLink final : public core::Implements<IMDOwner> {
public:
    explicit OwnerLink(IMDObject* owner) : owner_(owner) {}
    IMDObject* owner() override { return owner_.get(); }
    bool validateChildProperty(IMDObject*, const core::GUID&, core::Value&, core::wstring&, bool) override {
        return true;
    }

private:
    // The link keeps the parent alive through the child. Parents here hold no pointer to their
    // children, so no cycle arises.
    core::InterfacePtr<IMDObject> owner_;
};

// A metadata object with an id and an owner; a reference type makes it a reference owner.
class MDItem : public core::Implements<korvane::testing::MDObjectStub<IMDObject>, IMDReferenceOwner> {
public:
    MDItem(const core::GUID& id, IMDObject* owner, const core::GUID& refType = {})
        : id_(id), link_(new OwnerLink(owner)), refType_(refType) {
        // The cast fixes which base the stored pointer comes from. Navigator casts it back to
        // IMDObject, which is right only if it was stored by way of IMDObject.
        objects_by_id()[id] = static_cast<IMDObject*>(this);
    }
    ~MDItem() override { objects_by_id().erase(id_); }
    IMDObject* findChild(const core::GUID&, const core::GUID&) override { return nullptr; }
    const core::GUID* getId() override { return &id_; }
    // The link is there even for an item at the top; it is the link's owner() that gives null. A
    // walk upwards has to test that second pointer to find its end.
    IMDOwner* getOwner() override { return link_.get(); }
    core::GUID referenceTypeId() override { return refType_; }

protected:
    void* findInterface(const core::GUID& riid) override {
        // An item without a reference type denies the interface, so a search for a reference owner
        // passes it by. From A1 it passes the tabular part and stops at Goods; otherwise the part
        // would be taken with a null type.
        if (riid == IMDReferenceOwner::iid && core::is_null(refType_)) return nullptr;
        return Implements::findInterface(riid);
    }

private:
    core::GUID id_;
    core::InterfacePtr<OwnerLink> link_;
    core::GUID refType_;
};

class ContentItem : public core::Implements<IMDContentItem> {
public:
    explicit ContentItem(const core::GUID& attribute) : attribute_(attribute) {}
    // An item built without an attribute still gives a pointer, to a null id, so a reader of the
    // content has to test the id and not just the pointer.
    const core::GUID* getId() override { return &attribute_; }

private:
    core::GUID attribute_;
};

class Criterion : public core::Implements<korvane::testing::FilterObjectStub, IMDOwnerNames> {
public:
    Criterion(core::wstring name, std::vector<core::InterfacePtr<core::IUnknown>> content) : name_(std::move(name)) {
        // The criterion's own type becomes the type of the "Value" parameter. It is independent of
        // the content, which decides the types of the "Ref" column.
        type_ = core::TypeDomainPattern(string_type);
        content_ = std::move(content);
    }
    IMDObject* findChild(const core::GUID&, const core::GUID&) override { return nullptr; }
    core::wstring name() override { return name_; }
    // Each language other than 0 gets the Russian name, 2 included. The empty name(2) of a table
    // source expected below is therefore the source's own doing.
    core::wstring className(int32_t lang) override { return lang == 0 ? u"FilterCriterion" : u"КритерийОтбора"; }
    core::wstring objectName() override { return name_; }
    void presentation(core::wstring& out, int32_t) override { out = name_; }
    core::GUID objectId() override { return {}; }

private:
    core::wstring name_;
};

// A criterion whose class gives no name.
class UnnamedClassCriterion final : public Criterion {
public:
    using Criterion::Criterion;
    core::wstring className(int32_t) override { return {}; }
};

class Configuration : public core::Implements<korvane::testing::MDObjectStub<IMDObject>> {
public:
    IMDObject* findChild(const core::GUID&, const core::GUID&) override { return nullptr; }
    int32_t childCount(const core::GUID& classId) override {
        // Children exist for the filter criterion class alone; another class id counts 0, and
        // child() gives null for it as well as for a position out of range.
        return classId == CLSID_MDFilterCriterion ? static_cast<int32_t>(criteria.size()) : 0;
    }
    IMDObject* child(const core::GUID& classId, int32_t position) override {
        if (classId != CLSID_MDFilterCriterion || position < 0 || static_cast<size_t>(position) >= criteria.size())
            return nullptr;
        return criteria[static_cast<size_t>(position)].get();
    }
    std::vector<core::InterfacePtr<IMDObject>> criteria;
};

class Navigator : public core::Implements<korvane::testing::MDNavigatorStub> {
public:
    IMDObject* objectById(IMDObject*, const core::GUID& id) override {
        auto it = objects_by_id().find(id);
        // An unknown id gives null, which is also the answer for the null id of a content entry
        // without an attribute.
        return it == objects_by_id().end() ? nullptr : static_cast<IMDObject*>(it->second);
    }
};

// The query context's condition writer: "Ref IN (" + the value's literal + ")", nothing for an
// Undefined value.
class QueryContext : public core::Implements<IFilterCriterionIndex> {
public:
    void notify(core::IUnknown*, core::IUnknown*) override {}
    void findByCriterion(IMDObject*, const core::GenericValue&, core::Value&) override {}
    void buildQueryText(LiteralFormatter& formatter, IMDObject* criterion, const core::GenericValue& value) override {
        // Noted before the value is looked at, so the criterion is recorded even when no text
        // follows.
        seen = criterion;
        // Leaving before the first append keeps the formatter's text empty. This is how the source
        // learns that there is no condition, and it has to answer with an exception.
        if (value.isUndefined()) return;
        formatter.appendText(u"SELECT ID FROM Goods WHERE Code = ");
        formatter.appendLiteral(value);
    }
    IMDObject* seen = nullptr;
};

// The infobase hands the condition writer out as its component.
class WriterInfoBase final : public korvane::testing::FakeInfoBase {
public:
    explicit WriterInfoBase(core::IUnknown* writer) : writer_(writer) {}
    core::InterfacePtr<core::IUnknown> component(const core::GUID& id) override {
        // The writer is given out under this one class id. Built with a null writer, the object
        // stands for an infobase that lacks the component.
        return id == CLSID_FilterCriterionIndex ? writer_ : nullptr;
    }

private:
    core::InterfacePtr<core::IUnknown> writer_;
};

// Another provider of the category: it contributes one reference type of its own.
class OtherProvider : public core::Implements<ITableSourceProvider> {
public:
    static constexpr core::GUID clsid = core::make_guid("{6A000000-0000-0000-0000-0000000000F0}");
    void tableSources(core::IUnknown*, TableSourceList&) override {}
    void compositeTypes(core::IUnknown*, std::vector<CompositeType>&) override {}
    // The single contribution of this provider. It has a type that occurs nowhere in the metadata
    // tree, so finding it proves that the provider was asked.
    void addReferenceTypes(core::IUnknown*, core::TypeDomainPattern& types) override { types.add(other_ref_type); }
};

const core::CategoryMapEntry* other_provider_categories() {
    // The entry with 0 and a null pointer ends the map.
    static const core::CategoryMapEntry map[] = {{core::category_implemented, &ITableSourceProvider::iid},
                                                 {0, nullptr}};
    return map;
}

class FilterTableSources : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = core::SCOM_Process::create();
        // The stand-in navigator first: the first registration of a class id stays.
        static const core::SCOM_ClassRecord navigator =
            core::make_class_record(CLSID_MDNavigator, &core::create_instance<Navigator>);
        process_->registerClass(navigator);
        for (const core::SCOM_ClassRecord* r : module_object().records()) process_->registerClass(*r);
        // provider_ is a member and was built before SetUp ran, at a time when this process was
        // not yet current.
        core::set_current_process(process_.get());

        // Goods (a reference type) owns a tabular part that owns attribute A1; Doc owns A2 directly;
        // A3 belongs to an object without a reference type anywhere up.
        goods_ = core::InterfacePtr<MDItem>(
            new MDItem(core::make_guid("{6B000000-0000-0000-0000-000000000001}"), nullptr, goods_ref_type));
        part_ = core::InterfacePtr<MDItem>(
            new MDItem(core::make_guid("{6B000000-0000-0000-0000-000000000002}"), goods_.get()));
        a1_ = core::InterfacePtr<MDItem>(new MDItem(a1, part_.get()));
        doc_ = core::InterfacePtr<MDItem>(
            new MDItem(core::make_guid("{6B000000-0000-0000-0000-000000000003}"), nullptr, doc_ref_type));
        a2_ = core::InterfacePtr<MDItem>(new MDItem(a2, doc_.get()));
        a3_ = core::InterfacePtr<MDItem>(new MDItem(a3, nullptr));
        // A1 appears twice to show that its type is taken once. A3 leads to no reference type, so
        // it adds nothing to the column but still counts as an attribute that needs an index.
        std::vector<core::InterfacePtr<core::IUnknown>> content = {
            core::InterfacePtr<core::IUnknown>(new ContentItem(a1)),
            core::InterfacePtr<core::IUnknown>(new ContentItem({})),  // an entry without an attribute
            core::InterfacePtr<core::IUnknown>(new ContentItem(a2)),
            core::InterfacePtr<core::IUnknown>(new ContentItem(a3)),
            core::InterfacePtr<core::IUnknown>(new ContentItem(a1)),
        };
        configuration_->criteria = {core::InterfacePtr<IMDObject>(new Criterion(u"ByOwner", content)),
                                    core::InterfacePtr<IMDObject>(new Criterion(u"Empty", {}))};
    }
    void TearDown() override {
        configuration_->criteria.clear();
        // Services are released while the process is still current, so that code run by their
        // release can still reach it.
        process_->releaseServices();
        core::set_current_process(nullptr);
    }

    TableSourceList sources() {
        TableSourceList out;
        // The criteria are read at the time of the call, so a test may replace them first and then
        // ask.
        provider_->tableSources(configuration_.get(), out);
        return out;
    }

    const core::GUID a1 = core::make_guid("{6C000000-0000-0000-0000-000000000001}");
    const core::GUID a2 = core::make_guid("{6C000000-0000-0000-0000-000000000002}");
    const core::GUID a3 = core::make_guid("{6C000000-0000-0000-0000-000000000003}");
    core::InterfacePtr<core::SCOM_Process> process_;
    core::InterfacePtr<MDItem> goods_, part_, a1_, doc_, a2_, a3_;
    core::InterfacePtr<Configuration> configuration_{new Configuration()};
    core::InterfacePtr<FilterTableSourceProvider> provider_{new FilterTableSourceProvider()};
};

TEST_F(FilterTableSources, OneQuerySourcePerCriterion) {
    TableSourceList tables = sources();
    ASSERT_EQ(tables.size(), 2u);
    ITableSource* table = tables[0].get();
    EXPECT_EQ(table->name(0), u"FilterCriterion.ByOwner");
    EXPECT_EQ(table->name(1), u"КритерийОтбора.ByOwner");
    EXPECT_EQ(table->name(2), u"");
    core::wstring text;
    table->presentation(text, 0);
    EXPECT_EQ(text, u"ByOwner " + core::load_message(5083));  // the owner's presentation first
    EXPECT_EQ(table->owner(), static_cast<core::IUnknown*>(configuration_->criteria[0].get()));
    EXPECT_EQ(table->kind(), 1);
    EXPECT_TRUE(table->extra().empty());

    ASSERT_EQ(table->columns().size(), 1u);
    IColumn* ref = table->columns()[0].get();
    // Columns are found by either language's name without regard to case, Cyrillic letters
    // included.
    EXPECT_EQ(table->columnByName(u"REF"), ref);
    EXPECT_EQ(table->columnByName(u"ссылка"), ref);
    EXPECT_EQ(ref->name(0), u"Ref");
    EXPECT_EQ(ref->name(1), u"Ссылка");
    ref->presentation(text, 0);
    EXPECT_EQ(text, core::load_message(430));
    EXPECT_EQ(ref->owner(), nullptr);
    EXPECT_EQ(ref->id(), core::CompositeID(-2));
    // The reference types of the nearest owners that have one, each once, in content order.
    EXPECT_EQ(ref->types(), core::TypeDomainPattern({goods_ref_type, doc_ref_type}));
    // The physical name must agree with the column that the condition text selects, as in "SELECT
    // ID FROM Goods".
    ref->physicalName(text, nullptr);
    EXPECT_EQ(text, u"ID");
    auto data = core::query_interface<IDataColumn>(ref);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->flag(), 0);
    EXPECT_EQ(data->idRecord().flag, 1);
    for (const auto& id : data->idRecord().ids) EXPECT_EQ(id, core::CompositeID());
    EXPECT_EQ(data->secondId(), core::CompositeID(-1));

    auto query = core::query_interface<IQuerySource>(table);
    ASSERT_TRUE(query);
    ASSERT_EQ(query->parameters().size(), 1u);
    const QueryParameter& value = query->parameters()[0];
    EXPECT_EQ(value.names[0], u"Value");
    EXPECT_EQ(value.names[1], u"Значение");
    EXPECT_EQ(value.names[2], u"");
    EXPECT_EQ(value.kind, 0);
    EXPECT_TRUE(value.objects.empty());
    EXPECT_TRUE(value.values.empty());
    // Taken from the criterion's type, a string, and not from the reference types of the column.
    EXPECT_EQ(value.types, core::TypeDomainPattern(string_type));

    // A criterion without content: a column whose type admits nothing.
    EXPECT_TRUE(tables[1]->columns()[0]->types().isEmpty());
    EXPECT_EQ(tables[1]->name(0), u"FilterCriterion.Empty");
}

TEST_F(FilterTableSources, ACriterionWhoseClassGivesNoNameIsNamedAfterTheSeparator) {
    configuration_->criteria = {core::InterfacePtr<IMDObject>(new UnnamedClassCriterion(u"Plain", {}))};
    TableSourceList tables = sources();
    ASSERT_EQ(tables.size(), 1u);
    // The separator is written even when nothing stands before it, in both languages.
    EXPECT_EQ(tables[0]->name(0), u".Plain");
    EXPECT_EQ(tables[0]->name(1), u".Plain");
}

TEST_F(FilterTableSources, TheTextIsTheCriterionsConditionForTheValue) {
    TableSourceList tables = sources();
    ASSERT_FALSE(tables.empty());
    auto query = core::query_interface<IQuerySource>(tables[0].get());
    core::InterfacePtr<QueryContext> context(new QueryContext());
    core::InterfacePtr<WriterInfoBase> infobase(new WriterInfoBase(static_cast<IFilterCriterionIndex*>(context.get())));
    core::wstring text;
    std::vector<core::CompositeID> ids;
    // The value travels as a parameter and becomes a literal in the formatter, so A-1 appears in
    // quotes in the text. The ids list receives -2, the id of the "Ref" column.
    query->sqlText(text, {core::GenericValue(core::Value(u"A-1"))}, {}, infobase.get(), ids, false);
    EXPECT_EQ(text, u"SELECT ID FROM Goods WHERE Code = \"A-1\"");
    EXPECT_EQ(ids, (std::vector<core::CompositeID>{core::CompositeID(-2)}));
    EXPECT_EQ(context->seen, configuration_->criteria[0].get());

    std::vector<core::CompositeID> columns;
    // Both calls add to the list without clearing it, so one column asked for twice leaves -2
    // twice. Null arguments are accepted by both.
    query->columnIds(nullptr, columns);
    query->columnIdsFor(nullptr, nullptr, columns);
    EXPECT_EQ(columns, (std::vector<core::CompositeID>{core::CompositeID(-2), core::CompositeID(-2)}));

    // No condition (an Undefined value, no value, no infobase, an infobase without the writer, the
    // writer passed instead of the infobase): the query fails.
    core::InterfacePtr<WriterInfoBase> without_writer(new WriterInfoBase(nullptr));
    // One list holds an Undefined value and the other no value. Together with the four contexts
    // below that makes eight combinations; with the complete infobase and the Undefined value the
    // writer is reached but writes nothing.
    const std::vector<std::vector<core::GenericValue>> without = {{core::GenericValue()}, {}};
    // A value but no writer to be reached through the infobase.
    for (core::IUnknown* queryContext :
         {static_cast<core::IUnknown*>(without_writer.get()), static_cast<core::IUnknown*>(context.get())}) {
        // A failed call must leave the output as it was, so the text is set to something
        // recognizable first.
        text = u"kept";
        // The second context is the writer itself. It is still refused, because the writer is
        // looked for as a component of an infobase and not taken directly.
        EXPECT_THROW(query->sqlText(text, {core::GenericValue(core::Value(u"A-1"))}, {}, queryContext, ids, false),
                     DBViewSelectException);
        EXPECT_EQ(text, u"kept");
    }
    for (const auto& parameters : without) {
        for (core::IUnknown* queryContext :
             {static_cast<core::IUnknown*>(infobase.get()), static_cast<core::IUnknown*>(nullptr),
              static_cast<core::IUnknown*>(without_writer.get()), static_cast<core::IUnknown*>(context.get())}) {
            text = u"kept";
            // The successful call above left -2 in the list; without clearing it, the emptiness
            // check below would fail for the wrong reason.
            ids.clear();
            try {
                query->sqlText(text, parameters, {}, queryContext, ids, false);
                ADD_FAILURE() << "no error";
            } catch (const DBViewSelectException& e) {
                // The message is the same, 408 with the argument 1, whichever part was missing.
                EXPECT_EQ(e.text(), core::format_message(408, {1}));
            }
            EXPECT_EQ(text, u"kept");
            EXPECT_TRUE(ids.empty());
        }
    }
}

TEST_F(FilterTableSources, ContentAttributesNeedAnIndex) {
    GuidSet ids;
    provider_->collect(configuration_.get(), ids);
    // The repeated A1 counts once and the null id is left out. A3 is included although it gave the
    // column no type, since an index depends on the content and not on reference owners.
    EXPECT_EQ(ids, (GuidSet{a1, a2, a3}));
    // A configuration without criteria is no error: both the id set and the source list stay
    // empty.
    core::InterfacePtr<Configuration> empty(new Configuration());
    GuidSet none;
    provider_->collect(empty.get(), none);
    EXPECT_TRUE(none.empty());
    TableSourceList tables;
    provider_->tableSources(empty.get(), tables);
    EXPECT_TRUE(tables.empty());
}

TEST_F(FilterTableSources, AnyReferenceStandsForEveryProvidersReferenceTypes) {
    static const core::SCOM_ClassRecord other = core::make_class_record(
        OtherProvider::clsid, &core::create_instance<OtherProvider>, 1, nullptr, nullptr, &other_provider_categories);
    // Registered after the provider was built, so the provider must look up the category when it
    // is asked and not earlier.
    process_->registerClass(other);
    std::vector<ITableSourceProvider::CompositeType> types;
    provider_->compositeTypes(configuration_.get(), types);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].typeId, any_reference_type_id);
    // The types of Goods and Doc are absent although the criteria lead to them. The composite type
    // is gathered through addReferenceTypes of the providers in the category, and here just
    // OtherProvider adds one.
    EXPECT_EQ(types[0].types, core::TypeDomainPattern(other_ref_type));
}

TEST_F(FilterTableSources, TheClassTakesPartInBothCategories) {
    // The interface id serves as the category id, so the same constant finds the classes and names
    // the interface to call.
    for (const core::GUID& category : {ITableSourceProvider::iid, IIndexedAttributeCollector::iid}) {
        auto classes = process_->classesOfCategory(category);
        EXPECT_NE(std::find(classes.begin(), classes.end(), CLSID_FilterTableSourceProvider), classes.end());
    }
    // This is a new object and not the fixture's provider_. It gives the same three ids because
    // what it needs comes from the configuration passed in.
    auto collector = process_->createObject<IIndexedAttributeCollector>(CLSID_FilterTableSourceProvider);
    ASSERT_TRUE(collector);
    GuidSet ids;
    collector->collect(configuration_.get(), ids);
    EXPECT_EQ(ids.size(), 3u);
}

}  // namespace

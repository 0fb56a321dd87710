// Tabular parts and filters end to end in a real file infobase whose test configuration storage
// keeps the configuration in "Config": saved and reloaded, read by the filter-criterion sources,
// and a reloaded tabular part's table filled, sorted, grouped and unloaded through its script
// methods.
#include <gtest/gtest.h>

#include "dataaccess/filter_table_source_provider.h"
#include "fakes/fake_config_storage.h"
#include "infobase/infobase_test_support.h"
#include "interfaces/infobase.h"
#include "interfaces/object_manager.h"
#include "metadata/classes/tabular/tabular_part_value_table_def.h"
#include "metadata/classes/tabular/tabular_test_support.h"
#include "platform/core/connection_point.h"
#include "platform/core/event_recipient.h"
#include "platform/core/vt_context_def_base.h"

using namespace korvane;

namespace {

// Takes a tabular part and a filter criterion through their whole life in a file infobase. A
// separate storage object writes them to the configuration, the infobase then closes and reopens
// it, and from there on the test works with the reloaded objects, found again by ids copied
// beforehand. The reloaded filter feeds the table source provider, and the reloaded part feeds a
// value table that is driven by script method numbers and row properties. The steps build on one
// another, so their order matters: save, commit, release the writer, reopen, then read.
core::TypeDomainPattern string_type(uint32_t length) {
    core::TypeDomainPattern type(core::type_id_string);
    type.setStringQualifiers(core::StringQualifiers(length, true));
    return type;
}

// Used both to set a type and to state the expected one, so the reloaded Price type is compared
// with a freshly built number_type(15, 2).
core::TypeDomainPattern number_type(uint32_t digits, uint32_t fraction) {
    core::TypeDomainPattern type(core::type_id_number);
    type.setNumericQualifiers(core::NumericQualifiers(digits, fraction, false));
    return type;
}

class PartColumnSink : public core::Implements<IMDColumnSourceEvents> {
public:
    void onColumnsChanged(int32_t kind, const core::GUID* id) override { seen.emplace_back(kind, *id); }
    std::vector<std::pair<int32_t, core::GUID>> seen;
};

// Registers the owner classes once the base has set up the service, because the test places its
// tabular part under an object of such a class. Repeated calls of open reach the same infobase,
// since the path inside the temporary directory does not change.
class TabularPartInInfoBaseTest : public metadata_test::ValuesTest {
protected:
    void SetUp() override {
        ValuesTest::SetUp();
        metadata_test::register_tabular_owner_classes(service());
    }
    core::InterfacePtr<IInfoBase> open(int32_t mode) {
        return metadata_test::connect_file_infobase(dir_.file("ib"), mode);
    }
    // The name is set on the object itself, the type through its typed-object interface. The
    // returned pointer is a plain one that the caller does not release.
    IMDObject* addAttribute(IMDObject* part, const core::wstring& name, const core::TypeDomainPattern& type) {
        IMDObject* attribute = add(part, CLSID_MDAttribute);
        attribute->setName(name);
        core::query_interface<IMDTypedObject>(attribute)->setType(type);
        return attribute;
    }
    // Sets a row's property by name through its script context.
    static void setProperty(core::IUnknown* row, const char16_t* name, const core::Value& value) {
        auto context = core::query_interface<core::IContext>(row);
        const int32_t prop = context->findProp(name);
        // A fatal assertion leaves just this helper, so an unknown name skips the write below, and
        // the test itself goes on with a recorded failure.
        ASSERT_GE(prop, 0) << core::to_utf8(name);
        EXPECT_TRUE(context->setPropVal(prop, core::GenericValue(value)));
    }

    infobase_test::TempDir dir_;
};

TEST_F(TabularPartInInfoBaseTest, ATabularPartAndAFilterAreSavedReloadedAndUsed) {
    // The infobase returned by the first call is let go at once, so this test holds no reference
    // to it when the same directory is opened again on the next line.
    open(2) = nullptr;
    auto infoBase = open(0);
    ASSERT_TRUE(infoBase);
    infoBase->logIn(u"", u"");
    infoBase->openConfiguration();
    auto writer = process_->createObject<IConfigStorage>(CLSID_ConfigStorage);
    // The writer opens the same configuration by the addresses the infobase's own storage reports,
    // so the edits below go to the writer's metadata and not to the root the infobase has open.
    writer->open(infoBase->configStorage()->configUrl(), 2, 0, infoBase->configStorage()->saveUrl());
    auto root = core::query_interface<IConfiguration>(writer->metadata().get());
    ASSERT_TRUE(root);

    IMDObject* owner = add(korvane::md_object_of(root.get()), metadata_test::owner_class);
    IMDObject* goods = add(owner, CLSID_MDTabularPart);
    goods->setName(u"Goods");
    IMDObject* name = addAttribute(goods, u"Name", string_type(50));
    addAttribute(goods, u"Price", number_type(15, 2));
    addAttribute(goods, u"Qty", number_type(10, 0));
    core::query_interface<IAttributeObject>(name)->setIndexing(1);
    IMDObject* filter = add(korvane::md_object_of(root.get()), CLSID_MDFilterCriterion);
    filter->setName(u"ByName");
    auto criterion = core::query_interface<IFilterObject>(filter);
    criterion->setType(string_type(10));
    // The filter's content is a list of references: the attribute's id is wrapped into a value
    // first, and that value becomes the list's one item.
    core::Value nameRef;
    const core::GUID nameId = name->id();
    make_md_ref(nameRef, &nameId);
    criterion->setContent(make_md_ref_list({nameRef}).get());
    // The ids are copied out by value because the objects they come from belong to the writer's
    // configuration, which is released before the reload. They are the means of finding the same
    // objects afterwards.
    const core::GUID goodsId = goods->id();
    const core::GUID filterId = filter->id();
    const core::GUID t0 = *core::query_interface<ITabularPartObject>(goods)->typeId0();
    // Saving comes before the commit, and both come before the writer and its root are released
    // and the infobase reopens the configuration.
    writer->saveAll(true);
    writer->commitNew();
    writer = nullptr;
    root = nullptr;

    infoBase->closeConfiguration();
    infoBase->openConfiguration();
    auto work = core::query_interface<IInfoBaseWork>(infoBase.get());
    ASSERT_TRUE(work);
    auto loaded = core::query_interface<IConfiguration>(work->configurationRoot().get());
    ASSERT_TRUE(loaded);
    auto loadedGoods = loaded->objectWithId(goodsId);
    ASSERT_TRUE(loadedGoods);
    ASSERT_EQ(3, loadedGoods->childCount(CLSID_MDAttribute));
    // Child 1 is Price and child 0 is Name, so these checks also show that the attributes kept the
    // order in which they were added.
    EXPECT_EQ(number_type(15, 2),
              core::query_interface<IMDTypedObject>(loadedGoods->child(CLSID_MDAttribute, 1))->getType());
    EXPECT_EQ(1, core::query_interface<IAttributeObject>(loadedGoods->child(CLSID_MDAttribute, 0))->indexing());
    // The type id taken before saving still leads to the part, so type ids survive the reload as
    // well as object ids.
    EXPECT_EQ(loadedGoods.get(), loaded->ownerOfType(t0).get());
    auto loadedFilter = core::query_interface<IFilterObject>(loaded->objectWithId(filterId).get());
    ASSERT_TRUE(loadedFilter);
    EXPECT_EQ(string_type(10), loadedFilter->getType());

    // The filter-criterion sources read the real filter.
    auto provider = process_->createObject<ITableSourceProvider>(CLSID_FilterTableSourceProvider);
    ASSERT_TRUE(provider);
    TableSourceList sources;
    provider->tableSources(loaded.get(), sources);
    ASSERT_EQ(1u, sources.size());
    EXPECT_EQ(u"Filter.ByName", sources[0]->name(0));
    EXPECT_EQ(u"КритерийОтбора.ByName", sources[0]->name(1));
    ASSERT_EQ(1u, sources[0]->columns().size());
    // The column has the type of the owner's reference, not the filter's string type. The string
    // of length 10 appears below as the type of the query's parameter: a string goes in,
    // references to owners come out.
    EXPECT_EQ(core::TypeDomainPattern(metadata_test::owner_reference_type), sources[0]->columns()[0]->types());
    auto query = core::query_interface<IQuerySource>(sources[0].get());
    ASSERT_TRUE(query);
    ASSERT_EQ(1u, query->parameters().size());
    EXPECT_EQ(string_type(10), query->parameters()[0].types);
    GuidSet indexed;
    core::query_interface<IIndexedAttributeCollector>(provider.get())
        ->collect(korvane::md_object_of(loaded.get()), indexed);
    // Name is the attribute listed in the filter's content. Price and Qty are not listed there,
    // and the exact comparison shows that they stay out.
    EXPECT_EQ(GuidSet{nameId}, indexed);

    // The reloaded tabular part's table, through its script methods and row properties.
    core::InterfacePtr<core::IUnknown> value;
    // The value made for the part's type id doubles as the column source, which is how the table
    // below learns its columns.
    core::query_interface<IMDValueFactory>(loadedGoods.get())->createValue(value, t0);
    auto source = core::query_interface<IMDColumnSource>(value.get());
    ASSERT_TRUE(source);
    auto table = process_->createObject<ITabularPartValueTable>(CLSID_TabularPartValueTable);
    ASSERT_TRUE(table);
    auto context = host::make_recording_runtime_context(u"", 0);
    // Binding precedes the first row, because the row properties Name, Price and Qty used below
    // come from the source's columns.
    table->bindColumns(context.get(), source.get(), core::GUID{}, CLSID_TabularPartRow, nullptr);
    struct Line {
        const char16_t* name;
        int price, qty;
    };
    // Tea occurs twice, so the grouping below has two rows to merge.
    for (const Line& line : {Line{u"Tea", 5, 2}, Line{u"Coffee", 12, 1}, Line{u"Tea", 6, 3}}) {
        core::Value row = tabular_test::TabularTableTest::call(table.get(), core::vt_add, {});
        setProperty(row.object().get(), u"Name", core::Value(line.name));
        setProperty(row.object().get(), u"Price", core::Value(line.price));
        setProperty(row.object().get(), u"Qty", core::Value(line.qty));
    }
    // Descending by price gives 12, 6, 5, so Coffee moves to the front. Column 0 of getValue is
    // the first attribute, Name; the line number is not counted there.
    tabular_test::TabularTableTest::call(table.get(), core::vt_sort, {core::Value(u"Price desc")});
    EXPECT_EQ(core::Value(u"Coffee"), table->getValue(0, 0));
    // Rows with the same Name become one, and the other two columns are summed: the Tea rows give
    // 6 + 5 = 11 for Price and 3 + 2 = 5 for Qty.
    tabular_test::TabularTableTest::call(table.get(), tp_group_by, {core::Value(u"Name"), core::Value(u"Qty, Price")});
    auto copy = tabular_test::TabularTableTest::call(table.get(), tp_unload, {}).getObject<core::IValueTableBase>();
    ASSERT_TRUE(copy);
    std::vector<core::wstring> names;
    for (int32_t c = 0; c < copy->columnCount(); ++c) names.push_back(copy->columnCode(copy->columnID(c), 0));
    // The line number comes first, then the attributes in the part's order. Price stands before
    // Qty although the totals were given as "Qty, Price".
    EXPECT_EQ((std::vector<core::wstring>{u"LineNumber", u"Name", u"Price", u"Qty"}), names);
    // Coffee stays first, as the sort left it, and the rows are numbered 1 and 2 after the merge.
    // Columns here count from the line number, unlike in getValue above.
    const std::vector<std::vector<core::Value>> expected = {
        {core::Value(1), core::Value(u"Coffee"), core::Value(12), core::Value(1)},
        {core::Value(2), core::Value(u"Tea"), core::Value(11), core::Value(5)},
    };
    ASSERT_EQ(2, copy->rowCount());
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(expected[static_cast<size_t>(r)][static_cast<size_t>(c)], copy->getValueAt(r, c))
                << r << "," << c;

    // A new attribute and the metadata-change event reach a sink of the column source.
    auto sink = core::InterfacePtr<PartColumnSink>(new PartColumnSink());
    core::InterfacePtr<core::IConnectionPoint> point;
    core::query_interface<core::IConnectionPointContainer>(source.get())
        ->findConnectionPoint(IMDColumnSourceEvents::iid, point.put());
    uint32_t cookie = 0;
    ASSERT_EQ(core::S_OK, point->advise(static_cast<IMDColumnSourceEvents*>(sink.get()), &cookie));
    // The attribute is added to the reloaded part, whose source is already connected. The event is
    // then raised by hand, and the sink must hear of it exactly once.
    IMDObject* fresh = add(loadedGoods.get(), CLSID_MDAttribute);
    core::MetadataChangeRecord record;
    record.kind = core::MetadataChangeRecord::child_added;
    record.object = fresh;
    record.parent = loadedGoods.get();
    core::raise_event(core::metadata_change_event, &record);
    EXPECT_EQ((std::vector<std::pair<int32_t, core::GUID>>{{1, fresh->id()}}), sink->seen);
    point->unadvise(cookie);
}

}  // namespace

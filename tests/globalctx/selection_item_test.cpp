// SelectionItem: the row snapshot, values put in by field id, and its script face.
#include "globalctx/selection_item.h"

#include <gtest/gtest.h>

#include "globalctx/described_tables.h"
#include "module/module_object.h"
#include "platform/core/guid_text.h"
#include "platform/core/icontext.h"
#include "platform/core/itype.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"
#include "support/definition_text.h"
#include "support/type_text.h"

namespace {

using namespace core;
using namespace korvane;
using namespace korvane::testing;

// Builds a selection item from one row of a table and checks what scripts and native callers then
// read from it. A value comes empty from the type object, ISelectionItemInit gives it the current
// row and a list of column descriptions, and after that IContext reads it by property index while
// ISelectionItemValues reads and overrides it by field id. The process has to be started before
// the module's classes are registered in it, and they are revoked before it stops. The info base
// is given its data model before a test hands it to init.
class SelectionItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = host::start_process();
        module_object().registerAll(process_.get());
        infoBase_->model = InterfacePtr<IObjectManager>(model_.get());
    }
    void TearDown() override {
        module_object().revokeAll(process_.get());
        host::stop_process(*process_);
    }
    InterfacePtr<SCOM_Process> process_;
    InterfacePtr<ScriptInfoBase> infoBase_{new ScriptInfoBase()};
    InterfacePtr<DataModel> model_{new DataModel()};
};

TEST_F(SelectionItemTest, SnapshotAndValuesPutIn) {
    auto type = process_->createObject<IType>(CLSID_SelectionItemType);
    ASSERT_TRUE(type);
    // Until init runs the value has no columns, so its script face is empty rather than an error.
    EXPECT_EQ(query_interface<IContext>(type->createIValue().get())->getNProps(), 0);

    auto source = rows({{ref(1, 1), ref(2, 2)}, {ref(1, 9), ref(2, 9)}});
    source->reset();
    source->next();  // the first row is current
    auto value = type->createIValue();
    auto init = query_interface<ISelectionItemInit>(value.get());
    ASSERT_TRUE(init);
    // The leading number of a description is the source column, the id names the field. The third
    // description reads source column 1 again but carries id 7 like the first, so properties 0 and
    // 2 belong to one field although their stored values differ.
    init->init(static_cast<IInfoBase*>(infoBase_.get()), source.get(),
               {{0, {u"Owner", u"Владелец"}, CompositeID(7), {}},
                {1, {u"Goods", u"Товар"}, CompositeID(8), {}},
                {1, {u"Again", u"Снова"}, CompositeID(7), {}}});
    source->next();  // the snapshot does not follow its source
    auto context = query_interface<IContext>(value.get());
    auto values = query_interface<ISelectionItemValues>(value.get());
    EXPECT_EQ(context->getNProps(), 3);
    // The lookup ignores letter case: the name was given as Товар.
    EXPECT_EQ(context->findProp(u"товар"), 1);
    GenericValue out;
    ASSERT_TRUE(context->getPropVal(1, out));
    // Property 1 reads source column 1 of the first row; following the source to its second row
    // would give ref(2, 9).
    EXPECT_EQ(out.getObject<IRefValue>()->reference(), ref(2, 2));
    EXPECT_FALSE(context->getPropVal(3, out));
    // Scripts cannot assign a column; setValueById below is the way a value gets in.
    EXPECT_FALSE(context->setPropVal(0, out));

    // A value put in comes before the stored one, for every column of that field.
    values->setValueById(CompositeID(7), Value(u"x"));
    ASSERT_TRUE(context->getPropVal(0, out));
    EXPECT_EQ(out, Value(u"x"));
    // The stored value here was ref(2, 2); the shared id 7 brings in the text put in for property
    // 0.
    ASSERT_TRUE(context->getPropVal(2, out));
    EXPECT_EQ(out, Value(u"x"));
    values->getValueById(CompositeID(8), out);
    EXPECT_EQ(out.getObject<IRefValue>()->reference(), ref(2, 2));
    // The out value still holds a reference from the call before, so an unknown id has to reset
    // it, not leave it alone.
    values->getValueById(CompositeID(99), out);
    EXPECT_TRUE(out.isUndefined());
}

// The SelectionItem type and a value's script face as one table: names, presentation, no
// constructor, one read-only property per column named in both languages, no methods.
TEST_F(SelectionItemTest, TypeAndScriptFaceAreTheWholeTable) {
    auto type = process_->createObject<IType>(CLSID_SelectionItemType);
    ASSERT_TRUE(type);
    auto text = [](const char16_t* s) { return s != nullptr ? to_utf8(s) : std::string("(null)"); };
    // A successful construction would add " made" to the line, so the expected text also proves
    // that ctor gives null.
    std::string actual = korvane_test::type_text(*type) + (type->ctor(nullptr, 0) ? " made\n" : "\n");

    auto source = rows({{ref(1, 1), ref(2, 2)}});
    source->reset();
    source->next();
    auto value = type->createIValue();
    query_interface<ISelectionItemInit>(value.get())
        ->init(static_cast<IInfoBase*>(infoBase_.get()), source.get(),
               {{0, {u"Owner", u"Владелец"}, CompositeID(7), {}}, {1, {u"Goods", u"Товар"}, CompositeID(8), {}}});
    auto context = query_interface<IContext>(value.get());
    actual += korvane_test::definition_text(*context);
    // Languages 0 and 1 are the two names of a column; index 2 gives a null name, printed as
    // (null).
    actual += "language 2: " + text(context->getPropName(0, 2)) + "\n";
    auto values = query_interface<ISelectionItemValues>(value.get());
    actual += std::string("slots 5 and 6: ") + (values->reserved5() ? "true" : "false") + " " +
              (values->reserved6() ? "true" : "false") + "\n";
    EXPECT_EQ(actual,
              "SelectionItem/ЭлементВыборки/(null) {024E62D6-E6AC-4D91-A510-37B6CBFB3811} Selection item ctors none\n"
              "P0 Owner/Владелец r\n"
              "P1 Goods/Товар r\n"
              "language 2: (null)\n"
              "slots 5 and 6: false true\n");
}

}  // namespace

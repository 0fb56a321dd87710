// References, extended references and reference lists: their saved blocks, the versions they
// read, equality, comparison through a comparer, and the generic value form.
#include <gtest/gtest.h>

#include "interfaces/md_object.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/generic_value.h"
#include "platform/core/guid_text.h"
#include "platform/core/itype.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/serializable_object.h"
#include "platform/core/type.h"

using namespace korvane;
using metadata_test::in_storage;
using metadata_test::out_storage;

namespace {

// Pins the text that metadata references and reference lists save, and checks that such text loads
// back into equal values. A plain reference carries an id, an extended one adds a name and a list
// of ids, and a list holds generic values. saved() and loaded() go between a value and its block
// through an in-memory storage, while emptyValue(), plain(), extended() and list() make the
// values. Blocks start with a version number, and several tests check how the readers treat old,
// newer and cut-off blocks.
const core::GUID first_id = core::make_guid("{11111111-2222-3333-4444-555555555555}");
const core::GUID second_id = core::make_guid("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");

// Uses the stream's own id formatting, so the expected blocks are spelled the way the writer
// spells them.
core::wstring guid_text(const core::GUID& id) { return core::ListOutStream::guidText(id); }

class MDValuesTest : public test_support::StartedModuleTest {
protected:
    // A new empty value of the type, made through the process's type object.
    core::InterfacePtr<core::IValue> emptyValue(const core::GUID& typeId) {
        core::InterfacePtr<core::IType> type = core::Type(typeId).getIType();
        // Gives null when no type object is found for the id, which the caller's ASSERT_TRUE then
        // reports.
        return type ? type->createIValue() : nullptr;
    }
    core::InterfacePtr<core::IValue> plain(const core::GUID& id) {
        core::InterfacePtr<IMDObjectRefValue> reference;
        process_->createObject<IMDObjectRefFactory>(CLSID_MDObjectRefFactory)->create(reference, id);
        return reference.query<core::IValue>();
    }
    core::InterfacePtr<core::IValue> extended(const core::GUID& id, const core::wstring& name,
                                              const std::vector<core::CompositeID>& ids) {
        core::InterfacePtr<IMDObjectRefEx> reference;
        process_->createObject<IMDObjectRefExFactory>(CLSID_MDObjectRefExFactory)->create(reference, id, name, ids);
        return reference.query<core::IValue>();
    }
    core::InterfacePtr<IMDRefList> list(const std::vector<core::Value>& items) {
        core::InterfacePtr<IMDRefList> out;
        // The factory takes generic values, so the items are copied into a vector of that type
        // first.
        process_->createObject<IMDObjectRefListFactory>(CLSID_MDObjectRefListFactory)
            ->create(out, std::vector<core::GenericValue>(items.begin(), items.end()));
        return out;
    }
    // Works for references and lists alike, since it only needs the value to be serializable.
    static core::wstring saved(core::IUnknown* value) {
        auto out = out_storage();
        core::query_interface<core::ISerializableObject>(value)->save(out.get());
        return out->text();
    }
    // A value of the class loaded from the text.
    core::InterfacePtr<core::IValue> loaded(const core::GUID& classId, const core::wstring& text) {
        // Starts from an empty object of the class and fills it by load(), so the class id alone
        // decides which reader sees the block.
        auto value = process_->createObject<core::ISerializableObject>(classId);
        value->load(in_storage(text).get());
        return value.query<core::IValue>();
    }
    static core::GUID idOf(core::IUnknown* value) {
        // Only a plain reference answers to this interface, so a null result means an extended
        // one, whose id comes out of getAll() together with its name and ids.
        if (auto plainRef = core::query_interface<IMDContentItem>(value)) return plainRef->attributeId();
        core::GUID id{};
        core::wstring name;
        std::vector<core::CompositeID> ids;
        core::query_interface<IMDObjectRefEx>(value)->getAll(id, name, ids);
        return id;
    }
};

TEST_F(MDValuesTest, EmptyValuesSaveTheirBlocks) {
    // The leading number is the version each type writes: 1 for a plain reference, 3 for an
    // extended one and 0 for a list. An empty reference still writes its id, as the null one.
    const std::pair<core::GUID, core::wstring> cases[] = {
        {TYPE_MDObjectRef, u"{1," + guid_text({}) + u"}"},
        {TYPE_MDObjectRefEx, u"{3," + guid_text({}) + u",\"\",0}"},
        {TYPE_MDObjectRefList, u"{0,0}"},
    };
    for (const auto& [typeId, expected] : cases) {
        auto value = emptyValue(typeId);
        ASSERT_TRUE(value) << core::to_utf8(core::to_string(typeId));
        EXPECT_EQ(expected, saved(value.get()));
        // Two empty references of the same type must be equal. For lists the second condition lets
        // either answer pass, so list equality is not pinned here.
        EXPECT_TRUE(value->isEqual(emptyValue(typeId).get()) || typeId == TYPE_MDObjectRefList);
    }
}

TEST_F(MDValuesTest, ReferenceBlocksOfEveryVersionRead) {
    const core::wstring id = guid_text(first_id);
    struct Case {
        core::GUID classId;
        core::wstring block;
        core::GUID id;
        core::wstring name;                  // extended reference only
        std::vector<core::CompositeID> ids;  // extended reference only
    };
    // In version 0 the id is one integer that fills the first GUID field: 5 gives 00000005 and -2
    // gives FFFFFFFE, its 32-bit two's complement. The number after the name counts the ids that
    // follow; they are integers in the version 0 block, a GUID in version 2 and a mix of both in
    // version 3.
    const Case cases[] = {
        // The oldest form: the id's first field from an integer.
        {CLSID_MDObjectRefValue, u"{0,5}", core::make_guid("{00000005-0000-0000-0000-000000000000}"), u"", {}},
        {CLSID_MDObjectRefValue, u"{1," + id + u"}", first_id, u"", {}},
        // The plain reader keeps the id of an extended block and skips the rest.
        {CLSID_MDObjectRefValue, u"{3," + id + u",\"Name\",2,7," + guid_text(second_id) + u"}", first_id, u"", {}},
        // The extended reader takes a plain block as its version 1.
        {CLSID_MDObjectRefExValue, u"{1," + id + u"}", first_id, u"", {}},
        {CLSID_MDObjectRefExValue,
         u"{0,-2,\"Old\",2,4,-1}",
         core::make_guid("{FFFFFFFE-0000-0000-0000-000000000000}"),
         u"Old",
         {4, -1}},
        {CLSID_MDObjectRefExValue,
         u"{2," + id + u",\"G\",1," + guid_text(second_id) + u"}",
         first_id,
         u"G",
         {second_id}},
        {CLSID_MDObjectRefExValue,
         u"{3," + id + u",\"N\",2,7," + guid_text(second_id) + u"}",
         first_id,
         u"N",
         {7, second_id}},
        // A later version reads as 3, trailing items skipped.
        {CLSID_MDObjectRefExValue, u"{4," + id + u",\"N\",1,9,\"more\",{1}}", first_id, u"N", {9}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto value = loaded(c.classId, c.block);
        ASSERT_TRUE(value) << "case " << i;
        EXPECT_EQ(c.id, idOf(value.get())) << "case " << i;
        // Plain references do not answer to this interface, so for them only the id above is
        // checked.
        if (auto ex = value.query<IMDObjectRefEx>()) {
            core::GUID id;
            // The name and the ids start with junk so that getAll() has to overwrite both, even
            // when the block held neither.
            core::wstring name = u"unset";
            std::vector<core::CompositeID> ids{1};
            ex->getAll(id, name, ids);
            EXPECT_EQ(c.name, name) << "case " << i;
            EXPECT_EQ(c.ids, ids) << "case " << i;
        }
    }
}

TEST_F(MDValuesTest, ExtendedReferenceSavesItsPartsAndReadsBackAsAPlainReference) {
    auto reference = extended(first_id, u"Name", {7, second_id});
    EXPECT_EQ(u"{3," + guid_text(first_id) + u",\"Name\",2,7," + guid_text(second_id) + u"}", saved(reference.get()));
    // The extended reference names the plain class as its own when saved. The generic form stores
    // that class id, so the reader below creates a plain reference from an extended block and
    // keeps only the id.
    EXPECT_EQ(CLSID_MDObjectRefValue, *core::query_interface<core::ISerializableObject>(reference.get())->classId());
    // idOf() relies on this to tell the two kinds apart.
    EXPECT_FALSE(reference.query<IMDContentItem>());

    auto out = out_storage();
    core::GenericValue::serialize(out.get(), core::Value(reference));
    core::Value back;
    core::GenericValue::deserialize(in_storage(out->text()).get(), back);
    auto plainRef = back.getObject<IMDContentItem>();
    ASSERT_TRUE(plainRef);
    EXPECT_EQ(first_id, plainRef->attributeId());
    EXPECT_FALSE(back.getObject<IMDObjectRefEx>());
}

TEST_F(MDValuesTest, Equality) {
    struct Case {
        core::InterfacePtr<core::IValue> a, b;
        bool equal;
    };
    // Kinds never mix, whichever side asks, even with the same id and nothing else set. Between
    // extended references the name counts with its case and the ids with their order, so {1, 2}
    // differs from {2, 1}. A null id equals an empty value, and comparing with a null pointer
    // gives false.
    const Case cases[] = {
        {plain(first_id), plain(first_id), true},
        {plain(first_id), plain(second_id), false},
        {plain(core::null_guid), emptyValue(TYPE_MDObjectRef), true},
        {plain(first_id), extended(first_id, u"", {}), false},
        {extended(first_id, u"", {}), plain(first_id), false},
        {extended(first_id, u"Name", {1, 2}), extended(first_id, u"Name", {1, 2}), true},
        {extended(first_id, u"Name", {}), extended(first_id, u"NAME", {}), false},
        {extended(first_id, u"Name", {1, 2}), extended(first_id, u"Name", {2, 1}), false},
        {extended(core::null_guid, u"", {}), emptyValue(TYPE_MDObjectRefEx), true},
        {plain(first_id), nullptr, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].equal, cases[i].a->isEqual(cases[i].b.get())) << "case " << i;
}

// Notes each pair of ids it is given and answers true each time, so a false from compareWith()
// means that the comparer was not asked.
class RecordingComparer final : public core::Implements<IMDRefComparer> {
public:
    std::vector<std::pair<core::GUID, core::GUID>> calls;
    bool compare(const core::GUID* first, const core::GUID* second) override {
        calls.emplace_back(*first, *second);
        return true;
    }
};

TEST_F(MDValuesTest, CompareWithHandsOwnIdFirstToTheComparer) {
    struct Case {
        core::InterfacePtr<core::IValue> own, other;
        bool reaches;
    };
    // The ids differ on purpose: a true result can only be the comparer's answer, not a comparison
    // of ids made by the reference. References of different kinds are turned down before the
    // comparer is called.
    const Case cases[] = {
        {plain(first_id), plain(second_id), true},
        {extended(first_id, u"A", {1}), extended(second_id, u"B", {}), true},
        {plain(first_id), extended(second_id, u"", {}), false},
        {extended(first_id, u"", {}), plain(second_id), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A new comparer for each case keeps the recorded calls from adding up across the loop.
        core::InterfacePtr<RecordingComparer> comparer(new RecordingComparer());
        auto comparable = cases[i].own.query<IMDRefComparable>();
        ASSERT_TRUE(comparable) << "case " << i;
        EXPECT_EQ(cases[i].reaches, comparable->compareWith(cases[i].other.get(), comparer.get(), 0)) << "case " << i;
        using Calls = std::vector<std::pair<core::GUID, core::GUID>>;
        // The own id has to come first; a swapped pair would fail here although the comparer
        // itself accepts any order.
        const Calls expected = cases[i].reaches ? Calls{{first_id, second_id}} : Calls{};
        EXPECT_EQ(expected, comparer->calls) << "case " << i;
    }
    // Without a comparer interface the answer is false.
    EXPECT_FALSE(
        plain(first_id).query<IMDRefComparable>()->compareWith(plain(first_id).get(), plain(first_id).get(), 0));
}

TEST_F(MDValuesTest, EmptyListAndItsItems) {
    auto empty = list({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(0u, empty->count());
    // An index out of range gives undefined and does not throw, for an empty list as well as for
    // one past the last item.
    EXPECT_TRUE(empty->itemAt(0).isUndefined());
    EXPECT_EQ(u"{0,0}", saved(empty.get()));
    auto one = list({core::Value(plain(first_id))});
    EXPECT_TRUE(one->itemAt(1).isUndefined());
    // As an unsigned number -1 becomes 4294967295, so this is the largest possible index and not a
    // count from the end.
    EXPECT_TRUE(one->itemAt(static_cast<uint32_t>(-1)).isUndefined());
    // The vector starts with two unrelated values, so a size of 1 afterwards shows that getItems()
    // replaces the contents and does not append.
    std::vector<core::GenericValue> items{core::Value(u"kept?"), core::Value(true)};
    one->getItems(items);
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ(first_id, idOf(items[0].getObject<core::IUnknown>().get()));
}

TEST_F(MDValuesTest, ListOfTwoReferencesSavesAndLoadsBackThroughTheGenericReader) {
    auto made = list({core::Value(plain(first_id)), core::Value(plain(second_id))});
    // The opening part of one saved item: the generic wrapper with the class id, then the
    // reference's own block of version 1. The id and two closing braces complete it.
    const core::wstring reference = u"{100," + guid_text(CLSID_MDObjectRefValue) + u",{1,";
    // Version 0, the count 2, then the two items in order; the third brace at the end closes the
    // list's own block.
    const core::wstring expected =
        u"{0,2," + reference + guid_text(first_id) + u"}}," + reference + guid_text(second_id) + u"}}}";
    EXPECT_EQ(expected, saved(made.get()));

    auto out = out_storage();
    core::GenericValue::serialize(out.get(), core::Value(made));
    core::Value back;
    // The reader gets only the text and finds the list's class in it, unlike loaded(), where the
    // test names the class.
    core::GenericValue::deserialize(in_storage(out->text()).get(), back);
    auto loadedList = back.getObject<IMDRefList>();
    ASSERT_TRUE(loadedList);
    ASSERT_EQ(2u, loadedList->count());
    EXPECT_TRUE(plain(first_id)->isEqual(loadedList->itemAt(0).getObject<core::IValue>().get()));
    EXPECT_TRUE(plain(second_id)->isEqual(loadedList->itemAt(1).getObject<core::IValue>().get()));
}

TEST_F(MDValuesTest, ListBlocksOfAnyVersionReadAlike) {
    const core::wstring item = u"{100," + guid_text(CLSID_MDObjectRefValue) + u",{1," + guid_text(first_id) + u"}}";
    // The version number does not change how a list is read: 0, 1 and 7 all give one item, and the
    // text after the counted items in the last block is skipped.
    for (const core::wstring& block :
         {u"{0,1," + item + u"}", u"{1,1," + item + u"}", u"{7,1," + item + u",\"extra\"}"}) {
        auto value = loaded(CLSID_MDObjectRefListValue, block);
        auto loadedList = value.query<IMDRefList>();
        ASSERT_EQ(1u, loadedList->count()) << core::to_utf8(block);
        EXPECT_TRUE(plain(first_id)->isEqual(loadedList->itemAt(0).getObject<core::IValue>().get()));
    }
}

TEST_F(MDValuesTest, ACountTheBlockDoesNotHoldFailsAfterTheItemsItHolds) {
    const core::wstring item = u"{100," + guid_text(CLSID_MDObjectRefValue) + u",{1," + guid_text(first_id) + u"}}";
    auto list = process_->createObject<core::ISerializableObject>(CLSID_MDObjectRefListValue);
    // The count fits an unsigned 32-bit number but the block holds one item, so the reader has to
    // fail when the items run out and not try to make room for four billion of them first.
    EXPECT_THROW(list->load(in_storage(u"{0,4000000000," + item + u"}").get()), core::ListStreamException);
    auto items = list.query<IMDRefList>();
    // The item read before the failure stays in the list. Only a lower bound is checked, so the
    // exact count after a failed load is left open.
    ASSERT_GE(items->count(), 1u);
    EXPECT_TRUE(plain(first_id)->isEqual(items->itemAt(0).getObject<core::IValue>().get()));

    auto reference = process_->createObject<core::ISerializableObject>(CLSID_MDObjectRefExValue);
    EXPECT_THROW(reference->load(in_storage(u"{3," + guid_text(first_id) + u",\"N\",4000000000,5}").get()),
                 core::ListStreamException);
    // The id comes before the ids in the block, so it is already set when reading fails after the
    // single id 5, and it stays set.
    EXPECT_EQ(first_id, idOf(reference.get()));
}

}  // namespace

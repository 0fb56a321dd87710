// The class blocks of the top-level metadata classes: every older version each class reads, with
// its trailing items skipped, read back and written again in the current version; a subsystem tree
// in one block.
#include <gtest/gtest.h>

#include "interfaces/md_service.h"
#include "metadata/core/md_object.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/list_out_stream.h"

using namespace korvane;
using metadata_test::in_storage;
using metadata_test::out_storage;

namespace {

// Drives class blocks as text through ISerializableObject: load feeds a block to an object, saved
// returns what the object writes. The cases build their blocks from the shared pieces C, L and E
// and compare whole strings, so a changed separator, item order or version number fails them just
// as a lost value does. The later tests compare the inline form with the tree block and send a
// nested subsystem tree through one save and one load.
class TopLevelBlocksTest : public metadata_test::ValuesTest {
protected:
    static core::wstring saved(IMDObject* object) {
        auto out = out_storage();
        core::query_interface<core::ISerializableObject>(object)->save(out.get());
        return out->text();
    }
    // Loads into the object as it stands, without a reset first, so a second load on the same
    // object shows which values the read version leaves alone.
    static void load(IMDObject* object, const core::wstring& block) {
        core::query_interface<core::ISerializableObject>(object)->load(in_storage(block).get());
    }
};

// The block of a list of references to the ids.
core::wstring list_block(std::vector<core::GUID> ids) {
    // Each reference is built in place: emplace_back adds an empty value and hands it to
    // make_md_ref to fill. No ids give the block of an empty list, which the cases need as much as
    // a filled one.
    std::vector<core::Value> references;
    for (const core::GUID& id : ids) make_md_ref(references.emplace_back(), &id);
    auto out = out_storage();
    core::query_interface<core::ISerializableObject>(make_md_ref_list(references).get())->save(out.get());
    return out->text();
}

// The common block, as it stands in the blocks.
const core::wstring C = u"{0,{0,0,00000000-0000-0000-0000-000000000001},\"N\",{},\"\"}";

// One load and save round. The same object takes before (if there is one) and then block, and must
// afterwards write exactly written.
struct BlockCase {
    const char* name;
    core::GUID classId;
    core::wstring before;  // a block loaded first (empty: none), to show what a version keeps
    core::wstring block;
    core::wstring written;  // the current version written after the load
};

TEST_F(TopLevelBlocksTest, EveryVersionReadsAndTheCurrentOneIsWritten) {
    // A reference list and the empty list.
    const core::wstring L = list_block({core::make_guid("{00000000-0000-0000-0000-000000000002}")});
    // Expected wherever a version carries no list. "Interface 0" loads L first and then a version
    // 0 block without a list, and must write E: the list is emptied, not kept.
    const core::wstring E = list_block({});
    // The tail of a subsystem block without children: one child class, its id and the count 0. It
    // also holds the closing brace of the outer block, so the cases append it bare, where the
    // other classes end with ",0}".
    const core::wstring subsystemEntry = u"1,{" + core::ListOutStream::guidText(CLSID_MDSubsystem) + u",0}}";
    // What a version lacks is either reset or kept, by class. "CommonModule 0" holds the flags
    // false,true,true and must write true,false,false after a version 0 block. "Template 0" holds
    // 3 and still writes 3 after a block without that item, and "CommonTemplate 1" likewise keeps
    // its 2 while its list goes from E to L. Items such as {5}, {9} or "more" are read past and
    // must not turn up in the written block.
    const BlockCase cases[] = {
        {"CommonModule 0", CLSID_MDCommonModule, u"{{3," + C + u"," + L + u",false,true,true},0}",
         u"{{0," + C + u",true,{9}," + L + u"},0}", u"{{3," + C + u"," + L + u",true,false,false},0}"},
        {"CommonModule 1", CLSID_MDCommonModule, u"", u"{{1," + C + u",{9}," + L + u"},0}",
         u"{{3," + C + u"," + L + u",true,false,false},0}"},
        {"CommonModule 2", CLSID_MDCommonModule, u"", u"{{2," + C + u"," + L + u",\"more\"},0}",
         u"{{3," + C + u"," + L + u",true,false,false},0}"},
        {"CommonModule 3", CLSID_MDCommonModule, u"", u"{{3," + C + u"," + L + u",false,true,true,7},0}",
         u"{{3," + C + u"," + L + u",false,true,true},0}"},
        {"CommonTemplate 1", CLSID_MDCommonTemplate, u"{{3," + C + u",2," + E + u"},0}",
         u"{{1," + C + u"," + L + u",{5}},0}", u"{{3," + C + u",2," + L + u"},0}"},
        {"CommonTemplate 2", CLSID_MDCommonTemplate, u"", u"{{2," + C + u",3," + L + u",{5}},0}",
         u"{{3," + C + u",3," + L + u"},0}"},
        {"CommonTemplate 3", CLSID_MDCommonTemplate, u"", u"{{3," + C + u",1," + L + u",9},0}",
         u"{{3," + C + u",1," + L + u"},0}"},
        {"Template 0", CLSID_MDTemplate, u"{{2,3," + C + u"},0}", u"{{0,{5}," + C + u"},0}", u"{{2,3," + C + u"},0}"},
        {"Template 1", CLSID_MDTemplate, u"", u"{{1,2,{5}," + C + u"},0}", u"{{2,2," + C + u"},0}"},
        {"Template 2", CLSID_MDTemplate, u"", u"{{2,1," + C + u",\"more\"},0}", u"{{2,1," + C + u"},0}"},
        {"Interface 0", CLSID_MDInterface, u"{{3,true," + C + u"," + L + u"},0}", u"{{0,{5}," + C + u"},0}",
         u"{{3,true," + C + u"," + E + u"},0}"},
        {"Interface 1", CLSID_MDInterface, u"", u"{{1,{5},true," + C + u"},0}", u"{{3,true," + C + u"," + E + u"},0}"},
        {"Interface 2", CLSID_MDInterface, u"", u"{{2,{5},false," + C + u"," + L + u"},0}",
         u"{{3,false," + C + u"," + L + u"},0}"},
        {"Interface 3", CLSID_MDInterface, u"", u"{{3,true," + C + u"," + L + u",5},0}",
         u"{{3,true," + C + u"," + L + u"},0}"},
        {"StyleElement 0", CLSID_MDStyleElement, u"{{1,1," + L + u"," + C + u"},0}", u"{{0,2," + C + u"},0}",
         u"{{1,2," + E + u"," + C + u"},0}"},
        {"StyleElement 1", CLSID_MDStyleElement, u"", u"{{1,1," + L + u"," + C + u",\"x\"},0}",
         u"{{1,1," + L + u"," + C + u"},0}"},
        {"Style 0", CLSID_MDStyle, u"{{2," + L + u"," + C + u"},0}", u"{{0,{5}," + C + u"},0}",
         u"{{2," + E + u"," + C + u"},0}"},
        {"Style 1", CLSID_MDStyle, u"", u"{{1,{5}," + L + u"," + C + u"},0}", u"{{2," + L + u"," + C + u"},0}"},
        {"Style 2", CLSID_MDStyle, u"", u"{{2," + L + u"," + C + u",1},0}", u"{{2," + L + u"," + C + u"},0}"},
        {"CommonPicture 0", CLSID_MDCommonPicture, u"", u"{{0,{5}," + C + u"},0}", u"{{2," + E + u"," + C + u"},0}"},
        {"CommonPicture 1", CLSID_MDCommonPicture, u"", u"{{1,{5}," + L + u"," + C + u"},0}",
         u"{{2," + L + u"," + C + u"},0}"},
        {"CommonPicture 2", CLSID_MDCommonPicture, u"", u"{{2," + L + u"," + C + u",1},0}",
         u"{{2," + L + u"," + C + u"},0}"},
        {"Role 0", CLSID_MDRole, u"{{2," + C + u"," + L + u"},0}", u"{{0," + C + u",{5}},0}",
         u"{{2," + C + u"," + E + u"},0}"},
        {"Role 1", CLSID_MDRole, u"", u"{{1," + C + u",{5}," + L + u"},0}", u"{{2," + C + u"," + L + u"},0}"},
        {"Role 2", CLSID_MDRole, u"", u"{{2," + C + u"," + L + u",4},0}", u"{{2," + C + u"," + L + u"},0}"},
        {"Subsystem 0", CLSID_MDSubsystem, u"", u"{{0," + C + u"}," + subsystemEntry,
         u"{{2," + C + u",false}," + subsystemEntry},
        {"Subsystem 1", CLSID_MDSubsystem, u"", u"{{1," + C + u",{5},true}," + subsystemEntry,
         u"{{2," + C + u",true}," + subsystemEntry},
        {"Subsystem 2", CLSID_MDSubsystem, u"", u"{{2," + C + u",true,{7}}," + subsystemEntry,
         u"{{2," + C + u",true}," + subsystemEntry},
    };
    for (const BlockCase& c : cases) {
        // Names the case in a failure message, since the cases share the same checks.
        SCOPED_TRACE(c.name);
        auto object = md_create_object(service(), c.classId);
        if (!c.before.empty()) load(object.get(), c.before);
        load(object.get(), c.block);
        // The id and the name come from the common block C, which sits at different places in
        // different versions. A reader that skips one item too few or too many would miss them.
        EXPECT_EQ(core::make_guid("{00000000-0000-0000-0000-000000000001}"), object->id());
        EXPECT_EQ(u"N", object->name());
        EXPECT_EQ(c.written, saved(object.get()));
    }
}

// Checks that saveTree writes the same content as save with a leading 1 added, for classes whose
// block ends in a child class count of 0.
TEST_F(TopLevelBlocksTest, TreeBlocksOfTopLevelObjectsHaveNoChildren) {
    const core::GUID classes[] = {
        CLSID_MDCommonModule, CLSID_MDCommonTemplate, CLSID_MDTemplate,      CLSID_MDInterface,
        CLSID_MDStyleElement, CLSID_MDStyle,          CLSID_MDCommonPicture, CLSID_MDRole};
    for (const core::GUID& classId : classes) {
        auto object = md_create_object(service(), classId);
        auto tree = core::query_interface<IMDTreePersist>(object.get());
        ASSERT_TRUE(tree);
        auto out = out_storage();
        tree->saveTree(out.get());
        // The inline block opens with two braces, and substr(1) drops the outer one so that "{1,"
        // can replace it: "{{3,...},0}" becomes "{1,{3,...},0}".
        const core::wstring block = saved(object.get());
        // {1, class block, 0} beside the inline form {class block, 0}.
        EXPECT_EQ(u"{1," + block.substr(1), out->text());
    }
}

// Builds top with the children first and second, and nested below first, so that the block has to
// carry both siblings and a second level.
TEST_F(TopLevelBlocksTest, ASubsystemTreeTravelsInOneBlock) {
    auto root = storedRoot();
    IMDObject* top = add(korvane::md_object_of(root.get()), CLSID_MDSubsystem);
    IMDObject* first = add(top, CLSID_MDSubsystem);
    IMDObject* second = add(top, CLSID_MDSubsystem);
    IMDObject* nested = add(first, CLSID_MDSubsystem);
    EXPECT_EQ(u"Подсистема1", top->name());
    // Default names are numbered within one parent: second is 2 because first is already there,
    // while nested starts again at 1 as the first child of its own parent.
    EXPECT_EQ(u"Подсистема2", second->name());
    EXPECT_EQ(u"Подсистема1", nested->name());
    nested->setName(u"Deep");
    // A flag that a new subsystem does not start with is set at the deepest level, so its return
    // in the copy proves that it was read from the block.
    EXPECT_TRUE(nested->setPropertyById(core::make_guid("{1F2B167A-25FE-4F47-8710-933567DFA7D9}"), core::Value(true)));
    // Unlike the classes of the test above, a subsystem offers no tree block. Its ordinary class
    // block is what carries the children.
    EXPECT_FALSE(core::query_interface<IMDTreePersist>(top));

    const core::wstring block = saved(top);
    // The copy is created without a parent, so what it has after the load comes from the block
    // alone.
    auto copy = md_create_object(service(), CLSID_MDSubsystem);
    load(copy.get(), block);
    EXPECT_EQ(block, saved(copy.get()));
    // Fatal on a wrong count, because the lines below index the children 0 and 1.
    ASSERT_EQ(2, copy->childCount(CLSID_MDSubsystem));
    core::InterfacePtr<IMDObject> copiedFirst(copy->child(CLSID_MDSubsystem, 0));
    // Children keep their stored ids and their order through the load; they are not given new ids.
    EXPECT_EQ(first->id(), copiedFirst->id());
    EXPECT_EQ(second->id(), copy->child(CLSID_MDSubsystem, 1)->id());
    core::InterfacePtr<IMDObject> copiedNested(copiedFirst->child(CLSID_MDSubsystem, 0));
    ASSERT_TRUE(copiedNested);
    EXPECT_EQ(u"Deep", copiedNested->name());
    core::Value include;
    copiedNested->getPropertyById(core::make_guid("{1F2B167A-25FE-4F47-8710-933567DFA7D9}"), include);
    EXPECT_EQ(core::Value(true), include);

    // The main part writes subsystems inline in its tree block.
    auto tree = out_storage();
    // Only the quoted name is searched for, as names stand in quotes in a block. Finding it shows
    // that the third level reaches the main part's tree block too.
    core::query_interface<IMDTreePersist>(root->findPart(CLSID_MDMainPart))->saveTree(tree.get());
    EXPECT_NE(core::wstring::npos, tree->text().find(u"\"Deep\""));
}

}  // namespace

// Cases where stored or shared state could be read after it went, a check could answer for the
// wrong object, a write could be cut, or a deep input could end in a stack overflow: role tables
// whose catalogue goes, objects whose id changes, values written over a file a reader holds,
// values and metadata trees nested as deep as allowed (on a thread with a 1 MB stack, as scripts
// may get) and beyond, and texts that only look like password hashes. Each case holds on its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "globalctx/value_serialization.h"
#include "interfaces/config_storage.h"
#include "interfaces/md_object.h"
#include "interfaces/rights.h"
#include "metadata/core/md_object.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/guid_text.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/messages.h"
#include "platform/core/password_hash.h"
#include "platform/core/serializable_object.h"
#include "platform/core/structure.h"
#include "platform/core/text.h"
#include "platform/core/uuid.h"
#include "platform/core/value_array.h"
#include "platform/core/value_list.h"
#include "support/small_stack.h"

using namespace korvane;

namespace {

// Wraps `item` in a new list of one entry; the returned value holds the list after the local
// pointer goes. Calls nest, so list_of(list_of(x)) is two levels.
core::Value list_of(const core::Value& item) {
    core::InterfacePtr<core::IValueList> list;
    core::create_value_list_instance(nullptr, core::IValueList::iid, list.putVoid());
    list->add(core::value_list_item(item));
    return core::Value(list);
}

// The persistent text of `levels` value lists, each holding the next, the last one Undefined:
// the text of two levels with the outer list's opening and closing repeated.
core::wstring nested_lists_text(int levels) {
    core::wstring one, two;
    value_to_string_internal(list_of(core::Value()), one);
    value_to_string_internal(list_of(list_of(core::Value())), two);
    // The persistent text may begin with a mark of its own that only the outermost value has.
    size_t lead = 0;
    while (lead < one.size() && one[lead] != u'{') ++lead;
    // The text of `one` without its lead stands unchanged inside `two`, and what surrounds it
    // there is what one level adds. With one = "{a}" and two = "{b{a}c}", the opening is "{b" and
    // the closing "c}", and three levels give "{b{b{a}c}c}".
    const core::wstring inner = one.substr(lead);
    const size_t at = two.find(inner);
    // An empty text tells the caller that the pattern was not found; its
    // ASSERT_FALSE(text.empty()) then ends the case instead of testing a malformed text.
    if (at == core::wstring::npos) return {};
    const core::wstring opening = two.substr(lead, at - lead);
    const core::wstring closing = two.substr(at + inner.size());
    core::wstring text = one.substr(0, lead);
    // `inner` is already one level, so both loops start at 1: 100 levels take 99 openings and 99
    // closings, and one level gives back `one` itself.
    for (int i = 1; i < levels; ++i) text += opening;
    text += inner;
    for (int i = 1; i < levels; ++i) text += closing;
    return text;
}

std::string read_all(std::istream& in) { return std::string(std::istreambuf_iterator<char>(in), {}); }

class HardeningCasesTest : public metadata_test::MetadataTest {};

TEST_F(HardeningCasesTest, EachCaseHolds) {
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // An ASSERT_ that fails returns from its own lambda, so it ends that case and the loop still
    // goes on to the next one. Roots, storages and objects are made inside each case, not shared
    // through the capture.
    const Case cases[] = {
        {"a role table bound directly forgets its catalogue when the catalogue goes",
         [&] {
             // Both `kept` and `other` get a node in the catalogue, but rights are asked for
             // `kept` alone before the catalogue goes. The pair separates what the table already
             // holds from what it would need the catalogue for.
             const core::GUID key = core::create_UUID(), kept = core::create_UUID(), other = core::create_UUID();
             auto catalogue = process_->createObject<IRightsCatalogue>(CLSID_RightsCatalogue);
             auto table = process_->createObject<IRoleRights>(CLSID_RoleRights);
             ASSERT_TRUE(catalogue && table);
             table->setRoleId(core::create_UUID());
             catalogue->createGraph(key)->add(core::GUID{}, right_ids::use);
             catalogue->addNode(kept, core::GUID{}, key);
             catalogue->addNode(other, core::GUID{}, key);
             table->bind(catalogue.get());
             table->rightsFor(kept)->set(right_ids::use, 1);
             // Drops the reference this case holds. bind() was given a bare pointer, and the
             // checks below expect a table that neither keeps the catalogue alive nor reads it
             // once it is gone.
             catalogue = nullptr;
             EXPECT_FALSE(table->rightsFor(other)) << "a new object while unbound";
             ASSERT_TRUE(table->rightsFor(kept));
             EXPECT_EQ(1, table->rightsFor(kept)->get(right_ids::use));
         }},
        {"an attached object whose id changes keeps its rights node",
         [&] {
             auto root = newRoot();
             auto object = md_create_object(service(), CLSID_MDInterface);
             root->addChild(object.get());
             const core::GUID oldId = object->id(), newId = core::create_UUID();
             IRightsCheck* check = root->rightsTableView();
             ASSERT_TRUE(check);
             // isAllowed() answers true for an id that names nothing, as the last line of this
             // case shows, so false is the sign that the object has a rights node. The cases below
             // read false in the same way.
             ASSERT_FALSE(check->isAllowed(oldId, right_ids::use, {}));
             object->setId(newId);
             // Had the node stayed behind under the old id, the new id would have none and the
             // answer would be true.
             EXPECT_FALSE(check->isAllowed(newId, right_ids::use, {})) << "no role grants Use";
             EXPECT_EQ(root->objectWithId(newId).get(), object.get());
             EXPECT_FALSE(root->objectWithId(oldId));
             EXPECT_TRUE(check->isAllowed(oldId, right_ids::use, {})) << "the old id names nothing now";
         }},
        {"an id that another attached object holds is refused, and no object is left without its node",
         [&] {
             auto root = newRoot();
             auto first = md_create_object(service(), CLSID_MDInterface);
             auto second = md_create_object(service(), CLSID_MDInterface);
             root->addChild(first.get());
             root->addChild(second.get());
             const core::GUID held = first->id(), own = second->id();
             IRightsCheck* check = root->rightsTableView();
             ASSERT_TRUE(check);
             try {
                 second->setId(held);
                 ADD_FAILURE() << "moved onto an id another object holds";
             } catch (const core::Exception& e) {
                 EXPECT_EQ(core::format_message(611, {core::to_string(held)}), e.text());
             }
             EXPECT_EQ(own, second->id());
             // Removes `first`, the real holder of the id. If the refused move had left `second`
             // sharing its node or entry, this removal would take them away, and the checks below
             // would show it.
             root->removeChildById(CLSID_MDInterface, held);
             EXPECT_FALSE(root->objectWithId(held));
             EXPECT_EQ(root->objectWithId(second->id()).get(), second.get());
             EXPECT_FALSE(check->isAllowed(second->id(), right_ids::use, {})) << "no role grants Use";
         }},
        {"a detached object that shares an attached one's id is refused at attach and leaves that one's node and entry",
         [&] {
             auto root = newRoot();
             auto first = md_create_object(service(), CLSID_MDInterface);
             root->addChild(first.get());
             auto twin = md_create_object(service(), CLSID_MDInterface);
             // `twin` has not been attached to a tree, so setId() accepts an id already in use;
             // the clash is found when it is inserted.
             twin->setId(first->id());
             try {
                 root->insertChild(-1, twin.get());
                 ADD_FAILURE() << "attached with an id another object holds";
             } catch (const core::Exception& e) {
                 EXPECT_EQ(core::format_message(611, {core::to_string(first->id())}), e.text());
             }
             EXPECT_EQ(1, root->childCount(CLSID_MDInterface)) << "the refused object is no child";
             // The one child left is at index 0, so index 1 is the place the refused object would
             // have had. The call must leave `first` findable and restricted.
             root->removeChild(CLSID_MDInterface, 1);
             EXPECT_EQ(root->objectWithId(first->id()).get(), first.get());
             IRightsCheck* check = root->rightsTableView();
             EXPECT_FALSE(check->isAllowed(first->id(), right_ids::use, {})) << "no role grants Use";
         }},
        {"detach, an id another object holds, attach: refused at attach as at setId",
         [&] {
             // Moved onto the other object's id while detached, then attached again: once the other
             // object went, the moved one would have no rights node and Use would need no role.
             auto root = newRoot();
             auto first = md_create_object(service(), CLSID_MDInterface);
             auto second = md_create_object(service(), CLSID_MDInterface);
             root->addChild(first.get());
             root->addChild(second.get());
             const core::GUID held = first->id(), own = second->id();
             // While `second` is detached, the next line may give it the id of `first`; attach()
             // has to make the check that setId() did not.
             second->detach();
             second->setId(held);
             try {
                 second->attach();
                 ADD_FAILURE() << "attached with an id another object holds";
             } catch (const core::Exception& e) {
                 EXPECT_EQ(core::format_message(611, {core::to_string(held)}), e.text());
             }
             EXPECT_EQ(root->objectWithId(held).get(), first.get());
             // The refused attach leaves `second` detached, so it can take back its own id and be
             // attached normally, with a node that must outlast the removal of `first`.
             second->setId(own);
             second->attach();
             root->removeChildById(CLSID_MDInterface, held);
             EXPECT_EQ(root->objectWithId(own).get(), second.get());
             IRightsCheck* check = root->rightsTableView();
             EXPECT_FALSE(check->isAllowed(own, right_ids::use, {})) << "no role grants Use";
         }},
        {"a subtree holding one id twice is refused at attach before anything of it is registered",
         [&] {
             auto root = newRoot();
             auto parent = md_create_object(service(), CLSID_MDSubsystem);
             auto inner = md_create_object(service(), CLSID_MDSubsystem);
             parent->initNew();
             parent->insertChild(-1, inner.get());
             // Neither object is in the root yet, so the duplicate is accepted here, and the clash
             // lies inside the subtree rather than with an object of the root.
             inner->setId(parent->id());
             try {
                 root->insertChild(-1, parent.get());
                 ADD_FAILURE() << "attached a subtree that holds one id twice";
             } catch (const core::Exception& e) {
                 EXPECT_EQ(core::format_message(611, {core::to_string(parent->id())}), e.text());
             }
             // Had the parent been registered before the rest of its subtree was checked, the root
             // would now find it by the shared id.
             EXPECT_FALSE(root->objectWithId(parent->id()));
             EXPECT_EQ(0, root->childCount(CLSID_MDSubsystem));
         }},
        {"an object of the stored tree that lost its rights node is closed, not unrestricted",
         [&] {
             // Declared first and so destroyed last: the directory outlives the storage opened in
             // it.
             infobase_test::TempDir dir;
             auto storage = process_->createObject<IConfigStorage>(CLSID_ConfigStorage);
             ASSERT_TRUE(storage);
             storage->open(dir.url(), 2, 0, core::URL());
             auto root = core::query_interface<IConfiguration>(storage->metadata().get());
             ASSERT_TRUE(root);
             auto object = md_create_object(service(), CLSID_MDInterface);
             root->addChild(object.get());
             ASSERT_FALSE(storage->checkRight(object->id(), right_ids::use, {}));
             // Takes the node away while the object stays in the tree. The storage must then
             // refuse, and not treat the object like an id the tree does not hold, for which the
             // answer is true.
             root->rightsTable()->removeNode(object->id());
             EXPECT_FALSE(storage->checkRight(object->id(), right_ids::use, {}));
             EXPECT_TRUE(storage->checkRight(core::create_UUID(), right_ids::use, {}))
                 << "an id the tree does not hold";
         }},
        {"a value written over a file leaves a reader of the older file its whole text, and the mode",
         [&] {
             infobase_test::TempDir dir;
             const std::string path = dir.file("value.txt");
             ASSERT_TRUE(value_to_file(core::from_utf8(path), core::Value(u"older")));
             // 0604 gives the group nothing and others read access, a mode a new file would hardly
             // get by default, so finding it later shows that it was carried over.
             ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
             // `before` is opened now but read after the second write. `copy` is a separate
             // stream, so taking the expected bytes through it does not move the position of
             // `before`.
             std::ifstream before(path, std::ios::binary);
             std::ifstream copy(path, std::ios::binary);
             const std::string olderBytes = read_all(copy);
             // If the write truncated or reused the old file in place, `before` would read bytes
             // of the new text. It still reads the old ones when the new text goes into a file of
             // its own that takes over the name.
             ASSERT_TRUE(value_to_file(core::from_utf8(path), core::Value(core::wstring(5000, u'n'))));
             EXPECT_EQ(olderBytes, read_all(before));
             struct stat info = {};
             ASSERT_EQ(::stat(path.c_str(), &info), 0);
             EXPECT_EQ(info.st_mode & 07777, 0604u);
         }},
        {"nested values are read; values nested deeper than the limit or the stack are refused",
         [&] {
             // `levels` lists and the Undefined inside the last. On this small stack a text is refused
             // before the limit when the stack runs short; past the limit it is refused anyway.
             for (int levels : {100, core::value_nesting_limit, 5000}) {
                 SCOPED_TRACE(levels);
                 const core::wstring text = nested_lists_text(levels);
                 ASSERT_FALSE(text.empty());
                 core::GenericValue back;
                 if (levels == 100) {
                     value_from_string_internal(text, back);
                     EXPECT_TRUE(back.getObject<core::IValueList>());
                     continue;
                 }
                 try {
                     value_from_string_internal(text, back);
                     ADD_FAILURE() << "read";
                 } catch (const core::ListStreamException& e) {
                     // A refusal may come from the stack or from the limit, so the check looks for
                     // a phrase and not for one whole message.
                     EXPECT_NE(e.text().find(u"nested too deeply"), core::wstring::npos) << core::to_utf8(e.text());
                 }
             }
         }},
        {"a value nested too deeply to save is refused, and it is freed however deep it is",
         [&] {
             // Lists, arrays and structures in turn, each holding the next.
             core::Value value;
             // i = 0 makes a list holding Undefined, 1 an array around it, 2 a structure, 3 a list
             // again; i = 4999 leaves an array outermost. Mixing the kinds puts the saving and
             // freeing of all three on the path.
             for (int i = 0; i < 5000; ++i) {
                 if (i % 3 == 0) {
                     value = list_of(value);
                 } else if (i % 3 == 1) {
                     auto array = core::make_value_array();
                     array->append(value);
                     value = core::Value(array);
                 } else {
                     auto structure = core::make_structure();
                     structure->insert(u"Next", value);
                     value = core::Value(structure);
                 }
             }
             core::wstring text;
             EXPECT_THROW(value_to_string_internal(value, text), core::Exception);
             // Lets go of the 5000 levels while still on the small stack. Freeing that recursed
             // once per level could overflow here, which would end the process instead of failing
             // a check.
             value = core::Value();
         }},
        {"a metadata chain as deep as the loader accepts loads, saves and goes",
         [&] {
             const core::wstring text = subsystemChainText(md_tree_depth_limit);
             auto root = newRoot();
             core::query_interface<core::ISerializableObject>(root.get())->load(metadata_test::in_storage(text).get());
             auto out = metadata_test::out_storage();
             core::query_interface<core::ISerializableObject>(root.get())->save(out.get());
             EXPECT_EQ(out->text(), text);
             // Released here, the root lets the whole chain go on the same 1 MB stack, so freeing
             // is tested at full depth as well.
             root = nullptr;
         }},
        {"the same chain on a thread whose stack is too small is refused with the loader's message",
         [&] {
             const core::wstring text = subsystemChainText(md_tree_depth_limit);
             // 192 << 10 is 196608 bytes, under a fifth of the 1048576 on which the case before
             // loads the same chain. The text is built outside, so the small stack carries just
             // the root and the load.
             korvane::testing::run_on_stack(size_t{192} << 10, [&] {
                 auto root = newRoot();
                 try {
                     core::query_interface<core::ISerializableObject>(root.get())
                         ->load(metadata_test::in_storage(text).get());
                     ADD_FAILURE() << "loaded";
                 } catch (const core::ListStreamException& e) {
                     // Message 754, the stack's refusal ("M754" in the tests' marked table).
                     EXPECT_EQ(e.text(), u"Brace list error: M754");
                 }
             });
         }},
        {"a text that only begins like a password hash is a password",
         [&] {
             auto root = newRoot();
             IMDObject* mainPart = root->findPart(CLSID_MDMainPart);
             auto* main = core::query_interface<IConfigurationMainObject>(mainPart).get();
             ASSERT_TRUE(main);
             // The first text has the sections of an argon2id hash, the second breaks off after
             // the start. Both must be hashed as typed, so what is stored differs from the text
             // and verifies against it.
             for (const char16_t* typed : {u"$argon2id$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA", u"$argon2id$x"}) {
                 SCOPED_TRACE(core::to_utf8(typed));
                 ASSERT_TRUE(mainPart->setProperty(3, core::Value(core::wstring(typed))));
                 core::wstring stored;
                 main->password(stored);
                 EXPECT_NE(stored, typed);
                 EXPECT_TRUE(core::verify_password(core::narrow(stored), typed));
                 // The stored form written back is kept as it is.
                 ASSERT_TRUE(mainPart->setProperty(3, core::Value(stored)));
                 core::wstring again;
                 // Hashing the stored text once more would give another text, so equality shows
                 // that it was taken as a hash.
                 EXPECT_EQ(main->password(again), stored);
             }
         }},
    };
    for (const Case& c : cases) {
        // 1 << 20 bytes is the 1 MB stack of each case. The trace is set inside the lambda because
        // gtest keeps traces per thread; one set outside would be absent from failures on another
        // thread.
        korvane::testing::run_on_stack(size_t{1} << 20, [&c] {
            SCOPED_TRACE(c.name);
            c.run();
        });
    }
}

}  // namespace

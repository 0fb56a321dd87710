// Metadata objects under a real configuration root: new objects and default names, the naming
// rules with their numbered repair, children, cloned property values, persistence of objects and
// of the root, the root's parts, registry, rights and type owners.
#include <gtest/gtest.h>

#include "fakes/md_object_stub.h"
#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"
#include "interfaces/rights.h"
#include "metadata/classes/configuration_main.h"
#include "metadata/core/md_naming.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/cloneable.h"
#include "platform/core/local_string.h"
#include "platform/core/object_value_core.h"
#include "platform/core/password_hash.h"
#include "platform/core/text.h"
#include "users/rights_catalogue.h"

using namespace korvane;
using metadata_test::in_storage;
using metadata_test::out_storage;

namespace {

// The query result is used without a check, so the object passed in has to implement
// ILanguageObject. The code comes back through the out argument, and the string is returned by
// value.
core::wstring code_of(IMDObject* language) {
    core::wstring code;
    core::query_interface<ILanguageObject>(language)->languageCode(code);
    return code;
}

class MDObjectTest : public metadata_test::MetadataTest {};

// A created object belongs to no tree yet: its id is null, its name and code are empty and it has
// no owner. The numbered default names appear later, when addLanguage puts an object under a root.
TEST_F(MDObjectTest, NewObjectIsEmpty) {
    auto language = md_create_object(service(), CLSID_MDLanguage);
    ASSERT_TRUE(language);
    EXPECT_EQ(core::GUID{}, language->id());
    EXPECT_EQ(u"", language->name());
    EXPECT_EQ(nullptr, language->getOwner());
    EXPECT_FALSE(language->isModified());
    EXPECT_EQ(u"", code_of(language.get()));
    EXPECT_TRUE(core::query_interface<IMDObject>(language.get()).get());
    // queryInterface hands back a counted reference in a raw pointer, so it has to be released by
    // hand or the object would leak. The EXPECT does not stop the test on failure, and the release
    // relies on the query having filled the pointer.
    void* item = nullptr;
    EXPECT_EQ(core::S_OK, language->queryInterface(IID_IMDItem, &item));
    static_cast<core::IUnknown*>(item)->release();
}

// The next number is the largest one in use plus one, not a count and not the first gap. Names and
// codes are numbered apart: changing the first code to 7 leaves the second name at Язык2.
TEST_F(MDObjectTest, NewLanguagesGetNumberedNamesAndCodes) {
    auto root = newRoot();
    IMDObject* first = addLanguage(root.get());
    EXPECT_EQ(u"Язык1", first->name());
    EXPECT_EQ(load_message(509) + u"1", code_of(first));
    EXPECT_EQ(root->objectWithId(first->id()).get(), first);
    // Beside the codes 509+"1" and 509+"7" the next code is 509+"8".
    core::query_interface<ILanguageObject>(first)->setLanguageCode(load_message(509) + u"7");
    IMDObject* second = addLanguage(root.get());
    EXPECT_EQ(u"Язык2", second->name());
    // Puts the second code back to 1, so that 1 and 7 are taken while 2 to 6 are free. The third
    // language still gets 8, which rules out filling gaps.
    core::query_interface<ILanguageObject>(second)->setLanguageCode(load_message(509) + u"1");
    EXPECT_EQ(load_message(509) + u"8", code_of(addLanguage(root.get())));
}

// With variant 0 the default name starts from "Language" instead of "Язык". Existing names are
// matched without regard to case and compared as numbers: beside Language5 and language9 the next
// is 10, although "10" sorts before "9" as text.
TEST_F(MDObjectTest, EnglishConfigurationNamesAfterTheLargestNumber) {
    auto root = newRoot();
    core::query_interface<IConfigurationMainObject>(root->findPart(CLSID_MDMainPart))->setBuiltInLanguageVariant(0);
    addLanguage(root.get())->setName(u"Language5");
    addLanguage(root.get())->setName(u"language9");
    EXPECT_EQ(u"Language10", addLanguage(root.get())->name());
}

// The first case steps past the 32-bit limit, 4294967295 to 4294967296. The second has twenty
// nines, more than 64 bits can hold, so the increment cannot go through a built-in integer of that
// width. Module007 counts as a smaller number, and Other99 and the empty text do not match the
// base. With no texts at all numbering starts at 1.
TEST(NumberedTexts, NumbersDoNotOverflow) {
    const std::vector<core::wstring> texts = {u"Module4294967295", u"Module007", u"Other99", u""};
    EXPECT_EQ(u"Module4294967296", next_numbered_text(u"Module", texts));
    EXPECT_EQ(u"Module100000000000000000000", next_numbered_text(u"Module", {u"MODULE99999999999999999999"}));
    EXPECT_EQ(u"Base1", next_numbered_text(u"Base", {}));
}

// Runs checkPropertyById without setting the property, so the child is still called Язык1 in each
// case and the order of the cases does not matter. A check may rewrite the value passed to it when
// allowFix is true; otherwise a clash is refused with a message and the value stays as given.
TEST_F(MDObjectTest, NameChecks) {
    auto root = newRoot();
    IMDObject* main = root->findPart(CLSID_MDMainPart);
    IMDObject* child = addLanguage(root.get());
    // These names replace the default ones given on adding. Module, Module3 and module7 share one
    // base in differing case, while Form has no number, so the cases cover both a base with
    // numbers and one without.
    const core::wstring siblings[] = {u"Module", u"Module3", u"module7", u"Form"};
    for (const core::wstring& name : siblings) addLanguage(root.get())->setName(name);
    struct Case {
        core::wstring name;
        bool allowFix;
        bool result;
        core::wstring value;  // the value after the check
        unsigned message;     // 0: none
    };
    // For MODULE3 the trailing number is dropped, the largest number among the siblings with that
    // base is 7, and the result is Module8, spelled as the sibling has it rather than as typed. In
    // the same way form becomes Form1. A blank name and one starting with a digit are refused even
    // when a fix is allowed: repair covers duplicates, not malformed names.
    const Case cases[] = {
        {u"MODULE3", true, true, u"Module8", 0}, {u"MODULE3", false, false, u"MODULE3", 5044},
        {u"form", true, true, u"Form1", 0},      {u"   ", true, false, u"   ", 38},
        {u"1st", true, false, u"1st", 64},       {u"ЯЗЫК1", false, true, u"ЯЗЫК1", 0},  // its own name in other letters
        {u"Fresh", false, true, u"Fresh", 0},
    };
    for (const Case& c : cases) {
        // The value goes in and comes out through the same argument, so a fresh one is made per
        // case; a repaired name must not leak into the next case.
        core::Value value(c.name);
        core::wstring message;
        EXPECT_EQ(c.result, child->checkPropertyById(md_property::name, value, message, c.allowFix))
            << core::to_utf8(c.name);
        EXPECT_EQ(c.value, value.toText()) << core::to_utf8(c.name);
        // Message 0 in the table stands for an empty text. A repaired name therefore has to leave
        // the message empty too, as success after a fix is not reported through it.
        EXPECT_EQ(c.message != 0 ? load_message(c.message) : core::wstring(), message) << core::to_utf8(c.name);
    }
    // A property other than Name passes the parent's check; the main part's children see the root.
    core::Value comment(u"Module");
    core::wstring message;
    // "Module" is taken as a sibling's name, yet it passes here: the uniqueness rule looks at
    // which property is being checked, not just at the text.
    EXPECT_TRUE(child->checkPropertyById(md_property::comment, comment, message, false));
    // A property the class does not have runs only the checks of every property (its set refuses).
    const core::GUID unknown = core::make_guid("{0F0E0D0C-0B0A-0908-0706-050403020100}");
    EXPECT_TRUE(child->checkPropertyById(unknown, comment, message, false));
    EXPECT_EQ(u"Module", comment.toText());
    EXPECT_TRUE(message.empty());
    // The same unknown id that passed the check is refused on setting. A true result from the
    // check alone does not promise that the set will succeed.
    EXPECT_FALSE(child->setPropertyById(unknown, comment));
    EXPECT_EQ(md_object_of(root.get()), child->ownerObject().get());
    EXPECT_NE(main, child->ownerObject().get());
}

// Language codes follow the same duplicate rule as names, but with their own messages and compared
// with the codes of the sibling languages.
TEST_F(MDObjectTest, LanguageCodeChecks) {
    auto root = newRoot();
    IMDObject* child = addLanguage(root.get());
    // The three codes replace the numbered defaults. The child under test holds ru, and its
    // siblings en and en4 give the base "en" a largest number of 4.
    core::query_interface<ILanguageObject>(child)->setLanguageCode(u"ru");
    core::query_interface<ILanguageObject>(addLanguage(root.get()))->setLanguageCode(u"en");
    core::query_interface<ILanguageObject>(addLanguage(root.get()))->setLanguageCode(u"en4");
    struct Case {
        core::wstring code;
        bool allowFix;
        bool result;
        core::wstring value;
        unsigned message;
    };
    // EN with a fix becomes en5: the largest number after "en" is 4, and the spelling follows the
    // sibling. Without a fix it stays EN with message 708. A blank code is refused even when a fix
    // is allowed, and RU passes because it differs from the child's own code in case alone.
    const Case cases[] = {
        {u"EN", true, true, u"en5", 0}, {u"EN", false, false, u"EN", 708}, {u"   ", true, false, u"   ", 104},
        {u"RU", false, true, u"RU", 0}, {u"de", false, true, u"de", 0},
    };
    for (const Case& c : cases) {
        core::Value value(c.code);
        core::wstring message;
        EXPECT_EQ(c.result, child->checkPropertyById(md_property::language_code, value, message, c.allowFix))
            << core::to_utf8(c.code);
        EXPECT_EQ(c.value, value.toText()) << core::to_utf8(c.code);
        EXPECT_EQ(c.message != 0 ? load_message(c.message) : core::wstring(), message) << core::to_utf8(c.code);
    }
}

// Follows one list of three children through moves, extraction, removal and reinsertion. The
// modified flag is checked along the way, because moving and removing set it while extracting and
// out-of-range calls do not.
TEST_F(MDObjectTest, ChildrenMoveAndExtract) {
    auto root = newRoot();
    std::vector<core::GUID> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(addLanguage(root.get())->id());
    // Clears the flag first, so that the later check sees a change made by the move and not one
    // left over from adding the children.
    root->setModified(false);
    // The target index is the position after the move: ids 0, 1, 2 become 1, 2, 0.
    root->moveChild(CLSID_MDLanguage, 0, 2);
    EXPECT_EQ(ids[0], root->child(CLSID_MDLanguage, 2)->id());
    EXPECT_TRUE(root->isModified());
    root->setModified(false);
    // With three children index 3 is one past the end, and -1 is before the start. Both calls must
    // leave the order 1, 2, 0 and the modified flag untouched.
    root->moveChild(CLSID_MDLanguage, 0, 3);
    root->moveChild(CLSID_MDLanguage, -1, 0);
    EXPECT_EQ(ids[1], root->child(CLSID_MDLanguage, 0)->id());
    EXPECT_FALSE(root->isModified());
    // The out argument starts out holding a real child, so the null found after the failed
    // extraction proves that the call cleared it.
    MDObjectOut extracted(root->child(CLSID_MDLanguage, 1));
    root->extractChild(extracted, CLSID_MDLanguage, core::GUID{});
    EXPECT_FALSE(extracted) << "the out argument is null when no child has the id";
    EXPECT_FALSE(root->isModified());
    // Takes out the child at the front, leaving 2, 0. The object leaves the list, its owner and
    // the root's id lookup, but it lives on through the caller's reference.
    root->extractChild(extracted, CLSID_MDLanguage, ids[1]);
    ASSERT_TRUE(extracted);
    // The caller holds the one reference the list held.
    extracted->addRef();
    // release returns the count that remains. The addRef just before raised it to 2, so 1 here
    // means that extraction left no other reference behind.
    EXPECT_EQ(1u, extracted->release());
    EXPECT_EQ(nullptr, extracted->getOwner());
    EXPECT_FALSE(root->objectWithId(ids[1])) << "detached";
    EXPECT_FALSE(root->isModified());
    root->removeChild(CLSID_MDLanguage, 5);  // out of range: nothing
    EXPECT_EQ(2, root->childCount(CLSID_MDLanguage));
    EXPECT_FALSE(root->child(CLSID_MDLanguage, 2));
    // Removing by id takes the first of the two remaining children and leaves only id 0. Unlike
    // the extraction above, this marks the root as modified.
    root->removeChildById(CLSID_MDLanguage, ids[2]);
    EXPECT_EQ(1, root->childCount(CLSID_MDLanguage));
    EXPECT_TRUE(root->isModified());
    // An extracted object can be put back: it returns at the front with its old id, and the root's
    // lookup finds the same object again, not a copy.
    root->insertChild(0, extracted.get());
    EXPECT_EQ(ids[1], root->child(CLSID_MDLanguage, 0)->id());
    EXPECT_EQ(root->objectWithId(ids[1]).get(), extracted.get());
}

// A value that answers ICloneable; counts its copies.
class CloneableValue final : public core::Implements<core::ObjectValueCore, core::ICloneable> {
public:
    // A null out argument is refused before the counter moves, so the counter grows only when a
    // copy is really made.
    core::HRESULT clone(core::IUnknown** out) override {
        if (out == nullptr) return core::E_POINTER;
        ++copies;
        auto* copy = new CloneableValue();
        *out = static_cast<core::ICloneable*>(copy);
        // The new object is handed out through a raw pointer, so the reference taken here is the
        // one the caller has to release.
        copy->addRef();
        return core::S_OK;
    }
    // Shared by all instances, so a copy made from a copy is counted as well. A test has to reset
    // it before relying on an exact number.
    static inline int copies = 0;
};

// Covers three refusals first: a null property id, a read at an ordinal outside the class, and a
// value of the wrong kind. After them come the synonym and the cloning of values.
TEST_F(MDObjectTest, PropertiesByGuidAndClonedValues) {
    auto root = newRoot();
    IMDObject* language = addLanguage(root.get());
    EXPECT_FALSE(language->setPropertyById(core::GUID{}, core::Value(u"x")));
    core::Value untouched(u"keep");
    // Reading an ordinal that does not exist leaves the out value as it was, so a caller cannot
    // tell from the value alone whether anything was read.
    language->getProperty(17, untouched);
    EXPECT_EQ(u"keep", untouched.toText());
    // Ordinal 1 takes a local string object; plain text is refused rather than turned into a
    // synonym for some language.
    EXPECT_FALSE(language->setProperty(1, core::Value(u"not a local string")));

    // A cloneable value set as the synonym is copied on the way in and on the way out.
    core::BasicLocalString texts;
    texts.setString("en", u"English");
    core::InterfacePtr<core::ILocalString> synonym = core::create_local_str_val(texts);
    EXPECT_TRUE(language->setPropertyById(md_property::synonym, core::Value(synonym)));
    core::wstring text;
    language->synonym(text, "en");
    EXPECT_EQ(u"English", text);
    // synonym reads the text of a language code, while presentation is meant for display and falls
    // back to the object's name when the code has no text.
    language->presentation(text, "de");
    EXPECT_EQ(language->name(), text) << "no synonym for the code: the name";

    CloneableValue::copies = 0;
    core::InterfacePtr<core::IUnknown> given(static_cast<core::ICloneable*>(new CloneableValue()));
    core::Value value(given);
    core::wstring message;
    // The check itself replaces the object inside the value with a clone, once. After it the value
    // no longer points to the object the caller gave, so later changes to the caller's object do
    // not reach it through this value.
    language->checkPropertyById(md_property::comment, value, message, false);
    EXPECT_EQ(1, CloneableValue::copies);
    EXPECT_NE(given.get(), value.object().get());
}

// ---- persistence ----

class PersistenceTest : public metadata_test::MetadataTest {};

// Saving is compared as exact text, which pins the order of the fields; loading is looser and
// passes over items it does not know.
TEST_F(PersistenceTest, LanguageRoundTripAndTolerantReading) {
    auto root = newRoot();
    IMDObject* language = addLanguage(root.get());
    auto saved = out_storage();
    core::query_interface<core::ISerializableObject>(language)->save(saved.get());
    const core::wstring id = core::ListOutStream::guidText(language->id());
    // From the inside out: the number and id, then the name, the synonym as code and text pairs,
    // and the comment; around them the language code, and at the end a child class count of 0. In
    // the longer text below, the 3 beside the id is what getNumber returns.
    const core::wstring expected = u"{{0,{0,{0,0," + id + u"},\"Язык1\",{},\"\"},\"" + load_message(509) + u"1\"},0}";
    EXPECT_EQ(expected, saved->text());

    // A trailing item in the class block and after the children are skipped.
    const core::wstring longer = u"{{0,{0,{0,3," + id + u"},\"En\",{\"en\",\"English\"},\"c\"},\"en\",\"more\"},0,7}";
    auto loaded = md_create_object(service(), CLSID_MDLanguage);
    // The load goes into an object without a root, so reading a block does not depend on the
    // object being in a tree.
    core::query_interface<core::ISerializableObject>(loaded.get())->load(in_storage(longer).get());
    EXPECT_EQ(u"En", loaded->name());
    EXPECT_EQ(u"en", code_of(loaded.get()));
    EXPECT_EQ(3, loaded->getNumber());
    EXPECT_EQ(u"c", loaded->comment());
    core::wstring synonym;
    loaded->synonym(synonym, "en");
    EXPECT_EQ(u"English", synonym);
}

// A load puts the stored synonym into the synonym object the object holds: a holder of that
// object reads the loaded texts, and the object keeps it.
TEST_F(PersistenceTest, ALoadFillsTheSynonymObjectTheObjectHolds) {
    const core::wstring id = core::ListOutStream::guidText(core::make_guid("{11111111-2222-3333-4444-555555555555}"));
    const core::wstring block = u"{{0,{0,{0,3," + id + u"},\"En\",{\"en\",\"English\"},\"\"},\"en\"},0}";
    // A null "before" leaves the held local string empty; "Old" gives it an earlier text under the
    // same code, which the load has to replace.
    const struct {
        const char* name;
        const char16_t* before;
    } cases[] = {
        {"an empty synonym held", nullptr},
        {"another synonym held", u"Old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::BasicLocalString texts;
        if (c.before != nullptr) texts.setString("en", c.before);
        core::InterfacePtr<core::ILocalString> held = core::create_local_str_val(texts);
        auto loaded = md_create_object(service(), CLSID_MDLanguage);
        // The synonym object is set before the load. The test keeps its own pointer to it, which
        // makes it possible to tell filling the object from swapping it for a new one.
        loaded->setSynonymObject(held.get());
        core::query_interface<core::ISerializableObject>(loaded.get())->load(in_storage(block).get());
        // Comparing addresses and then reading through the outside pointer checks both halves: the
        // object still holds the same synonym object, and that object carries the loaded text.
        EXPECT_EQ(loaded->synonymObject(), held.get());
        core::wstring text;
        held->synonym(text, "en");
        EXPECT_EQ(u"English", text);
    }
}

// The tree block of the main part names its children by class and id, in the order they were
// added: the class id, the count 2, then the two ids. The languages' own properties are not what
// is looked for here.
TEST_F(PersistenceTest, MainPartTreeBlockListsLanguagesAsIds) {
    auto root = newRoot();
    IMDObject* main = root->findPart(CLSID_MDMainPart);
    const core::GUID first = addLanguage(root.get())->id();
    const core::GUID second = addLanguage(root.get())->id();
    auto saved = out_storage();
    core::query_interface<IMDTreePersist>(main)->saveTree(saved.get());
    EXPECT_NE(core::wstring::npos, saved->text().find(u"{" + core::ListOutStream::guidText(CLSID_MDLanguage) + u",2," +
                                                      core::ListOutStream::guidText(first) + u"," +
                                                      core::ListOutStream::guidText(second) + u"}"));
    // An entry of a foreign class is skipped; loading twice leaves one set of children.
    auto other = newRoot();
    IMDObject* target = other->findPart(CLSID_MDMainPart);
    for (int round = 0; round < 2; ++round) {
        // The list is new in each round, so two entries in it, or ids repeated in one entry, would
        // come from the second load adding to leftovers in the target.
        MDStoredChildren stored;
        // loadTree fills in the main part itself and reports its children in the second argument.
        // Creating them is left to the caller, so the child count stays 0 after the load.
        core::query_interface<IMDTreePersist>(target)->loadTree(in_storage(saved->text()).get(), stored);
        ASSERT_EQ(1u, stored.size());
        EXPECT_EQ(CLSID_MDLanguage, stored[0].first);
        EXPECT_EQ((std::vector<core::GUID>{first, second}), stored[0].second);
        EXPECT_EQ(0, target->childCount(CLSID_MDLanguage)) << "ids only, not created";
    }
    EXPECT_EQ(main->id(), target->id());
}

TEST_F(PersistenceTest, ChildlessObjectWritesNoEntries) {
    auto language = md_create_object(service(), CLSID_MDLanguage);
    auto saved = out_storage();
    core::query_interface<IMDTreePersist>(language.get())->saveTree(saved.get());
    // The last three characters are the end of the class block, the count 0 and the closing brace,
    // so an object without child classes still writes its count.
    EXPECT_EQ(u",0}", saved->text().substr(saved->text().size() - 3));
}

// Saves the current version, then loads a block of version 9, which has another set of fields. The
// password is checked on both paths, since neither may end with the clear text in the object.
TEST_F(PersistenceTest, MainPartBlockVersions) {
    auto saved = out_storage();
    auto root = newRoot();
    // The temporary interface pointer is gone after this line; the raw pointer stays usable
    // because the root still holds the part.
    auto* main = core::query_interface<IConfigurationMainObject>(root->findPart(CLSID_MDMainPart)).get();
    main->setPassword(u"secret");
    main->setVendor(u"V");
    core::query_interface<core::ISerializableObject>(root->findPart(CLSID_MDMainPart))->save(saved.get());
    EXPECT_EQ(core::wstring::npos, saved->text().find(u"secret")) << "no saved block holds the password's text";
    core::wstring stored;
    EXPECT_TRUE(core::is_password_hash(core::narrow(main->password(stored))));
    EXPECT_EQ(0u, saved->text().find(u"{{14,{0,{0,{0,0,"));

    // Version 9: ids as 32-bit numbers, no vendor or version, the help flag read.
    const core::wstring v9 =
        u"{{9,{0,{0,{0,0,00000000-0000-0000-0000-000000000001},\"Old\",{},\"\"}},\"plain\",0,5,{},{},{},{},5,7,"
        u"{},3,4,{},1},0}";
    // Loading into a separate new object keeps the values set above from hiding a field that the
    // old block did not fill.
    auto loaded = md_create_object(service(), CLSID_MDMainPart);
    core::query_interface<core::ISerializableObject>(loaded.get())->load(in_storage(v9).get());
    auto* old = core::query_interface<IConfigurationMainObject>(loaded.get()).get();
    // A 32-bit id becomes the first field of a GUID whose other fields are zero, so 5 turns into
    // 00000005-0000-0000-0000-000000000000. The language 7 and the interface 3 are widened in the
    // same way.
    EXPECT_EQ(core::make_guid("{00000005-0000-0000-0000-000000000000}"), *old->defaultStyle());
    EXPECT_EQ(core::make_guid("{00000007-0000-0000-0000-000000000000}"), *old->defaultLanguage());
    EXPECT_EQ(core::make_guid("{00000003-0000-0000-0000-000000000000}"), *old->defaultInerface());
    EXPECT_EQ(0, old->builtInLanguageVariant());
    core::wstring text;
    EXPECT_EQ(u"", old->vendor(text));
    EXPECT_TRUE(core::verify_password(core::narrow(old->password(text)), u"plain")) << "an old clear text is hashed";
    core::Value help;
    loaded->getPropertyById(main_property::include_help_in_contents, help);
    EXPECT_TRUE(help.toBool());
}

// Reads and writes back the properties one ordinal at a time and compares the whole saved block
// after each step. A setter that alters its own value, or that of another field, shows up at the
// ordinal that caused it.
TEST_F(PersistenceTest, MainPartPropertiesWrittenBackByOrdinalLeaveItAsItWas) {
    auto root = newRoot();
    auto mainObject = root->findPart(CLSID_MDMainPart);
    auto* main = core::query_interface<IConfigurationMainObject>(mainObject).get();
    main->setPassword(u"secret");
    main->setVendor(u"V");
    main->setVersion(u"1.0");
    main->setDefaultLanguage(core::make_guid("{6A1C0009-0000-4000-8000-000000000002}"));
    // Makes a new output on each call, so every comparison sees one complete block instead of text
    // appended to an earlier one.
    auto block = [&] {
        auto saved = out_storage();
        core::query_interface<core::ISerializableObject>(mainObject)->save(saved.get());
        return saved->text();
    };
    const core::wstring before = block();
    for (int32_t ordinal = 0; ordinal < 20; ++ordinal) {  // ordinal 3, Password, has no GUID
        SCOPED_TRACE(ordinal);
        core::Value value;
        mainObject->getProperty(ordinal, value);
        // For the password the value read is the stored hash. The setter has to recognise it as a
        // hash and keep it; hashing it again would change the block and make the original password
        // fail.
        mainObject->setProperty(ordinal, value);
        EXPECT_EQ(before, block());
    }
    core::wstring stored;
    EXPECT_TRUE(core::verify_password(core::narrow(main->password(stored)), u"secret"))
        << "the stored hash written back still verifies";

    // Any other text through ordinal 3 is a password: hashed, never kept as text.
    mainObject->setProperty(3, core::Value(u"other"));
    EXPECT_TRUE(core::verify_password(core::narrow(main->password(stored)), u"other"));
    EXPECT_EQ(core::wstring::npos, block().find(u"other"));
}

// Pins the full text of a version 14 block for a part that belongs to no root. References that
// were not set are written as null GUIDs, not left out, so the later fields keep their places.
TEST_F(PersistenceTest, MainPartWritesVersion14) {
    auto main = md_create_object(service(), CLSID_MDMainPart);
    const core::GUID id = core::make_guid("{6A1C0008-0000-4000-8000-000000000001}");
    const core::GUID language = core::make_guid("{6A1C0009-0000-4000-8000-000000000001}");
    main->setId(id);
    main->setName(u"Cfg");
    auto* part = core::query_interface<IConfigurationMainObject>(main.get()).get();
    part->setVendor(u"V");
    part->setVersion(u"1.0");
    part->setDefaultLanguage(language);
    auto saved = out_storage();
    core::query_interface<core::ISerializableObject>(main.get())->save(saved.get());
    const core::wstring null = core::ListOutStream::guidText(core::GUID{});
    core::wstring expected =
        u"{{14,{0,{0,{0,0," + core::ListOutStream::guidText(id) + u"},\"Cfg\",{},\"\"}},\"\",1,{},{}," + null + u"," +
        core::ListOutStream::guidText(language) + u"," + null + u"," + null + u",false,\"V\",\"1.0\"},10";
    IMDClass* mdClass = main->getClass();
    // After the literal count 10 comes one entry per child class, in the order the class gives
    // them, with 0 children each. Adding, removing or reordering child classes therefore changes
    // the saved format and fails here.
    for (int32_t i = 0; i < mdClass->childClassCount(); ++i)
        expected += u",{" + core::ListOutStream::guidText(mdClass->childClassGuid(i)) + u",0}";
    EXPECT_EQ(expected + u"}", saved->text());
}

TEST_F(PersistenceTest, RootBlocks) {
    const core::GUID id = core::make_guid("{6A1C0003-0000-4000-8000-000000000001}");
    // Version 0 reads {number, id}; a block without the main part gives it initNew.
    const core::wstring v0 = u"{0,{12," + core::ListOutStream::guidText(id) + u"},0}";
    // The root is created directly instead of through newRoot, so the id and number can come only
    // from the block, and the main part's name and id from the fallback for a block without one.
    auto root = process_->createObject<IConfiguration>(CLSID_ConfigurationObject);
    core::query_interface<core::ISerializableObject>(root.get())->load(in_storage(v0).get());
    EXPECT_EQ(12, root->getNumber());
    EXPECT_EQ(id, root->id());
    EXPECT_EQ(u"Конфигурация", md_object_of(root.get())->name());
    EXPECT_FALSE(core::is_null(root->findPart(CLSID_MDMainPart)->id()));

    // The whole tree through the tree blocks: the root's id, the main part's properties.
    root->attach();
    addLanguage(root.get());
    auto saved = out_storage();
    core::query_interface<IMDTreePersist>(root.get())->saveTree(saved.get());
    auto copy = process_->createObject<IConfiguration>(CLSID_ConfigurationObject);
    MDStoredChildren stored;
    // The copy is never attached. Its own id and its main part's id are restored, while the
    // language is reported as a stored id, which accounts for the single entry.
    core::query_interface<IMDTreePersist>(copy.get())->loadTree(in_storage(saved->text()).get(), stored);
    EXPECT_EQ(id, copy->id());
    EXPECT_EQ(root->findPart(CLSID_MDMainPart)->id(), copy->findPart(CLSID_MDMainPart)->id());
    ASSERT_EQ(1u, stored.size());
}

// ---- the root ----

class RootTest : public metadata_test::MetadataTest {};

// With the main part as the one part, the root's class has the same properties at the same
// ordinals, so a property set on the root by id can be read back by ordinal.
TEST_F(RootTest, PartsAndForwarding) {
    IMDClass* rootClass = service()->findClass(CLSID_MDConfiguration);
    IMDClass* main = service()->findClass(CLSID_MDMainPart);
    ASSERT_EQ(main->propertyCount(), rootClass->propertyCount());
    for (int32_t i = 0; i < main->propertyCount(); ++i) EXPECT_EQ(i, rootClass->propertyOrdinal(main->propertyId(i)));
    // There are ten child classes, at indexes 0 to 9. An index past the end gives a null GUID, so
    // callers have to test for that rather than expect an error.
    EXPECT_EQ(core::GUID{}, rootClass->childClassGuid(10));
    EXPECT_EQ(CLSID_MDCommonModule, rootClass->childClassGuid(9));

    auto root = newRoot();
    EXPECT_EQ(md_object_of(root.get()), root->objectWithId(root->id()).get());
    EXPECT_TRUE(root->setPropertyById(main_property::vendor, core::Value(u"Maker")));
    core::Value vendor;
    root->getProperty(rootClass->propertyOrdinal(main_property::vendor), vendor);
    EXPECT_EQ(u"Maker", vendor.toText());
    // BuiltInLanguageVariant takes enumeration values only; DefaultRole references only.
    EXPECT_FALSE(root->setPropertyById(main_property::built_in_language_variant, core::Value(u"English")));
    // The refused text has not touched the value: the variant is still 1, the value it has in a
    // new configuration.
    EXPECT_EQ(1, root->builtInLanguageVariant());
    int32_t english = 0;
    core::Value value;
    // Builds an enumeration value of the right type from the number 0, the form the property
    // accepts.
    create_value_by_type_id(value, BuiltInLanguageVariantTypeId, &english);
    EXPECT_TRUE(root->setPropertyById(main_property::built_in_language_variant, value));
    EXPECT_EQ(0, root->builtInLanguageVariant());
    EXPECT_FALSE(root->setPropertyById(main_property::default_role, core::Value(u"Role")));
    // The logo reports success even for plain text, unlike the role just before it, so true here
    // says nothing about the value being kept.
    EXPECT_TRUE(root->setPropertyById(main_property::logo, core::Value(u"ignored")));
    EXPECT_FALSE(root->setPropertyById(md_property::language_code, core::Value(u"x")));
    EXPECT_FALSE(root->setProperty(99, core::Value(u"x")));
    void* item = nullptr;
    // The root does not answer IMDItem, although a plain metadata object such as a language does.
    // The failed query hands out no reference, so there is nothing to release.
    EXPECT_EQ(core::E_NOINTERFACE, root->queryInterface(IID_IMDItem, &item));
}

class RootPartOrderTest : public metadata_test::MetadataTest {};

// Parts of order 50 go first, a second 100 after the first.
TEST_F(RootPartOrderTest, PartsByOrder) {
    // A minimal class with just an id and the properties it inherits. It creates no objects, which
    // is enough because the test looks at the root's class and never builds a root.
    class PartClass final : public MDClass {
    public:
        explicit PartClass(const core::GUID& id) { info_.classId = id; }
        MDObjectOut& createObject(MDObjectOut& out) override { return out = nullptr; }
    };
    const core::GUID early = core::make_guid("{6A1C0004-0000-4000-8000-000000000001}");
    const core::GUID late = core::make_guid("{6A1C0005-0000-4000-8000-000000000001}");
    // The temporary pointer lets go at the end of the statement, so the registration has to keep a
    // reference of its own for the class to be found later.
    service()->registerClass(core::InterfacePtr<IMDClass>(new PartClass(early)).get());
    service()->registerClass(core::InterfacePtr<IMDClass>(new PartClass(late)).get());
    // The parts are added in the reverse of the expected order, so the order number decides and
    // not the order of the calls. The late part shares 100 with the main part and lands behind it.
    service()->addConfigurationPart(late, 100);
    service()->addConfigurationPart(early, 50);
    IMDClass* rootClass = service()->findClass(CLSID_MDConfiguration);
    // Properties part by part: early (3), main (19), late (3); a GUID of two parts maps to the later.
    EXPECT_EQ(25, rootClass->propertyCount());
    EXPECT_EQ(md_property::name, rootClass->propertyId(0));
    // Ordinals 0 to 2 belong to the early part and 3 to 5 are the main part's three common
    // properties, so 6 is the first property of its own.
    EXPECT_EQ(main_property::built_in_language_variant, rootClass->propertyId(6));
    // The last part starts at 3 + 19 = 22. The name is also found at ordinal 0, so turning an
    // ordinal into an id and back need not return the same ordinal.
    EXPECT_EQ(22, rootClass->propertyOrdinal(md_property::name));
}

// Checks the six rights of the configuration by id and title, then the root's node in the table,
// which exists only while the root is attached.
TEST_F(RootTest, RightsOnTheRealCatalogue) {
    auto root = newRoot();
    IRightsCatalogue* table = root->rightsTable();
    ASSERT_NE(nullptr, table);
    const std::pair<core::GUID, unsigned> rights[] = {
        {core::make_guid("{900E3C92-6E18-4874-846A-B28780B5B54C}"), 532},
        {core::make_guid("{8FB221E3-0D4F-43F2-AD71-1984CAD63375}"), 5052},
        {core::make_guid("{FD05F656-7A23-43A4-8996-F480A806FB97}"), 5053},
        {core::make_guid("{1C799CF9-342D-4BF7-9B6F-951A009228CE}"), 5081},
        {core::make_guid("{02119C69-F08A-4142-9426-3725D74B7719}"), 5084},
        {core::make_guid("{07EF4641-F7DA-417A-BD75-35C40A17C2F7}"), 5121}};
    for (const auto& [id, message] : rights) {
        const std::string text = core::to_utf8(core::ListOutStream::guidText(id));
        RightDescriptor right = table->getRight(id);
        EXPECT_EQ(id, right.id) << text;
        EXPECT_EQ(load_message(message), right.title) << text;
    }
    auto node = table->node(root->id());
    ASSERT_TRUE(node);
    EXPECT_EQ(CLSID_MDConfiguration, node->graph()->key());
    EXPECT_EQ(6, node->graph()->count());
    // The node is found by the root's object id, but its parent is the class id: rights of a
    // single object hang below those of its class.
    EXPECT_EQ(CLSID_MDConfiguration, table->parentNode(root->id()));
    // Detaching takes the root's node out of the table, while the view of the table is still
    // available afterwards.
    root->detach();
    EXPECT_FALSE(table->node(root->id()));
    EXPECT_NE(nullptr, root->rightsTableView());
}

// A type provider of one fixed id.
class Provider final : public core::Implements<korvane::testing::MDObjectStub<IMDObject>, IMDTypeProvider> {
public:
    // Every instance claims the same type id, which makes two providers compete for one entry in
    // the root's registry. The index passed to the other methods is ignored, as there is just this
    // one id.
    void typeIds(std::vector<core::GUID>& out) override { out.push_back(ConfigurationTypeId); }
    int32_t indexOfTypeId(const core::GUID&) override { return 0; }
    core::GUID& typeId(core::GUID& out, int32_t) override { return out = ConfigurationTypeId; }
    void regenerateTypeIds() override {}
};

// The main part owns the configuration type while the root is attached, and detaching clears that
// entry. The two stub providers then register on an empty slot.
TEST_F(RootTest, TypeOwners) {
    auto root = newRoot();
    IMDObject* main = root->findPart(CLSID_MDMainPart);
    EXPECT_EQ(main, root->ownerOfType(ConfigurationTypeId).get());
    root->detach();
    EXPECT_FALSE(root->ownerOfType(ConfigurationTypeId));
    core::InterfacePtr<IMDTypeProvider> first(new Provider());
    core::InterfacePtr<IMDTypeProvider> second(new Provider());
    root->registerTypeOwner(first.get());
    root->registerTypeOwner(second.get());
    // The lookup returns an IMDObject, so the provider is queried for that interface first;
    // pointers to two interfaces of one object may differ in address.
    auto secondObject = core::query_interface<IMDObject>(second.get());
    EXPECT_EQ(secondObject.get(), root->ownerOfType(ConfigurationTypeId).get());
    // The first provider was already displaced by the second. Unregistering it must remove an
    // entry only if it still points to that provider, or the second would lose its type id.
    root->unregisterTypeOwner(first.get());
    EXPECT_EQ(secondObject.get(), root->ownerOfType(ConfigurationTypeId).get()) << "the later provider keeps its id";
}

}  // namespace

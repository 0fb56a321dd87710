// Content values over a recording storage, the text content, and the common base of content
// objects (its links and its site).
#include <gtest/gtest.h>

#include <functional>

#include "fakes/recording_config_storage.h"
#include "interfaces/config_storage.h"
#include "interfaces/content_object.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/guid_text.h"
#include "platform/core/itype.h"
#include "platform/core/serializable_object.h"
#include "platform/core/type.h"
#include "support/vtable_slot.h"

using namespace korvane;
using korvane::testing::RecordingConfigStorage;
using test_support::slot_of;

namespace {

// Fixed because entry names are built from the owner's id, so the expected names can be written
// out as text. The class and version below are only passed through and compared.
const core::GUID owner_id = core::make_guid("{0A1B2C3D-0000-4000-8000-00000000000F}");
const core::GUID some_class = core::make_guid("{12345678-1234-1234-1234-123456789ABC}");
const core::GUID some_version = core::make_guid("{87654321-4321-4321-4321-CBA987654321}");

// Each pair holds the slot measured from the interface and the slot expected. Adding, removing or
// reordering a virtual method in one of these interfaces shifts the methods after it, and code
// that calls by slot position would then reach the wrong one.
TEST(ConfigStorageSlots, OperationsSitAtTheirSlots) {
    const std::pair<size_t, size_t> cases[] = {
        {slot_of(&IConfigStorage::open), 3},
        {slot_of(&IConfigStorage::configUrl), 13},
        {slot_of(&IConfigStorage::loadObject), 15},
        {slot_of(&IConfigStorage::openEntry), 22},
        {slot_of(&IConfigStorage::writeEntry), 23},
        {slot_of(&IConfigStorage::metadata), 31},
        {slot_of(&IConfigStorage::reload), 32},
        {slot_of(&IConfigStorage::reset), 49},
        {slot_of(&IConfigStorage::checkRight), 60},
        {slot_of(&IConfigStorage::upgradeFormat), 61},
        {slot_of(&IConfigStorageReadable::checkReadable), 3},
        {slot_of(&IConfigStorageSite::detach), 3},
        {slot_of(&IFilePersistent::save), 3},
        {slot_of(&IFilePersistent::load), 4},
        {slot_of(&IMDContent::attach), 3},
        {slot_of(&IMDContent::loadObject), 4},
        {slot_of(&IMDContent::saveObject), 5},
        {slot_of(&IMDContent::readObject), 6},
        {slot_of(&IMDContent::writeObject), 7},
        {slot_of(&IMDContent::removeEntry), 8},
        {slot_of(&IMDContent::openEntry), 9},
        {slot_of(&IMDContent::writeEntry), 10},
        {slot_of(&IMDContent::entryExists), 11},
        {slot_of(&IMDContent::entryVersion), 12},
        {slot_of(&IMDContent::setEntryVersion), 13},
        {slot_of(&IMDContent::url), 14},
        {slot_of(&ITextContent::setText), 4},
        {slot_of(&IMDRefList::getItems), 5},
        {slot_of(&IMDRefComparable::compareWith), 3},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].second, cases[i].first) << "case " << i;
}

// Gives each test a configuration with a recording storage and one language under it. A content
// attached to that language finds the storage through the configuration, so a test can compare
// what the content was asked with what the storage was told.
class MDContentTest : public metadata_test::MetadataTest {
protected:
    void SetUp() override {
        MetadataTest::SetUp();
        storage_ = core::InterfacePtr<RecordingConfigStorage>(new RecordingConfigStorage());
        root_ = newRoot();
        owner_ = addLanguage(root_.get());
        // Replaces the id the language already has, so that entry() and the content's url agree on
        // the name.
        owner_->setId(owner_id);
        root_->setContentStorage(storage_.get());
    }
    // The configuration lets go of the storage first, then both references are dropped, and the
    // base is torn down last, after the objects made on top of it.
    void TearDown() override {
        root_->setContentStorage(nullptr);
        root_ = nullptr;
        storage_ = nullptr;
        MetadataTest::TearDown();
    }
    // A null owner leaves the content unattached, which is how the tests get a content without an
    // entry.
    core::InterfacePtr<IMDContent> content(IMDObject* owner, uint32_t number) {
        auto made = process_->createObject<IMDContent>(CLSID_MDContent);
        if (made && owner != nullptr) made->attach(owner, number);
        return made;
    }
    std::string entry(uint32_t number) const {
        // Only 0, 10 and 31 are supported: any other number falls through to "1f" and gives a
        // wrong expectation. For 10 the result is the owner's id followed by ".a".
        static const char* const digits[] = {"0", "a", "1f"};
        return core::to_utf8(core::to_string(owner_id)) + "." + digits[number == 0 ? 0 : number == 10 ? 1 : 2];
    }

    core::InterfacePtr<RecordingConfigStorage> storage_;
    core::InterfacePtr<IConfiguration> root_;
    // Borrowed from the configuration, so it is usable only while root_ is held.
    IMDObject* owner_ = nullptr;
};

// The three numbers give the endings ".0", ".a" and ".1f", which pins lower-case digits with no
// padding and no prefix.
TEST_F(MDContentTest, EntryNamesAreTheOwnersIdAndTheNumberInHexadecimal) {
    for (uint32_t number : {0u, 10u, 31u})
        EXPECT_EQ(entry(number), core::to_utf8(content(owner_, number)->url().text())) << number;
    EXPECT_TRUE(content(owner_, 10)->url().isRelative());
    EXPECT_TRUE(content(nullptr, 0)->url().empty());
}

// Each operation must turn into exactly one storage call carrying the entry name and the caller's
// arguments, and must bring the storage's answer back. The recorded names differ from some of the
// methods called: cachedObject shows up as loadObject, uncachedObject as readObject and entryFile
// as openEntry.
TEST_F(MDContentTest, EntryOperationsReachTheStorageWithTheEntryAndTheirArguments) {
    core::InterfacePtr<IMDContent> value = content(owner_, 10);
    auto written = process_->createObject<core::IUnknown>(CLSID_TextContent);
    // Prepared answers that differ from what a content without a storage returns, so a result that
    // matches must have come from the storage.
    storage_->object = written;
    storage_->created = true;
    storage_->exists = true;
    storage_->version = some_version;
    storage_->entry = core::create_memory_file();
    const std::string url = entry(10);
    const std::string cls = core::to_utf8(core::to_string(some_class));
    const std::string ver = core::to_utf8(core::to_string(some_version));
    struct Case {
        std::function<void()> call;
        std::string expected;
    };
    bool created = false;
    // The lambdas capture by reference and run in the loop below, so the locals above must outlive
    // it. The writeEntry case detaches a fresh pointer, giving the call a reference of its own to
    // consume while the storage keeps its entry.
    const Case cases[] = {
        {[&] {
             EXPECT_EQ(written, value->cachedObject(some_class, &created));
             EXPECT_TRUE(created);
         },
         "loadObject(" + url + ", " + cls + ", flag)"},
        {[&] { EXPECT_EQ(written, value->cachedObject(some_class, nullptr)); },
         "loadObject(" + url + ", " + cls + ", no flag)"},
        {[&] { EXPECT_TRUE(value->saveObject()); }, "saveObject(" + url + ")"},
        {[&] { EXPECT_EQ(written, value->uncachedObject(some_class)); }, "readObject(" + url + ", " + cls + ")"},
        {[&] { EXPECT_TRUE(value->writeObject(written.get())); }, "writeObject(" + url + ", object)"},
        {[&] { EXPECT_TRUE(value->removeEntry()); }, "removeEntry(" + url + ")"},
        {[&] { EXPECT_EQ(storage_->entry, value->entryFile()); }, "openEntry(" + url + ")"},
        {[&] { EXPECT_TRUE(value->writeEntry(core::InterfacePtr<core::IFile>(storage_->entry).detach())); },
         "writeEntry(" + url + ", entry)"},
        {[&] { EXPECT_TRUE(value->entryExists()); }, "entryExists(" + url + ")"},
        {[&] { EXPECT_EQ(some_version, value->entryVersion()); }, "entryVersion(" + url + ")"},
        {[&] { value->setEntryVersion(some_version); }, "setEntryVersion(" + url + ", " + ver + ")"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Clearing first makes the comparison with a one-element list fail also when an operation
        // reaches the storage twice.
        storage_->calls.clear();
        cases[i].call();
        EXPECT_EQ(std::vector<std::string>{cases[i].expected}, storage_->calls) << "case " << i;
    }
}

TEST_F(MDContentTest, ChangingOperationsAnswerTrueWhateverTheStorageDid) {
    // The recording storage does nothing with them; the content answers true all the same.
    auto value = content(owner_, 1);
    EXPECT_TRUE(value->saveObject());
    EXPECT_TRUE(value->writeObject(nullptr));
    EXPECT_TRUE(value->removeEntry());
    // A null file is accepted as well, so the release of the file taken over has to allow for
    // null.
    EXPECT_TRUE(value->writeEntry(nullptr));
}

// The count goes from 1 to 2 for the reference handed over and back to 1 inside writeEntry. The
// closing addRef and release then read it: 2, then 1. A content that kept the file would leave 2.
TEST_F(MDContentTest, WriteEntryReleasesTheFileItTookOver) {
    core::InterfacePtr<core::IFile> file = core::create_memory_file();
    file->addRef();  // the reference handed over
    EXPECT_TRUE(content(owner_, 2)->writeEntry(file.get()));
    file->addRef();
    EXPECT_EQ(1u, file->release());  // ours alone is left
}

// Covers three owners: a language outside any configuration, a language in a configuration without
// a storage, and no owner. The changing operations answer false here, though they answer true once
// a storage is present.
TEST_F(MDContentTest, WithoutAConfigurationWithAStorageNothingReachesAStorage) {
    auto alone = md_create_object(service(), CLSID_MDLanguage);
    // The same id as the fixture's language, which shows that the id alone does not lead to a
    // storage; the owner's place in a configuration does.
    alone->setId(owner_id);
    auto noStorage = newRoot();
    IMDObject* unstored = addLanguage(noStorage.get());
    // The cast gives the list a single element type; a bare nullptr would stop it from being
    // deduced.
    for (IMDObject* owner : {alone.get(), unstored, static_cast<IMDObject*>(nullptr)}) {
        auto value = content(owner, 3);
        // Starts as true so that the check below proves the call wrote false.
        bool created = true;
        EXPECT_FALSE(value->cachedObject(some_class, &created));
        EXPECT_FALSE(created);
        EXPECT_FALSE(value->uncachedObject(some_class));
        EXPECT_FALSE(value->entryFile());
        EXPECT_FALSE(value->saveObject());
        EXPECT_FALSE(value->writeObject(nullptr));
        EXPECT_FALSE(value->removeEntry());
        EXPECT_FALSE(value->writeEntry(core::create_memory_file().detach()));
        EXPECT_FALSE(value->entryExists());
        EXPECT_EQ(core::null_guid, value->entryVersion());
        // Returns nothing, so the empty call list after the loop is its check.
        value->setEntryVersion(some_version);
    }
    EXPECT_TRUE(storage_->calls.empty());
}

// Nothing is shared between the two contents but the owner and the number, and both ask the
// storage about the same entry.
TEST_F(MDContentTest, TwoContentsOfOneOwnerAndNumberNameOneEntry) {
    auto first = content(owner_, 4);
    auto second = content(owner_, 4);
    EXPECT_EQ(first->url().text(), second->url().text());
    storage_->exists = true;
    EXPECT_TRUE(first->entryExists());
    EXPECT_TRUE(second->entryExists());
    EXPECT_EQ(storage_->calls[0], storage_->calls[1]);
    EXPECT_NE(content(owner_, 5)->url().text(), first->url().text());
}

TEST_F(MDContentTest, TheMainPartsContentsReachTheConfigurationsStorage) {
    auto main = core::query_interface<IConfigurationMainObject>(root_->findPart(CLSID_MDMainPart));
    ASSERT_TRUE(main);
    // The main part's id is not fixed by the fixture, so the name is built from the live object;
    // the parent configurations are kept under number 4.
    const std::string entryName =
        core::to_utf8(core::to_string(core::query_interface<IMDObject>(main.get())->id())) + ".4";
    bool loaded = true;
    MDContentOut parents;
    // No object was prepared in the storage, so the load answers false and resets the flag, while
    // the save below still answers true.
    EXPECT_FALSE(main->loadParentConfigurations(parents, some_class, &loaded));
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(main->saveParentConfigurations());
    const std::vector<std::string> expected = {
        "loadObject(" + entryName + ", " + core::to_utf8(core::to_string(some_class)) + ", flag)",
        "saveObject(" + entryName + ")"};
    EXPECT_EQ(expected, storage_->calls);
}

TEST_F(MDContentTest, ContentTypeMakesUnattachedContents) {
    core::InterfacePtr<core::IType> type = core::Type(MDContentTypeId).getIType();
    ASSERT_TRUE(type);
    auto value = type->createIValue().query<IMDContent>();
    ASSERT_TRUE(value);
    EXPECT_TRUE(value->url().empty());
    // A content value does not offer serialization through this interface.
    EXPECT_FALSE(value.query<core::ISerializableObject>());
}

// ---- text content ----

core::InterfacePtr<core::IFile> utf8_file(const std::u16string& text) {
    auto file = core::create_memory_file();
    const std::string bytes = core::to_utf8(text);
    file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing leaves the position at the end; without the rewind a load would find nothing to
    // read.
    file->seek(0, core::seek_begin);
    return file;
}

class TextContentTest : public test_support::StartedModuleTest {
protected:
    core::InterfacePtr<ITextContent> newText() { return process_->createObject<ITextContent>(CLSID_TextContent); }
};

TEST_F(TextContentTest, LoadReadsBlocksOfUnitsEachCutAtItsZero) {
    // The lengths 1023 and 1024 sit at the edge of a block. The Cyrillic text has 1500 units but
    // takes 3000 bytes in UTF-8, so it shows that blocks are counted in units, not bytes.
    const std::u16string a1023(1023, u'a'), a1024(1024, u'b'), cyrillic(1500, u'ж');
    std::u16string zeroed(1500, u'x');
    // Units 10 to 1023 are lost with the rest of the first block, while the second block's 476
    // units are kept, which leaves 486 in all.
    zeroed[10] = u'\0';
    // The first block is full and has no zero; the second is cut after "z", so 1025 units remain.
    std::u16string zeroedLater = std::u16string(1024, u'y') + u"z" + std::u16string(1, u'\0') + u"lost";
    struct Case {
        std::u16string file;
        std::u16string text;
    };
    const Case cases[] = {
        {u"", u""},
        {a1023, a1023},
        {a1024, a1024},
        {cyrillic, cyrillic},
        {zeroed, zeroed.substr(0, 10) + zeroed.substr(1024)},
        {zeroedLater, std::u16string(1024, u'y') + u"z"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto text = newText();
        // Loading must replace this text, even when the file is empty.
        text->setText(u"before");
        core::query_interface<IFilePersistent>(text.get())->load(utf8_file(cases[i].file).get());
        EXPECT_EQ(cases[i].text, *text->text()) << "case " << i;
    }
}

TEST_F(TextContentTest, SaveLeavesTheFileUntouched) {
    auto text = newText();
    text->setText(u"held");
    auto file = utf8_file(u"on file");
    // A position in the middle shows that save neither writes nor seeks: it stays at 3, and the
    // size stays at the 7 bytes of "on file".
    file->seek(3, core::seek_begin);
    core::query_interface<IFilePersistent>(text.get())->save(file.get());
    EXPECT_EQ(3u, file->position());
    EXPECT_EQ(7u, file->size());
    auto again = newText();
    file->seek(0, core::seek_begin);
    core::query_interface<IFilePersistent>(again.get())->load(file.get());
    EXPECT_EQ(u"on file", *again->text());
}

// ---- the common base of content objects ----

class RecordingSite final : public core::Implements<IConfigStorageSite> {
public:
    // A count rather than a flag, so that a repeated detach is noticed as well as a missing one.
    int detached = 0;
    void detach() override { ++detached; }
};

// Reads the count from what release returns; the added reference is given back, so the object is
// left as it was.
uint32_t references(core::IUnknown* object) {
    object->addRef();
    return object->release();
}

TEST_F(TextContentTest, ItsSiteIsDetachedOnceWhenTheLastReferenceGoes) {
    core::InterfacePtr<RecordingSite> site(new RecordingSite());
    auto text = newText();
    core::query_interface<IConfigStorageClient>(text.get())->setSite(site.get());
    EXPECT_EQ(0, site->detached);
    // One reference is the test's and one is the text's: setting a site takes a reference and does
    // not detach it.
    EXPECT_EQ(2u, references(site.get()));
    text = nullptr;
    EXPECT_EQ(1, site->detached);
    EXPECT_EQ(1u, references(site.get()));
}

TEST_F(TextContentTest, ANewLinkOrSiteReleasesThePreviousOne) {
    core::InterfacePtr<RecordingSite> first(new RecordingSite()), second(new RecordingSite());
    auto text = newText();
    auto owner = core::query_interface<IContentOwner>(text.get());
    auto client = core::query_interface<IConfigStorageClient>(text.get());
    // Any object will do as the owner link; the recording site is used because its references and
    // detaches can be counted.
    owner->setOwner(first.get());
    owner->setOwner(second.get());
    EXPECT_EQ(1u, references(first.get()));
    EXPECT_EQ(second.get(),
              static_cast<RecordingSite*>(core::query_interface<IConfigStorageSite>(owner->owner()).get()));
    // The storage's site is detached when another takes its place.
    client->setSite(first.get());
    client->setSite(second.get());
    // It was replaced twice, once as owner and once as site, yet detached once: dropping an owner
    // link only releases it.
    EXPECT_EQ(1, first->detached);
    EXPECT_EQ(1u, references(first.get()));
    // These pointers also hold the text, so they have to go before clearing text can end its life.
    owner = nullptr;
    client = nullptr;
    text = nullptr;
    EXPECT_EQ(1, second->detached);
}

TEST_F(TextContentTest, DestroyDetachesTheSiteAndLetsGoOfBothLinks) {
    core::InterfacePtr<RecordingSite> site(new RecordingSite()), linked(new RecordingSite());
    auto text = newText();
    core::query_interface<IContentOwner>(text.get())->setOwner(linked.get());
    core::query_interface<IConfigStorageClient>(text.get())->setSite(site.get());
    auto lifetime = core::query_interface<IContentLifetime>(text.get());
    // Both links are released while the text itself is still held, so cleaning up does not wait
    // for the last reference.
    lifetime->destroy();
    EXPECT_EQ(1, site->detached);
    EXPECT_EQ(1u, references(site.get()));
    EXPECT_EQ(1u, references(linked.get()));
    lifetime = nullptr;
    text = nullptr;
    // The text's own end must find the site already gone and not detach it a second time.
    EXPECT_EQ(1, site->detached);
}

}  // namespace

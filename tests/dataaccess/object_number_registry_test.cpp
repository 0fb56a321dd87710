// The object-number registry: names and numbers, read-only registries, the list file and purge.
#include "dataaccess/object_number_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/exception.h"
#include "schema/db_field.h"
#include "schema/db_schema.h"
#include "schema/db_table.h"

namespace {

using namespace korvane;

constexpr core::GUID id1 = core::make_guid("{11111111-0000-0000-0000-000000000001}");
constexpr core::GUID id2 = core::make_guid("{22222222-0000-0000-0000-000000000002}");
constexpr core::GUID id3 = core::make_guid("{33333333-0000-0000-0000-000000000003}");

// Each test works in a temporary directory of its own. open() makes a fresh registry over that
// directory, so when a test opens a second one, what it knows of the first one's names has come
// from the files on disk.
class ObjectNumberRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "k5names-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        base_ = core::URL::fromNativePath(dir_.string() + "/");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    core::InterfacePtr<ObjectNumberRegistry> open(bool writable) {
        auto registry = core::InterfacePtr<ObjectNumberRegistry>(new ObjectNumberRegistry());
        registry->init(base_, writable);
        return registry;
    }
    // On a writable registry nameOf gives an unknown pair of id and purpose the next number, so
    // calling this helper changes the registry; some tests call it just for that and ignore the
    // result.
    core::wstring name(IObjectNumbers& registry, const core::GUID& id, const core::wstring& purpose) {
        core::wstring out;
        registry.nameOf(out, id, purpose);
        return out;
    }
    void writeMain(const std::string& text) { std::ofstream(dir_ / "DBNames") << text; }

    std::filesystem::path dir_;
    core::URL base_;
};

TEST_F(ObjectNumberRegistryTest, NumbersAndNames) {
    auto registry = open(true);
    EXPECT_EQ(name(*registry, id1, u"P"), u"P1");
    EXPECT_EQ(name(*registry, id2, u"Q"), u"Q2");
    // For the null id the name is the bare purpose with no number attached, yet the pair has a
    // number like the others, 3 here.
    EXPECT_EQ(name(*registry, core::null_guid, u"Root"), u"Root");
    EXPECT_EQ(registry->numberOf(core::null_guid, u"Root"), 3u);
    EXPECT_EQ(registry->numberOf(id1, u"p"), 1u);  // purposes ignore letter case
    ObjectNumberEntry entry;
    registry->entryOf(entry, id2, u"Q");
    EXPECT_EQ(entry.name, u"Q2");
    EXPECT_EQ(entry.number, 2u);
    // The key is the id together with the purpose: id1 already holds 1 under P, but under Other it
    // is a new pair and gets 4, the number after Root's 3.
    EXPECT_EQ(name(*registry, id1, u"Other"), u"Other4");
}

TEST_F(ObjectNumberRegistryTest, ReadOnlyRegistriesAddNothingAndWriteNothing) {
    auto registry = open(false);
    EXPECT_EQ(name(*registry, id1, u"P"), u"");
    EXPECT_EQ(registry->numberOf(id1, u"P"), 0u);
    // The entry starts with a name and a number so the checks show that entryOf overwrites both
    // when it finds nothing, rather than leaving old values behind.
    ObjectNumberEntry entry{u"x", 9};
    registry->entryOf(entry, id1, u"P");
    EXPECT_EQ(entry.name, u"");
    EXPECT_EQ(entry.number, 0u);
    registry->save();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "DBNames.New"));
}

TEST_F(ObjectNumberRegistryTest, SaveCommitLoadAndDiscard) {
    {
        auto registry = open(true);
        name(*registry, id1, u"P");
        name(*registry, id2, u"Q");
        // save() writes the list to DBNames.New, and commit() then makes it the list that the next
        // registry reads. A list saved but not committed can still be dropped with discard(), as
        // the second half does.
        registry->save();
        EXPECT_TRUE(std::filesystem::exists(dir_ / "DBNames.New"));
        registry->commit();
        EXPECT_FALSE(std::filesystem::exists(dir_ / "DBNames.New"));
        registry->commit();  // nothing new to commit: no error
    }
    auto again = open(true);
    EXPECT_EQ(again->lastNumber(), 2u);
    // The lookup ignores letter case, but the name keeps the case in which the purpose was stored,
    // so q gives Q2.
    EXPECT_EQ(name(*again, id2, u"q"), u"Q2");
    EXPECT_EQ(name(*again, id3, u"R"), u"R3");
    again->save();
    again->discard();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "DBNames.New"));
}

TEST_F(ObjectNumberRegistryTest, ReadsOlderAndNewerListsAndNeverReusesANumber) {
    // A stored counter below a number in use, and items this reader does not know.
    writeMain(
        "{1,{2,{11111111-0000-0000-0000-000000000001,\"P\",5,\"extra\"},"
        "{22222222-0000-0000-0000-000000000002,\"Q\",2}},\"more\"}");
    auto registry = open(true);
    EXPECT_EQ(name(*registry, id1, u"P"), u"P5");
    // The stored counter says 2 while P holds 5, so the registry counts from the highest number in
    // use and the next new pair gets 6.
    EXPECT_EQ(registry->lastNumber(), 5u);
    EXPECT_EQ(registry->numberOf(id3, u"R"), 6u);
    writeMain("{1,{");
    EXPECT_THROW(open(true), core::Exception);
}

// A list whose counter stands behind the numbers its entries hold (written by hand, or left by an
// older writer): the pairs added afterwards get names of their own, never the name of a stored
// object, so no two objects ever share a table or field name.
TEST_F(ObjectNumberRegistryTest, ACounterBehindTheStoredNumbersGivesNoStoredNameAgain) {
    // The counter 2 is below both stored numbers. Counting on from it would hand out T3, T4, T5
    // and T6, and two of those names already belong to id1 and id2; starting above 5 gives T6 to
    // T9.
    writeMain(
        "{1,{2,{11111111-0000-0000-0000-000000000001,\"T\",3},"
        "{22222222-0000-0000-0000-000000000002,\"T\",5}}}");
    auto registry = open(true);
    core::wstring added;
    for (uint8_t i = 1; i <= 4; ++i) {
        core::GUID id = core::make_guid("{44444444-0000-0000-0000-000000000000}");
        id.Data4[7] = i;
        added += name(*registry, id, u"T") + u" ";
    }
    EXPECT_EQ(added, u"T6 T7 T8 T9 ");
    EXPECT_EQ(name(*registry, id1, u"T"), u"T3");
    EXPECT_EQ(name(*registry, id2, u"T"), u"T5");
}

TEST_F(ObjectNumberRegistryTest, PurgeForgetsNamesTheSchemaNoLongerUses) {
    auto registry = open(true);
    const core::wstring kept = name(*registry, id1, u"Goods");   // Goods1
    const core::wstring field = name(*registry, id2, u"Fld");    // Fld2
    const core::wstring gone = name(*registry, id3, u"Orders");  // Orders3
    const core::wstring root = name(*registry, core::null_guid, u"Root");

    auto schema = DBSchema::create();
    auto table = DBTable::create();
    table->setName(kept);
    auto f = DBField::create();
    // The registry's name is Fld2; the upper-case spelling checks that purge compares schema names
    // without regard to letter case.
    f->setName(u"FLD2");
    table->addField(f.get());
    schema->addTable(table.get());
    // Orders3 is neither a table nor a field of this schema, so its pair goes. Root is not in the
    // schema either but stays, still number 4 after the reload.
    registry->purge(schema.get());
    registry->save();
    registry->commit();

    auto reloaded = open(true);
    EXPECT_EQ(reloaded->numberOf(id1, u"Goods"), 1u);
    EXPECT_EQ(reloaded->numberOf(id2, u"Fld"), 2u);
    EXPECT_EQ(reloaded->numberOf(core::null_guid, u"Root"), 4u);
    // The purged pair comes back with a new number, above every number given out before.
    EXPECT_EQ(reloaded->numberOf(id3, u"Orders"), 5u);
    (void)gone;
    (void)root;
}

TEST(ObjectNumberRegistryClass, CreatedByItsClassRecordPlainOrAggregated) {
    core::InterfacePtr<IObjectNumbers> plain;
    EXPECT_EQ(core::create_instance<ObjectNumberRegistry>(nullptr, IObjectNumbers::iid, plain.putVoid()), core::S_OK);
    EXPECT_TRUE(plain);
    // A null place for the result is answered with E_POINTER instead of being written through.
    EXPECT_EQ(core::create_instance<ObjectNumberRegistry>(nullptr, IObjectNumbers::iid, nullptr), core::E_POINTER);
}

}  // namespace

// The infobase list "ib.lst": entries, uniqueness, the lock files and their holders, in this
// process and against a child process.
#include "infobase/infobase_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "fakes/marked_messages.h"
#include "infobase/infobase_exception.h"
#include "infobase_child.h"
#include "infobase_test_support.h"
#include "platform/core/guid_text.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/settings.h"
#include "platform/core/value.h"

using namespace korvane;

namespace {

// Exercises the list of infobases stored in ib.lst: entries are put, found, replaced and removed
// through IInfoBaseList, and the file's bytes are compared where a refused change must leave them
// alone. The fixture points the Dir/AppData setting at a temporary directory before it makes the
// list object, so the list file and the per-infobase lock directories land there. The last tests
// start a child process that holds a lock or rewrites the list, and kill it to see what remains.
constexpr core::GUID id_a = core::make_guid("{00000000-0000-0000-0000-00000000000A}");
constexpr core::GUID id_b = core::make_guid("{00000000-0000-0000-0000-00000000000B}");
constexpr core::GUID id_c = core::make_guid("{00000000-0000-0000-0000-00000000000C}");

// Holds a fresh directory and list object for each test. The setting lives outside the fixture, so
// TearDown removes it again; otherwise a later test would inherit a path to a directory that is
// gone. SetUp does not create ib.lst, which lets a test check the state before the first write.
class InfoBaseListTest : public ::testing::Test {
protected:
    void SetUp() override {
        appData_ = dir_.path() / "app";
        core::current_settings()->set(u"Dir/AppData", core::null_guid,
                                      core::Value(core::from_utf8(appData_.string() + "/")));
        list_ = core::make_object<InfoBaseList, IInfoBaseList>();
        ASSERT_TRUE(list_);
    }
    void TearDown() override { core::current_settings()->remove(u"Dir/AppData", core::null_guid); }

    std::filesystem::path listFile() const { return appData_ / "ib.lst"; }
    std::string listText() const {
        std::ifstream in(listFile(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Replaces the whole file with the given bytes, bypassing the list object. The directory is
    // created first because no put may have run yet, and the temporary stream closes at the end of
    // its statement, so the bytes are written out before the list reads them.
    void writeListText(const std::string& text) {
        std::filesystem::create_directories(appData_);
        std::ofstream(listFile(), std::ios::binary) << text;
    }
    // Returns the names in the order the list reports them, which lets tests check position as
    // well as content.
    std::vector<core::wstring> names() {
        std::vector<core::wstring> result;
        for (const InfoBaseListEntry& entry : list_->getInfoBases()) result.push_back(entry.name);
        return result;
    }
    // The code of the infobase error the call raises, or 0.
    template <class F>
    static int errorCode(F&& call) {
        // Only infobase errors become a number. Any other exception passes through and fails the
        // test instead of looking like success.
        try {
            call();
        } catch (const InfoBaseException& e) {
            return e.code();
        }
        return 0;
    }

    infobase_test::TempDir dir_;
    std::filesystem::path appData_;
    core::InterfacePtr<IInfoBaseList> list_;
};

TEST_F(InfoBaseListTest, NoFileIsAnEmptyListAndTheFirstPutCreatesIt) {
    // Reading a missing list gives no entries and must not create the file as a side effect; the
    // first put does that.
    EXPECT_TRUE(list_->getInfoBases().empty());
    EXPECT_FALSE(std::filesystem::exists(listFile()));
    list_->putInfoBase({u"Trade", u"File=\"/data/trade\";Usr=\"admin\";", id_a});
    ASSERT_TRUE(std::filesystem::exists(listFile()));
    const std::vector<InfoBaseListEntry> entries = list_->getInfoBases();
    ASSERT_EQ(1u, entries.size());
    // Kept in the short form: the user part is not stored.
    EXPECT_EQ((InfoBaseListEntry{u"Trade", u"File=\"/data/trade\";", id_a}), entries[0]);
    const std::string text = listText();
    // The list opens with its entry count, so one entry makes the text begin its list with "{1,".
    EXPECT_NE(std::string::npos, text.find("{1,")) << text;
    EXPECT_NE(std::string::npos, text.find("Trade")) << text;
}

TEST_F(InfoBaseListTest, BlankNameWithNullIdChangesNothing) {
    // A name of nothing but spaces and a tab, with a null id, is ignored without an error, and no
    // file is written.
    list_->putInfoBase({u"  \t", u"File=\"/x\"", core::null_guid});
    EXPECT_FALSE(std::filesystem::exists(listFile()));
}

TEST_F(InfoBaseListTest, PutOfAListedIdReplacesInPlace) {
    list_->putInfoBase({u"A", u"File=\"/a\"", id_a});
    list_->putInfoBase({u"B", u"File=\"/b\"", id_b});
    list_->putInfoBase({u"C", u"File=\"/c\"", id_c});
    // The id decides what is replaced: B2 takes the middle place of B with a new name and
    // connection string, and is not appended after C.
    list_->putInfoBase({u"B2", u"File=\"/b2\"", id_b});
    EXPECT_EQ((std::vector<core::wstring>{u"A", u"B2", u"C"}), names());
    EXPECT_EQ(u"File=\"/b2\";", list_->getInfoBase(id_b).connectionString);
    list_->removeInfoBase(id_b);
    EXPECT_EQ((std::vector<core::wstring>{u"A", u"C"}), names());
}

TEST_F(InfoBaseListTest, ClashesAreRefusedAndLeaveTheFile) {
    list_->putInfoBase({u"Trade", u"File=\"/data/Trade\"", id_a});
    const std::string before = listText();
    const struct {
        const char* what;
        InfoBaseListEntry entry;
    } cases[] = {
        {"name in other letter case", {u"TRADE", u"File=\"/other\"", id_b}},
        {"same File ignoring case", {u"Other", u"File=\"/DATA/trade\"", id_b}},
    };
    // Both entries carry id_b, which is not listed, so each counts as a new entry that clashes
    // with id_a and not as its replacement. One clash is by name, the other by File, and both
    // ignore letter case.
    for (const auto& c : cases) {
        EXPECT_EQ(3, errorCode([&] { list_->putInfoBase(c.entry); })) << c.what;
        EXPECT_EQ(before, listText()) << c.what;
    }
    try {
        list_->putInfoBase(cases[0].entry);
    } catch (const InfoBaseException& e) {
        // The text is the bare message of code 3, with no argument line after it.
        EXPECT_EQ(u"M67", e.text());
    }
}

TEST_F(InfoBaseListTest, SameInfoBaseComparesFileSrvrAndRef) {
    const struct {
        const char16_t* a;
        const char16_t* b;
        bool same;
    } cases[] = {
        {u"File=\"/d/x\"", u"file=\"/D/X\";Usr=u", true},
        {u"File=\"/d/x\"", u"File=\"/d/y\"", false},
        {u"Srvr=\"s\";Ref=\"r\"", u"Srvr=\"S\";Ref=\"R\"", true},
        {u"Srvr=\"s\";Ref=\"r\"", u"Srvr=\"s\";Ref=\"q\"", false},
        {u"Usr=u", u"Usr=v", true},
    };
    // The user part plays no role in the comparison. That is why "Usr=u" and "Usr=v" count as the
    // same infobase: neither has a File, Srvr or Ref that could differ.
    for (const auto& c : cases)
        EXPECT_EQ(c.same, InfoBaseList::sameInfoBase(c.a, c.b)) << core::to_utf8(c.a) << " / " << core::to_utf8(c.b);
    list_->putInfoBase({u"X", u"File=\"/d/x\"", id_a});
    EXPECT_EQ(id_a, list_->findInfoBase(u"File=\"/D/x\"").id);
    // A search that finds nothing returns an empty entry and raises no error, for a connection
    // string as for an id.
    EXPECT_TRUE(list_->findInfoBase(u"File=\"/d/z\"").isEmpty());
    EXPECT_TRUE(list_->getInfoBase(id_c).isEmpty());
}

TEST_F(InfoBaseListTest, RemovingAnUnlistedIdRewritesTheListUnchanged) {
    list_->putInfoBase({u"A", u"File=\"/a\"", id_a});
    const std::string before = listText();
    // An id that is not listed is no error, and the file must come out with identical bytes.
    list_->removeInfoBase(id_b);
    EXPECT_EQ(before, listText());
}

TEST_F(InfoBaseListTest, ExtraItemsAreSkippedAndADamagedListReadsEmpty) {
    // A list as a later version might write it: extra items inside an entry, and a count that is
    // only a hint.
    const auto listWith = [](unsigned count, bool extraItems) {
        // Builds a list text by hand in the order count, then per entry name, connection string
        // and id. The count is a parameter so that it can disagree with the two entries written,
        // and extra items go after the id, where a reader that knows three items has to skip them.
        core::ListOutStream out;
        out.putBeginOfList();
        out.put(count);
        for (const auto& [name, id] : {std::pair{u"A", id_a}, std::pair{u"B", id_b}}) {
            out.putBeginOfList();
            out.put(core::wstring_view(name));
            out.put(u"File=\"/" + core::wstring(name) + u"\";");
            out.put(id);
            if (extraItems) {
                out.put(u"later");
                out.put(7);
            }
            out.putEndOfList();
        }
        out.putEndOfList();
        return core::to_utf8(out.text());
    };
    writeListText(listWith(2, true));
    EXPECT_EQ((std::vector<core::wstring>{u"A", u"B"}), names());
    // The stated count must neither size a buffer nor bound the loop. With 4000000000 the reader
    // still has to stop after two entries at the end of the list, and with 0 below it still has to
    // read both.
    writeListText(listWith(4000000000u, false));
    EXPECT_EQ((std::vector<core::wstring>{u"A", u"B"}), names());
    writeListText(listWith(0, false));
    EXPECT_EQ((std::vector<core::wstring>{u"A", u"B"}), names());
    const std::string whole = listWith(2, false);
    // Half of the text could still hold a whole first entry, but the reader gives back nothing
    // rather than a part of the list.
    writeListText(whole.substr(0, whole.size() / 2));
    EXPECT_TRUE(list_->getInfoBases().empty());
}

TEST_F(InfoBaseListTest, ADamagedListIsNeverRewritten) {
    // A list that cannot be read whole reads as empty, but a change would write that empty list
    // over every infobase the file still names: the change is refused, naming the file, and the
    // file keeps its bytes. An empty file is no list yet, not a damaged one.
    core::ListOutStream out;
    out.putBeginOfList();
    out.put(2u);
    for (const auto& [name, id] : {std::pair{u"A", id_a}, std::pair{u"B", id_b}}) {
        out.putBeginOfList();
        out.put(core::wstring_view(name));
        out.put(u"File=\"/" + core::wstring(name) + u"\";");
        out.put(id);
        out.putEndOfList();
    }
    out.putEndOfList();
    const std::string whole = core::to_utf8(out.text());
    // The reasons are compared word for word, position included. Position 59 follows from the
    // exact text built above, so a change to an entry's name or connection string there moves it.
    const struct {
        const char* what;
        std::string bytes;
        const char16_t* reason;
    } damaged[] = {
        {"cut in half", whole.substr(0, whole.size() / 2),
         u"Brace list error: the end of the list was expected (at position 59)"},
        {"not a list", "ib.lst of another program", u"Brace list error: a list was expected (at position 0)"},
    };
    // Each way of changing the list is tried: a new entry, a replacement and a removal. The calls
    // are stored as functions so that each one can run against each kind of damage.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"put",
         [&] {
             list_->putInfoBase({u"C", u"File=\"/c\"", id_c});
         }},
        {"put of a listed id",
         [&] {
             list_->putInfoBase({u"A", u"File=\"/a2\"", id_a});
         }},
        {"remove", [&] { list_->removeInfoBase(id_a); }},
    };
    // The error passes on as the brace-list error it is: no infobase code, since code 3 tells the
    // caller of a name clash, which a damaged list is not.
    for (const auto& d : damaged) {
        for (const auto& [change, call] : changes) {
            // The damaged bytes are written anew before each change, so one change cannot affect
            // the outcome of the next.
            writeListText(d.bytes);
            // Stays empty if the call raises nothing, and the comparison below then fails.
            core::wstring text;
            try {
                call();
            } catch (const InfoBaseException& e) {
                ADD_FAILURE() << "infobase code " << e.code() << ", " << d.what << ", " << change;
            } catch (const core::ListStreamException& e) {
                text = e.text();
            }
            // The message gives the full path of the list file and then, in parentheses, the
            // reader's own reason with its position.
            EXPECT_EQ(u"M710 " + core::from_utf8(listFile().string()) + u" (" + d.reason + u")", text)
                << d.what << ", " << change;
            EXPECT_EQ(d.bytes, listText()) << d.what << ", " << change;
        }
    }
    writeListText("");
    list_->putInfoBase({u"C", u"File=\"/c\"", id_c});
    EXPECT_EQ((std::vector<core::wstring>{u"C"}), names());
}

TEST_F(InfoBaseListTest, DirectoryOfAnInfoBase) {
    // The id is not in the list, yet the call succeeds and creates the directory, which is named
    // by the text of the id under the application data directory.
    const core::URL url = list_->infoBaseDirectory(id_a);
    EXPECT_TRUE(url.endsWithSeparator());
    EXPECT_TRUE(std::filesystem::is_directory(appData_ / core::to_utf8(core::to_string(id_a))));
}

TEST_F(InfoBaseListTest, HoldersInThisProcess) {
    // Locking an unlisted id yields a null pointer, not an error, so a caller has to test the
    // result.
    EXPECT_FALSE(list_->lockInfoBase(id_a)) << "not listed";
    list_->putInfoBase({u"A", u"File=\"/a\"", id_a});
    auto first = list_->lockInfoBase(id_a);
    // A second lock in the same process returns the same object. Each pointer counts as a holder,
    // so the lock lasts until both are released.
    auto second = list_->lockInfoBase(id_a);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    const auto lockFile = appData_ / core::to_utf8(core::to_string(id_a)) / "Z7k5.lck";
    EXPECT_TRUE(std::filesystem::exists(lockFile));
    EXPECT_EQ(4, errorCode([&] { list_->removeInfoBase(id_a); }));
    // A held infobase can be neither removed nor replaced, even when the put changes just the name
    // and keeps the connection string.
    EXPECT_EQ(4, errorCode([&] { list_->putInfoBase({u"A2", u"File=\"/a\"", id_a}); }));
    first = nullptr;
    EXPECT_EQ(4, errorCode([&] { list_->removeInfoBase(id_a); })) << "one holder is left";
    second = nullptr;
    // Releasing the last pointer deletes the lock file, after which the put and the removal below
    // go through. The removal also deletes the infobase's directory.
    EXPECT_FALSE(std::filesystem::exists(lockFile));
    list_->putInfoBase({u"A2", u"File=\"/a\"", id_a});
    list_->removeInfoBase(id_a);
    EXPECT_TRUE(list_->getInfoBases().empty());
    EXPECT_FALSE(std::filesystem::exists(lockFile.parent_path()));
}

TEST_F(InfoBaseListTest, AHolderInAnotherProcessKeepsTheInfoBase) {
    list_->putInfoBase({u"Shared", u"File=\"/shared\"", infobase_test::InfoBaseChild::listed_id});
    {
        infobase_test::InfoBaseChild child(infobase_test::InfoBaseChild::Action::hold_infobase_lock, appData_.string());
        // Waits for the child to report before going on; without it the checks could run before
        // the child holds the lock.
        ASSERT_EQ("ok", child.readLine());
        const core::GUID id = infobase_test::InfoBaseChild::listed_id;
        EXPECT_EQ(4, errorCode([&] { list_->removeInfoBase(id); }));
        EXPECT_EQ(4, errorCode([&] { list_->putInfoBase({u"Renamed", u"File=\"/shared\"", id}); }));
        // This process may hold it too: holders share the lock file.
        EXPECT_TRUE(list_->lockInfoBase(id));
        // The holder taken just above was a temporary and is released by now, so the child is the
        // last one left when it is killed.
        child.kill();
    }
    // The child was killed and did not release its lock in order. Anything it left on disk must
    // not count as a living holder, or the infobase could not be removed again.
    list_->removeInfoBase(infobase_test::InfoBaseChild::listed_id);
    EXPECT_TRUE(list_->getInfoBases().empty());
}

// A writer killed at any moment leaves the whole list, the old one or the new: it is written beside
// the file and renamed over it, never cut in place.
TEST_F(InfoBaseListTest, AWriterKilledAtAnyMomentLeavesTheWholeList) {
    // The count and the ids come from the child's own definitions, so both processes work on the
    // same entries.
    const int count = infobase_test::InfoBaseChild::rewritten_count;
    for (int k = 0; k < count; ++k)
        list_->putInfoBase({u"E" + core::from_utf8(std::to_string(k)),
                            u"File=\"/ib" + core::from_utf8(std::to_string(k)) + u"\"",
                            infobase_test::InfoBaseChild::rewritten_id(k)});
    std::vector<std::string> damaged;
    for (int kill = 0; kill < 40; ++kill) {
        {
            // The inner scope ends the child before the list is read, so no writer is active
            // during the check.
            infobase_test::InfoBaseChild child(infobase_test::InfoBaseChild::Action::rewrite_list, appData_.string());
            ASSERT_EQ("ok", child.readLine());
            // The delay runs from 0 to 4000 microseconds in steps of 500, to hit different moments
            // of the rewrite. For example, kill 10 gives 10 % 9 = 1 and waits 500 microseconds.
            std::this_thread::sleep_for(std::chrono::microseconds(500 * (kill % 9)));
            child.kill();
        }
        const std::vector<InfoBaseListEntry> entries = list_->getInfoBases();
        // A list cut short reads as empty, so a wrong entry count reveals the damage. Failures are
        // collected, and the final comparison shows which kills caused them.
        if (entries.size() != static_cast<size_t>(count))
            damaged.push_back("kill " + std::to_string(kill) + ": " + std::to_string(entries.size()) + " entries");
    }
    EXPECT_EQ(damaged, std::vector<std::string>{});
}

}  // namespace

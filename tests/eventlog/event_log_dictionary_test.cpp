// The dictionary of a log: numbers of names, the text of stream 2, reloading after other writers,
// and the translation of filter names.
#include "eventlog/event_log_dictionary.h"

#include <gtest/gtest.h>

#include "event_log_test_log.h"
#include "eventlog/log_mngr_exception.h"
#include "eventlog_test_support.h"
#include "fakes/marked_messages.h"
#include "platform/core/exception.h"

namespace korvane::testing {
namespace {

// The dictionary is built through its init interface and only then queried for the working one.
// Since attach already parses stream 2, damaged text throws here and the caller gets no
// dictionary. The file comes in as a bare pointer, so each test holds its own reference to it for
// as long as it uses the dictionary.
core::InterfacePtr<IEventLogDictionary> dictionary_on(IEventLogFile* file) {
    auto init = core::make_object<EventLogDictionary, IEventLogDictionaryInit>();
    init->attach(file);
    return init.query<IEventLogDictionary>();
}

// Host names are matched without regard to case, and the spelling stored first is the one that
// stays: the second write, from "pc1", finds number 1 instead of adding a number 2.
TEST(EventLogDictionary, OneNumberForEverySpellingOfAHost) {
    TempFolder dir;
    TestLog log(dir.file("Z7k5.log"));
    for (const char16_t* host : {u"PC1", u"pc1"}) {
        log.owner->computer = host;
        log.init()->refresh();
        log.log->writeEvent({u"Ev", event_level_error}, u"", {}, {}, u"");
    }
    // Each section is a count followed by that many items, and an item's number is its place in
    // the list, starting at 1. The empty user and metadata ids take no entry, so their sections
    // stay {0}, and "Ev", written twice, is listed once.
    EXPECT_EQ(
        "{\"Legend\",{\"Users\",{0}},{\"Hosts\",{1,\"PC1\"}},{\"Apps\",{1,\"Designer\"}},"
        "{\"Events\",{1,\"Ev\"}},{\"MDID\",{0}}}",
        log.dictionaryText());
    auto records = log.all();
    ASSERT_EQ(2u, records.size());
    // The second record was written under "pc1" but reads back as "PC1", because the name comes
    // from the dictionary and not from the record's own spelling.
    EXPECT_EQ(u"PC1", records[1].computer);
}

TEST(EventLogDictionary, NumbersOfNamesAndNoNames) {
    TempFolder dir;
    auto file = open_log(dir.file("Z7k5.log"), id_a, log_open_shared);
    auto dictionary = dictionary_on(file.get());
    EventLogNumbers numbers;
    dictionary->namesToNumbers({}, u"", u"", u"", {}, numbers.user, numbers.computer, numbers.application,
                               numbers.event, numbers.metadata);
    EXPECT_EQ(0u, numbers.user + numbers.computer + numbers.application + numbers.event + numbers.metadata);
    EXPECT_EQ("", read_all(stream_of(file.get(), 2).get()));  // nothing added, nothing written

    // All five lists were empty, so every name here becomes number 1 of its own list.
    dictionary->numbersOf(user_1, u"A", u"App", u"E1", object_1, numbers);
    // "B" and "E2" are new and become 2, while "app" matches "App" and keeps 1. The numbers still
    // hold the 1s of the call before, so the zeros expected for user and metadata show that an
    // empty name overwrites its output.
    dictionary->namesToNumbers({}, u"B", u"app", u"E2", {}, numbers.user, numbers.computer, numbers.application,
                               numbers.event, numbers.metadata);
    EXPECT_EQ(0u, numbers.user);
    EXPECT_EQ(2u, numbers.computer);
    EXPECT_EQ(1u, numbers.application);
    EXPECT_EQ(2u, numbers.event);
    EXPECT_EQ(0u, numbers.metadata);
    // Names are written in quotes and ids bare, both in the order of their numbers.
    EXPECT_EQ(
        "{\"Legend\",{\"Users\",{1,0000000a-0000-0000-0000-000000000001}},{\"Hosts\",{2,\"A\","
        "\"B\"}},{\"Apps\",{1,\"App\"}},{\"Events\",{2,\"E1\",\"E2\"}},{\"MDID\",{1,"
        "0000000b-0000-0000-0000-000000000001}}}",
        read_all(stream_of(file.get(), 2).get()));

    core::GUID user, metadata;
    core::wstring computer, application, event;
    dictionary->numbersToNames(1, 2, 1, 1, 1, user, computer, application, event, metadata);
    EXPECT_EQ(user_1, user);
    EXPECT_EQ(u"B", computer);
    EXPECT_EQ(u"App", application);
    EXPECT_EQ(u"E1", event);
    EXPECT_EQ(object_1, metadata);
    // Numbers no list reaches give no names.
    dictionary->numbersToNames(9, 0, 9, 9, 0, user, computer, application, event, metadata);
    EXPECT_TRUE(core::is_null(user) && computer.empty() && application.empty() && event.empty());
}

TEST(EventLogDictionary, NamesAddedByAnotherWriterAreFoundAfterOneReload) {
    TempFolder dir;
    std::string path = dir.file("Z7k5.log");
    auto first = open_log(path, id_a, log_open_shared);
    auto second = open_log(path, id_a, log_open_shared);
    // Both dictionaries must attach before any name is written; otherwise the reader would load H1
    // and H2 at once and no reload would be tested.
    auto reader = dictionary_on(first.get());
    auto writer = dictionary_on(second.get());
    EventLogNumbers numbers;
    writer->numbersOf({}, u"H1", u"", u"", {}, numbers);
    writer->numbersOf({}, u"H2", u"", u"", {}, numbers);

    core::GUID user, metadata;
    core::wstring computer, application, event;
    // The reader's host list is still empty, so number 2 is out of its reach. That miss makes it
    // read stream 2 again, which brings in both hosts.
    reader->numbersToNames(0, 2, 0, 0, 0, user, computer, application, event, metadata);
    EXPECT_EQ(u"H2", computer);
    // A lookup that misses reloads too, so the reader does not add H1 a second time.
    reader->numbersOf({}, u"h1", u"", u"", {}, numbers);
    EXPECT_EQ(1u, numbers.computer);
    EventLogNameLists lists;
    writer->lists(lists);
    EXPECT_EQ((std::set<core::wstring>{u"H1", u"H2"}), lists.computers);
}

TEST(EventLogDictionary, FilterNamesTheDictionaryDoesNotListSelectNothing) {
    TempFolder dir;
    auto file = open_log(dir.file("Z7k5.log"), id_a, log_open_shared);
    auto dictionary = dictionary_on(file.get());
    EventLogNumbers numbers;
    dictionary->numbersOf(user_1, u"PC1", u"App", u"E", {}, numbers);

    EventLogNameLists names;
    // The first id is listed and gives 1; the second is not and is dropped, so the set becomes
    // {1}.
    names.users = {user_1, core::make_guid("{0000000A-0000-0000-0000-000000000099}")};
    // "pc1" finds "PC1" as number 1, and the empty name gives 0, the number carried by records
    // without a computer.
    names.computers = {u"pc1", u""};
    names.applications = {u"Unknown"};
    names.metadata = {core::GUID{}};
    EventLogNumberSets sets;
    dictionary->nameSetsToNumberSets(names.users, names.computers, names.applications, names.events, names.metadata,
                                     sets.users, sets.computers, sets.applications, sets.events, sets.metadata);
    EXPECT_EQ(std::set<uint32_t>{1}, sets.users);
    EXPECT_EQ((std::set<uint32_t>{0, 1}), sets.computers);
    // A filter with only unknown names and a filter with no names at all, as for events below,
    // both end as an empty number set. Whoever uses the sets has to look at the names to tell
    // "nothing matches" from "not filtered".
    EXPECT_TRUE(sets.applications.empty());
    EXPECT_TRUE(sets.events.empty());
    EXPECT_EQ(std::set<uint32_t>{0}, sets.metadata);
    EventLogNumberSets joined;
    // The same translation, taking and filling whole structures, must agree with the call that
    // takes each list separately.
    dictionary->numberSetsOf(names, joined);
    EXPECT_EQ(sets.users, joined.users);
    EXPECT_EQ(sets.computers, joined.computers);
    EXPECT_EQ(sets.metadata, joined.metadata);
}

TEST(EventLogDictionary, NameThatCouldNotBeStoredIsNotKept) {
    TempFolder dir;
    std::string path = dir.file("Z7k5.log");
    {
        auto file = open_log(path, id_a, log_open_shared);
        EventLogNumbers numbers;
        // The name reaches stream 2 during this call, so it outlives the temporary dictionary and
        // the closing of the file.
        dictionary_on(file.get())->numbersOf({}, u"PC1", u"", u"", {}, numbers);
    }
    auto file = open_log(path, id_a, log_open_read_only);
    auto dictionary = dictionary_on(file.get());
    EventLogNumbers numbers;
    // The second attempt is the real check: had the failed first one left PC2 in the list, this
    // one would find it and return a number instead of throwing.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(dictionary->numbersOf({}, u"PC2", u"", u"", {}, numbers), core::FileException) << attempt;
    // A name already listed needs no write, so it gets its number even from a read-only log.
    dictionary->numbersOf({}, u"pc1", u"", u"", {}, numbers);
    EXPECT_EQ(1u, numbers.computer);
}

TEST(EventLogDictionary, DamagedStreamFailsTheAttachAndLeavesNoNames) {
    const char* damaged[] = {
        "{\"Legend\",{\"Hosts\",{0}}}",    // sections out of order
        "{\"Index\",{\"Users\",{0}}}",     // wrong keyword
        "{\"Legend\",{\"Users\",{1,x}}}",  // an item that is no GUID
        "{\"Legend\"",                     // cut short
    };
    for (const char* text : damaged) {
        TempFolder dir;
        auto file = open_log(dir.file("Z7k5.log"), id_a, log_open_shared);
        write_string(stream_of(file.get(), 2).get(), text);
        auto init = core::make_object<EventLogDictionary, IEventLogDictionaryInit>();
        EXPECT_ANY_THROW(init->attach(file.get())) << text;
        EventLogNameLists lists;
        // After a failed attach the object can still be queried, but asking for its lists throws
        // too, so damage is not mistaken for an empty dictionary.
        EXPECT_ANY_THROW(init.query<IEventLogDictionary>()->lists(lists)) << text;
    }
}

// A dictionary text that is not UTF-8 or no brace list is the log's damage, in a message that names
// the file (with the reader's words), not the reader's error alone.
TEST(EventLogDictionary, ADamagedTextNamesTheLogFile) {
    const struct {
        // The byte 0xFF cannot occur in UTF-8, so reading stops at byte 0, before the braces are
        // looked at.
        std::string text;
        const char16_t* words;
    } cases[] = {
        {"\xff{\"Legend\"}", u"invalid UTF-8 text at byte 0"},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        const std::string path = dir.file("Z7k5.log");
        auto file = open_log(path, id_a, log_open_shared);
        write_string(stream_of(file.get(), 2).get(), c.text.c_str());
        auto init = core::make_object<EventLogDictionary, IEventLogDictionaryInit>();
        try {
            init->attach(file.get());
            ADD_FAILURE() << c.text;
        } catch (const LogMngrException& e) {
            EXPECT_EQ(e.code(), 1);
            EXPECT_EQ(e.text(), u"M651 " + core::from_utf8(path) + u" " + c.words);
        }
    }
}

TEST(EventLogDictionary, LaterItemsOfTheStreamAreSkipped) {
    TempFolder dir;
    auto file = open_log(dir.file("Z7k5.log"), id_a, log_open_shared);
    // The byte order mark in front is passed over. The count decides how many items are read, so
    // "more", standing after the one counted host, is ignored, and so is the section that follows
    // "MDID".
    write_string(stream_of(file.get(), 2).get(),
                 "\xEF\xBB\xBF{\"Legend\",{\"Users\",{0}},{\"Hosts\",{1,\"PC9\"},\"more\"},"
                 "{\"Apps\",{0}},{\"Events\",{0}},{\"MDID\",{0}},{\"Later\",{0}}}");
    auto dictionary = dictionary_on(file.get());
    EventLogNameLists lists;
    dictionary->lists(lists);
    EXPECT_EQ(std::set<core::wstring>{u"PC9"}, lists.computers);
    EXPECT_TRUE(lists.users.empty() && lists.applications.empty() && lists.events.empty());
}

}  // namespace
}  // namespace korvane::testing

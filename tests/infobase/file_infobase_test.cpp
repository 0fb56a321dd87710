// The file infobase on real directories: creation and its storages, opening with a locale that
// differs, exclusive and shared modes (also against a second process), log-in and parameters.
#include "infobase/file_infobase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "fakes/marked_messages.h"
#include "infobase/infobase_exception.h"
#include "infobase/infobase_service.h"
#include "infobase/params_files.h"
#include "infobase_child.h"
#include "infobase_test_support.h"
#include "interfaces/db_schema.h"
#include "interfaces/engine_connection.h"
#include "module/module_instance.h"
#include "platform/core/messages.h"
#include "platform/core/object.h"
#include "platform/core/serializable_object.h"
#include "users/user_mngr.h"

using namespace korvane;

namespace {

using infobase_test::error_code;
using infobase_test::file_string;

// Only the names are kept, and they are sorted so that a comparison with an expected list does not
// depend on the order in which the storage lists its files.
std::vector<core::wstring> stored_files(FileInfoBase& infoBase, const char16_t* storage) {
    std::vector<StoredFileEntry> entries;
    infoBase.storage()->listFiles(storage, u"*", entries);
    std::vector<core::wstring> names;
    for (const StoredFileEntry& entry : entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// The returned connection is still open in mode 2. A test that only needs the infobase on disk
// writes "create(dir) = nullptr", which drops the connection at once, so that the next open is not
// made beside it.
core::InterfacePtr<FileInfoBase> create(const infobase_test::TempDir& dir, const std::string& sub = "ib") {
    return InfoBaseService::connectFile(file_string(dir.file(sub), u"Locale=en_US"), 2, u"Config");
}

}  // namespace

// Follows one infobase from creation through release to a second open, then checks that refused
// creations and opens give their own codes.
TEST(FileInfoBase, CreatesTheInfoBaseAndItsStorages) {
    infobase_test::TempDir dir;
    // The test makes neither "missing" nor "ib" itself; the open in mode 2 has to end with the
    // data file in place there.
    const std::string directory = dir.file("missing/ib");
    {
        // The quoted locale has a space on each side. It must be stored as plain "en_US", and the
        // connection string read back below must no longer carry the Locale part.
        auto infoBase = InfoBaseService::connectFile(file_string(directory, u"Locale=\" en_US \""), 2, u"Config");
        EXPECT_TRUE(std::filesystem::exists(directory + "/Z7k5.z7d"));
        // This marker lasts only as long as the creating connection: it is here now and must be
        // gone once that connection is released.
        EXPECT_TRUE(std::filesystem::exists(directory + "/Z7k5.cgr"));
        EXPECT_EQ(2, infoBase->openMode());
        EXPECT_EQ(file_string(directory), infoBase->connectionString());
        for (const char16_t* storage : {u"Config", u"ConfigSave", u"Files"})
            EXPECT_TRUE(stored_files(*infoBase, storage).empty()) << core::to_utf8(storage);
        // Creation fills only "Params" of the four storages looked at. The expected names are in
        // sorted order because stored_files sorts.
        EXPECT_EQ((std::vector<core::wstring>{u"locale.inf", u"log.inf"}), stored_files(*infoBase, u"Params"));
        EXPECT_EQ("en_US", infoBase->params().localeName);
        EXPECT_FALSE(infoBase->logInfo().infoBaseId == core::GUID{});
        EXPECT_EQ(100, infoBase->logInfo().eventLogSetting);
        // An empty schema object is made first and then filled from the stored one, so a
        // successful read shows that creation stored a schema that can be loaded.
        auto schema = create_module_instance<core::ISerializableObject>(CLSID_DBSchema);
        ASSERT_TRUE(schema);
        EXPECT_TRUE(infoBase->storage()->readStoredObject(u"DBSchema", schema.get()));
        // Held by value, because the infobase it came from is released on the next line and the
        // reopened one is compared with it.
        const LogInfo created = infoBase->logInfo();
        infoBase = nullptr;
        EXPECT_FALSE(std::filesystem::exists(directory + "/Z7k5.cgr"));

        // Mode 0 reads back what creation wrote and leaves the marker alone.
        auto reopened = InfoBaseService::connectFile(file_string(directory), 3, u"Z7K5");
        // The open asked for mode 3, yet the connection reports 0.
        EXPECT_EQ(0, reopened->openMode());
        EXPECT_EQ(created, reopened->logInfo());
        EXPECT_EQ("en_US", reopened->params().localeName);
        EXPECT_FALSE(std::filesystem::exists(directory + "/Z7k5.cgr"));
    }
    // A locale of blanks only, a missing one and an unknown one are all refused with the same
    // code, 2.
    const struct {
        const char16_t* rest;
        int32_t code;
    } bad[] = {{u"Locale=\"  \"", 2}, {u"", 2}, {u"Locale=xx_NOPE", 2}};
    for (const auto& c : bad) {
        EXPECT_EQ(c.code,
                  error_code([&] { InfoBaseService::connectFile(file_string(dir.file("bad"), c.rest), 2, u""); }))
            << core::to_utf8(c.rest);
        // A refused creation must leave no marker. The rows share one directory, so a marker left
        // by an earlier row would be seen by the later ones too.
        EXPECT_FALSE(std::filesystem::exists(dir.file("bad/Z7k5.cgr")));
    }
    // An empty File and an absent one both give 1, a server string given to connectInfoBase gives
    // 15, and mode 0 on a directory without an infobase gives 5 instead of creating one.
    EXPECT_EQ(1, error_code([&] { InfoBaseService::connectFile(u"File=\"\";Locale=en_US", 2, u""); }));
    EXPECT_EQ(1, error_code([&] { InfoBaseService::connectFile(u"Usr=u", 0, u""); }));
    EXPECT_EQ(15, error_code([&] { InfoBaseService::connectInfoBase(u"Srvr=s;Ref=r", 0, u""); }));
    EXPECT_EQ(5, error_code([&] { InfoBaseService::connectFile(file_string(dir.file("none")), 0, u""); }));
}

// Mode 0 refuses the mismatch, mode 1 converts the data, and then the same mode 0 open succeeds.
// The refusal has to be checked first, since the conversion removes its cause.
TEST(FileInfoBase, DataLocaleThatDiffersFromLocaleInf) {
    infobase_test::TempDir dir;
    {
        auto infoBase = create(dir);
        InfoBaseParams russian;
        russian.localeName = "ru_RU";
        // Writing through ParamsFiles changes "locale.inf" alone: the file now says ru_RU while
        // the data was created with en_US.
        ParamsFiles(infoBase->paramsStorageURL()).writeLocaleInfo(russian);
    }
    EXPECT_EQ(19, error_code([&] { InfoBaseService::connectFile(file_string(dir.file("ib")), 0, u""); }));
    {
        auto converted = InfoBaseService::connectFile(file_string(dir.file("ib")), 1, u"");
        // Asks the storage itself and not "locale.inf", which said ru_RU before the conversion as
        // well.
        EXPECT_TRUE(converted->storage()->hasLocale("ru_RU"));
    }
    auto opened = InfoBaseService::connectFile(file_string(dir.file("ib")), 0, u"");
    EXPECT_EQ("ru_RU", opened->params().localeName);
}

// Exclusive mode is counted: two begins give 2, the first end returns 1 and keeps the engine
// exclusive, the second brings it back to open. Shared and exclusive mode refuse each other, even
// within one connection.
TEST(FileInfoBase, ExclusiveAndSharedModes) {
    infobase_test::TempDir dir;
    create(dir) = nullptr;
    auto infoBase = InfoBaseService::connectFile(file_string(dir.file("ib")), 0, u"");
    EXPECT_EQ(lodrix::access_open, infoBase->engine()->accessLevel());
    infoBase->beginExclusive();
    EXPECT_EQ(2, infoBase->beginExclusive());
    EXPECT_EQ(lodrix::access_exclusive, infoBase->engine()->accessLevel());
    // The refused call must not disturb the exclusive count, which the next line still finds at 1
    // after one end.
    EXPECT_EQ(13, error_code([&] { infoBase->beginShared(); }));
    EXPECT_EQ(1, infoBase->endExclusive());
    EXPECT_EQ(lodrix::access_exclusive, infoBase->engine()->accessLevel());

    {
        // A second process cannot open the infobase while it is held exclusively.
        infobase_test::InfoBaseChild child(infobase_test::InfoBaseChild::Action::open_infobase, dir.file("ib"));
        EXPECT_EQ("error 11", child.readLine());  // the engine's "busy"
    }
    infoBase->endExclusive();
    EXPECT_EQ(lodrix::access_open, infoBase->engine()->accessLevel());
    // An end without a matching begin returns 0 and does not take the count below zero.
    EXPECT_EQ(0, infoBase->endExclusive());

    EXPECT_EQ(0, infoBase->endShared());
    infoBase->beginShared();
    EXPECT_EQ(lodrix::access_shared, infoBase->engine()->accessLevel());
    EXPECT_EQ(12, error_code([&] { infoBase->beginExclusive(); }));
    infoBase->endShared();
    EXPECT_EQ(lodrix::access_open, infoBase->engine()->accessLevel());

    // While another connection is open, exclusive mode is refused with the engine's text.
    infobase_test::InfoBaseChild child(infobase_test::InfoBaseChild::Action::open_infobase, dir.file("ib"));
    // Waiting for this line makes sure that the child has the infobase open. Without it
    // beginExclusive could run before the child connects and succeed.
    ASSERT_EQ("ok", child.readLine());
    EXPECT_EQ(12, error_code([&] { infoBase->beginExclusive(); }));
    // The refused begin was not counted, so there is nothing to end.
    EXPECT_EQ(0, infoBase->endExclusive());
}

// The whole text of a file reached by URL.
std::string url_text(const core::URL& url) {
    core::InterfacePtr<core::IFile> file;
    core::current_file_system()->open(file, url, core::open_read);
    std::string text;
    // The text is gathered in pieces until a read returns 0. Only the n bytes just read are
    // appended, so a short last piece brings in nothing left from the one before: 600 bytes could
    // come as 256, 256 and 88.
    char buffer[256];
    while (const size_t n = file->read(buffer, sizeof buffer)) text.append(buffer, n);
    return text;
}

// A shorter "locale.inf" written over a longer one in the infobase's "Params" storage is exactly
// what a fresh file of those parameters holds: nothing of the old text stays behind.
TEST(FileInfoBase, AShorterParameterFileLeavesNothingOfTheLongerOne) {
    infobase_test::TempDir dir;
    create(dir) = nullptr;
    auto infoBase = InfoBaseService::connectFile(file_string(dir.file("ib")), 0, u"Z7K5");
    // Setting parameters without a log-in is refused with code 18, so even the built-in user has
    // to log in first.
    infoBase->logIn(u"", u"");
    InfoBaseParams longer = infoBase->params();
    longer.trueName = u"A true value written out at some length";
    longer.dateFormat = u"dd.MM.yyyy";
    infoBase->setParams(longer);
    // Starts from the current parameters, so that the second write differs from the first only in
    // the two cleared texts and is therefore shorter.
    InfoBaseParams reset = infoBase->params();
    reset.trueName.clear();
    reset.dateFormat.clear();
    infoBase->setParams(reset);
    std::filesystem::create_directory(dir.file("fresh"));
    ParamsFiles(core::URL::fromNativePath(dir.file("fresh") + "/")).writeLocaleInfo(reset);
    const std::string fresh = url_text(core::URL::fromNativePath(dir.file("fresh/locale.inf")));
    // Without this check two empty texts would compare equal and the test would pass having
    // compared nothing.
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fresh, url_text(infoBase->paramsStorageURL().combine(u"locale.inf")));
}

// Goes from a connection with nobody logged in, through the built-in user, to stored users. Each
// later connection depends on what the earlier one wrote to the infobase.
TEST(FileInfoBase, LogInAndParameters) {
    infobase_test::TempDir dir;
    create(dir) = nullptr;
    auto infoBase = InfoBaseService::connectFile(file_string(dir.file("ib")), 0, u"Z7K5");
    InfoBaseParams changed = infoBase->params();
    changed.decimalSeparator = u',';
    EXPECT_EQ(18, error_code([&] { infoBase->setParams(changed); }));
    EXPECT_EQ(18, error_code([&] { infoBase->setLogInfo(LogInfo{}); }));
    EXPECT_EQ(18, error_code([&] { infoBase->reloadUserMngr(); }));
    // The kept users manager is handed out as it is, with nobody logged in too: none yet.
    EXPECT_FALSE(infoBase->userMngr());
    // Read from the stored file: the refused setParams must not have written the comma before
    // failing.
    EXPECT_EQ(0, ParamsFiles(infoBase->paramsStorageURL()).readLocaleInfo(nullptr).decimalSeparator);

    // No users: an empty name logs in the built-in user; a second log-in changes nothing.
    infoBase->logIn(u"", u"anything");
    InfoBaseUser user;
    ASSERT_TRUE(infoBase->currentUser(user));
    EXPECT_EQ(core::make_guid("{071523A4-516F-4FCE-BA4B-0D11AB7A1893}"), user.id);
    infoBase->logIn(u"someone", u"else");
    ASSERT_TRUE(infoBase->currentUser(user));
    EXPECT_EQ(core::make_guid("{071523A4-516F-4FCE-BA4B-0D11AB7A1893}"), user.id);
    const std::vector<ActiveUser> active = infoBase->activeUsers();
    // One session only: the second log-in neither replaced the user nor added an entry.
    ASSERT_EQ(1u, active.size());
    EXPECT_EQ(user.id, active[0].userId);

    // The very change refused above is accepted after the log-in. The engine must be back at open
    // access afterwards, so that other connections are not kept out.
    infoBase->setParams(changed);
    EXPECT_EQ(u',', ParamsFiles(infoBase->paramsStorageURL()).readLocaleInfo(nullptr).decimalSeparator);
    EXPECT_EQ(lodrix::access_open, infoBase->engine()->accessLevel());

    // The users of the "Params" storage: names and passwords ignore letter case.
    EXPECT_FALSE(infoBase->userMngr()) << "a log-in keeps no manager";
    // The manager has to be loaded explicitly; until this call userMngr gives null even to a
    // logged-in user.
    infoBase->reloadUserMngr();
    core::InterfacePtr<IUserMngr> users = infoBase->userMngr();
    ASSERT_TRUE(users);
    InfoBaseUser stored;
    stored.id = core::make_guid("{AAAAAAAA-0000-0000-0000-000000000001}");
    stored.name = u"ivan";
    stored.setPassword(u"secret");
    users->write(stored);
    InfoBaseUser hidden;
    hidden.id = core::make_guid("{AAAAAAAA-0000-0000-0000-000000000002}");
    hidden.name = u"robot";
    // Two separate switches: this one keeps the user out of userNames, the next refuses a log-in
    // even with the right password.
    hidden.listed = false;
    hidden.passwordLogin = false;
    hidden.setPassword(u"r");
    users->write(hidden);
    infoBase = nullptr;

    auto second = InfoBaseService::connectFile(file_string(dir.file("ib")), 0, u"Z7K5");
    EXPECT_EQ((std::vector<core::wstring>{u"ivan"}), second->userNames());
    // Now that users are stored, an empty name no longer logs in the built-in user.
    EXPECT_EQ(17, error_code([&] { second->logIn(u"", u"secret"); }));
    // The password is right here and wrong on the next line, yet both give 17, so the code does
    // not tell the reasons apart.
    EXPECT_EQ(17, error_code([&] { second->logIn(u"robot", u"r"); }));
    EXPECT_EQ(17, error_code([&] { second->logIn(u"ivan", u"wrong"); }));
    second->logIn(u"IVAN", u"SECRET");
    ASSERT_TRUE(second->currentUser(user));
    // The name comes back as it was stored, not as it was typed at the log-in.
    EXPECT_EQ(u"ivan", user.name);
    // No configuration with roles can grant the Administration right: the password log-in admits
    // the user to user management and the event log settings.
    second->setLogInfo(LogInfo{});
    second->reloadUserMngr();
    ASSERT_TRUE(second->userMngr());
    second = nullptr;

    // Usr and Pwd in the connection string log the user in during the open, so no logIn call
    // follows.
    auto third = InfoBaseService::connectFile(file_string(dir.file("ib"), u"Usr=\"Ivan\";Pwd=\"Secret\""), 0, u"");
    ASSERT_TRUE(third->currentUser(user));
    EXPECT_EQ(u"ivan", user.name);
    EXPECT_EQ(u"ivan", third->activeUsers().at(0).userName);
}

TEST(FileInfoBase, SessionEventsFollowTheLogSetting) {
    infobase_test::TempDir dir;
    {
        auto infoBase = create(dir);
        infoBase->logIn(u"", u"");
        // Changing a copy of the current settings keeps the other fields, such as the infobase's
        // id, as they were.
        LogInfo everything = infoBase->logInfo();
        everything.eventLogSetting = 0;
        infoBase->setLogInfo(everything);
        ASSERT_TRUE(infoBase->eventLog());
    }
    auto infoBase = InfoBaseService::connectFile(file_string(dir.file("ib")), 0, u"Z7K5");
    ASSERT_TRUE(infoBase->eventLog());
    infoBase->logIn(u"", u"");
    std::vector<EventLogRecord> records;
    infoBase->eventLog()->readForward(0, 100, EventLogFilter{}, records);
    std::vector<core::wstring> ids;
    for (const EventLogRecord& record : records) ids.push_back(record.event.id);
    // The first connection logged out with the setting 0; the second logged in.
    EXPECT_EQ((std::vector<core::wstring>{u"_$Session$_.Finish", u"_$Session$_.Start"}), ids);
}

// A log that a caller keeps after its infobase went refreshes without reaching the infobase: the
// infobase detached it as it closed.
TEST(FileInfoBase, ALogKeptAfterItsInfoBaseClosedReadsNothingOfIt) {
    infobase_test::TempDir dir;
    core::InterfacePtr<IEventLog> kept;
    {
        auto infoBase = create(dir);
        infoBase->logIn(u"", u"");
        LogInfo everything = infoBase->logInfo();
        everything.eventLogSetting = 0;
        infoBase->setLogInfo(everything);
        // This reference outlives the block, while the infobase is released at its end.
        kept = infoBase->eventLog();
        ASSERT_TRUE(kept);
    }
    auto init = kept.query<IEventLogInit>();
    ASSERT_TRUE(init);
    init->refresh();
    std::vector<EventLogRecord> records;
    kept->readForward(0, 100, EventLogFilter{}, records);
    // The log-out at the end of the block was recorded under the setting 0, so the detached log
    // still has something to read.
    EXPECT_FALSE(records.empty());
}

// A damaged event log refuses the open with code 24, whose text names the log file and says to
// move it aside: no session runs unrecorded. The damaged file is not written to, and a log moved
// aside is started anew.
TEST(FileInfoBase, ADamagedEventLogRefusesTheOpen) {
    struct Damage {
        const char* name;
        std::streamoff offset;
        std::string bytes;
    };
    // Each row overwrites four equal bytes, so the number reads the same in either byte order:
    // four 0x7f bytes make 2139062143, far more pages than this small log has.
    const Damage damages[] = {
        {"page count past the file", 16, std::string(4, '\xff')},
        {"free-list head past the pages", 20, std::string(4, '\x7f')},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        infobase_test::TempDir dir;
        // The connection is a temporary that ends with this statement, so the log is closed before
        // its bytes are changed below.
        create(dir)->logIn(u"", u"");
        const std::string log = dir.file("ib") + "/Z7k5.log";
        {
            // Opening for both reading and writing keeps the existing content; for writing alone
            // the file would be emptied first.
            std::fstream file(log, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(damage.offset);
            file.write(damage.bytes.data(), static_cast<std::streamsize>(damage.bytes.size()));
        }
        auto bytes = [&log] {
            std::ifstream file(log, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(file), {});
        };
        // Taken after the damage and before the open, so that the later comparison shows whether
        // the refused open wrote to the file.
        const std::string damaged = bytes();
        // The expected text is built in two steps: message 650 takes the normalized path of the
        // log, and the result goes into the text of code 24.
        const core::wstring refusal = infobase_error_text(
            24, core::format_message(650, {core::from_utf8(std::filesystem::path(log).lexically_normal().string())}));
        // Written out instead of using error_code because the text is checked along with the code.
        // An open that succeeds reaches ADD_FAILURE.
        try {
            InfoBaseService::connectFile(file_string(dir.file("ib")), 0, u"Z7K5");
            ADD_FAILURE() << "opened without its event log";
        } catch (const InfoBaseException& e) {
            EXPECT_EQ(e.code(), 24);
            EXPECT_EQ(e.text(), refusal);
        }
        EXPECT_EQ(bytes(), damaged);
        // Moved aside, the log is started anew.
        std::filesystem::rename(log, log + ".damaged");
        auto infoBase = InfoBaseService::connectFile(file_string(dir.file("ib")), 0, u"Z7K5");
        infoBase->logIn(u"", u"");
        std::vector<EventLogRecord> records;
        // The fresh log must take a record and be readable; what the read returns is not checked.
        EXPECT_NO_THROW(infoBase->eventLog()->writeEvent({u"_$Data$_.New", event_level_note}, u"", {}, {}, u""));
        EXPECT_NO_THROW(infoBase->eventLog()->readForward(0, 10, EventLogFilter{}, records));
    }
}

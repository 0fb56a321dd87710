// The top-level classes end to end in a real file infobase, whose test configuration storage keeps
// the configuration in "Config": one object of each class saved and reloaded, a module's content
// written and read back, and user management decided by the rights tables of real roles.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <thread>

#include "cfgstore/content_object.h"
#include "fakes/fake_config_storage.h"
#include "globalctx/global_context.h"
#include "infobase/file_infobase.h"
#include "infobase/infobase_exception.h"
#include "infobase/infobase_service.h"
#include "infobase/infobase_test_support.h"
#include "interfaces/engine_connection.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/md_script_object.h"
#include "interfaces/rights.h"
#include "interfaces/user_mngr.h"
#include "metadata/core/md_content_object.h"
#include "metadata/metadata_test_support.h"
#include "metadata/test_md_classes.h"
#include "platform/core/container_file.h"
#include "platform/core/file.h"
#include "platform/core/file_system.h"
#include "platform/core/guid_text.h"
#include "platform/core/icontext.h"
#include "platform/core/lock_rank.h"
#include "platform/core/messages.h"
#include "platform/core/packing_filter.h"
#include "platform/core/uuid.h"
#include "platform/host/child_run.h"
#include "platform/host/host_services.h"
#include "support/watched_threads.h"

using namespace korvane;

namespace {

// A content object holding a text.
inline constexpr core::GUID CLSID_TestText = core::make_guid("{6A1D0001-0000-4000-8000-0000000000A0}");
// A content object of the test: the storage keeps it as the entry's object and saves it again.
class TestText final : public ContentObject<core::ISerializableObject> {
public:
    core::wstring text;
    const core::GUID* classId() override { return &CLSID_TestText; }
    void save(core::IOutPersistenceStorage* storage) override {
        storage->stream().putBeginOfList();
        storage->stream().put(text);
        storage->stream().putEndOfList();
    }
    void load(core::IInPersistenceStorage* storage) override {
        storage->stream().getBeginOfList();
        text = storage->stream().getString();
        storage->stream().getEndOfList();
    }
};

// The bytes of a file read to its end from where it stands.
std::string rest_of(core::IFile* file) {
    std::string bytes;
    char buffer[4096];
    for (uint32_t n; (n = file->read(buffer, sizeof buffer)) != 0;) bytes.append(buffer, n);
    return bytes;
}

core::InterfacePtr<core::IFile> memory_file_of(const std::string& bytes) {
    auto file = core::create_memory_file();
    if (!bytes.empty()) file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file->seek(0, core::seek_begin);
    return file;
}

std::string unpacked(const std::string& packed) {
    auto source = memory_file_of(packed);
    auto reader = core::open_unpacking_reader(source.get());
    return rest_of(reader.get());
}

std::string packed(const std::string& raw) {
    auto target = core::create_memory_file();
    {
        auto writer = core::open_packing_writer(target.get(), -1);
        if (!raw.empty()) writer->write(raw.data(), static_cast<uint32_t>(raw.size()));
        writer->flush();
    }
    target->seek(0, core::seek_begin);
    return rest_of(target.get());
}

// A stream of the container `raw`.
std::string stream_of(const std::string& raw, const core::wstring& name) {
    auto file = memory_file_of(raw);
    auto container = core::create_container_file();
    container->attach(file.get(), 1);
    core::InterfacePtr<core::IFile> stream;
    container->openStream(stream, name, core::open_read);
    return rest_of(stream.get());
}

// The container `raw` with its stream `name` holding `content`, or without it.
std::string with_stream(const std::string& raw, const core::wstring& name, const std::optional<std::string>& content) {
    auto file = memory_file_of(raw);
    auto container = core::create_container_file();
    container->attach(file.get(), 1);
    if (!content) {
        container->removeStream(name);
    } else {
        core::InterfacePtr<core::IFile> stream;
        container->openStream(stream, name, core::open_read | core::open_write | core::open_create);
        stream->seek(0, core::seek_begin);
        stream->setEndOfFile();
        if (!content->empty()) stream->write(content->data(), static_cast<uint32_t>(content->size()));
        stream->setEndOfFile();
        stream->flush();
    }
    auto out = core::create_memory_file();
    container->saveTo(out.get(), 512);
    out->seek(0, core::seek_begin);
    return rest_of(out.get());
}

// A byte flipped (every bit, or the lowest, which keeps a letter or digit one), a cut, a removal.
struct Damage {
    enum Kind { flipAll, flipLow, cut, removed } kind;
    size_t at = 0;
};

std::optional<std::string> damaged(const std::string& bytes, const Damage& damage) {
    std::string out = bytes;
    switch (damage.kind) {
        case Damage::flipAll: out[damage.at] = static_cast<char>(out[damage.at] ^ 0xFF); break;
        case Damage::flipLow: out[damage.at] = static_cast<char>(out[damage.at] ^ 0x01); break;
        case Damage::cut: out.resize(damage.at); break;
        case Damage::removed: return std::nullopt;
    }
    return out;
}

// The damages of `size` bytes: each byte flipped both ways (every `stride`-th byte, from a byte of
// the seed), cuts at several lengths, the removal.
std::vector<Damage> damages_of(size_t size, size_t stride, size_t seed) {
    std::vector<Damage> list;
    for (size_t at = stride > 1 ? seed % stride : 0; at < size; at += stride)
        for (Damage::Kind kind : {Damage::flipAll, Damage::flipLow}) list.push_back({kind, at});
    for (size_t length : {size_t{0}, size_t{1}, size / 4, size / 2, size - 1})
        if (length < size) list.push_back({Damage::cut, length});
    list.push_back({Damage::removed});
    return list;
}

class TopLevelInInfoBaseTest : public metadata_test::ValuesTest {
protected:
    void SetUp() override {
        ValuesTest::SetUp();
        metadata_test::register_test_md_classes(service());
        static const core::SCOM_ClassRecord records[] = {
            core::make_class_record(CLSID_TestText, &core::create_instance<TestText>),
        };
        for (const core::SCOM_ClassRecord& record : records) process_->registerClass(record);
        infobase_ = nullptr;
    }
    void TearDown() override {
        infobase_ = nullptr;
        ValuesTest::TearDown();
    }
    core::InterfacePtr<IInfoBase> open(int32_t mode) {
        return metadata_test::connect_file_infobase(dir_.file("ib"), mode);
    }
    // A second storage over the open infobase's "Config" and "ConfigSave", opened in `mode` (1 to
    // write, 2 to write the whole configuration anew), as a designer's writer is.
    core::InterfacePtr<IConfigStorage> writerOf(IInfoBase* infoBase, int32_t mode) {
        auto writer = process_->createObject<IConfigStorage>(CLSID_ConfigStorage);
        writer->open(infoBase->configStorage()->configUrl(), mode, 0, infoBase->configStorage()->saveUrl());
        return writer;
    }
    // An interface added to the configuration through a writer of the infobase, whose session
    // administers it, saved and committed; its id. The infobase's configuration is open after.
    core::GUID addInterface(IInfoBase* infoBase) {
        infoBase->openConfiguration();
        auto writer = writerOf(infoBase, 1);
        auto root = core::query_interface<IConfiguration>(writer->metadata().get());
        EXPECT_TRUE(root);
        if (!root) return {};
        const core::GUID id = add(korvane::md_object_of(root.get()), CLSID_MDInterface)->id();
        writer->saveAll(true);
        writer->commitNew();
        return id;
    }
    static core::wstring saved(IMDObject* object) {
        auto out = metadata_test::out_storage();
        core::query_interface<core::ISerializableObject>(object)->save(out.get());
        return out->text();
    }
    static core::wstring keyOf(IMDObject* object, int32_t ordinal) {
        core::Value part;
        object->getProperty(ordinal, part);
        auto content = part.getObject<IMDContent>();
        return content ? korvane::testing::entry_name(content->url()) : core::wstring();
    }

    // A user in one role, with the password "pw", written through the infobase's users manager.
    static void addUser(IInfoBase& infoBase, const char16_t* name, const core::GUID& role) {
        InfoBaseUser user;
        user.id = core::create_UUID();
        user.name = name;
        user.setPassword(u"pw");
        user.roles = {role};
        infoBase.userMngr()->write(user);
    }
    // A new infobase whose configuration has the roles Admins (Administration granted), Clerks
    // (denied) and Unstored (never stored a table), with the users anna, boris and carla in them,
    // each with the password "pw".
    // A new infobase with `users` (each in one role, password "pw"), written by the built-in user,
    // and its configuration open for writing: the caller adds to `root`, then saves and commits
    // through `writer`.
    struct WritableConfiguration {
        core::InterfacePtr<IInfoBase> infoBase;
        core::InterfacePtr<IConfigStorage> writer;
        core::InterfacePtr<IConfiguration> root;
    };
    WritableConfiguration newInfoBaseWithUsers(std::initializer_list<std::pair<const char16_t*, core::GUID>> users) {
        open(2) = nullptr;
        WritableConfiguration made;
        made.infoBase = open(0);
        made.infoBase->logIn(u"", u"");
        made.infoBase->reloadUserMngr();
        for (const auto& [name, role] : users) addUser(*made.infoBase, name, role);
        made.infoBase->openConfiguration();
        made.writer = writerOf(made.infoBase.get(), 2);
        made.root = core::query_interface<IConfiguration>(made.writer->metadata().get());
        EXPECT_TRUE(made.root);
        return made;
    }
    // A role of `root` with the id (and the name, when given), attached.
    void addRole(IConfiguration& root, const core::GUID& id, const char16_t* name = nullptr) {
        IMDObject* role = add(korvane::md_object_of(&root), CLSID_MDRole);
        role->detach();
        role->setId(id);
        if (name != nullptr) role->setName(name);
        role->attach();
    }
    // The stored table of the role `roleId` sets `right` on `objectId` to `value` (1 granted, -1
    // denied).
    static void storeRight(IConfiguration& root, const core::GUID& roleId, const core::GUID& objectId,
                           const core::GUID& right, int value) {
        auto role = core::query_interface<IRoleObject>(root.findChild(CLSID_MDRole, roleId));
        ASSERT_TRUE(role);
        auto table = role->rightsTable(false);
        ASSERT_TRUE(table);
        table->bind(root.rightsTable());
        auto rights = table->rightsFor(objectId);
        ASSERT_TRUE(rights);
        rights->set(right, value);
        EXPECT_TRUE(role->saveContent());
    }

    void makeAdminsAndClerks() {
        const core::GUID admins = core::make_guid("{11111111-0000-0000-0000-000000000011}");
        const core::GUID clerks = core::make_guid("{11111111-0000-0000-0000-000000000012}");
        const core::GUID unstored = core::make_guid("{11111111-0000-0000-0000-000000000013}");
        auto [infoBase, writer, root] =
            newInfoBaseWithUsers({{u"anna", admins}, {u"boris", clerks}, {u"carla", unstored}});
        ASSERT_TRUE(root);
        for (const core::GUID& id : {admins, clerks, unstored}) addRole(*root, id);
        storeRight(*root, admins, root->id(), right_ids::administration, 1);
        storeRight(*root, clerks, root->id(), right_ids::administration, -1);
        configurationId_ = root->id();
        writer->saveAll(true);
        writer->commitNew();
    }

    // Stores a role `operators` ("Operators") that grants Use of one interface object ("Moved", its
    // id into `objectId`) and a user "dora" (password "pw") in it; `rootId` gets the configuration's
    // id.
    void storeOneRoleGrantingUse(const core::GUID& operators, core::GUID& rootId, core::GUID& objectId) {
        auto [infoBase, writer, root] = newInfoBaseWithUsers({{u"dora", operators}});
        ASSERT_TRUE(root);
        rootId = root->id();
        addRole(*root, operators, u"Operators");
        IMDObject* object = add(korvane::md_object_of(root.get()), CLSID_MDInterface);
        object->setName(u"Moved");
        objectId = object->id();
        storeRight(*root, operators, objectId, right_ids::use, 1);
        writer->saveAll(true);
        writer->commitNew();
    }

    // "ibtool users" run by each of `users` (password "pw"), deleting anna and listing: each is
    // refused with "Infobase error" and `message`, and the users file stays as it was byte for byte.
    void expectUsersToolRefused(const std::string& ib, std::initializer_list<const char*> users,
                                const std::string& message) {
        const std::string before = usersFile();
        for (const char* user : users)
            for (const std::vector<std::string>& command :
                 {std::vector<std::string>{"delete", "anna"}, std::vector<std::string>{"list"}}) {
                SCOPED_TRACE(std::string(user) + " " + command.front());
                std::vector<std::string> args = {"--user", user, "--password-stdin", "users", ib};
                args.insert(args.end(), command.begin(), command.end());
                const auto run = hosttest::run_child(IBTOOL_PATH, args, "pw\n", hosttest::english);
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.out, "");
                EXPECT_EQ(run.err, "Infobase error\n" + message + "\n");
                EXPECT_EQ(usersFile(), before);
            }
    }

    // Every rights check of the session (the configuration's Administration, `rightOfUnknown` of an
    // unknown object, user management, the log's settings) refused with code 16 and `refusal`.
    void expectEveryRightsCheckRefused(IInfoBase& infoBase, const core::GUID& rightOfUnknown,
                                       const core::wstring& refusal) {
        const std::vector<std::pair<const char*, std::function<void()>>> checks = {
            {"hasRight", [&] { infoBase.hasRight(configurationId_, right_ids::administration); }},
            {"hasRight of an unknown object", [&] { infoBase.hasRight(core::create_UUID(), rightOfUnknown); }},
            {"reloadUserMngr", [&] { infoBase.reloadUserMngr(); }},
            {"setLogInfo", [&] { infoBase.setLogInfo(infoBase.logInfo()); }},
        };
        for (const auto& [name, check] : checks) {
            SCOPED_TRACE(name);
            try {
                check();
                ADD_FAILURE() << "granted";
            } catch (const InfoBaseException& e) {
                EXPECT_EQ(16, e.code());
                EXPECT_EQ(infobase_error_text(16, refusal), e.text());
            }
        }
    }

    // The users file as the "Params" storage of the infobase holds it.
    std::string usersFile() {
        auto infoBase =
            InfoBaseService::connectFile(u"File=\"" + core::from_utf8(dir_.file("ib")) + u"\";", 0, u"test");
        StoredFileContent content;
        EXPECT_TRUE(infoBase->storage()->readFile(u"Params", u"users.usr", content));
        return content.data ? std::string(content.data->begin(), content.data->end()) : std::string();
    }

    infobase_test::TempDir dir_;
    core::GUID configurationId_{};
    core::InterfacePtr<IInfoBase> infobase_;
};

TEST_F(TopLevelInInfoBaseTest, EveryClassIsSavedAndReloaded) {
    open(2) = nullptr;
    auto infoBase = open(0);
    ASSERT_TRUE(infoBase);
    infoBase->logIn(u"", u"");
    infoBase->openConfiguration();
    // A new configuration written into the infobase's "Config" by a second storage.
    auto writer = writerOf(infoBase.get(), 2);
    auto root = core::query_interface<IConfiguration>(writer->metadata().get());
    ASSERT_TRUE(root);
    struct Kept {
        IMDObject* object;
        int32_t contentOrdinal;  // -1: none
    };
    IMDObject* subsystem = add(korvane::md_object_of(root.get()), CLSID_MDSubsystem);
    IMDObject* module = add(korvane::md_object_of(root.get()), CLSID_MDCommonModule);
    const std::vector<Kept> kept = {
        {subsystem, 3},
        {add(subsystem, CLSID_MDSubsystem), 3},
        {module, 4},
        {add(korvane::md_object_of(root.get()), CLSID_MDCommonTemplate), 4},
        {add(root->findPart(metadata_test::test_part_class), CLSID_MDTemplate), 3},
        {add(korvane::md_object_of(root.get()), CLSID_MDInterface), 3},
        {add(korvane::md_object_of(root.get()), CLSID_MDStyleElement), -1},
        {add(korvane::md_object_of(root.get()), CLSID_MDStyle), 3},
        {add(korvane::md_object_of(root.get()), CLSID_MDCommonPicture), 3},
        {add(korvane::md_object_of(root.get()), CLSID_MDRole), 3},
    };
    core::query_interface<IMDCommonModule>(module)->setServer(true);
    core::query_interface<IInterfaceObject>(root->objectWithId(kept[5].object->id()).get())->setNonSwitchable(1);
    core::query_interface<IStyleElementObject>(kept[6].object)->setElementType(2);
    std::vector<core::wstring> blocks;
    for (const Kept& k : kept) blocks.push_back(saved(k.object));

    MDContentOut text;
    core::query_interface<IMDCommonModule>(module)->loadContent(text, CLSID_TestText);
    ASSERT_TRUE(text);
    static_cast<TestText*>(core::query_interface<core::ISerializableObject>(text.get()).get())->text = u"Процедура";
    EXPECT_TRUE(core::query_interface<IMDCommonModule>(module)->saveContent());
    std::vector<std::pair<core::GUID, core::wstring>> identity;
    for (const Kept& k : kept)
        identity.emplace_back(k.object->id(), k.contentOrdinal >= 0 ? keyOf(k.object, k.contentOrdinal) : u"");
    writer->saveAll(true);
    writer->commitNew();
    writer = nullptr;
    root = nullptr;
    text = nullptr;

    infoBase->closeConfiguration();
    infoBase->openConfiguration();
    auto loaded = core::query_interface<IConfiguration>(infoBase->configStorage()->metadata().get());
    ASSERT_TRUE(loaded);
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        auto object = loaded->objectWithId(identity[i].first);
        ASSERT_TRUE(object);
        EXPECT_EQ(blocks[i], saved(object.get()));
        if (kept[i].contentOrdinal >= 0) {
            EXPECT_EQ(identity[i].second, keyOf(object.get(), kept[i].contentOrdinal));
            EXPECT_EQ(core::to_string(identity[i].first) + u".0", identity[i].second);
        }
    }
    auto loadedModule = core::query_interface<IMDCommonModule>(loaded->objectWithId(identity[2].first).get());
    MDContentOut loadedContent;
    auto loadedText = core::query_interface<core::ISerializableObject>(
        loadedModule->loadContent(loadedContent, CLSID_TestText).get());
    ASSERT_TRUE(loadedText);
    EXPECT_EQ(u"Процедура", static_cast<TestText*>(loadedText.get())->text);
}

TEST_F(TopLevelInInfoBaseTest, UserManagementFollowsTheRolesRightsTables) {
    makeAdminsAndClerks();
    struct Case {
        const char16_t* user;
        bool administrator;
        bool configurationOpened;  // the check reads the roles whatever the session opened
    };
    for (const Case& c : {Case{u"anna", true, true}, Case{u"boris", false, true}, Case{u"anna", true, false},
                          Case{u"boris", false, false}, Case{u"carla", false, false}}) {
        SCOPED_TRACE(core::to_utf8(c.user) + (c.configurationOpened ? " opened" : ""));
        auto infoBase = open(0);
        infoBase->logIn(c.user, u"pw");
        if (c.configurationOpened) infoBase->openConfiguration();
        // The kept manager is handed out as it is: nothing before a reload.
        EXPECT_FALSE(infoBase->userMngr());
        const std::vector<std::function<void()>> operations = {[&] { infoBase->reloadUserMngr(); },
                                                               [&] { infoBase->setLogInfo(infoBase->logInfo()); }};
        for (size_t i = 0; i < operations.size(); ++i) {
            if (c.administrator) {
                EXPECT_NO_THROW(operations[i]()) << "operation " << i;
                continue;
            }
            try {
                operations[i]();
                ADD_FAILURE() << "refused nobody, operation " << i;
            } catch (const InfoBaseException& e) {
                EXPECT_EQ(16, e.code());
                EXPECT_NE(core::wstring::npos, e.text().find(core::load_message(508))) << core::to_utf8(e.text());
            }
        }
        // Only a reload that was let through keeps a manager to hand out.
        EXPECT_EQ(c.administrator, static_cast<bool>(infoBase->userMngr()));
    }
}

// "ibtool users" opens no configuration: each subcommand is refused to a user without the
// Administration right (one whose role denies it, one whose role stored no table), the users file
// left as it was byte for byte, and works for an administrator.
TEST_F(TopLevelInInfoBaseTest, IbtoolUsersIsAnAdministratorsTool) {
    makeAdminsAndClerks();
    const std::string ib = dir_.file("ib");
    const auto users_file = [&] { return usersFile(); };
    const auto tool = [&](const char* user, std::vector<std::string> args, const std::string& input) {
        std::vector<std::string> all = {"--user", user, "--password-stdin", "--format", "csv", "users", ib};
        all.insert(all.end(), args.begin(), args.end());
        return hosttest::run_child(IBTOOL_PATH, all, input, hosttest::english);
    };
    const std::string before = users_file();
    ASSERT_FALSE(before.empty());
    struct Command {
        std::vector<std::string> args;
        std::string input;  // after the log-in password
    };
    const Command commands[] = {
        {{"list"}, ""}, {{"add", "dora"}, "d-pw\n"}, {{"set-password", "anna"}, "new\n"}, {{"delete", "anna"}, ""}};
    for (const char* refused : {"boris", "carla"})
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(refused) + " " + command.args[0]);
            const auto run = tool(refused, command.args, "pw\n" + command.input);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "Infobase error\nNot enough rights\n");
            EXPECT_EQ(users_file(), before);
        }

    const auto listed = tool("anna", {"list"}, "pw\n");
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("\r\nboris,"), std::string::npos) << listed.out;
    struct AdminStep {
        Command command;
        const char* password;
    };
    for (const AdminStep& step :
         {AdminStep{commands[1], "pw"}, AdminStep{commands[2], "pw"}, AdminStep{{{"delete", "boris"}, ""}, "new"}}) {
        const Command& command = step.command;
        SCOPED_TRACE("anna " + command.args[0]);
        const auto run = tool("anna", command.args, step.password + std::string("\n") + command.input);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
    }
    const auto after = tool("anna", {"list"}, "new\n");
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_NE(after.out.find("\r\ndora,"), std::string::npos) << after.out;
    EXPECT_EQ(after.out.find("boris"), std::string::npos) << after.out;
}

// A stored configuration whose roles cannot be read (its tree stream gone, or the streams of its
// roles) is not a configuration without roles: it grants nothing, Administration included, and says
// which stream is missing. "ibtool users" refuses the administrator and the clerk alike with that
// message, the users file left as it was byte for byte; in the process every rights check refuses.
TEST_F(TopLevelInInfoBaseTest, AConfigurationWhoseRolesCannotBeReadGrantsNothing) {
    const std::vector<core::GUID> roles = {core::make_guid("{11111111-0000-0000-0000-000000000011}"),
                                           core::make_guid("{11111111-0000-0000-0000-000000000012}"),
                                           core::make_guid("{11111111-0000-0000-0000-000000000013}")};
    // treeTwice: the tree lists the Admins role twice (in place of Clerks): the second is not
    // attached, and nothing is granted until the configuration is saved again.
    enum class Damage { treeGone, rolesGone, treeDamaged, treeTwice };
    struct Case {
        const char* name;
        Damage damage;
    };
    for (const Case& c :
         {Case{"the tree stream gone", Damage::treeGone}, Case{"the roles' streams gone", Damage::rolesGone},
          Case{"the tree stream damaged", Damage::treeDamaged},
          Case{"the tree lists a role twice", Damage::treeTwice}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_.file("ib"));
        makeAdminsAndClerks();
        std::vector<core::wstring> gone;
        if (c.damage != Damage::rolesGone) gone.push_back(core::to_string(configurationId_));
        for (const core::GUID& role : roles)
            if (c.damage == Damage::rolesGone) gone.push_back(core::to_string(role));
        {
            auto infoBase = open(0);
            infoBase->logIn(u"anna", u"pw");
            infoBase->openConfiguration();
            auto writer = writerOf(infoBase.get(), 1);
            writer->metadata();
            for (const core::wstring& stream : gone) {
                ASSERT_TRUE(writer->streamExists(core::URL::parse(stream, false))) << core::to_utf8(stream);
                if (c.damage == Damage::treeGone || c.damage == Damage::rolesGone) {
                    writer->removeStream(core::URL::parse(stream, false));
                    continue;
                }
                std::string bytes = "{not a tree";
                if (c.damage == Damage::treeTwice) {
                    auto tree = writer->openStream(core::URL::parse(stream, false));
                    ASSERT_TRUE(tree);
                    bytes.clear();
                    char buffer[4096];
                    for (uint32_t n; (n = tree->read(buffer, sizeof buffer)) != 0;) bytes.append(buffer, n);
                    // The stream writes an id in lower case, without braces.
                    const auto stored = [](const core::GUID& id) {
                        std::string text = core::to_utf8(core::to_string(id)).substr(1, 36);
                        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                        return text;
                    };
                    const std::string admins = stored(roles[0]);
                    const std::string clerks = stored(roles[1]);
                    const size_t at = bytes.find(clerks);
                    ASSERT_NE(std::string::npos, at) << bytes;
                    bytes.replace(at, clerks.size(), admins);
                }
                auto garbage = core::create_memory_file();
                garbage->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
                garbage->seek(0, core::seek_begin);
                writer->writeStream(core::URL::parse(stream, false), garbage.get());
            }
            writer->saveAll(true);
            writer->commitNew();
        }
        // A damaged tree stream: `metadata` raises the load's own error, which the refusals quote.
        core::wstring damagedTreeError;
        if (c.damage == Damage::treeDamaged) {
            auto reader = open(0);
            reader->logIn(u"anna", u"pw");
            reader->openConfiguration();
            try {
                reader->configStorage()->metadata();
                ADD_FAILURE() << "a damaged tree was read";
            } catch (const core::Exception& e) {
                damagedTreeError = e.text();
            }
        }
        const core::wstring message =
            c.damage == Damage::treeTwice
                ? u"The stored configuration " + core::to_string(configurationId_) + u" lists the object " +
                      core::to_string(roles[0]) + u" twice (in its stream \"" + core::to_string(roles[0]) +
                      u"\"). No right is granted until the configuration is saved again"
                : u"The stored configuration " + core::to_string(configurationId_) + u" cannot be read: its stream \"" +
                      gone.front() +
                      (c.damage == Damage::treeDamaged ? u"\" is damaged (" + damagedTreeError + u")"
                                                       : u"\" is missing") +
                      u". No right is granted until the configuration is saved again";

        const std::string before = usersFile();
        ASSERT_FALSE(before.empty());
        const std::string ib = dir_.file("ib");
        for (const char* user : {"anna", "boris"})
            for (const std::vector<std::string>& command :
                 {std::vector<std::string>{"delete", "anna"}, std::vector<std::string>{"list"}}) {
                SCOPED_TRACE(std::string(user) + " " + command.front());
                std::vector<std::string> args = {"--user", user, "--password-stdin", "users", ib};
                args.insert(args.end(), command.begin(), command.end());
                const auto run = hosttest::run_child(IBTOOL_PATH, args, "pw\n", hosttest::english);
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.out, "");
                EXPECT_EQ(run.err, "Infobase error\n" + core::to_utf8(message) + "\n");
                EXPECT_EQ(usersFile(), before);
            }

        auto infoBase = open(0);
        infoBase->logIn(u"anna", u"pw");
        infoBase->openConfiguration();
        const core::wstring refusal =
            c.damage == Damage::treeDamaged
                ? core::format_message(612, {core::to_string(configurationId_), gone.front(), damagedTreeError})
            : c.damage == Damage::treeTwice
                ? core::format_message(
                      750, {core::to_string(configurationId_), core::to_string(roles[0]), core::to_string(roles[0])})
                : core::format_message(610, {core::to_string(configurationId_), gone.front()});
        expectEveryRightsCheckRefused(*infoBase, right_ids::administration, refusal);
    }
}

// Damages that leave the stored configuration's roles unread where nothing else tells: the
// "metadata" entry or its "root" stream gone, the roles list naming a class the registry does not
// know (one hex digit of the Role class id changed), a role's stream holding another id. Each is
// refused to the administrator and the clerk alike with a message naming the configuration, by
// "ibtool users" (the users file as it was byte for byte) and by every rights check in the process.
TEST_F(TopLevelInInfoBaseTest, DamagesThatLoseTheRolesAreRefusedNamingTheConfiguration) {
    const core::GUID admins = core::make_guid("{11111111-0000-0000-0000-000000000011}");
    const core::GUID clerks = core::make_guid("{11111111-0000-0000-0000-000000000012}");
    const core::GUID movedClerks = core::make_guid("{11111111-0000-0000-0000-0000000000F2}");
    const core::GUID unknownClass = core::make_guid("{19736B02-9CAC-4E3F-B4F7-D3E9576AB948}");
    // The stream writes an id in lower case, without braces.
    const auto stored = [](const core::GUID& id) {
        std::string text = core::to_utf8(core::to_string(id)).substr(1, 36);
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    enum class Damage { entryGone, rootGone, roleClassUnknown, roleMoved };
    struct Case {
        const char* name;
        Damage damage;
    };
    for (const Case& c :
         {Case{"the metadata entry gone", Damage::entryGone}, Case{"the root stream gone", Damage::rootGone},
          Case{"the roles list names an unknown class", Damage::roleClassUnknown},
          Case{"a role's stream holds another id", Damage::roleMoved}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_.file("ib"));
        makeAdminsAndClerks();
        const std::string ib = dir_.file("ib");
        const core::wstring configuration = core::to_string(configurationId_);
        {
            auto connection = InfoBaseService::connectFile(u"File=\"" + core::from_utf8(ib) + u"\";", 0, u"test");
            IEngineConnection* engine = connection->storage();
            StoredFileContent content;
            ASSERT_TRUE(engine->readFile(u"Config", u"metadata", content));
            const std::string container = unpacked(std::string(content.data->begin(), content.data->end()));
            std::optional<std::string> entry;
            if (c.damage == Damage::rootGone) entry = packed(with_stream(container, u"root", std::nullopt));
            if (c.damage == Damage::roleClassUnknown || c.damage == Damage::roleMoved) {
                const core::wstring stream = c.damage == Damage::roleMoved ? core::to_string(clerks) : configuration;
                std::string bytes = stream_of(container, stream);
                const std::string from = stored(c.damage == Damage::roleMoved ? clerks : CLSID_MDRole);
                const std::string to = stored(c.damage == Damage::roleMoved ? movedClerks : unknownClass);
                const size_t at = bytes.find(from);
                ASSERT_NE(std::string::npos, at) << bytes;
                bytes.replace(at, from.size(), to);
                entry = packed(with_stream(container, stream, bytes));
            }
            engine->removeFiles(u"Config", u"metadata", {});
            if (entry) {
                engine->createFile(u"Config", u"metadata");
                engine->setFileProperty(u"Config", u"metadata", file_property_content, entry->data(),
                                        static_cast<uint32_t>(entry->size()));
            }
        }
        const core::wstring tail = u". No right is granted until the configuration is saved again";
        // The roles list of an unknown class is skipped with its roles: the first of them is missed.
        const core::GUID missed = c.damage == Damage::roleMoved ? clerks : admins;
        const core::wstring message = c.damage == Damage::roleClassUnknown || c.damage == Damage::roleMoved
                                          ? u"The stored configuration " + configuration +
                                                u" cannot be read: its role " + core::to_string(missed) +
                                                u" did not load" + tail
                                          : u"The stored configuration " + configuration +
                                                u" cannot be read: the \"metadata\" entry does not hold it" + tail;
        const core::wstring refusal = c.damage == Damage::roleClassUnknown || c.damage == Damage::roleMoved
                                          ? core::format_message(614, {configuration, core::to_string(missed)})
                                          : core::format_message(613, {configuration});
        expectUsersToolRefused(ib, {"anna", "boris"}, core::to_utf8(message));
        auto infoBase = open(0);
        infoBase->logIn(u"anna", u"pw");
        infoBase->openConfiguration();
        expectEveryRightsCheckRefused(*infoBase, right_ids::use, refusal);
    }
}

// A configuration read without roles while the infobase's users name roles, or while the entries
// of its objects (the roles' rights among them) remain, has lost them: both the "versions" and the
// "metadata" rows of the Config table deleted, or the tree stream removed through the storage's own
// writer and committed. "ibtool users" refuses every user with a message naming the configuration
// and leaves the users file as it was byte for byte.
TEST_F(TopLevelInInfoBaseTest, RolesThatUsersNameAndTheConfigurationLostAreRefused) {
    enum class Damage { versionsAndMetadataGone, treeStreamRemoved };
    struct Case {
        const char* name;
        Damage damage;
        bool usersNameRoles;
    };
    for (const Case& c : {Case{"versions and metadata rows deleted", Damage::versionsAndMetadataGone, true},
                          Case{"tree stream removed by the writer", Damage::treeStreamRemoved, true},
                          Case{"rows deleted, no user names a role", Damage::versionsAndMetadataGone, false}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_.file("ib"));
        makeAdminsAndClerks();
        const std::string ib = dir_.file("ib");
        std::string named = core::to_utf8(core::to_string(configurationId_));
        if (!c.usersNameRoles) {
            // The administrator takes every role away, her own last.
            auto infoBase = open(0);
            infoBase->logIn(u"anna", u"pw");
            infoBase->reloadUserMngr();
            std::vector<InfoBaseUser> users = infoBase->userMngr()->readAll();
            std::stable_partition(users.begin(), users.end(),
                                  [](const InfoBaseUser& user) { return user.name != u"anna"; });
            for (InfoBaseUser& user : users) {
                user.roles.clear();
                infoBase->userMngr()->write(user);
            }
        }
        if (c.damage == Damage::versionsAndMetadataGone) {
            auto connection = InfoBaseService::connectFile(u"File=\"" + core::from_utf8(ib) + u"\";", 0, u"test");
            IEngineConnection* engine = connection->storage();
            engine->removeFiles(u"Config", u"versions", {});
            engine->removeFiles(u"Config", u"metadata", {});
        } else {
            auto infoBase = open(0);
            infoBase->logIn(u"anna", u"pw");
            infoBase->openConfiguration();
            auto writer = writerOf(infoBase.get(), 1);
            writer->metadata();
            writer->removeStream(core::URL::parse(core::to_string(configurationId_), false));
            writer->saveAll(true);
            writer->commitNew();
        }
        // Nothing in the configuration's rows names it any more: it is the one of "Config". A tree
        // stream missing is a stream of the recorded configuration that is missing.
        const std::string tail = ". No right is granted until the configuration is saved again";
        const std::string message =
            c.damage == Damage::treeStreamRemoved
                ? "The stored configuration " + named + " cannot be read: its stream \"" + named + "\" is missing" +
                      tail
            : c.usersNameRoles
                ? "The stored configuration \"Config\" cannot be read: its users name roles that it does not hold" +
                      tail
                : "The stored configuration \"Config\" cannot be read: its entry "
                  "\"{11111111-0000-0000-0000-000000000011}.0\" "
                  "remains, but \"versions\" records no configuration" +
                      tail;
        expectUsersToolRefused(ib, {"anna", "boris", "carla"}, message);
    }
}

// The "versions" entry of the infobase's "Config" with its rights record left out (the form of
// every configuration saved before the record existed), or with one byte of the record's tag
// flipped ("rights" read as "sights": another list, which readers skip).
enum class VersionsForm { asSaved, withoutRecord, tagFlipped };
void rewrite_versions(IEngineConnection& engine, VersionsForm form) {
    if (form == VersionsForm::asSaved) return;
    StoredFileContent content;
    ASSERT_TRUE(engine.readFile(u"Config", u"versions", content));
    std::string text = unpacked(std::string(content.data->begin(), content.data->end()));
    const size_t at = text.find(",{\"rights\",");
    ASSERT_NE(std::string::npos, at) << text;
    if (form == VersionsForm::withoutRecord) {
        const size_t last = text.rfind('}');
        ASSERT_NE(std::string::npos, last);
        text.erase(at, last - at);
    } else {
        text[at + 3] = static_cast<char>(text[at + 3] ^ 0x01);
    }
    const std::string bytes = packed(text);
    engine.removeFiles(u"Config", u"versions", {});
    engine.createFile(u"Config", u"versions");
    engine.setFileProperty(u"Config", u"versions", file_property_content, bytes.data(),
                           static_cast<uint32_t>(bytes.size()));
}

// Every state that reads as a configuration without roles while signs remain that it had some is
// refused as user management is, by "ibtool users" to the administrator and to the clerk whose
// role denies Administration (the users file as it was byte for byte), and by every rights check of
// the clerk's session, Use of an interface that no role opens among them: "versions" without a
// readable rights record while the "metadata" row or its "root" stream is gone; the tree stream
// removed through the storage's own writer with nothing read first, saved and committed (the
// writer stores a new configuration, and the entries of the lost roles remain); both rows deleted.
TEST_F(TopLevelInInfoBaseTest, StatesThatReadAsNoRolesWhileRolesRemainGrantNothing) {
    const core::GUID admins = core::make_guid("{11111111-0000-0000-0000-000000000011}");
    enum class Damage { metadataRowGone, rootStreamGone, treeRemovedByWriter, versionsAndMetadataGone };
    struct Case {
        const char* name;
        VersionsForm versions;
        Damage damage;
        bool usersNameRoles;
        unsigned message;  // 615 users name roles, 618 an entry remains, 619 an entry of no object
    };
    const Case cases[] = {
        {"versions without its record, metadata row gone", VersionsForm::withoutRecord, Damage::metadataRowGone, true,
         615},
        {"versions without its record, root stream gone", VersionsForm::withoutRecord, Damage::rootStreamGone, true,
         615},
        {"the record's tag flipped, metadata row gone", VersionsForm::tagFlipped, Damage::metadataRowGone, true, 615},
        {"the record's tag flipped, root stream gone", VersionsForm::tagFlipped, Damage::rootStreamGone, true, 615},
        {"versions without its record, metadata row gone, no user names a role", VersionsForm::withoutRecord,
         Damage::metadataRowGone, false, 618},
        {"tree stream removed by the writer, nothing read first", VersionsForm::asSaved, Damage::treeRemovedByWriter,
         true, 619},
        {"versions and metadata rows deleted", VersionsForm::asSaved, Damage::versionsAndMetadataGone, true, 615},
        {"both rows deleted, no user names a role", VersionsForm::asSaved, Damage::versionsAndMetadataGone, false, 618},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_.file("ib"));
        makeAdminsAndClerks();
        const std::string ib = dir_.file("ib");
        core::GUID interfaceId{};
        {
            auto infoBase = open(0);
            infoBase->logIn(u"anna", u"pw");
            interfaceId = addInterface(infoBase.get());
            ASSERT_NE(core::GUID{}, interfaceId);
            if (!c.usersNameRoles) {
                // The administrator takes every role away, her own last.
                infoBase->reloadUserMngr();
                std::vector<InfoBaseUser> users = infoBase->userMngr()->readAll();
                std::stable_partition(users.begin(), users.end(),
                                      [](const InfoBaseUser& user) { return user.name != u"anna"; });
                for (InfoBaseUser& user : users) {
                    user.roles.clear();
                    infoBase->userMngr()->write(user);
                }
            }
        }
        core::GUID storedNow{};
        {
            auto connection = InfoBaseService::connectFile(u"File=\"" + core::from_utf8(ib) + u"\";", 0, u"test");
            IEngineConnection* engine = connection->storage();
            rewrite_versions(*engine, c.versions);
            if (c.damage == Damage::metadataRowGone || c.damage == Damage::versionsAndMetadataGone)
                engine->removeFiles(u"Config", u"metadata", {});
            if (c.damage == Damage::versionsAndMetadataGone) engine->removeFiles(u"Config", u"versions", {});
            if (c.damage == Damage::rootStreamGone) {
                StoredFileContent content;
                ASSERT_TRUE(engine->readFile(u"Config", u"metadata", content));
                const std::string entry = packed(with_stream(
                    unpacked(std::string(content.data->begin(), content.data->end())), u"root", std::nullopt));
                engine->removeFiles(u"Config", u"metadata", {});
                engine->createFile(u"Config", u"metadata");
                engine->setFileProperty(u"Config", u"metadata", file_property_content, entry.data(),
                                        static_cast<uint32_t>(entry.size()));
            }
        }
        if (c.damage == Damage::treeRemovedByWriter) {
            auto infoBase = open(0);
            infoBase->logIn(u"anna", u"pw");
            infoBase->openConfiguration();
            auto writer = writerOf(infoBase.get(), 1);
            writer->removeStream(core::URL::parse(core::to_string(configurationId_), false));
            writer->saveAll(true);
            writer->commitNew();
            storedNow = core::query_interface<IMDObject>(writer->metadata().get())->id();
            ASSERT_NE(configurationId_, storedNow);
        }
        const core::wstring entry = core::to_string(admins) + u".0";
        const core::wstring refusal = c.message == 619 ? core::format_message(619, {core::to_string(storedNow), entry})
                                      : c.message == 618 ? core::format_message(618, {u"\"Config\"", entry})
                                                         : core::format_message(615, {u"\"Config\""});
        const std::string tail = ". No right is granted until the configuration is saved again";
        const std::string message =
            c.message == 619 ? "The stored configuration " + core::to_utf8(core::to_string(storedNow)) +
                                   " has lost objects: the entry \"" + core::to_utf8(entry) +
                                   "\" of an object that it does not hold remains. No right is granted until a "
                                   "configuration "
                                   "that holds the object is saved"
            : c.message == 618
                ? "The stored configuration \"Config\" cannot be read: its entry \"" + core::to_utf8(entry) +
                      "\" remains, but \"versions\" records no configuration" + tail
                : "The stored configuration \"Config\" cannot be read: its users name roles that "
                  "it does not hold" +
                      tail;
        expectUsersToolRefused(ib, {"anna", "boris"}, message);

        auto infoBase = open(0);
        infoBase->logIn(u"boris", u"pw");
        infoBase->openConfiguration();
        expectEveryRightsCheckRefused(*infoBase, right_ids::use, refusal);
        try {
            EXPECT_FALSE(infoBase->hasRight(interfaceId, right_ids::use)) << "Use of the interface granted";
        } catch (const InfoBaseException& e) {
            EXPECT_EQ(infobase_error_text(16, refusal), e.text());
        }
    }

    // No sign: the designer takes every role out of the stored configuration while users still name
    // them. Their entries go with them, and the configuration without roles admits every user to
    // user management, as it did.
    std::filesystem::remove_all(dir_.file("ib"));
    makeAdminsAndClerks();
    {
        auto infoBase = open(0);
        infoBase->logIn(u"anna", u"pw");
        infoBase->openConfiguration();
        auto writer = writerOf(infoBase.get(), 1);
        IMDObject* root = korvane::md_object_of(core::query_interface<IConfiguration>(writer->metadata().get()).get());
        while (root->childCount(CLSID_MDRole) > 0) root->removeChild(CLSID_MDRole, 0);
        writer->saveAll(true);
        writer->commitNew();
    }
    const auto listed = hosttest::run_child(
        IBTOOL_PATH, {"--user", "boris", "--password-stdin", "--format", "csv", "users", dir_.file("ib"), "list"},
        "pw\n", hosttest::english);
    EXPECT_EQ(0, listed.status) << listed.err;
    EXPECT_NE(std::string::npos, listed.out.find("\r\nboris,")) << listed.out;
    auto infoBase = open(0);
    infoBase->logIn(u"boris", u"pw");
    infoBase->openConfiguration();
    EXPECT_NO_THROW(infoBase->hasRight(configurationId_, right_ids::administration));
}

// Sessions that opened the configuration while "versions" had lost its rights record (and the
// "metadata" row was gone) read it without roles and are refused every right. Once the rows are
// put back, the stored configuration holds its roles again; the same long-lived sessions, still
// reading theirs without roles, grant nothing (user management and the log's settings included)
// until they open again, while new sessions on the repaired file are granted what their roles
// grant, in the process and through "ibtool users".
TEST_F(TopLevelInInfoBaseTest, ASessionThatReadNoRolesGrantsNothingOnceTheRolesAreBackUntilItOpensAgain) {
    makeAdminsAndClerks();
    const std::string ib = dir_.file("ib");
    core::GUID interfaceId{};
    {
        auto infoBase = open(0);
        infoBase->logIn(u"anna", u"pw");
        interfaceId = addInterface(infoBase.get());
        ASSERT_NE(core::GUID{}, interfaceId);
    }
    const auto connect = [&] {
        return InfoBaseService::connectFile(u"File=\"" + core::from_utf8(ib) + u"\";", 0, u"test");
    };
    const auto read = [](IEngineConnection& engine, const char16_t* name) {
        StoredFileContent content;
        EXPECT_TRUE(engine.readFile(u"Config", name, content));
        return content.data ? std::string(content.data->begin(), content.data->end()) : std::string();
    };
    const auto put = [](IEngineConnection& engine, const char16_t* name, const std::string& bytes) {
        engine.removeFiles(u"Config", name, {});
        engine.createFile(u"Config", name);
        engine.setFileProperty(u"Config", name, file_property_content, bytes.data(),
                               static_cast<uint32_t>(bytes.size()));
    };
    std::string versions, metadata;
    {
        auto connection = connect();
        versions = read(*connection->storage(), u"versions");
        metadata = read(*connection->storage(), u"metadata");
        rewrite_versions(*connection->storage(), VersionsForm::withoutRecord);
        connection->storage()->removeFiles(u"Config", u"metadata", {});
    }
    auto anna = open(0);
    anna->logIn(u"anna", u"pw");
    anna->openConfiguration();
    auto boris = open(0);
    boris->logIn(u"boris", u"pw");
    boris->openConfiguration();
    const core::wstring lost = core::format_message(615, {u"\"Config\""});
    for (IInfoBase* session : {anna.get(), boris.get()}) expectEveryRightsCheckRefused(*session, right_ids::use, lost);

    // The rows put back as they were saved.
    {
        auto connection = connect();
        put(*connection->storage(), u"versions", versions);
        put(*connection->storage(), u"metadata", metadata);
    }
    const core::wstring outdated = core::format_message(630, {core::to_string(configurationId_)});
    for (IInfoBase* session : {anna.get(), boris.get()}) {
        expectEveryRightsCheckRefused(*session, right_ids::use, outdated);
        try {
            EXPECT_FALSE(session->hasRight(interfaceId, right_ids::use)) << "Use of the interface granted";
        } catch (const InfoBaseException& e) {
            EXPECT_EQ(infobase_error_text(16, outdated), e.text());
        }
    }

    // New sessions read the roles: the administrator administers, the clerk does not, and no role
    // opens the interface.
    const auto listed = [&](const char* user) {
        return hosttest::run_child(IBTOOL_PATH,
                                   {"--user", user, "--password-stdin", "--format", "csv", "users", ib, "list"}, "pw\n",
                                   hosttest::english);
    };
    const auto byAnna = listed("anna");
    EXPECT_EQ(0, byAnna.status) << byAnna.err;
    EXPECT_NE(std::string::npos, byAnna.out.find("\r\nboris,")) << byAnna.out;
    const auto byBoris = listed("boris");
    EXPECT_EQ(1, byBoris.status);
    EXPECT_EQ("", byBoris.out);
    EXPECT_EQ("Infobase error\nNot enough rights\n", byBoris.err);
    anna = nullptr;
    boris = nullptr;
    auto admin = open(0);
    admin->logIn(u"anna", u"pw");
    admin->openConfiguration();
    EXPECT_TRUE(admin->hasRight(configurationId_, right_ids::administration));
    EXPECT_NO_THROW(admin->reloadUserMngr());
    auto clerk = open(0);
    clerk->logIn(u"boris", u"pw");
    clerk->openConfiguration();
    EXPECT_FALSE(clerk->hasRight(configurationId_, right_ids::administration));
    EXPECT_FALSE(clerk->hasRight(interfaceId, right_ids::use));
    try {
        clerk->reloadUserMngr();
        ADD_FAILURE() << "user management granted to the clerk";
    } catch (const InfoBaseException& e) {
        EXPECT_EQ(16, e.code());
        EXPECT_EQ(infobase_error_text(16, core::load_message(508)), e.text());
    }
}

// No damage of the stored configuration lets a clerk in: each byte of the "root" stream, the tree
// stream, each role's stream and the packed "metadata" entry flipped (every bit, or the lowest),
// each of them cut at several lengths and removed. The clerk is refused user management, the
// configuration's rights and Use of an object that no role opens, whether the configuration reads
// or not; a refusal other than the undamaged one names the configuration; "ibtool users" (run for a
// sample of the damages) refuses and leaves the users file as it was byte for byte. CI flips every
// 48th byte (from a byte fixed for each target), about 25 s in the sanitizer build, since each
// damage opens the infobase anew; KORVANE_RIGHTS_SWEEP=full flips every byte. Each target is a
// case of its own, so that the sweep's parts run side by side. Two more targets damage what reads
// as a configuration without roles: each byte of "versions" with the "metadata" row gone (a
// "versions" without a readable rights record among them), and each stream removed through the
// storage's own writer, with the tree read first or not, saved and committed.
class StoredConfigurationDamageTest : public TopLevelInInfoBaseTest {
protected:
    // Targets: 0 the root stream, 1 the tree stream, 2-4 the roles' streams, 5 the packed entry,
    // 6 "versions" with the "metadata" row gone, 7 the streams removed through the writer.
    void sweep(size_t only);
};

void StoredConfigurationDamageTest::sweep(size_t only) {
    // The messages of a stored configuration that cannot be read, each naming it first.
    static const unsigned unreadable_messages[] = {610, 612, 613, 614, 617, 750, 615, 618, 619};
    makeAdminsAndClerks();
    const std::vector<core::GUID> roles = {core::make_guid("{11111111-0000-0000-0000-000000000011}"),
                                           core::make_guid("{11111111-0000-0000-0000-000000000012}"),
                                           core::make_guid("{11111111-0000-0000-0000-000000000013}")};
    core::GUID interfaceId{};
    {
        auto infoBase = open(0);
        infoBase->logIn(u"anna", u"pw");
        interfaceId = addInterface(infoBase.get());
        ASSERT_NE(core::GUID{}, interfaceId);
    }
    const char* full = std::getenv("KORVANE_RIGHTS_SWEEP");
    const bool whole = full != nullptr && std::string(full) == "full";
    // In CI every 48th byte and ibtool for every 16th damage (174 damages, 19 runs of ibtool).
    const size_t stride = whole ? 1 : 48;
    const size_t toolEvery = whole ? 8 : 16;
    const std::string ib = dir_.file("ib");
    const core::wstring configuration = core::to_string(configurationId_);
    auto connection = InfoBaseService::connectFile(u"File=\"" + core::from_utf8(ib) + u"\";", 0, u"test");
    ASSERT_TRUE(connection);
    IEngineConnection* engine = connection->storage();
    const auto readEntry = [&] {
        StoredFileContent content;
        EXPECT_TRUE(engine->readFile(u"Config", u"metadata", content));
        return content.data ? std::string(content.data->begin(), content.data->end()) : std::string();
    };
    const auto writeEntry = [&](const std::optional<std::string>& bytes) {
        engine->removeFiles(u"Config", u"metadata", {});
        if (!bytes) return;
        engine->createFile(u"Config", u"metadata");
        engine->setFileProperty(u"Config", u"metadata", file_property_content, bytes->data(),
                                static_cast<uint32_t>(bytes->size()));
    };
    const std::string pristine = readEntry();
    ASSERT_FALSE(pristine.empty());
    const std::string container = unpacked(pristine);
    const std::string users = usersFile();
    StoredFileContent versionsContent;
    ASSERT_TRUE(engine->readFile(u"Config", u"versions", versionsContent));
    const std::string pristineVersions(versionsContent.data->begin(), versionsContent.data->end());
    // Every file of "Config", so that a writer's save can be taken back whole.
    std::vector<std::pair<core::wstring, std::string>> pristineConfig;
    {
        std::vector<StoredFileEntry> files;
        engine->listFiles(u"Config", u"*", files);
        for (const StoredFileEntry& file : files) {
            StoredFileContent content;
            ASSERT_TRUE(engine->readFile(u"Config", file.name, content));
            pristineConfig.emplace_back(
                file.name, content.data ? std::string(content.data->begin(), content.data->end()) : std::string());
        }
    }
    const auto restoreConfig = [&] {
        engine->removeFiles(u"Config", u"*", {});
        for (const auto& [name, bytes] : pristineConfig) {
            engine->createFile(u"Config", name);
            engine->setFileProperty(u"Config", name, file_property_content, bytes.data(),
                                    static_cast<uint32_t>(bytes.size()));
        }
    };
    const auto writeVersions = [&](const std::optional<std::string>& bytes) {
        engine->removeFiles(u"Config", u"versions", {});
        if (!bytes) return;
        engine->createFile(u"Config", u"versions");
        engine->setFileProperty(u"Config", u"versions", file_property_content, bytes->data(),
                                static_cast<uint32_t>(bytes->size()));
    };
    // The configuration a damage leaves stored (a writer's save stores a new one), which a refusal
    // may name besides the undamaged one and "Config".
    core::wstring storedNow = configuration;

    // The clerk's answers: whether anything was granted, and the refusals' texts.
    struct Answers {
        std::string granted;  // the asks that were granted
        std::vector<core::wstring> refusals;
    };
    const auto askAsClerk = [&] {
        Answers answers;
        auto infoBase = open(0);
        infoBase->logIn(u"boris", u"pw");
        const std::vector<std::pair<const char*, std::function<bool()>>> asks = {
            {"reloadUserMngr",
             [&] {
                 infoBase->reloadUserMngr();
                 return static_cast<bool>(infoBase->userMngr());
             }},
            {"setLogInfo",
             [&] {
                 infoBase->setLogInfo(infoBase->logInfo());
                 return true;
             }},
            {"Administration",
             [&] {
                 infoBase->openConfiguration();
                 return infoBase->hasRight(configurationId_, right_ids::administration);
             }},
            {"Use of the object", [&] { return infoBase->hasRight(interfaceId, right_ids::use); }},
        };
        for (const auto& [name, ask] : asks) {
            try {
                if (ask()) answers.granted += std::string(" ") + name;
            } catch (const core::Exception& e) {
                answers.refusals.push_back(e.text());
            }
        }
        return answers;
    };
    const Answers undamaged = askAsClerk();
    ASSERT_EQ("", undamaged.granted);
    ASSERT_EQ(2u, undamaged.refusals.size());

    enum class Kind { containerStream, packedEntry, versionsWithoutMetadata, removedByWriter };
    struct Target {
        std::string name;
        Kind kind;
        std::optional<core::wstring> stream;  // of a container stream
    };
    std::vector<Target> targets = {{"the root stream", Kind::containerStream, core::wstring(u"root")},
                                   {"the tree stream", Kind::containerStream, configuration}};
    for (const core::GUID& role : roles)
        targets.push_back({"the stream of role " + core::to_utf8(core::to_string(role)), Kind::containerStream,
                           core::to_string(role)});
    targets.push_back({"the metadata entry", Kind::packedEntry, std::nullopt});
    targets.push_back({"versions, the metadata row gone", Kind::versionsWithoutMetadata, std::nullopt});
    targets.push_back({"streams removed by the writer", Kind::removedByWriter, std::nullopt});
    // The writer's damages: each stream removed, with the tree read first (odd) or not (even).
    std::vector<core::wstring> streams = {u"root", configuration};
    for (const core::GUID& role : roles) streams.push_back(core::to_string(role));
    int cases = 0, refusedAsDamaged = 0, toolRuns = 0;
    ASSERT_LT(only, targets.size());
    {
        const size_t t = only;
        const Target& target = targets[t];
        const std::string bytes = target.kind == Kind::containerStream           ? stream_of(container, *target.stream)
                                  : target.kind == Kind::versionsWithoutMetadata ? unpacked(pristineVersions)
                                  : target.kind == Kind::packedEntry             ? pristine
                                                                                 : std::string("-");
        ASSERT_FALSE(bytes.empty()) << target.name;
        std::vector<Damage> list = damages_of(bytes.size(), stride, 7 * t + 3);
        if (target.kind == Kind::versionsWithoutMetadata) {
            // The rights record's tag, byte by byte, whatever the stride.
            const size_t tag = bytes.find("\"rights\"");
            ASSERT_NE(std::string::npos, tag) << bytes;
            for (size_t at = tag; at < tag + 8; ++at) list.push_back({Damage::flipLow, at});
            // The record left out: the form saved before it.
            list.push_back({Damage::cut, bytes.find(",{\"rights\",")});
        }
        if (target.kind == Kind::removedByWriter) {
            list.clear();
            for (size_t i = 0; i < 2 * streams.size(); ++i) list.push_back({Damage::removed, i});
        }
        for (size_t d = 0; d < list.size(); ++d) {
            const Damage& damage = list[d];
            SCOPED_TRACE(target.name + ", damage " + std::to_string(damage.kind) + " at " + std::to_string(damage.at));
            storedNow = configuration;
            if (target.kind == Kind::removedByWriter) {
                restoreConfig();
                auto infoBase = open(0);
                infoBase->logIn(u"anna", u"pw");
                infoBase->openConfiguration();
                auto writer = writerOf(infoBase.get(), 1);
                if (damage.at % 2 == 1) writer->metadata();
                writer->removeStream(core::URL::parse(streams[damage.at / 2], false));
                writer->saveAll(true);
                writer->commitNew();
                storedNow = core::to_string(core::query_interface<IMDObject>(writer->metadata().get())->id());
            } else if (target.kind == Kind::versionsWithoutMetadata) {
                const std::optional<std::string> changed =
                    damage.kind == Damage::cut && bytes.compare(damage.at, 10, ",{\"rights\"") == 0
                        ? std::optional<std::string>(bytes.substr(0, damage.at) + "}")
                        : damaged(bytes, damage);
                writeEntry(std::nullopt);
                writeVersions(changed ? std::optional<std::string>(packed(*changed)) : std::nullopt);
            } else {
                const std::optional<std::string> changed = damaged(bytes, damage);
                writeEntry(target.stream
                               ? std::optional<std::string>(packed(with_stream(container, *target.stream, changed)))
                               : changed);
            }
            ++cases;
            const Answers answers = askAsClerk();
            EXPECT_EQ("", answers.granted);
            const std::vector<core::wstring> names = {configuration, storedNow, u"\"Config\""};
            // In this process the messages are marked texts: a refusal that is not the undamaged one
            // carries a message of a configuration that cannot be read (ibtool's texts, below,
            // show that they name it).
            bool named = false;
            for (const core::wstring& refusal : answers.refusals) {
                const bool asUndamaged = std::find(undamaged.refusals.begin(), undamaged.refusals.end(), refusal) !=
                                         undamaged.refusals.end();
                if (asUndamaged) continue;
                named = true;
                // A "versions" that does not read is a damaged file of the configuration (590).
                const core::wstring damagedFile = core::format_message(590, {u"\x01", u"\x01"});
                if (target.kind == Kind::versionsWithoutMetadata &&
                    refusal.find(damagedFile.substr(0, damagedFile.find(u'\x01'))) != core::wstring::npos)
                    continue;
                // The message's text up to its second argument: its own words and the configuration
                // (the one stored now, or "Config" where none is stored as one).
                EXPECT_TRUE(
                    std::any_of(std::begin(unreadable_messages), std::end(unreadable_messages),
                                [&](unsigned id) {
                                    return std::any_of(names.begin(), names.end(), [&](const core::wstring& name) {
                                        const core::wstring text = core::format_message(id, {name, u"\x01", u"\x01"});
                                        return refusal.find(text.substr(0, text.find(u'\x01'))) != core::wstring::npos;
                                    });
                                }))
                    << core::to_utf8(refusal);
            }
            if (named) ++refusedAsDamaged;
            // "ibtool users" as the clerk, for the removal and a sample of the other damages.
            if (damage.kind == Damage::removed || d % toolEvery == 0) {
                ++toolRuns;
                for (const char* command : {"list", "delete"}) {
                    std::vector<std::string> args = {"--user", "boris", "--password-stdin", "users", ib, command};
                    if (std::string(command) == "delete") args.push_back("anna");
                    const auto run = hosttest::run_child(IBTOOL_PATH, args, "pw\n", hosttest::english);
                    EXPECT_EQ(run.status, 1) << command;
                    EXPECT_EQ(run.out, "");
                    const bool damagedVersions = target.kind == Kind::versionsWithoutMetadata &&
                                                 run.err.find("The configuration file ") != std::string::npos &&
                                                 run.err.find("versions") != std::string::npos;
                    EXPECT_TRUE(run.err == "Infobase error\nNot enough rights\n" || damagedVersions ||
                                std::any_of(names.begin(), names.end(),
                                            [&](const core::wstring& name) {
                                                return run.err.find("The stored configuration " +
                                                                    core::to_utf8(name)) != std::string::npos;
                                            }))
                        << run.err;
                }
                EXPECT_EQ(users, usersFile());
            }
        }
    }
    writeEntry(pristine);
    writeVersions(pristineVersions);
    if (targets[only].kind == Kind::removedByWriter) restoreConfig();
    EXPECT_EQ(users, usersFile());
    std::printf("%d damages, %d refused as damaged, %d runs of ibtool users\n", cases, refusedAsDamaged, toolRuns);
}

TEST_F(StoredConfigurationDamageTest, NoDamageOfTheRootStreamGrantsAClerkAnything) { sweep(0); }
TEST_F(StoredConfigurationDamageTest, NoDamageOfTheTreeStreamGrantsAClerkAnything) { sweep(1); }
TEST_F(StoredConfigurationDamageTest, NoDamageOfTheFirstRolesStreamGrantsAClerkAnything) { sweep(2); }
TEST_F(StoredConfigurationDamageTest, NoDamageOfTheSecondRolesStreamGrantsAClerkAnything) { sweep(3); }
TEST_F(StoredConfigurationDamageTest, NoDamageOfTheThirdRolesStreamGrantsAClerkAnything) { sweep(4); }
TEST_F(StoredConfigurationDamageTest, NoDamageOfTheMetadataEntryGrantsAClerkAnything) { sweep(5); }
TEST_F(StoredConfigurationDamageTest, NoDamageOfVersionsWithoutTheMetadataRowGrantsAClerkAnything) { sweep(6); }
TEST_F(StoredConfigurationDamageTest, NoStreamRemovedByTheWriterGrantsAClerkAnything) { sweep(7); }

// "ibtool log DIR --user" selects a user under one rule, by id or by name: a logged-in user may
// always select their own records; another user's need the Administration right, as the users list
// does; without a log-in nobody is selected. Whole outputs, with the date, the session number and
// the computer of each record replaced (every session writes its start and finish here).
TEST_F(TopLevelInInfoBaseTest, IbtoolLogSelectsAUserByIdOrByNameUnderOneRule) {
    makeAdminsAndClerks();
    const std::string ib = dir_.file("ib");
    std::string annaId, borisId;
    {
        auto infoBase = open(0);
        infoBase->logIn(u"anna", u"pw");
        infoBase->reloadUserMngr();
        annaId = core::to_utf8(core::to_string(infoBase->userMngr()->findByName(u"anna").id));
        borisId = core::to_utf8(core::to_string(infoBase->userMngr()->findByName(u"boris").id));
        // Every event is written from here on.
        infoBase->setLogInfo({infoBase->logInfo().infoBaseId, 0});
    }
    const auto normalised = [](const std::string& text) {
        static const std::regex record(R"(\r\n\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d+,([^,]*),[^,]*,)");
        return std::regex_replace(text, record, "\r\nDATE,N,$1,HOST,");
    };
    const std::string header =
        "date,session,user,computer,application,event,level,comment,metadata,data,data_presentation\r\n";
    // The command's own session has ended (the user is looked up first) when the log is read.
    const auto sessions = [&](const std::string& id, int count) {
        std::string rows;
        for (int i = 0; i < count; ++i)
            for (const char* event : {"Start", "Finish"})
                rows += "DATE,N," + id + ",HOST,ibtool,_$Session$_." + event + ",information,\"\",\"\",\"\",\"\"\r\n";
        return rows;
    };
    struct Case {
        const char* logIn;  // null: no log-in
        std::string user;
        int status;
        std::string out, err;
    };
    const std::string refused = "Infobase error\nNot enough rights\n";
    const auto needsLogIn = [](const std::string& user) {
        return "ibtool: selecting the records of \"" + user +
               "\" needs a log-in: give --user NAME and its password before the command\nTry 'ibtool --help'.\n";
    };
    const Case cases[] = {
        {"boris", "boris", 0, header + sessions(borisId, 1), ""},
        {"boris", borisId, 0, header + sessions(borisId, 2), ""},
        {"boris", "anna", 1, "", refused},
        {"boris", annaId, 1, "", refused},
        {"anna", "boris", 0, header + sessions(borisId, 4), ""},
        {"anna", borisId, 0, header + sessions(borisId, 4), ""},
        // Without a log-in the message says what is missing, not that a name or password was wrong.
        {nullptr, borisId, 2, "", needsLogIn(borisId)},
        {nullptr, "boris", 2, "", needsLogIn("boris")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.logIn ? c.logIn : "nobody") + " selects " + c.user);
        std::vector<std::string> args;
        if (c.logIn) args = {"--user", c.logIn, "--password-stdin"};
        for (const std::string& arg :
             {std::string("--format"), std::string("csv"), std::string("log"), ib, std::string("--user"), c.user})
            args.push_back(arg);
        const auto run = hosttest::run_child(IBTOOL_PATH, args, c.logIn ? "pw\n" : "", hosttest::english);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(normalised(run.out), c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

// Rights fail closed: a role grants only what its stored table grants. A role that never stored a
// table grants nothing, and an object added after a role's table was saved is closed to that role;
// the global context's AccessRight and IsInRole answer the same through the script dispatch.
TEST_F(TopLevelInInfoBaseTest, RolesGrantOnlyWhatTheirStoredTablesGrant) {
    struct RoleSpec {
        const char16_t* user;
        const char16_t* role;
        core::GUID id;
    };
    const RoleSpec specs[] = {
        {u"anna", u"Admins", core::make_guid("{11111111-0000-0000-0000-000000000021}")},
        {u"boris", u"Clerks", core::make_guid("{11111111-0000-0000-0000-000000000022}")},
        {u"carla", u"Unstored", core::make_guid("{11111111-0000-0000-0000-000000000023}")},
        {u"dora", u"Operators", core::make_guid("{11111111-0000-0000-0000-000000000024}")},
    };
    core::GUID rootId{}, oldId{}, newId{};
    {
        auto [infoBase, writer, root] = newInfoBaseWithUsers({{specs[0].user, specs[0].id},
                                                              {specs[1].user, specs[1].id},
                                                              {specs[2].user, specs[2].id},
                                                              {specs[3].user, specs[3].id}});
        ASSERT_TRUE(root);
        rootId = root->id();
        for (const RoleSpec& spec : specs) addRole(*root, spec.id, spec.role);
        IMDObject* old = add(korvane::md_object_of(root.get()), CLSID_MDInterface);
        old->setName(u"Old");
        oldId = old->id();
        // Admins: Administration; Clerks: Administration denied; Operators: Use of the old
        // interface only; Unstored never stores a table.
        storeRight(*root, specs[0].id, rootId, right_ids::administration, 1);
        storeRight(*root, specs[1].id, rootId, right_ids::administration, -1);
        storeRight(*root, specs[3].id, oldId, right_ids::use, 1);
        // An interface added after the tables were saved.
        IMDObject* added = add(korvane::md_object_of(root.get()), CLSID_MDInterface);
        added->setName(u"New");
        newId = added->id();
        writer->saveAll(true);
        writer->commitNew();
    }

    struct Case {
        const char16_t* user;
        bool administrator;
        bool useOld;
        const char16_t* inRole;  // a role the user is in; every other role of `specs` answers false
    };
    const Case cases[] = {
        {u"anna", true, false, u"Admins"},
        {u"boris", false, false, u"Clerks"},
        {u"carla", false, false, u"Unstored"},
        {u"dora", false, true, u"Operators"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::to_utf8(c.user));
        auto infoBase = open(0);
        infoBase->logIn(c.user, u"pw");
        infoBase->openConfiguration();
        EXPECT_EQ(c.administrator, infoBase->hasRight(rootId, right_ids::administration));
        EXPECT_EQ(c.useOld, infoBase->hasRight(oldId, right_ids::use));
        EXPECT_FALSE(infoBase->hasRight(newId, right_ids::use)) << "an object newer than every table";
        if (c.administrator) {
            EXPECT_NO_THROW(infoBase->reloadUserMngr());
        } else {
            try {
                infoBase->reloadUserMngr();
                ADD_FAILURE() << "user management open";
            } catch (const InfoBaseException& e) {
                EXPECT_EQ(16, e.code());
            }
        }

        // The same through the global context's script methods.
        auto global = process_->createObject<core::IContext>(CLSID_GlobalContext);
        ASSERT_TRUE(global);
        core::query_interface<host::IGlobalContextInit>(global.get())->attach(infoBase.get());
        core::GenericValue metadata;
        ASSERT_TRUE(global->getPropVal(global->findProp(u"Metadata"), metadata));
        EXPECT_EQ(core::Value(c.administrator),
                  metadata_test::call_method(global.get(), u"AccessRight", {core::Value(u"Administration"), metadata}));
        auto root = core::query_interface<IMDObject>(infoBase->configStorage()->metadata().get());
        for (const auto& [id, expected] : {std::pair{oldId, c.useOld}, std::pair{newId, false}}) {
            auto wrapper = process_->createObject<IMDScriptObject>(CLSID_MetadataObjectWrapper);
            ASSERT_TRUE(wrapper);
            wrapper->bind(infoBase.get(), root->findChild(CLSID_MDInterface, id));
            core::Value object(static_cast<core::IUnknown*>(wrapper.get()));
            EXPECT_EQ(core::Value(expected),
                      metadata_test::call_method(global.get(), u"AccessRight", {core::Value(u"Use"), object}));
        }
        for (const RoleSpec& spec : specs)
            EXPECT_EQ(core::Value(core::wstring(spec.role) == c.inRole),
                      metadata_test::call_method(global.get(), u"IsInRole", {core::Value(spec.role)}))
                << core::to_utf8(spec.role);
    }
}

// An object of the loaded configuration changes its id (and back) on one thread while eight others
// check rights on it: its rights node and its entry move under the catalogue's and the root's
// locks, so no check reads a node or an entry that the move freed, none grants Administration
// that the user's role never stored, and the object ends with its entry and node under its id.
// A check asked of the rights catalogue directly (which reads a role's table from the configuration
// storage) and one through the infobase (which takes the storage's lock first and the catalogue's
// under it) take the two locks in one order: the catalogue's lock is ranked after the storage's, and
// a direct check reads the role tables with the catalogue's let go. Rows: one thread (debug builds
// check the order as each lock is taken: no lock is taken against it); two threads, one each way,
// each reading the role tables anew every round, until both have done their rounds.
TEST_F(TopLevelInInfoBaseTest, ACatalogueCheckAndAStorageCheckTakeTheLocksInOneOrder) {
    const core::GUID operators = core::make_guid("{11111111-0000-0000-0000-000000000031}");
    core::GUID rootId{}, objectId{};
    storeOneRoleGrantingUse(operators, rootId, objectId);
    static std::atomic<int> againstTheOrder{0};
    againstTheOrder = 0;
    const core::LockRankFailure before =
        core::set_lock_rank_failure_handler([](core::LockRank, core::LockRank) { ++againstTheOrder; });
    struct Restore {
        core::LockRankFailure handler;
        ~Restore() { core::set_lock_rank_failure_handler(handler); }
    } restore{before};
    for (const bool threads : {false, true}) {
        SCOPED_TRACE(threads ? "two threads" : "one thread");
        auto infoBase = open(0);
        infoBase->logIn(u"dora", u"pw");
        infoBase->openConfiguration();
        auto configuration = core::query_interface<IConfiguration>(infoBase->configStorage()->metadata().get());
        ASSERT_TRUE(configuration);
        IRightsCheck* catalogue = configuration->rightsTableView();
        ASSERT_NE(catalogue, nullptr);
        const std::vector<core::GUID> roles{operators};
        if (!threads) {
            EXPECT_TRUE(catalogue->isAllowed(objectId, right_ids::use, roles));
            EXPECT_TRUE(infoBase->hasRight(objectId, right_ids::use));
            EXPECT_EQ(againstTheOrder.load(), 0) << "a lock was taken against the lock order";
            continue;
        }
        constexpr int rounds = 400;
        std::atomic<int> direct{0}, through{0}, granted{0};
        std::thread one([&] {
            for (int i = 0; i < rounds; ++i, ++direct) {
                catalogue->clearRoleTables();
                if (catalogue->isAllowed(objectId, right_ids::use, roles)) ++granted;
            }
        });
        std::thread two([&] {
            for (int i = 0; i < rounds; ++i, ++through)
                if (infoBase->hasRight(objectId, right_ids::use)) ++granted;
        });
        // Two threads that wait for each other make no progress: the test fails then, instead
        // of hanging, once neither has moved on over many looks.
        int still = 0;
        for (int last = -1; direct + through < 2 * rounds;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const int now = direct + through;
            still = now == last ? still + 1 : 0;
            last = now;
            if (still == 1200) {
                ADD_FAILURE() << "the two checks wait for each other (" << direct << " and " << through << " rounds)";
                std::abort();
            }
        }
        one.join();
        two.join();
        EXPECT_EQ(granted.load(), 2 * rounds);
        EXPECT_EQ(againstTheOrder.load(), 0) << "a lock was taken against the lock order";
    }
}

TEST_F(TopLevelInInfoBaseTest, AnObjectsIdChangesBesideRightsChecksOnOtherThreads) {
    const core::GUID operators = core::make_guid("{11111111-0000-0000-0000-000000000031}");
    const core::GUID movedId = core::make_guid("{11111111-0000-0000-0000-0000000000F1}");
    core::GUID rootId{}, objectId{};
    storeOneRoleGrantingUse(operators, rootId, objectId);
    auto infoBase = open(0);
    infoBase->logIn(u"dora", u"pw");
    infoBase->openConfiguration();
    ASSERT_TRUE(infoBase->hasRight(objectId, right_ids::use));
    auto root = core::query_interface<IMDObject>(infoBase->configStorage()->metadata().get());
    core::InterfacePtr<IMDObject> object(root->findChild(CLSID_MDInterface, objectId));
    ASSERT_TRUE(object);
    auto configuration = core::query_interface<IConfiguration>(root.get());
    object->setId(movedId);
    ASSERT_TRUE(configuration->rightsTable()->node(movedId)) << "the node moves with the object";
    object->setId(objectId);
    constexpr int checkers = 8;
    constexpr int moves = 3000;
    std::atomic<bool> moving{true};
    std::atomic<int> administration{0}, checking{0};
    std::vector<std::function<void()>> works;
    works.push_back([&] {
        // The moves start once every checker has begun.
        while (checking < checkers) std::this_thread::yield();
        for (int i = 0; i < moves; ++i) {
            object->setId(movedId);
            object->setId(objectId);
        }
        moving = false;
    });
    for (int t = 0; t < checkers; ++t)
        works.push_back([&] {
            ++checking;
            for (int i = 0; moving || i < 3; ++i) {
                if (infoBase->hasRight(rootId, right_ids::administration)) ++administration;
                infoBase->hasRight(movedId, right_ids::use);
                infoBase->hasRight(objectId, right_ids::use);
            }
        });
    test_support::run_on_threads(std::move(works), std::chrono::seconds(300));
    EXPECT_EQ(administration, 0) << "Administration granted to a role that never stored it";
    EXPECT_EQ(configuration->objectWithId(objectId).get(), object.get()) << "the object's entry under its id";
    EXPECT_FALSE(configuration->objectWithId(movedId)) << "an entry left under the id it had";
    EXPECT_TRUE(configuration->rightsTable()->node(objectId)) << "the object's rights node under its id";
    EXPECT_FALSE(configuration->rightsTable()->node(movedId)) << "a node left under the id it had";
}

}  // namespace

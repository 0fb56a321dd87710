// The script environment end to end: a file infobase whose configuration the configuration storage
// saved with a common module and an application module; the real module registry, loader and call
// guard compile them through the host's recording engine, and the global context begins and rolls
// back a transaction of the infobase's database component.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/config_storage.h"
#include "interfaces/data_base.h"
#include "interfaces/event_log.h"
#include "interfaces/infobase_params.h"
#include "interfaces/item_storage.h"
#include "interfaces/record_set.h"
#include "interfaces/script_modules.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/enum_val_interfaces.h"
#include "platform/host/message_table.h"
#include "platform/host/recording_stand_ins.h"
#include "platform/host/script_engine.h"
#include "support/watched_threads.h"

namespace {

using namespace korvane;

// A module's text, written as the item file the object's module property keeps.
void write_text(IMDObject* object, const core::GUID& property, const core::wstring& text) {
    core::Value value;
    object->getPropertyById(property, value);
    auto content = value.getObject<IMDContent>();
    ASSERT_TRUE(content) << "a module property";
    auto item = core::current_process()->createObject<IItemStorage>(CLSID_ItemStorage);
    ASSERT_TRUE(item);
    item->setText(text);
    EXPECT_TRUE(content->writeObject(item.get()));
}

class ScriptEnvironmentEndToEndTest : public metadata_test::MetadataTest {
protected:
    void SetUp() override {
        MetadataTest::SetUp();
        host::register_recording_stand_ins(*process_, false, false);
        host::clear_recorded_calls();
    }
    void TearDown() override {
        infoBase_ = nullptr;
        MetadataTest::TearDown();
    }

    // A new infobase whose configuration holds the common module "Common" (server) and the
    // application module, each with its text.
    void makeInfoBase() {
        metadata_test::connect_file_infobase(dir_.file("ib"), 2) = nullptr;
        infoBase_ = metadata_test::connect_file_infobase(dir_.file("ib"), 0);
        ASSERT_TRUE(infoBase_);
        infoBase_->logIn(u"", u"");
        infoBase_->openConfiguration();
        auto writer = process_->createObject<IConfigStorage>(CLSID_ConfigStorage);
        writer->open(infoBase_->configStorage()->configUrl(), 2, 0, infoBase_->configStorage()->saveUrl());
        auto root = core::query_interface<IConfiguration>(writer->metadata().get());
        ASSERT_TRUE(root);
        IMDObject* object =
            metadata_test::add_named(service(), korvane::md_object_of(root.get()), CLSID_MDCommonModule, u"Common");
        auto common = core::query_interface<IMDCommonModule>(object);
        common->setServer(true);
        write_text(object, module_property, u"Procedure Common() EndProcedure");
        ASSERT_TRUE(root->findPart(CLSID_MDMainPart));
        write_text(root->findPart(CLSID_MDMainPart), client_application_module_property,
                   u"Procedure OnStart() EndProcedure");
        writer->saveAll(true);
        writer->commitNew();
        infoBase_->closeConfiguration();
        infoBase_->openConfiguration();
    }
    // Reads the texts of the two modules of the configuration the infobase has open now through the
    // registry; answers how many were read (a module the registry forgot meanwhile is not read),
    // and each text read must be the module's own.
    int readModuleTexts(IModuleRegistry& registry) {
        auto storage = infoBase_->configStorage();
        if (!storage) return 0;
        auto root = core::query_interface<IConfiguration>(storage->metadata().get());
        if (!root) return 0;
        IMDObject* main = root->findPart(CLSID_MDMainPart);
        core::InterfacePtr<IMDObject> common(root->child(CLSID_MDCommonModule, 0));
        if (main == nullptr || !common) return 0;
        const struct {
            IMDObject* object;
            const core::GUID* property;
            const char16_t* name;
            const char16_t* text;
        } modules[] = {
            {main, &client_application_module_property, u"ApplicationModule", u"Procedure OnStart() EndProcedure"},
            {common.get(), &module_property, u"Common", u"Procedure Common() EndProcedure"},
        };
        // The counted hand-out: a reference handed out bare goes when another thread's reset makes
        // the registry forget its configuration, so a reader beside resets holds its own.
        core::InterfacePtr<IModuleRefHolds> holds;
        if (core::current_process()->queryService(IModuleRegistry::iid, IModuleRefHolds::iid, holds.putVoid()) !=
                core::S_OK ||
            !holds)
            return 0;
        int read = 0;
        for (const auto& m : modules) {
            core::InterfacePtr<IModuleRef> ref = holds->holdModuleRef(m.object, m.property, &module_kind_compiled);
            if (!ref) continue;
            host::ModuleInfo info;
            if (!registry.getModuleInfo(info, ref.get(), m.name).module) continue;
            EXPECT_EQ(core::to_utf8(info.text), core::to_utf8(m.text));
            ++read;
        }
        return read;
    }
    static size_t calls(const std::string& text) {
        const auto all = host::recorded_calls();
        return static_cast<size_t>(std::count(all.begin(), all.end(), text));
    }

    infobase_test::TempDir dir_;
    core::InterfacePtr<IInfoBase> infoBase_;
};

TEST_F(ScriptEnvironmentEndToEndTest, ModulesCompileAndTheGlobalContextRunsTransactions) {
    makeInfoBase();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(infoBase_);
    infoBase_->openDatabase(1);
    infoBase_->openScriptEnvironment(0);
    EXPECT_EQ(calls("engine.compileModules 1"), 1u) << "the common modules, together";
    EXPECT_EQ(calls("engine.createSetInstance"), 1u);
    EXPECT_EQ(calls("engine.compileModule 2"), 1u) << "the application module, with the extensions' definitions";
    EXPECT_EQ(calls("engine.createInstance 2"), 1u);

    // The engine got the texts. The environment loads them without the loader's caches, so a load
    // that asks for the caches compiles them once more, and then holds them.
    auto loader = core::query_interface<IModuleLoader>(infoBase_->moduleLoader().get());
    auto registry = core::current_service<IModuleRegistry>();
    ASSERT_TRUE(loader && registry);
    auto engine = core::query_interface<host::IScriptEngine>(infoBase_->scriptContext().get());
    auto root = core::query_interface<IConfiguration>(infoBase_->configStorage()->metadata().get());
    core::InterfacePtr<IMDObject> common(root->child(CLSID_MDCommonModule, 0));
    IModuleRef* commonRef = registry->getModuleRef(common.get(), &module_property, &module_kind_compiled);
    {
        core::Value value;
        common->getPropertyById(module_property, value);
        auto content = value.getObject<IMDContent>();
        ASSERT_TRUE(content);
        EXPECT_TRUE(content->entryExists()) << core::to_utf8(content->url().text());
        auto item = content->uncachedObject(CLSID_ItemStorageView);
        ASSERT_TRUE(item);
        core::wstring text;
        EXPECT_TRUE(core::query_interface<IItemText>(item.get())->getText(text));
        EXPECT_EQ(text, u"Procedure Common() EndProcedure") << "direct";
    }
    auto set = loaded_module_set(*loader, {commonRef}, {u"Common"}, engine.get(), true);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->modules().size(), 1u);
    EXPECT_EQ(set->modules()[0]->text(), u"Procedure Common() EndProcedure");
    IMDObject* main = root->findPart(CLSID_MDMainPart);
    IModuleRef* applicationRef =
        registry->getModuleRef(main, &client_application_module_property, &module_kind_compiled);
    auto application = loaded_module(*loader, applicationRef, u"ApplicationModule", engine.get(), {}, true);
    ASSERT_TRUE(application);
    EXPECT_EQ(application->text(), u"Procedure OnStart() EndProcedure");
    EXPECT_EQ(calls("engine.compileModules 1"), 2u) << "the environment's load left nothing in the caches";
    {
        core::wstring name;
        EXPECT_EQ(registry->getModuleName(name, main, &client_application_module_property, 1), u"МодульПриложения");
        EXPECT_EQ(core::to_utf8(registry->getModuleName(name, common.get(), &module_property, 0)),
                  "CommonModule.Common")
            << "a common module: its full name";
    }

    // The global context: BeginTransaction and RollbackTransaction reach the infobase's database
    // component, around an INSERT.
    auto global = core::query_interface<core::IContext>(infoBase_->globalContext().get());
    ASSERT_TRUE(global);
    ASSERT_GE(global->findMethod(u"НачатьТранзакцию"), 0);
    auto db = infoBase_->database();
    ASSERT_TRUE(db);
    core::InterfacePtr<IRecordReader> ignored;
    db->executeString(ignored, u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20))");
    metadata_test::call_method(global.get(), u"НачатьТранзакцию");
    EXPECT_EQ(db->transactionDepth(), 1);
    db->executeString(ignored, u"INSERT INTO Goods (Name) VALUES ((\"x\"))");
    metadata_test::call_method(global.get(), u"RollbackTransaction");
    EXPECT_EQ(db->transactionDepth(), 0);
    {
        // The first row of the batch holds the SELECT's rows.
        core::InterfacePtr<IRecordReader> count;
        db->executeString(count, u"SELECT COUNT(*) AS C FROM Goods G");
        ASSERT_TRUE(count);
        count->seek(0);
        core::InterfacePtr<IRecordReader> nested;
        ASSERT_TRUE(count->getTable(0, nested));
        nested->seek(0);
        core::Numeric n;
        nested->getNumeric(0, n);
        EXPECT_EQ(n.toString(), u"0") << "the rolled-back row is gone";
    }

    // WriteLogEvent with the log threshold at 2 (Warning) goes into "Z7k5.log".
    LogInfo info = infoBase_->logInfo();
    info.eventLogSetting = 2;
    infoBase_->setLogInfo(info);
    core::GenericValue levels;
    ASSERT_TRUE(global->getPropVal(global->findProp(u"EventLogLevel"), levels));
    auto factory = levels.getObject<core::IEnumValFactory>();
    ASSERT_TRUE(factory);
    metadata_test::call_method(global.get(), u"WriteLogEvent", {core::Value(u"Test.Event"), factory->getValue(2)});
    EXPECT_TRUE(std::filesystem::exists(dir_.file("ib/Z7k5.log")));
    auto log = infoBase_->eventLog();
    ASSERT_TRUE(log);
    std::vector<EventLogRecord> records;
    log->readForward(0, 100, {}, records);
    const auto written = std::find_if(records.begin(), records.end(),
                                      [](const EventLogRecord& r) { return r.event.id == u"Test.Event"; });
    ASSERT_NE(written, records.end());
    EXPECT_EQ(written->event.level, 2);
    infoBase_->closeScriptEnvironment();
}

// Module texts read on several threads while another thread closes the configuration and opens
// it again: a reader may still hold the closed configuration's storage, whose storage URL the
// infobase no longer mounts. Every read ends with the text, with a module the registry no longer
// knows, or with the error that the storage is not open; none with another failure or a crash.
TEST_F(ScriptEnvironmentEndToEndTest, ModuleTextsReadBesideACloseAndOpenOfTheConfigurationEndClearly) {
    makeInfoBase();
    ASSERT_FALSE(HasFatalFailure());
    auto registry = core::current_service<IModuleRegistry>();
    ASSERT_TRUE(registry);
    const core::MessageLookup before = core::register_message_table(&host::message_text);
    const std::regex not_open(
        "(k5srvr://Lodrix/F[0-9A-F]{16}/Config/)\\{[0-9A-F-]{36}\\}\\.0: the storage \\1 is not open "
        "\\(it was closed, or never opened in this process\\)");
    std::atomic<bool> done{false};
    std::atomic<int> texts{0}, notOpen{0}, ended{0}, reading{4};
    std::mutex failuresMutex;
    std::vector<std::string> failures;
    std::vector<std::function<void()>> works;
    for (int t = 0; t < 4; ++t)
        works.push_back([&] {
            struct Leaving {
                std::atomic<int>& count;
                ~Leaving() { --count; }
            } leaving{reading};
            while (!done.load()) {
                try {
                    texts += readModuleTexts(*registry);
                } catch (const core::Exception& e) {
                    // The module's file and the storage that is no longer open, both named whole
                    // (each open of the configuration mounts its storage under a new id).
                    const std::string text = core::to_utf8(e.text());
                    if (std::regex_match(text, not_open)) {
                        ++notOpen;
                    } else {
                        const std::lock_guard lock(failuresMutex);
                        failures.push_back(text);
                    }
                }
                ++ended;
            }
        });
    works.push_back([&] {
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag = true; }
        } last{done};
        // Each open is met by reads before the next close, however the threads are scheduled:
        // with four readers, the fifth read to end after the open began after it.
        for (int i = 0; i < 150; ++i) {
            infoBase_->closeConfiguration();
            infoBase_->openConfiguration();
            const int seen = ended.load();
            while (ended.load() < seen + 5 && reading.load() > 0) std::this_thread::yield();
        }
    });
    test_support::run_on_threads(std::move(works), std::chrono::seconds(120));
    core::register_message_table(before);
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_GT(texts.load(), 0) << "no read met a configuration";
    RecordProperty("texts", texts.load());
    RecordProperty("storage_not_open", notOpen.load());
}

// The registry keeps module references per configuration root; when the root goes (the
// configuration closes or is read again) they go too, so the registry no longer knows them.
TEST_F(ScriptEnvironmentEndToEndTest, TheRegistryForgetsAConfigurationWhoseRootGoes) {
    makeInfoBase();
    ASSERT_FALSE(HasFatalFailure());
    auto registry = core::current_service<IModuleRegistry>();
    ASSERT_TRUE(registry);
    struct Case {
        const char* name;
        void (IInfoBase::*drop)();
    };
    const Case cases[] = {{"closed", &IInfoBase::closeConfiguration}, {"read again", &IInfoBase::resetConfiguration}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!infoBase_->configStorage()) infoBase_->openConfiguration();
        auto root = core::query_interface<IConfiguration>(infoBase_->configStorage()->metadata().get());
        ASSERT_TRUE(root);
        IMDObject* main = root->findPart(CLSID_MDMainPart);
        ASSERT_TRUE(main);
        core::InterfacePtr<IModuleRef> kept(
            registry->getModuleRef(main, &client_application_module_property, &module_kind_compiled));
        ASSERT_TRUE(kept);
        host::ModuleInfo info;
        EXPECT_TRUE(registry->getModuleInfo(info, kept.get(), u"ApplicationModule").module) << "known while open";
        EXPECT_EQ(info.text, u"Procedure OnStart() EndProcedure");

        ((*infoBase_).*c.drop)();
        host::ModuleInfo after;
        EXPECT_FALSE(registry->getModuleInfo(after, kept.get(), u"ApplicationModule").module) << "forgotten";
        EXPECT_EQ(after.name, u"ApplicationModule");
    }
}

// Module texts read through the registry on several threads while another thread reads the
// configuration again and again (its storage takes its own lock, then makes the registry forget
// the old root; a read takes the registry's lock, then the storage reads the text): every read
// ends with the text or with a module the registry no longer knows, and no thread waits for
// another for ever.
TEST_F(ScriptEnvironmentEndToEndTest, ModuleTextsReadBesideResetsOfTheConfigurationNeverWaitForEachOther) {
    makeInfoBase();
    ASSERT_FALSE(HasFatalFailure());
    auto registry = core::current_service<IModuleRegistry>();
    ASSERT_TRUE(registry);
    std::atomic<bool> done{false};
    std::atomic<int> texts{0}, ended{0}, reading{4};
    std::vector<std::function<void()>> works;
    for (int t = 0; t < 4; ++t)
        works.push_back([&] {
            struct Leaving {
                std::atomic<int>& count;
                ~Leaving() { --count; }
            } leaving{reading};
            while (!done.load()) {
                texts += readModuleTexts(*registry);
                ++ended;
            }
        });
    works.push_back([&] {
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag = true; }
        } last{done};
        // Each configuration read again is met by reads before the next reset.
        for (int i = 0; i < 150; ++i) {
            infoBase_->resetConfiguration();
            const int seen = ended.load();
            while (ended.load() < seen + 5 && reading.load() > 0) std::this_thread::yield();
        }
    });
    test_support::run_on_threads(std::move(works), std::chrono::seconds(120));
    EXPECT_GT(texts.load(), 0) << "no read met a configuration";
}

}  // namespace

// The start-up of the module: the routines of SCOM_Main mode 0 in their order, with the settings
// service of the platform and a log manager that records what it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "infobase/infobase_exception.h"
#include "infobase/infobase_names.h"
#include "interfaces/event_log.h"
#include "module/app_data_dirs.h"
#include "module/module_object.h"
#include "platform/core/messages.h"
#include "platform/core/object.h"
#include "platform/core/settings.h"
#include "platform/core/special_folders.h"
#include "platform/host/process_bootstrap.h"

namespace {

using korvane::ILogMngr;

// What the log manager saw, with the state of the process at its first call.
struct Seen {
    std::vector<std::pair<core::wstring, core::wstring>> presentations;
    core::wstring appDataAtFirstCall;
    core::wstring commonAppDataAtFirstCall;
    bool moduleClassesRegisteredAtFirstCall = false;
};
// Global because the tests hold no pointer to the log manager they register. It outlives a test,
// so SetUp resets it.
Seen g_seen;

// Its first call freezes a snapshot of the process, so the tests can check what start-up had
// finished before it reached the log manager.
class RecordingLogMngr : public core::Implements<ILogMngr> {
public:
    void registerPresentation(const core::wstring& eventId, const core::wstring& presentation) override {
        // An empty list marks the first call. The append must stay below this block, or the
        // snapshot would not be taken.
        if (g_seen.presentations.empty()) {
            core::ISettings* settings = core::current_settings();
            g_seen.appDataAtFirstCall = settings->get(korvane::setting_dir_app_data).stringOrEmpty();
            g_seen.commonAppDataAtFirstCall = settings->get(korvane::setting_dir_common_app_data).stringOrEmpty();
            // One class of the module serves as the sample: if it is registered by now, class
            // registration ran before the presentations.
            g_seen.moduleClassesRegisteredAtFirstCall =
                core::current_process()->isRegistered(korvane::InfoBaseException::kind_id);
        }
        g_seen.presentations.emplace_back(eventId, presentation);
    }
    void presentation(core::wstring& out, const core::wstring&) override { out.clear(); }
    void errorText(core::wstring& out, int) override { out.clear(); }
};

constexpr core::GUID clsid_recording_log = core::make_guid("{E4000000-0000-0000-0000-000000000001}");

class StartupFolders : public core::SpecialFolders {
public:
    // One root ends in a slash and the other does not, yet the tests expect a single slash before
    // Z7 in both settings.
    std::optional<std::string> applicationData(bool common) override {
        return common ? "/srv/common" : "/home/someone/.local/share/";
    }
    std::string systemDirectory() override { return "/tmp"; }
};

class StartupTest : public ::testing::Test {
protected:
    // The folders are replaced before the process starts and the module loads, so start-up finds
    // the test roots. Mode 0 is left to the tests, which may register a log manager first.
    void SetUp() override {
        g_seen = Seen{};
        core::set_special_folders(std::make_shared<StartupFolders>());
        process_ = host::start_process();
        module_ = std::make_unique<host::ModuleLibrary>(host::default_module_path());
    }
    // Mode 1 needs both the loaded library and the running process, so it comes first. The process
    // is stopped after the library is released, and the folder override goes last. The class is
    // revoked even in tests that did not register it.
    void TearDown() override {
        module_->callMain(process_.get(), 1);
        module_.reset();
        process_->revokeClass(clsid_recording_log);
        host::stop_process(*process_);
        core::set_special_folders(nullptr);
    }
    // Names match in any letter case: the tests read the common directory as both
    // dir/commonappdata and Dir/CommonAppData.
    core::wstring setting(const char16_t* name) {
        core::InterfacePtr<core::ISettings> settings = process_.query<core::ISettings>();
        return settings->get(name).stringOrEmpty();
    }

    // A fixture member, so the record outlives the registration that TearDown revokes.
    const core::SCOM_ClassRecord logRecord_ = core::make_class_record(
        clsid_recording_log, &core::create_aggregate_only<RecordingLogMngr>, core::class_kind_service, &ILogMngr::iid);
    core::InterfacePtr<core::SCOM_Process> process_;
    std::unique_ptr<host::ModuleLibrary> module_;
};

TEST_F(StartupTest, ModeZeroRegistersThenPublishesDirectoriesThenPresentations) {
    // Must come before mode 0, which delivers no presentations when no log manager is registered.
    ASSERT_EQ(process_->registerClass(logRecord_), core::S_OK);
    module_->callMain(process_.get(), 0);

    EXPECT_EQ(setting(u"Dir/AppData"), u"/home/someone/.local/share/Z7/Z7k5/");
    EXPECT_EQ(setting(u"dir/commonappdata"), u"/srv/common/Z7/Z7k5/");
    // The presentations came after the classes and the directories.
    EXPECT_TRUE(g_seen.moduleClassesRegisteredAtFirstCall);
    // Equal to the final values above, so both directories were complete before the first
    // presentation.
    EXPECT_EQ(g_seen.appDataAtFirstCall, u"/home/someone/.local/share/Z7/Z7k5/");
    EXPECT_EQ(g_seen.commonAppDataAtFirstCall, u"/srv/common/Z7/Z7k5/");

    ASSERT_EQ(g_seen.presentations.size(), korvane::standard_events.size());
    // Presentations must arrive in the order of standard_events, as they are matched by index.
    for (size_t i = 0; i < korvane::standard_events.size(); ++i) {
        const korvane::StandardEvent& event = korvane::standard_events[i];
        EXPECT_EQ(g_seen.presentations[i].first, event.id);
        EXPECT_EQ(g_seen.presentations[i].second, core::load_message(event.presentationMessage));
        // Two empty texts would pass the comparison above, so a message without text is caught
        // here.
        EXPECT_FALSE(g_seen.presentations[i].second.empty()) << event.presentationMessage;
    }
    EXPECT_EQ(g_seen.presentations.front().second, u"Session. Start");
}

TEST_F(StartupTest, ModeZeroAgainSetsTheDirectoriesAgainAndModeOneKeepsThem) {
    module_->callMain(process_.get(), 0);
    core::InterfacePtr<core::ISettings> settings = process_.query<core::ISettings>();
    // A value start-up would not produce shows who writes the setting: it survives mode 1, and the
    // next mode 0 replaces it.
    settings->set(u"Dir/AppData", core::null_guid, core::Value(u"/changed/"));
    module_->callMain(process_.get(), 1);
    EXPECT_EQ(setting(u"Dir/AppData"), u"/changed/");
    module_->callMain(process_.get(), 0);
    EXPECT_EQ(setting(u"Dir/AppData"), u"/home/someone/.local/share/Z7/Z7k5/");
}

// No class is registered for the log manager here, so the presentations are skipped while
// directories and classes are still set up.
TEST_F(StartupTest, WithoutALogManagerTheStartUpStillCompletes) {
    module_->callMain(process_.get(), 0);
    EXPECT_TRUE(g_seen.presentations.empty());
    EXPECT_EQ(setting(u"Dir/CommonAppData"), u"/srv/common/Z7/Z7k5/");
    EXPECT_TRUE(process_->isRegistered(korvane::InfoBaseException::kind_id));
}

}  // namespace

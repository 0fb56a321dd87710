// The settings service: values by name and scope, kept as given, and the process service.
#include "platform/core/settings.h"

#include <gtest/gtest.h>

#include "platform/core/class_record.h"
#include "platform/core/scom_process.h"

namespace {

using core::GUID;
using core::Value;
using core::wstring;

// Stores values in the settings service and reads them back, checking that a name together with a
// scope picks the entry and that the value keeps its type. The tests use the instance
// current_settings() returns and do not clean up fully, so entries from one test can remain for
// the next. The last test puts a process in front of that instance and checks that both reach the
// same stored values.
constexpr GUID other_scope = core::make_guid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

TEST(SettingsTest, AppDataRoundTrip) {
    core::ISettings* settings = core::current_settings();
    const wstring folder = u"/home/user/.local/share/Z7/Z7k5/";
    settings->set(u"Dir/AppData", core::null_guid, Value(folder));
    Value read = settings->get(u"Dir/AppData");
    ASSERT_TRUE(read.isString());
    EXPECT_EQ(*read.getString(), folder);
    // This get takes no scope and still finds the entry written under null_guid.
    EXPECT_EQ(settings->get(u"dir/appdata").stringOrEmpty(), folder) << "names ignore letter case";
}

TEST(SettingsTest, ScopesAndMissingSettings) {
    core::ISettings* settings = core::current_settings();
    struct Case {
        const char16_t* name;
        GUID scope;
        Value value;
    } cases[] = {
        {u"Scoped/Value", core::null_guid, Value(u"process")},
        {u"Scoped/Value", other_scope, Value(42)},
        {u"Flag", other_scope, Value(true)},
        {u"Empty", core::null_guid, Value(wstring())},
    };
    // All cases are written before any is read. If the scope were ignored, the second Scoped/Value
    // would replace the first, and its read would give 42 instead of "process".
    for (const Case& c : cases) settings->set(c.name, c.scope, c.value);
    for (const Case& c : cases) {
        Value out;
        EXPECT_TRUE(settings->get(c.name, c.scope, out)) << core::to_utf8(c.name);
        EXPECT_EQ(out, c.value) << core::to_utf8(c.name);
    }
    // Starting from a non-empty value shows that a failed get resets out to undefined rather than
    // leaving the old content.
    Value out(u"stale");
    EXPECT_FALSE(settings->get(u"Flag", core::null_guid, out)) << "a scope of its own";
    EXPECT_TRUE(out.isUndefined());
    // The first removal finds the entry despite the different letter case; the second answers
    // false because it is already gone.
    EXPECT_TRUE(settings->remove(u"FLAG", other_scope));
    EXPECT_FALSE(settings->remove(u"Flag", other_scope));
    EXPECT_FALSE(settings->get(u"Flag", other_scope, out));
    settings->set(u"Scoped/Value", core::null_guid, Value(u"replaced"));
    EXPECT_EQ(settings->get(u"Scoped/Value").stringOrEmpty(), u"replaced");
}

TEST(SettingsTest, TheProcessServiceSeesTheSameSettings) {
    static const core::SCOM_ClassRecord record = core::make_class_record(
        core::CLSID_Settings, &core::create_settings_instance, core::class_kind_service, &core::ISettings::iid);
    core::ISettings* standalone = core::current_settings();
    auto process = core::SCOM_Process::create();
    ASSERT_EQ(process->registerClass(record), core::S_OK);
    core::set_current_process(process.get());

    core::InterfacePtr<core::ISettings> asked;
    ASSERT_EQ(process->queryInterface(core::ISettings::iid, asked.putVoid()), core::S_OK);
    EXPECT_EQ(asked.get(), core::current_settings());
    // The process has its own service object, so the read through standalone below shows that the
    // values are shared, not the instance.
    EXPECT_NE(asked.get(), standalone);
    asked->set(u"Dir/CommonAppData", core::null_guid, Value(u"/var/lib/Z7/Z7k5/"));
    EXPECT_EQ(standalone->get(u"Dir/CommonAppData").stringOrEmpty(), u"/var/lib/Z7/Z7k5/");
    // Drops the test's own reference before the process releases its services.
    asked = nullptr;

    process->releaseServices();
    // The current process was set from a bare pointer, so it is cleared while process is still
    // alive.
    core::set_current_process(nullptr);
    EXPECT_EQ(core::current_settings(), standalone);
}

}  // namespace

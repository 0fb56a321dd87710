// The log manager service, the standard events registered at start-up, and the log's exception.
#include "eventlog/log_mngr.h"

#include <gtest/gtest.h>

#include "eventlog/log_mngr_exception.h"
#include "infobase/infobase_names.h"
#include "fakes/marked_messages.h"
#include "module/module_object.h"
#include "platform/core/exception_object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/serializable_object.h"
#include "platform/host/process_bootstrap.h"
#include "support/exception_round_trip.h"
#include "support/started_module.h"

namespace korvane::testing {
namespace {

TEST(LogMngr, PresentationsIgnoreLetterCaseAndTheLastRegistrationWins) {
    auto manager = core::make_object<LogMngr, ILogMngr>();
    manager->registerPresentation(u"_$Data$_.New", u"New data");
    manager->registerPresentation(u"_$DATA$_.NEW", u"Created");
    core::wstring text;
    manager->presentation(text, u"_$data$_.new");
    EXPECT_EQ(u"Created", text);
    manager->presentation(text, u"never registered");
    EXPECT_EQ(u"", text);
    const struct {
        int code;
        const char16_t* text;
    } codes[] = {{1, u"M600"}, {0, u""}, {2, u""}, {-1, u""}};
    for (const auto& c : codes) {
        manager->errorText(text, c.code);
        EXPECT_EQ(c.text, text) << c.code;
    }
    EXPECT_TRUE(manager.query<core::IMutex>());
}

TEST(LogMngrException, TextByCodeAndTheSavedFormKeepsTheCode) {
    EXPECT_EQ(u"M600", LogMngrException(1).text());
    EXPECT_EQ(u"", LogMngrException(2).text());
    auto object = core::make_exception_object(LogMngrException(1));
    EXPECT_EQ(LogMngrException::kind_id, core::query_interface<core::ISerializableObject>(object.get())->classId());
    auto loaded = test_support::save_and_load_exception(object.get());
    try {
        loaded->raise();
        FAIL();
    } catch (const LogMngrException& e) {
        EXPECT_EQ(1, e.code());
        EXPECT_EQ(u"M600", e.text());
    }
}

TEST(EventLogClasses, AreOnTheModulesClassListInOrder) {
    const core::GUID expected[] = {CLSID_EventLog, LogMngrException::kind_id, CLSID_EventLogFile,
                                   CLSID_EventLogDictionary, CLSID_LogMngr};
    std::vector<core::GUID> listed;
    for (const core::SCOM_ClassRecord* r : module_object().records())
        for (const core::GUID& id : expected)
            if (*r->classId == id) listed.push_back(id);
    EXPECT_EQ(std::vector<core::GUID>(std::begin(expected), std::end(expected)), listed);
}

class StartedModule : public test_support::StartedModuleTest {};

TEST_F(StartedModule, StandardEventsHaveTheirPresentations) {
    auto manager = core::current_service<ILogMngr>();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager.get(), core::current_service<ILogMngr>().get());
    core::wstring text;
    manager->presentation(text, u"_$session$_.start");
    EXPECT_EQ(u"M640", text);
    for (const StandardEvent& event : standard_events) {
        manager->presentation(text, event.id);
        EXPECT_EQ(u"M" + core::ascii_to_wide(std::to_string(event.presentationMessage)), text);
    }
    manager->registerPresentation(u"_$Data$_.New", u"Replaced");
    manager->presentation(text, u"_$Data$_.New");
    EXPECT_EQ(u"Replaced", text);
}

TEST_F(StartedModule, ClassesAreCreatedByClassId) {
    const struct {
        const core::GUID* classId;
        const core::GUID* iid;
    } cases[] = {
        {&CLSID_EventLog, &IEventLogInit::iid},
        {&CLSID_EventLog, &IEventLog::iid},
        {&CLSID_EventLogFile, &IEventLogFileOpen::iid},
        {&CLSID_EventLogFile, &IEventLogFile::iid},
        {&CLSID_EventLogDictionary, &IEventLogDictionaryInit::iid},
        {&CLSID_EventLogDictionary, &IEventLogDictionary::iid},
        {&LogMngrException::kind_id, &core::IExceptionObject::iid},
    };
    for (const auto& c : cases) {
        core::InterfacePtr<core::IUnknown> object;
        EXPECT_EQ(core::S_OK, process_->createObject(*c.classId, *c.iid, object.putVoid()));
        EXPECT_TRUE(object);
    }
    // The manager exists only as the process's service.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(core::E_FAIL, process_->createObject(CLSID_LogMngr, ILogMngr::iid, &out));
    EXPECT_EQ(nullptr, out);
    // Errors of the log take their text from the service.
    EXPECT_EQ(u"M600", LogMngrException(1).text());
}

}  // namespace
}  // namespace korvane::testing

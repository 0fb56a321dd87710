// The log manager service, the standard events registered at start-up, and the log's exception.
#include "eventlog/log_mngr.h"

#include <gtest/gtest.h>

#include "eventlog/log_mngr_exception.h"
#include "fakes/marked_messages.h"
#include "infobase/infobase_names.h"
#include "module/module_object.h"
#include "platform/core/exception_object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/serializable_object.h"
#include "platform/host/message_table.h"
#include "platform/host/process_bootstrap.h"
#include "support/exception_round_trip.h"
#include "support/started_module.h"

namespace korvane::testing {
namespace {

// Checks the log manager both as an object made on the spot and as the service of a started
// process, along with the exception that carries the log's error codes. Expected texts come in two
// forms: the manager and the exception give "M" plus a message number, such as "M600", while the
// table of standard events is compared with the real English and Russian texts read straight from
// the host. The tests on the StartedModule fixture rely on the presentations that start-up has
// already registered; the others make what they need themselves.
TEST(LogMngr, PresentationsIgnoreLetterCaseAndTheLastRegistrationWins) {
    auto manager = core::make_object<LogMngr, ILogMngr>();
    manager->registerPresentation(u"_$Data$_.New", u"New data");
    // Both registrations and the lookup below differ only in letter case, so they must meet in one
    // entry: the second replaces the first, and "_$data$_.new" gives "Created", not "New data".
    manager->registerPresentation(u"_$DATA$_.NEW", u"Created");
    core::wstring text;
    manager->presentation(text, u"_$data$_.new");
    EXPECT_EQ(u"Created", text);
    // text still holds "Created" here, so the empty result proves that an unknown id clears the
    // output instead of leaving it untouched.
    manager->presentation(text, u"never registered");
    EXPECT_EQ(u"", text);
    // Only code 1 has a text. Its neighbours 0 and 2 and the negative -1 must give an empty one,
    // and since the row with code 1 runs first, the row after it also shows that "M600" is
    // cleared.
    const struct {
        int code;
        const char16_t* text;
    } codes[] = {{1, u"M600"}, {0, u""}, {2, u""}, {-1, u""}};
    for (const auto& c : codes) {
        manager->errorText(text, c.code);
        // Three rows expect the same empty text, so the code is printed to tell which one failed.
        EXPECT_EQ(c.text, text) << c.code;
    }
    // Only the presence of the interface is checked here, not any locking.
    EXPECT_TRUE(manager.query<core::IMutex>());
}

TEST(LogMngrException, TextByCodeAndTheSavedFormKeepsTheCode) {
    EXPECT_EQ(u"M600", LogMngrException(1).text());
    EXPECT_EQ(u"", LogMngrException(2).text());
    auto object = core::make_exception_object(LogMngrException(1));
    // The class id of the saved form has to be kind_id, the id under which the module lists the
    // exception's class and by which the process creates it in ClassesAreCreatedByClassId.
    EXPECT_EQ(LogMngrException::kind_id, *core::query_interface<core::ISerializableObject>(object.get())->classId());
    auto loaded = test_support::save_and_load_exception(object.get());
    try {
        // raise() must throw the exception with its own type again; FAIL() is reached only if it
        // returns normally.
        loaded->raise();
        FAIL();
    } catch (const LogMngrException& e) {
        EXPECT_EQ(1, e.code());
        EXPECT_EQ(u"M600", e.text());
    }
}

// The standard events as one table: id, level and the presentation the host's texts give them in
// English and Russian, in the order of registration; and the log's error texts by code.
TEST(StandardEvents, AreTheWholeTableWithTheirTexts) {
    // All events go into one string, a line each, so a missing, extra, reordered or changed event
    // shows up in a single comparison.
    std::string actual;
    for (const StandardEvent& event : standard_events) {
        const char16_t* english = host::message_text(event.presentationMessage, 0);
        const char16_t* russian = host::message_text(event.presentationMessage, 1);
        // The host's lookup may give null, which must not reach to_utf8, so "(none)" stands in for
        // it. The event "_$Data$_.New" with level 1 and message 5077 gives "_$Data$_.New 1 5077
        // Data. New | " and then the Russian text.
        actual += core::to_utf8(event.id) + " " + std::to_string(event.level) + " " +
                  std::to_string(event.presentationMessage) + " " + (english ? core::to_utf8(english) : "(none)") +
                  " | " + (russian ? core::to_utf8(russian) : "(none)") + "\n";
    }
    // The order is not that of the message numbers: the user events 5073 to 5075 follow the data
    // events 5077 to 5080. Level is 1 throughout except for "_$PerformError$_", which has 3.
    EXPECT_EQ(actual,
              "_$Session$_.Start 1 640 Session. Start | Сеанс. Начало\n"
              "_$Session$_.Finish 1 641 Session. Finish | Сеанс. Завершение\n"
              "_$InfoBase$_.ConfigUpdate 1 5069 Infobase. Configuration update | "
              "Информационная база. Изменение конфигурации\n"
              "_$InfoBase$_.DBConfigUpdate 1 5070 Infobase. Database configuration update | "
              "Информационная база. Изменение конфигурации базы данных\n"
              "_$InfoBase$_.RegionalSettingsUpdate 1 5071 Infobase. Regional settings update | "
              "Информационная база. Изменение региональных установок\n"
              "_$InfoBase$_.EventLogSettingsUpdate 1 5072 Infobase. Event log settings update | "
              "Информационная база. Изменение параметров журнала регистрации\n"
              "_$Data$_.New 1 5077 Data. New | Данные. Добавление\n"
              "_$Data$_.Update 1 5078 Data. Update | Данные. Изменение\n"
              "_$Data$_.Delete 1 5079 Data. Delete | Данные. Удаление\n"
              "_$Data$_.TotalsPeriodUpdate 1 5080 Data. Totals period update | "
              "Данные. Изменение периода рассчитанных итогов\n"
              "_$User$_.New 1 5073 Users. New | Пользователи. Добавление\n"
              "_$User$_.Update 1 5074 Users. Update | Пользователи. Изменение\n"
              "_$User$_.Delete 1 5075 Users. Delete | Пользователи. Удаление\n"
              "_$PerformError$_ 3 5076 Execution error | Ошибка выполнения\n");
    // Message 600 is the one behind error code 1, seen as "M600" in the other tests.
    EXPECT_EQ(std::u16string(host::message_text(600, 0)), u"The file is not an event log of this infobase");
    EXPECT_EQ(std::u16string(host::message_text(600, 1)),
              u"Файл не является журналом регистрации этой информационной базы");
}

TEST(EventLogClasses, AreOnTheModulesClassListInOrder) {
    const core::GUID expected[] = {CLSID_EventLog, LogMngrException::kind_id, CLSID_EventLogFile,
                                   CLSID_EventLogDictionary, CLSID_LogMngr};
    std::vector<core::GUID> listed;
    // The module's records drive the outer loop, so listed takes the module's order, not that of
    // expected. A class left out makes the list shorter and one listed twice appears twice, while
    // classes not in expected are passed over.
    for (const core::SCOM_ClassRecord* r : module_object().records())
        for (const core::GUID& id : expected)
            if (*r->classId == id) listed.push_back(id);
    EXPECT_EQ(std::vector<core::GUID>(std::begin(expected), std::end(expected)), listed);
}

class StartedModule : public test_support::StartedModuleTest {};

TEST_F(StartedModule, StandardEventsHaveTheirPresentations) {
    auto manager = core::current_service<ILogMngr>();
    ASSERT_TRUE(manager);
    // Two requests must give the same object, since a presentation registered through one pointer
    // has to be seen by whoever asks for the service next.
    EXPECT_EQ(manager.get(), core::current_service<ILogMngr>().get());
    core::wstring text;
    manager->presentation(text, u"_$session$_.start");
    EXPECT_EQ(u"M640", text);
    for (const StandardEvent& event : standard_events) {
        manager->presentation(text, event.id);
        // For example, the event with message 5077 must answer "M5077".
        EXPECT_EQ(u"M" + core::ascii_to_wide(std::to_string(event.presentationMessage)), text);
    }
    // Done after the loop, which would otherwise find "Replaced" where it expects "M5077".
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
        // A new pointer for each case, so an object left from the case before cannot make the
        // check pass.
        core::InterfacePtr<core::IUnknown> object;
        EXPECT_EQ(core::S_OK, process_->createObject(*c.classId, *c.iid, object.putVoid()));
        EXPECT_TRUE(object);
    }
    // The manager exists only as the process's service.
    void* out = reinterpret_cast<void*>(1);
    // out starts as a non-null value, so finding null afterwards proves that the failed call
    // itself cleared it.
    EXPECT_EQ(core::E_FAIL, process_->createObject(CLSID_LogMngr, ILogMngr::iid, &out));
    EXPECT_EQ(nullptr, out);
    // Errors of the log take their text from the service.
    EXPECT_EQ(u"M600", LogMngrException(1).text());
}

}  // namespace
}  // namespace korvane::testing

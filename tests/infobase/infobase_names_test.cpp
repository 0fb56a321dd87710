// The standard events, application presentations and compilation symbols.
#include "infobase/infobase_names.h"

#include <gtest/gtest.h>

#include <set>

#include "fakes/marked_messages.h"

namespace {

using namespace korvane;

// Pins the fixed tables of names: the standard events with their levels and messages, the
// presentation of an application by its id, and the compilation symbols for a kind of application.
TEST(InfoBaseNames, StandardEventsAreDistinctAndOnlyPerformErrorIsLevelThree) {
    // Sets drop duplicates, so two events that share an id or a message number add just one to the
    // count expected below.
    std::set<core::wstring> ids;
    std::set<unsigned> messages;
    for (const StandardEvent& event : standard_events) {
        ids.insert(event.id);
        messages.insert(event.presentationMessage);
        // Comparing through a string view compares the characters, not addresses.
        EXPECT_EQ(event.level, core::wstring_view(event.id) == u"_$PerformError$_" ? 3 : 1) << core::to_utf8(event.id);
    }
    EXPECT_EQ(ids.size(), 14u);
    EXPECT_EQ(messages.size(), 14u);
    EXPECT_EQ(standard_events.front().record().id, u"_$Session$_.Start");
    EXPECT_EQ(event_perform_error.record().level, 3);
}

TEST(InfoBaseNames, ApplicationPresentations) {
    const struct {
        const char16_t* id;
        const char16_t* presentation;
    } cases[] = {
        {u"Z7K5", u"M539"},
        {u"Config", u"M538"},
        {u"COMConnection", u"M540"},
        {u"config", u"config"},
        {u"z7k5", u"z7k5"},
        {u"Other", u"Other"},
        {u"", u""},
    };
    // Ids match by exact letter case: "Config" has a presentation, while "config" is unknown. An
    // unknown or empty id comes back unchanged.
    for (const auto& c : cases) EXPECT_EQ(application_presentation(c.id), c.presentation);
}

TEST(InfoBaseNames, CompilationSymbolsPutTheKindFirstAndServerLast) {
    using V = std::vector<core::wstring>;
    // Each symbol appears in English and then in Russian. Kind 7 adds no pair of its own, so the
    // server pair stands alone.
    EXPECT_EQ(compilation_symbols(0), (V{u"Client", u"Клиент", u"Server", u"Сервер"}));
    EXPECT_EQ(compilation_symbols(1), (V{u"ExternalConnection", u"ВнешнееСоединение", u"Server", u"Сервер"}));
    EXPECT_EQ(compilation_symbols(7), (V{u"Server", u"Сервер"}));
}

}  // namespace

// The host tool's run inside this process, with commands of the test's own: the module is loaded
// and its classes registered while a command runs, results reach the output, errors the error
// stream with the right exit status.
#include "platform/host/ibtool_app.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "interfaces/user_mngr.h"
#include "platform/core/exception.h"
#include "platform/core/language.h"
#include "platform/host/command_context.h"
#include "platform/host/usage_error.h"

namespace {

// Handlers are plain function pointers that receive only the context, so print_table leaves its
// finding here for the test to read once the run is over.
bool g_moduleClassSeen = false;

// The registration check has to happen inside the handler, because the test asks about the state
// while a command runs. The table gets one row per argument, so its row count also shows how many
// arguments arrived.
int print_table(host::CommandContext& context) {
    g_moduleClassSeen = context.process().isRegistered(korvane::CLSID_UserMngr);
    host::ResultTable table;
    table.columns = {{u"arg", false}, {u"n", true}};
    for (const std::string& argument : context.invocation().arguments)
        table.rows.push_back({host::ResultCell::of(core::from_utf8(argument)), host::ResultCell::of(u"1")});
    context.output().write(table);
    return host::exit_done;
}

// The text is Russian although the test runs it with "--lang en": a thrown message must come out
// untranslated, its inner line break kept and one newline added at the end.
int fail_with_system_error(host::CommandContext&) { throw core::Exception(u"Ошибка системы\n(pos=3)"); }

int fail_with_usage(host::CommandContext&) { throw host::UsageError(u"bad FILE"); }

int run_out_of_memory(host::CommandContext&) { throw std::bad_alloc(); }

const char* const names[] = {"DIR"};
// "later" has a null handler. The tests call it with no argument and with two, and both must end
// in exit_not_available rather than a complaint about the arguments.
const host::CommandSpec app_test_commands[] = {
    {"print", {}, names, 0, 5, &print_table},     {"fail", {}, names, 0, 0, &fail_with_system_error},
    {"usage", {}, names, 0, 0, &fail_with_usage}, {"exhaust", {}, names, 0, 0, &run_out_of_memory},
    {"later", {}, names, 1, 1, nullptr},
};

struct Captured {
    int status;
    std::string out;
    std::string err;
};

// Runs the tool on in-memory streams and returns copies of what it wrote, so the result owns its
// text and the stream buffers can be freed here.
Captured run_tool(const std::vector<std::string>& args, const std::string& modulePath = KORVANE_MODULE_PATH) {
    char* outBuffer = nullptr;
    char* errBuffer = nullptr;
    size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outBuffer, &outSize);
    std::FILE* err = open_memstream(&errBuffer, &errSize);
    host::IbTool tool(out, err, modulePath);
    Captured result{tool.run(args, app_test_commands), {}, {}};
    // open_memstream brings the buffer pointer and size up to date only on a flush or close, so
    // both streams are closed before the buffers are read. The buffers stay allocated after that
    // and are the caller's to free.
    std::fclose(out);
    std::fclose(err);
    result.out.assign(outBuffer, outSize);
    result.err.assign(errBuffer, errSize);
    std::free(outBuffer);
    std::free(errBuffer);
    return result;
}

class IbToolAppTest : public ::testing::Test {
protected:
    // The tool runs in the test's own process, so a language picked by "--lang" could outlast the
    // run and change the messages of later tests.
    void SetUp() override { saved_ = core::current_language(); }
    void TearDown() override { core::set_current_language(saved_); }
    int saved_ = 0;
};

TEST_F(IbToolAppTest, RunsTheCommandWithTheModuleLoadedAndWritesItsResult) {
    // Cleared first, so that a true value can come only from this run.
    g_moduleClassSeen = false;
    const auto result = run_tool({"--lang", "en", "print", "Яблоко", "x"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(g_moduleClassSeen);
    // Padding counts characters, not bytes: "Яблоко" is 6 characters but 12 bytes in UTF-8, and
    // "x" is padded to 6 to match it.
    EXPECT_EQ(result.out,
              "arg    | n\n"
              "-------+--\n"
              "Яблоко | 1\n"
              "x      | 1\n"
              "(2 rows)\n");
    EXPECT_EQ(result.err, "");

    const auto csv = run_tool({"--lang", "en", "--format", "csv", "print", "a,b"});
    // The comma inside the value forces the quotes, and CSV output carries no row count line.
    EXPECT_EQ(csv.out, "arg,n\r\n\"a,b\",1\r\n");
}

TEST_F(IbToolAppTest, ErrorsGoToTheErrorStreamWithTheirExitStatus) {
    struct Case {
        std::vector<std::string> args;
        std::string modulePath;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {{"--lang", "en", "fail"}, KORVANE_MODULE_PATH, host::exit_failed, "Ошибка системы\n(pos=3)\n"},
        {{"--lang", "en", "usage"}, KORVANE_MODULE_PATH, host::exit_usage, "ibtool: bad FILE\nTry 'ibtool --help'.\n"},
        // Memory that ran out is the system's message, never the C++ library's text.
        {{"--lang", "en", "exhaust"}, KORVANE_MODULE_PATH, host::exit_failed, "Not enough memory\n"},
        // A command without a handler says so, whatever its arguments, in the chosen language.
        {{"--lang", "en", "later"},
         KORVANE_MODULE_PATH,
         host::exit_not_available,
         "ibtool: the command \"later\" is not available in this build\n"},
        {{"later", "a", "b", "--lang", "ru"},
         KORVANE_MODULE_PATH,
         host::exit_not_available,
         "ibtool: команда \"later\" недоступна в этой сборке\n"},
        {{"--lang", "en", "print"},
         "/nonexistent/libkorvane.so",
         host::exit_failed,
         "cannot load the module: /nonexistent/libkorvane.so: cannot open shared object file: No such file or "
         "directory\n"},
    };
    for (const Case& c : cases) {
        const auto result = run_tool(c.args, c.modulePath);
        EXPECT_EQ(result.status, c.status);
        // Also shows that print never ran when its module failed to load, since even without
        // arguments it writes a table.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

}  // namespace

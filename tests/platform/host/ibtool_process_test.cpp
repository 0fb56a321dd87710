// ibtool run as a separate process: help, wrong command lines, refused passwords, commands that
// this build does not have, the languages of its texts.
#include <gtest/gtest.h>

#include "child_run.h"

namespace {

using hosttest::run_child;

// A fixed language in the environment, so that the tests do not depend on the machine's.
const std::vector<std::string> english = {"LC_ALL=C", "LANG=C"};

TEST(IbtoolProcessTest, HelpGoesToStandardOutputInTheChosenLanguage) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> environment;
        const char* begins;
    };
    const Case cases[] = {
        {{"--help"}, english, "Usage: ibtool [global options] COMMAND [arguments]\n"},
        {{"help"}, english, "Usage: ibtool"},
        {{"-h", "--lang", "ru"}, english, "Запуск: ibtool [общие параметры] КОМАНДА [аргументы]\n"},
        {{"--help"}, {"LC_ALL=", "LC_MESSAGES=", "LANG=ru_RU.UTF-8"}, "Запуск: ibtool"},
        {{"--help"}, {"LC_ALL=ru_RU.UTF-8", "LANG=C"}, "Запуск: ibtool"},
        {{"--help", "--lang=en"}, {"LC_ALL=ru_RU.UTF-8"}, "Usage: ibtool"},
    };
    for (const Case& c : cases) {
        const auto result = run_child(IBTOOL_PATH, c.args, {}, c.environment);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.rfind(c.begins, 0), 0u) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

TEST(IbtoolProcessTest, WrongCommandLinesExitWithStatusTwoAndSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"frobnicate"}, "ibtool: unknown command \"frobnicate\"\nTry 'ibtool --help'.\n"},
        {{"--format", "xml", "--help"}, "ibtool: unknown output format \"xml\" (table, csv or json)\nTry 'ibtool --help'.\n"},
        {{"--lang", "ru", "frobnicate"}, "ibtool: неизвестная команда \"frobnicate\"\nСправка: 'ibtool --help'.\n"},
        {{"--user", "admin", "--password", "secret", "sql", "d", "SELECT 1"},
         "ibtool: a password is never taken from the command line: use --password-stdin, or type it when asked\n"
         "Try 'ibtool --help'.\n"},
        {{"--user=admin", "users", "d", "add", "bob", "--pwd=x"},
         "ibtool: a password is never taken from the command line: use --password-stdin, or type it when asked\n"
         "Try 'ibtool --help'.\n"},
    };
    for (const Case& c : cases) {
        const auto result = run_child(IBTOOL_PATH, c.args, {}, english);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    const auto bare = run_child(IBTOOL_PATH, {}, {}, english);
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err.rfind("Usage: ibtool", 0), 0u);
    EXPECT_NE(bare.err.find("\nibtool: no command given\n"), std::string::npos);
}

// Each command says so, until the subsystem it calls is part of the module; remove a command from
// this list when it gets its handler.
TEST(IbtoolProcessTest, CommandsWhoseSubsystemIsMissingSaySoAndExitWithStatusThree) {
    const std::vector<std::vector<std::string>> commands = {
        {"dump", "dir", "file"},
        {"restore", "dir", "file"},
        {"users", "dir", "list"},
    };
    for (const auto& args : commands) {
        const auto result = run_child(IBTOOL_PATH, args, {}, english);
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "ibtool: the command \"" + args.front() + "\" is not available in this build\n");
    }
    const auto russian = run_child(IBTOOL_PATH, {"dump", "dir", "file", "--lang", "ru"}, {}, english);
    EXPECT_EQ(russian.status, 3);
    EXPECT_EQ(russian.err, "ibtool: команда \"dump\" недоступна в этой сборке\n");
}

}  // namespace

// Passwords from a pipe (the --password-stdin way) and from a pseudo-terminal with echo off.
#include "platform/host/password_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/core/exception.h"

namespace {

using host::PasswordReader;

// A pipe with `input` written into it and its writing end closed.
int pipe_with(const std::string& input) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
    return fds[0];
}

std::string rest_of(int fd) {
    std::string rest;
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) rest.append(buffer, static_cast<size_t>(n));
    return rest;
}

TEST(PasswordReaderTest, ReadsOneLineAndLeavesTheRestForTheCommand) {
    struct Case {
        std::string input;
        core::wstring password;
        std::string rest;
    };
    const Case cases[] = {
        {"secret\nSELECT 1;\n", u"secret", "SELECT 1;\n"},
        {"pass word\r\nnext", u"pass word", "next"},
        {"пароль", u"пароль", ""},
        {"\n", u"", ""},
        {"", u"", ""},
        {"a\rb\n", u"a\rb", ""},
        {std::string(PasswordReader::max_bytes, 'x') + "\n", core::wstring(PasswordReader::max_bytes, u'x'), ""},
    };
    for (const Case& c : cases) {
        const int fd = pipe_with(c.input);
        EXPECT_EQ(PasswordReader::readLine(fd), c.password);
        EXPECT_EQ(rest_of(fd), c.rest);
        close(fd);
    }
}

TEST(PasswordReaderTest, RefusesLinesTooLongOrNotText) {
    for (const std::string& input : {std::string(PasswordReader::max_bytes + 1, 'x') + "\n", std::string("a\xff\n")}) {
        const int fd = pipe_with(input);
        EXPECT_THROW(PasswordReader::readLine(fd), core::Exception);
        close(fd);
    }
}

TEST(PasswordReaderTest, TheTerminalDoesNotEchoThePasswordAndGetsItsSettingsBack) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int tty = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(tty, &before), 0);
    ASSERT_NE(before.c_lflag & ECHO, 0u);

    core::wstring password;
    std::thread reader([&] { password = PasswordReader::readFromTerminal(tty, u"Password: "); });
    // Wait for the prompt, which is written before echo goes off and the reading starts.
    std::string shown;
    while (shown.find("Password: ") == std::string::npos) {
        char buffer[64];
        const ssize_t n = read(master, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        shown.append(buffer, static_cast<size_t>(n));
    }
    // Typing before echo is off would be echoed, so wait until the terminal says it is off.
    for (;;) {
        termios now{};
        ASSERT_EQ(tcgetattr(tty, &now), 0);
        if ((now.c_lflag & ECHO) == 0) break;
        std::this_thread::yield();
    }
    ASSERT_EQ(write(master, "tajna\n", 6), 6);
    reader.join();
    EXPECT_EQ(password, u"tajna");

    // What the terminal showed after the prompt: the line feed of Enter, never the password.
    pollfd ready{master, POLLIN, 0};
    while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
        char buffer[64];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        shown.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(shown.find("tajna"), std::string::npos) << shown;

    termios after{};
    ASSERT_EQ(tcgetattr(tty, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    close(tty);
    close(master);
}

}  // namespace

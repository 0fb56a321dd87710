// Reading passwords: echo off on the terminal, restored whatever happens; bounded line reads.
#include "platform/host/password_reader.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/core/exception.h"
#include "platform/host/tool_texts.h"

namespace host {

namespace {

// The terminal whose echo is off, for the signal handler to put back.
volatile sig_atomic_t g_restoreFd = -1;
termios g_savedTerminal;
const int restored_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restore_terminal_and_reraise(int signal) {
    if (g_restoreFd >= 0) tcsetattr(g_restoreFd, TCSAFLUSH, &g_savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void wipe(std::string& secret) {
    volatile char* bytes = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
    secret.clear();
}

void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a prompt that cannot be shown does not stop the reading
        done += static_cast<size_t>(n);
    }
}

// Echo off for as long as it lives, with handlers that put the terminal back on a signal.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (tcgetattr(fd, &g_savedTerminal) != 0) return;
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;  // the user's Enter still moves to the next line
        struct sigaction action {};
        action.sa_handler = restore_terminal_and_reraise;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(restored_signals); ++i) sigaction(restored_signals[i], &action, &previous_[i]);
        g_restoreFd = fd;
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    ~EchoOff() {
        if (g_restoreFd < 0) return;
        tcsetattr(fd_, TCSAFLUSH, &g_savedTerminal);
        g_restoreFd = -1;
        for (size_t i = 0; i < std::size(restored_signals); ++i) sigaction(restored_signals[i], &previous_[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    struct sigaction previous_[std::size(restored_signals)]{};
};

}  // namespace

core::wstring PasswordReader::readLine(int fd) {
    std::string line;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        if (line.size() >= max_bytes) {
            wipe(line);
            throw core::Exception(tool_text(ToolText::password_too_long));
        }
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    core::wstring password;
    try {
        password = core::from_utf8(line);
    } catch (const core::Exception&) {
        wipe(line);
        throw core::Exception(tool_text(ToolText::password_not_text));
    }
    wipe(line);
    return password;
}

core::wstring PasswordReader::readFromTerminal(int ttyFd, const core::wstring& prompt) {
    write_all(ttyFd, core::to_utf8(prompt));
    EchoOff echoOff(ttyFd);
    return readLine(ttyFd);
}

core::wstring PasswordReader::ask(const core::wstring& prompt) {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw core::Exception(tool_text(ToolText::no_terminal_for_password));
    try {
        core::wstring password = readFromTerminal(fd, prompt);
        ::close(fd);
        return password;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

}  // namespace host

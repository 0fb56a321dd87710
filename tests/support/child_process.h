// A child process of a test program: the same program run again with a few environment variables
// set, which a static initialiser of the program reads before any test starts. The parent reads
// the lines the child reports, may write lines the child reads (a long-lived child told what to do
// step by step), and ends it by closing the child's standard input (the child waits for that) or
// by killing it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

class ChildProcess {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Starts the child under `name` (its argv[0]) with the variables set.
    ChildProcess(const char* name, const Environment& environment) {
        start([&] {
            for (const auto& [variable, value] : environment) ::setenv(variable.c_str(), value.c_str(), 1);
            ::execl("/proc/self/exe", name, static_cast<char*>(nullptr));
        });
    }
    // Starts a copy of this process (fork without exec) that runs `body` and ends: for children
    // started many times over, whose state the parent has already set up (the loaded module).
    explicit ChildProcess(const std::function<void()>& body) {
        start([&] {
            try {
                body();
            } catch (...) {
            }
        });
    }
    ~ChildProcess() {
        finish();
        if (fromChild_ >= 0) ::close(fromChild_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

private:
    // Forks; the child gets the pipes as its standard input and output, runs `inChild` and ends.
    template <class InChild>
    void start(const InChild& inChild) {
        int input[2], output[2];
        if (::pipe(input) != 0) throw std::runtime_error("pipe failed");
        if (::pipe(output) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            throw std::runtime_error("pipe failed");
        }
        // The parent's ends are closed in every program that a child of this process executes:
        // a later child holding this child's input open would keep it from ever seeing its end.
        ::fcntl(input[1], F_SETFD, FD_CLOEXEC);
        ::fcntl(output[0], F_SETFD, FD_CLOEXEC);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::close(input[0]);
            ::close(input[1]);
            ::close(output[0]);
            ::close(output[1]);
            inChild();
            _exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        toChild_ = input[1];
        fromChild_ = output[0];
    }

public:
    // The next line the child reports (empty when it has ended).
    std::string readLine() {
        std::string line;
        char c;
        while (::read(fromChild_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // Writes a line to the child's input.
    void writeLine(const std::string& line) {
        const std::string text = line + "\n";
        size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(toChild_, text.data() + written, text.size() - written);
            if (n <= 0) throw std::runtime_error("the child's input is closed");
            written += static_cast<size_t>(n);
        }
    }
    // Closes the child's input, so that a child waiting for its end goes, and waits for it.
    void finish() {
        if (toChild_ >= 0) ::close(toChild_);
        toChild_ = -1;
        reap();
    }
    // Kills the child at once (SIGKILL), without letting it clean up, and waits for it.
    void kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        finish();
    }

private:
    void reap() {
        if (pid_ <= 0) return;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

// The child side: a line to the parent.
inline void child_say(const std::string& line) {
    std::string text = line + "\n";
    ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
    (void)ignored;
}

// The child side: the next line the parent wrote; false once the parent closed the input.
inline bool child_read_line(std::string& line) {
    line.clear();
    char c;
    ssize_t n;
    while ((n = ::read(STDIN_FILENO, &c, 1)) == 1 && c != '\n') line += c;
    return n == 1 || !line.empty();
}

// The child side: waits until the parent closes the child's input (or goes).
inline void child_wait_for_end() {
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
}

}  // namespace test_support

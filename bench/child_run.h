// One child process of a benchmark: its arguments run with standard output to a file (or nowhere)
// and standard error to nowhere; what it exited with, its processor time and largest resident
// memory (wait4), its wall time and, when asked, what it wrote.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ratio_timing.h"

namespace bench {

struct ChildRun {
    int status = -1;    // the exit status, or 128 plus the signal that ended it
    Timing timing;      // processor time: the child's user and system time
    long maxRssKb = 0;  // the child's largest resident memory
    std::string out;    // what it wrote, when `out` was given
};

inline ChildRun run_child(const std::vector<std::string>& args, const std::filesystem::path* out = nullptr) {
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const auto wall = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int sink = ::open(out ? out->c_str() : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(sink, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    ChildRun result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.timing.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    result.timing.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.maxRssKb = usage.ru_maxrss;
    if (out) {
        std::ifstream in(*out);
        std::stringstream text;
        text << in.rdbuf();
        result.out = text.str();
    }
    return result;
}

}  // namespace bench

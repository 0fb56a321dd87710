// strace, for tests that watch or stop a child process at its system calls from outside it.
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>

namespace test_support {

// strace's path, or empty when it is not installed (the test then skips, saying so).
inline std::string strace_path() {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        const std::string path = std::string(dir) + "/strace";
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// The calls of `call` ("pwrite64") that a trace written with strace's -o holds.
inline int traced_calls(const std::string& trace, const std::string& call) {
    std::ifstream lines(trace);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find(call + "(") != std::string::npos) ++count;
    return count;
}

}  // namespace test_support

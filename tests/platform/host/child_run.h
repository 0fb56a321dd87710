// Runs a program as a child process with given standard input and environment, and collects its
// standard output, standard error and exit status.
#pragma once

#include <string>
#include <vector>

namespace hosttest {

// The environment entries that make a child speak English and format in the C locale.
inline const std::vector<std::string> english = {"LC_ALL=C", "LANG=C"};

struct ChildResult {
    int status = -1;  // the exit status; 128 + signal when a signal ended it
    std::string out;
    std::string err;
};

// `environment`: "NAME=value" entries that replace or add to this process's environment.
ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input = {}, const std::vector<std::string>& environment = {});

}  // namespace hosttest

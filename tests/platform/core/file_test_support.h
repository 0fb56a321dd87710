// Helpers of the file tests: a private temporary folder, and a child process that opens or locks a file.
#pragma once

#include <string>

#include "support/child_process.h"

namespace core_test {

// A new empty folder under the temporary directory, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Another process (this test program, run again, with a temporary folder of its own) that opens a
// file through the file system with a mode, or opens it shared and takes its file lock, or takes
// the lock of a folder, reports "ok", "busy" or "error <code>", and holds on until told to finish
// or killed.
class FileChild {
public:
    enum class Action { open, lock, lockFolder };

    FileChild(Action action, const std::string& path, int mode);

    // The child's report ("ok" or "error N").
    const std::string& report() const { return report_; }
    // Lets the child close the file and exit; waits for it.
    void finish() { process_.finish(); }
    // Kills the child without letting it clean up; waits for it.
    void kill() { process_.kill(); }

private:
    TempFolder temp_;  // the child's TMPDIR
    test_support::ChildProcess process_;
    std::string report_;
};

}  // namespace core_test

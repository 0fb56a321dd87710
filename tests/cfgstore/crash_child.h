// The children of the configuration storage tests. The crash-safety child turns the committed
// configuration C1 of a folder into C2 and commits it, through a forwarding file-system scheme that
// kills the process at its k-th change of a file (an open for writing, a first write, a cut, a
// flush, a move or a remove). Both sides describe a configuration by one text.
#pragma once

#include <string>

#include "interfaces/config_storage.h"
#include "support/child_process.h"

namespace cfgstore_test {

// The "k5srvr" URL of a disk folder reached through an alias storage ("Alias/A1/Cfg") whose base is
// the folder's parent, mounted in this process.
core::URL alias_folder_url(const std::string& path);

// The folder's URL through a forwarding scheme ("nolockfs", registered in this process at the first
// call) that has no writers' lock.
core::URL unlockable_url(const core::URL& folder);

// What a writer child reports when another session's writer of the configuration at `url` kept
// it out past the wait, in the host's words.
std::string second_writer_refusal(const core::URL& url);

// The ids of the crash child's configurations come from this deterministic source, so that every
// run of the child makes the same C2.
void use_deterministic_ids(uint64_t seed);

// A configuration as text: the root's id, every Language (id and name, in id order), the bytes of
// the entries "c1" and "c2", and the versions of both and of the storage.
std::string describe_configuration(korvane::IConfigStorage* storage);

// Makes C1 in the folder(s): a new configuration with the Languages "A" and "B" besides the first,
// and the entries "c1" and "c2", committed into the configuration folder.
void make_first_configuration(const core::URL& config);

// Commits C2 into the save folder over C1 of the configuration folder, without carrying it over.
void commit_second_configuration_to_save(const core::URL& config, const core::URL& save);

// A copy of this process (its module started) that erases the save folder of a two-folder storage
// through the counting scheme. `killAt` 0 runs to the end.
class EraseChild {
public:
    EraseChild(const std::string& config, const std::string& save, int killAt);
    std::string readLine() { return process_.readLine(); }

private:
    test_support::ChildProcess process_;
};

// A copy of this process (its module started) whose commit of new content into C1 (one folder)
// fails half-way (a move fails), which then removes an entry, saves and commits again. Reports
// "failed" after the failed commit (and ends there with `stopAfterFailure`), then "done". The
// retry is killed at its first change `killOn` ("<change> <name prefix>": change "remove", "move",
// "open", "write", "cut" or "flush"), if that comes; empty runs to the end.
class FailedCommitChild {
public:
    FailedCommitChild(const std::string& config, const std::string& killOn, bool stopAfterFailure);
    std::string readLine() { return process_.readLine(); }

private:
    test_support::ChildProcess process_;
};

class CrashChild {
public:
    // A copy of this process (its module started) that turns C1 into C2: with `twoFolders` C2 is
    // committed into the save folder and carried over into the configuration folder. `killAt` 0
    // runs to the end.
    CrashChild(const std::string& config, const std::string& save, bool twoFolders, int killAt);
    // "done <count of changes>" when the child finished, empty when it was killed.
    std::string readLine() { return process_.readLine(); }
    void kill() { process_.kill(); }

private:
    test_support::ChildProcess process_;
};

// This test program run again: it starts its own process and module, connects to the file infobase
// of the directory (read only, logged in) and turns C1 into C2 in its "Config" storage through
// the counting scheme, one-folder.
class InfoBaseCrashChild {
public:
    InfoBaseCrashChild(const std::string& directory, int killAt);
    std::string readLine() { return process_.readLine(); }

private:
    test_support::ChildProcess process_;
};

// This test program run again: it starts its own process and module, opens the folder read only
// and reports describe_configuration with its lines joined by "|".
class DescribingChild {
public:
    DescribingChild(const std::string& config, const std::string& save, bool twoFolders);
    std::string readLine() { return process_.readLine(); }

private:
    test_support::ChildProcess process_;
};

// This test program run again with `temporaryFolder` as its TMPDIR: it starts its own process and
// module, opens a configuration for writing (`kind` "folder" with the folder's path, "file" with
// the path of a configuration kept in one file, "alias" with the path of a folder reached through an
// alias storage, "nolock" with a folder's path reached through a scheme without a writers' lock, or "infobase" with the
// directory of a file infobase whose own configuration it opens), reports "opened" or "error <text>", and keeps it open
// until told to finish.
class WriterChild {
public:
    WriterChild(const std::string& kind, const std::string& path, const std::string& temporaryFolder);
    std::string readLine() { return process_.readLine(); }
    void kill() { process_.kill(); }

private:
    test_support::ChildProcess process_;
};

}  // namespace cfgstore_test

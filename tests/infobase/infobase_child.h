// A child process of the infobase tests (this test program, run again) that opens an infobase
// directory, reports "ok" and waits until it is killed or its input ends.
#pragma once

#include <string>
#include <vector>

#include "platform/core/guid.h"
#include "support/child_process.h"

namespace infobase_test {

class InfoBaseChild {
public:
    enum class Action {
        // Opens the temporary database of the directory and registers a connection; then, for
        // every line it is given, reads the live connections, takes an operative timestamp and a
        // code lock and gives the lock back, and reports "ok" with the connections' numbers.
        temp_session,
        // Opens the temporary database of the directory, registers a connection and reports
        // "ready"; for every line it is given, takes `stamps_per_line` operative timestamps at
        // once and reports their ticks, "stamps" and one number each.
        temp_stamps,
        // Opens, registers, updates, does the same round of work, unregisters and closes once,
        // then reports "done".
        temp_whole_session,
        // Opens, registers, reads the connections and closes the temporary database again and
        // again, then reports "ok" or "error <what>".
        temp_churn,
        // Connects to the infobase of the directory in mode 0 and reports "ok" or "error <code>".
        open_infobase,
        // With the directory as "Dir/AppData", holds the lock of the listed infobase
        // `InfoBaseChild::listed_id` and reports "ok", or "none" when it gets no holder.
        hold_infobase_lock,
        // With the directory as "Dir/AppData", renames the listed infobases `rewritten_id(k)` over
        // and over (each put rewrites the list), reporting "ok" after the first, until killed.
        rewrite_list,
    };
    static constexpr int rewritten_count = 50;
    static core::GUID rewritten_id(int k) {
        core::GUID id = listed_id;
        id.Data1 = static_cast<uint32_t>(k + 1);
        return id;
    }
    static constexpr int churn_rounds = 40;
    static constexpr int stamps_per_line = 5;
    static constexpr core::GUID listed_id = core::make_guid("{6F2A1C3E-0B5D-4E7F-9A81-23C4D5E6F708}");

    InfoBaseChild(Action action, const std::string& directory);
    // The same child started under a tracer: `tracer` is its command line (program path first),
    // to which the test program's own path is added.
    InfoBaseChild(Action action, const std::string& directory, const std::vector<std::string>& tracer);

    // The next line the child reports (empty when it has ended).
    std::string readLine() { return process_.readLine(); }
    // Writes a line to the child's input.
    void writeLine(const std::string& line) { process_.writeLine(line); }
    // Kills the child at once (SIGKILL) and waits for it.
    void kill() { process_.kill(); }

private:
    test_support::ChildProcess process_;
};

}  // namespace infobase_test

// A child process of the infobase tests (this test program, run again) that opens an infobase
// directory, reports "ok" and waits until it is killed or its input ends.
#pragma once

#include <string>

#include "platform/core/guid.h"
#include "support/child_process.h"

namespace infobase_test {

class InfoBaseChild {
  public:
    enum class Action {
        // Opens the temporary database of the directory and registers a connection.
        temp_session,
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
    static constexpr core::GUID listed_id = core::make_guid("{6F2A1C3E-0B5D-4E7F-9A81-23C4D5E6F708}");

    InfoBaseChild(Action action, const std::string& directory);

    // The next line the child reports (empty when it has ended).
    std::string readLine() { return process_.readLine(); }
    // Kills the child at once (SIGKILL) and waits for it.
    void kill() { process_.kill(); }

  private:
    test_support::ChildProcess process_;
};

}  // namespace infobase_test

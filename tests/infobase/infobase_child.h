// A child process of the infobase tests (this test program, run again) that opens an infobase
// directory, reports "ok" and waits until it is killed or its input ends.
#pragma once

#include <sys/types.h>

#include <string>

namespace infobase_test {

class InfoBaseChild {
  public:
    enum class Action {
        // Opens the temporary database of the directory and registers a connection.
        temp_session,
        // Connects to the infobase of the directory in mode 0 and reports "ok" or "error <code>".
        open_infobase,
    };

    InfoBaseChild(Action action, const std::string& directory);
    ~InfoBaseChild();
    InfoBaseChild(const InfoBaseChild&) = delete;
    InfoBaseChild& operator=(const InfoBaseChild&) = delete;

    // The next line the child reports (empty when it has ended).
    std::string readLine();
    // Kills the child at once (SIGKILL) and waits for it.
    void kill();

  private:
    pid_t pid_ = -1;
    int fromChild_ = -1;
    int toChild_ = -1;
};

}  // namespace infobase_test

// Helpers of the engine tests: a private temporary folder, binders made of lambdas, and a
// child-process runner.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/object.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/interfaces.h"

namespace lodrix::test {

// A fresh folder per test, removed afterwards (tests run in parallel).
class TempDir {
public:
    // In `base` when given and present (a memory file system keeps many small commits quick).
    explicit TempDir(const char* base = nullptr) {
        std::filesystem::path root = base && std::filesystem::is_directory(base)
                                         ? std::filesystem::path(base)
                                         : std::filesystem::temp_directory_path();
        std::string pattern = (root / "lodrix-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (made == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::u16string file(const std::string& name) const { return core::from_utf8((path_ / name).string()); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class RowBinder : public core::Implements<IRowBinder> {
public:
    using Function = std::function<void(IRecordExchange*, bool)>;
    explicit RowBinder(Function f) : f_(std::move(f)) {}
    void bind(IRecordExchange* exchange, bool toRecord) override { f_(exchange, toRecord); }

private:
    Function f_;
};

class KeyBinder : public core::Implements<IKeyBinder> {
public:
    using Function = std::function<void(IRecordExchange*)>;
    explicit KeyBinder(Function f) : f_(std::move(f)) {}
    void bind(IRecordExchange* exchange) override { f_(exchange); }

private:
    Function f_;
};

inline core::InterfacePtr<IRowBinder> row_binder(RowBinder::Function f) {
    return core::InterfacePtr<IRowBinder>(new RowBinder(std::move(f)));
}
inline core::InterfacePtr<IKeyBinder> key_binder(KeyBinder::Function f) {
    return core::InterfacePtr<IKeyBinder>(new KeyBinder(std::move(f)));
}

// The code of the DatabaseException8 that f raises; -1 when it raises none.
inline int error_code(const std::function<void()>& f) {
    try {
        f();
    } catch (const DatabaseException8& e) {
        return e.code();
    }
    return -1;
}

inline core::InterfacePtr<IDatabase> create_file(const std::u16string& path, const char* locale = "ru_RU") {
    core::InterfacePtr<IDatabase> db = create_database();
    db->create(path, core::Locale(locale));
    return db;
}

inline core::InterfacePtr<IDatabase> open_file(const std::u16string& path, int mode = 4) {
    core::InterfacePtr<IDatabase> db = create_database();
    db->open(path, mode, 0);
    return db;
}

inline core::InterfacePtr<ITable> make_table(IDatabase* db, const std::u16string& definition) {
    core::InterfacePtr<ITable> table;
    db->createTable(table, definition);
    return table;
}

// Runs `body` in a child process; the child ends with its result (0 ok) and never returns here.
inline pid_t run_child(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        int rc = 1;
        try {
            rc = body();
        } catch (...) {
            rc = 2;
        }
        _exit(rc);
    }
    return pid;
}

inline int wait_child(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

// A child process that runs `setup` (taking a lock, an access level…), tells the parent it is
// done and then holds what it took until it is killed.
class HoldingChild {
public:
    // Returns once the child has run `setup`; false when it failed to.
    bool start(const std::function<void()>& setup) {
        if (pipe(ready_) != 0 || pipe(hold_) != 0) return false;
        pid_ = run_child([&] {
            close(ready_[0]);
            close(hold_[1]);
            setup();
            char c = 'R';
            if (write(ready_[1], &c, 1) != 1) return 3;
            (void)!read(hold_[0], &c, 1);  // waits until it is killed
            return 0;
        });
        close(ready_[1]);
        close(hold_[0]);
        char c = 0;
        return read(ready_[0], &c, 1) == 1;
    }
    // Kills the child and returns how it ended (128 + SIGKILL).
    int kill() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGKILL);
        int status = wait_child(pid_);
        pid_ = -1;
        return status;
    }
    ~HoldingChild() {
        kill();
        close(ready_[0]);
        close(hold_[1]);
    }

private:
    int ready_[2] = {-1, -1};
    int hold_[2] = {-1, -1};
    pid_t pid_ = -1;
};

}  // namespace lodrix::test

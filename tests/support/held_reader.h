// A reader of an infobase's data file in a read transaction of its own connection: its shared lock
// stays until the object ends, so that a writer's commit waits for it past the lock wait.
#pragma once

#include <sqlite3.h>

#include <string>

namespace test_support {

class HeldReader {
public:
    explicit HeldReader(const std::string& dataFile) {
        if (sqlite3_open_v2(dataFile.c_str(), &reader_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return;
        held_ =
            sqlite3_exec(reader_, "BEGIN; SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~HeldReader() {
        sqlite3_exec(reader_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader_);
    }
    HeldReader(const HeldReader&) = delete;
    HeldReader& operator=(const HeldReader&) = delete;
    bool held() const { return held_; }

private:
    sqlite3* reader_ = nullptr;
    bool held_ = false;
};

}  // namespace test_support

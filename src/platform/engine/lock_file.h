// LockFile: the companion file of a data file whose byte ranges carry access levels, table locks
// and record locks between connections and processes.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace lodrix {

// Open-file-description locks belong to one open of the file, so two connections in one process
// exclude each other as two processes do, and the system drops every lock of a process that dies.
class LockFile {
public:
    static constexpr int64_t open_byte = 0;                   // shared while open, exclusive at level 1
    static constexpr int64_t schema_change_byte = 1;          // held while a connection changes a schema
    static constexpr int64_t table_base = int64_t{1} << 32;   // + table id
    static constexpr int64_t record_base = int64_t{1} << 62;  // + (table id << 40) + record id

    static int64_t table_offset(int64_t tableId) { return table_base + tableId; }
    static int64_t record_offset(int64_t tableId, int64_t recordId) { return record_base + (tableId << 40) + recordId; }

    explicit LockFile(const std::string& path);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Sets (or converts) this connection's lock on one byte without waiting; false when another
    // connection holds a lock that conflicts.
    bool tryLock(int64_t offset, bool exclusive);
    void unlock(int64_t offset);
    // Whether another connection holds a lock on the byte that conflicts with an exclusive one.
    bool lockedByOther(int64_t offset);

    // Record locks counted per connection: several handles of one connection share the lock, which
    // goes when the last of them does.
    bool acquireShared(int64_t offset);
    void releaseShared(int64_t offset);
    bool holds(int64_t offset);

private:
    int fd_ = -1;
    std::mutex mutex_;
    std::map<int64_t, int> counts_;
};

}  // namespace lodrix

// TempDatabase: the temporary database "Z7k5tmp.z7d" that the connections to one infobase
// directory share: the live connections (ActiveUsers), the last operative timestamp (OperativeTS)
// and the code locks (CodeLocks). A connection keeps its own ActiveUsers row locked while it
// lives, so a row whose removal succeeds belongs to a connection that is gone.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/active_user.h"
#include "platform/core/guid.h"
#include "platform/core/lock_rank.h"
#include "platform/core/unknown.h"
#include "platform/core/url.h"
#include "platform/engine/interfaces.h"

namespace korvane {

class TempDatabase {
public:
    static constexpr const char16_t* file_name = u"Z7k5tmp.z7d";

    // What a connection's row tells of it at registration.
    struct Session {
        int32_t mode = 0;
        core::wstring hostName;
        core::wstring appId;
    };

    // `directory` is the infobase directory's URL, ending in a separator.
    explicit TempDatabase(core::URL directory);
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    // Removes the files that no connection holds any more, then opens the file, creating it with
    // its tables in the locale `localeName` when it is missing. Busy or racing creators are tried
    // again, ten attempts in all with a short pause; a database still closed after the last one
    // raises InfoBaseException 26, as does any other engine error.
    void open(const std::string& localeName);
    // open, then registerSession: when this open makes the file, the connection's row is entered
    // in the transaction that makes the tables (one transaction fewer for a lone connection).
    void open(const std::string& localeName, const Session& session);
    // Releases the engine and removes the files unless another connection still holds them.
    void close();
    bool isOpen() const { return database_ != nullptr; }
    lodrix::IDatabase* database() const { return database_.get(); }

    // Enters this connection's row with the smallest ConnectID not in use, and keeps it locked.
    int32_t registerSession(const Session& session);
    // Writes the user columns and DBMode (none: null) into this connection's row.
    void updateSession(const core::GUID& userId, const core::wstring& userName, const core::wstring& userFullName,
                       std::optional<int32_t> dbMode);
    // Removes this connection's row.
    void unregisterSession();
    int32_t connectionId() const { return connectionId_; }

    // The live connections in table order; rows of connections that are gone are removed.
    // These three roll their transaction back at an engine failure and raise it as the temporary
    // database's error 26, which names the file and says what happened.
    std::vector<ActiveUser> activeUsers();
    // The next operative timestamp of the infobase: the current time, or one second after the
    // last one handed out when that is not earlier.
    core::Date operativeTimestamp();

    // Locks the row (id, code) of CodeLocks for this connection: true with the lock handle when
    // it is taken, false when another connection holds it.
    bool lockCode(const core::GUID& id, const core::wstring& code, core::InterfacePtr<lodrix::ILockHandle>& handle);
    // Removes the row (id, code) that `handle` keeps locked; engine errors are swallowed.
    void unlockCode(const core::GUID& id, const core::wstring& code, lodrix::ILockHandle* handle);
    // Whether two codes of one id are locked under one row of CodeLocks: the row keeps a code's
    // first 256 units, and the engine compares them without regard to letter case.
    static bool shareCodeLockRow(const core::wstring& a, const core::wstring& b);

private:
    // The path of the file, as the engine opens it.
    core::wstring filePath() const;
    void removeFiles();
    void openLocked(const std::string& localeName, const Session* session);
    // Makes the file and its tables; with a session, enters its row in the same transaction.
    void create(const std::string& localeName, const Session* session);
    // Enters the connection's row (registerSession's work) inside the open transaction.
    void enterSession(lodrix::ITable* users, const Session& session);
    int32_t registerLocked(const Session& session);
    // The open engine database; InfoBaseException 26 naming the file when it is closed.
    lodrix::IDatabase* opened() const;
    core::InterfacePtr<lodrix::ITable> table(const core::wstring& name);
    // A cursor over ActiveUsers that moves its records through `row`.
    core::InterfacePtr<lodrix::ICursor> usersCursor(ActiveUser& row);

    // Every operation runs under this lock: the infobase reaches the temporary database (log-in,
    // the live connections, timestamps, code locks, the writers' lock) from any thread, and its
    // engine connection is for one thread at a time.
    core::RankedMutex mutex_{core::LockRank::temporary_database};
    core::URL directory_;
    core::InterfacePtr<lodrix::IDatabase> database_;
    core::InterfacePtr<lodrix::ILockHandle> sessionLock_;
    int32_t connectionId_ = 0;
};

}  // namespace korvane

// DatabaseCore: the state of one open database shared by its table, cursor, bookmark and lock
// objects: the SQLite connection, the catalogue, the lock file and the open transaction.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/file_share_lock.h"
#include "platform/core/wstring.h"
#include "platform/engine/catalogue.h"
#include "platform/engine/definition.h"
#include "platform/engine/locale_collator.h"
#include "platform/engine/lock_file.h"
#include "platform/engine/sqlite_connection.h"

namespace lodrix {

class DatabaseCore {
public:
    // Opens an existing data file (raises error_no_file, error_busy, error_needs_conversion...);
    // `mode` open_temporary makes its commits without syncs (OpenMode).
    static std::shared_ptr<DatabaseCore> open(const core::wstring& path, int32_t mode, int32_t flags);
    // Creates a new data file and opens it in `mode` (raises error_already_created when it exists).
    static std::shared_ptr<DatabaseCore> create(const core::wstring& path, const core::Locale& locale, int32_t mode);
    ~DatabaseCore();

    void close();
    // See IDatabase::replaceFile.
    void replaceFile(const core::wstring& source);
    bool isOpen() const { return sql_ != nullptr; }
    // Raises error_not_open once the database is closed.
    void checkOpen() const;

    SqliteConnection& sql() { return *sql_; }
    // The data file's path (UTF-8), as opened.
    const std::string& path() const { return path_; }
    // The catalogue as the data file holds it now: read again when another connection changed it.
    Catalogue& catalogue();
    // The catalogue as last read, unchecked: for the lookups of one statement once catalogue()
    // has been called for it (checking costs a read of the file's data version).
    Catalogue& currentCatalogue() { return *catalogue_; }
    // The data file's version as this connection's last read of the file saw it, read without a
    // lock: it moves when a commit of another connection (or of this one) came before that read.
    uint32_t fileVersion() const;
    // Whether the file may have changed since catalogue() last checked it, as the last read saw:
    // a statement run outside a transaction on the catalogue as last checked stands when this
    // answers false after it (its own read was that last read).
    bool changedSinceCheck() const { return !fileChecked_ || fileVersion() != checkedFileVersion_; }
    const std::shared_ptr<LockFile>& locks() const { return locks_; }
    // Holds (or gives back) the lock file's schema-change byte; see IDatabase::markSchemaChange.
    void markSchemaChange(bool on);

    int32_t accessLevel() const { return level_; }
    void setAccessLevel(int32_t level);

    const core::Locale& locale() const { return collator_->locale(); }
    void setLocale(const core::Locale& locale);
    void maintenance(int32_t what);

    // The table, or error_not_found when it was dropped.
    std::shared_ptr<const TableInfo> table(int64_t id, bool temporary);

    // Transactions nest: only the outermost commit writes; a rollback at any depth undoes all.
    void begin();
    bool commit();
    void rollback();
    bool inTransaction() const { return depth_ > 0; }
    // Whether SQLite ended the open transaction by itself at an error (a full disk, an I/O error):
    // everything changed in it is undone, its commit answers false, and nothing more is written in
    // it (a change raises error_bad_usage) until it ends. The catalogue is read again when this is
    // first seen.
    bool endedByEngine();
    // One statement inside the open transaction: endStatement(false) undoes what it changed and
    // nothing before it (the transaction goes on, not doomed); endStatement(true) keeps it.
    void beginStatement();
    void endStatement(bool keep);
    // Raises error_bad_usage when SQLite ended the open transaction (endedByEngine).
    void refuseChangeAfterEnd();
    int32_t pendingChanges() const { return pending_; }
    void notePendingChange() {
        if (depth_ > 0) ++pending_;
    }
    void notePendingChanges(int32_t count) {
        if (depth_ > 0) pending_ += count;
    }

    // Takes a record's lock for a change made in the open transaction and keeps it to the end of
    // the transaction, so that no other connection locks a record whose change it cannot see yet.
    // Raises error_record_locked when another connection holds it.
    void lockForChange(const TableInfo& table, int64_t recordId);
    void lockTable(const TableInfo& table);

    // The next row version of the schema holding the table.
    int64_t nextRowVersion(bool temporary);
    // Takes `count` row versions at once (inside a transaction): answers the first of them.
    int64_t takeRowVersions(bool temporary, int64_t count);

    // Further database files attached to this connection inside the open transaction stay
    // attached until it ends: SQLite cannot detach a file that an open transaction has read.
    // The schema name a file is held under, or empty.
    std::string heldAttachment(const std::string& path) const;
    bool holdsAttachmentName(const std::string& schema) const;
    void holdAttachment(const std::string& schema, const std::string& path);

private:
    DatabaseCore() = default;
    void start(const std::string& path, bool created);
    // Marks the data file and its lock file as in use for the platform's file system, which then
    // refuses to remove them (as it refuses to remove any file that is open).
    void holdFiles(const std::string& path);
    void finishTransaction();
    void releaseTransactionLocks();
    void detachHeld() noexcept;
    // The 22 bytes of the data file's header from its file format versions on (offset 18: the
    // journal mode, then the change counter at 24), read without a lock; false when they cannot
    // be read.
    using HeaderBytes = std::array<unsigned char, 22>;
    bool readHeader(HeaderBytes& out) const;
    // Raises error_needs_conversion, naming the file and the mode, when the header shows another
    // journal mode than the engine's own (WAL, set by another program while the file is open):
    // commits would no longer reach the file itself, and what this connection reads could be old.
    void refuseForeignJournalMode(const HeaderBytes& header) const;

    std::string path_;
    std::unique_ptr<SqliteConnection> sql_;
    std::unique_ptr<Catalogue> catalogue_;
    std::unique_ptr<LocaleCollator> collator_;
    std::shared_ptr<LockFile> locks_;
    bool schemaChange_ = false;  // this connection holds the schema-change byte
    bool durable_ = true;        // commits are synced (every mode but open_temporary)
    core::FileShareLock dataInUse_;
    core::FileShareLock lockInUse_;
    int32_t level_ = 0;
    int depth_ = 0;
    bool doomed_ = false;
    bool endedByEngine_ = false;     // SQLite ended the open transaction by itself (endedByEngine)
    bool temporaryAtBegin_ = false;  // the connection had a "#" table when the transaction began
    int32_t pending_ = 0;
    int64_t dataVersion_ = -1;  // the file's data version when the catalogue was last checked
    bool fileChecked_ = false;
    uint32_t checkedFileVersion_ = 0;  // fileVersion() at that check
    bool localFile_ = false;           // the file lies on a local file system (a map sees all writes)
    bool headerChecked_ = false;       // checkedHeader_ was read under the last check's lock
    HeaderBytes checkedHeader_{};
    std::vector<int64_t> transactionLocks_;  // offsets locked until the transaction ends
    struct HeldAttachment {
        std::string schema;
        std::string path;
    };
    std::vector<HeldAttachment> held_;  // further files attached until the transaction ends
};

// A transaction of its own around one change made outside any transaction, so that the row and
// the row-version counter change together.
class ChangeScope {
public:
    explicit ChangeScope(DatabaseCore& core);
    ~ChangeScope();
    void commit();

private:
    DatabaseCore& core_;
    bool own_;
    bool done_ = false;
};

}  // namespace lodrix

// Opening and creating data files, access levels and transactions of one database object.
// Durability comes from SQLite's rollback journal with synchronous writes (a temporary database
// keeps the journal, which makes a transaction atomic against a killed process, without the
// syncs); every writing transaction starts IMMEDIATE, so writers queue at begin instead of
// deadlocking at commit.
#include "platform/engine/database_core.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/core/disk_file.h"
#include "platform/core/exception.h"
#include "platform/core/language.h"
#include "platform/core/messages.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/interfaces.h"

namespace lodrix {

namespace {

constexpr int64_t storage_format = 1;

// A table lock waits for the connection that holds it to end its transaction: table locks are
// taken for short writes (a counter row, a bulk insert), so the wait is brief. Record locks do
// not wait: they are held for as long as an object is edited.
constexpr auto table_lock_wait = std::chrono::seconds(10);
constexpr auto table_lock_pause = std::chrono::milliseconds(5);

// Whether the file is there (false only when it is not: no such entry); a file that cannot be
// looked at (no right to its folder, an I/O error) raises the system's error naming it, never
// "no such data file". Not being let look at a file is no refused write: it is a file that cannot
// be opened, whatever the reason the system gives.
bool file_exists(const std::string& path, off_t* size = nullptr) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) return false;
        raise(error_io, "cannot look at " + path + ": " + std::strerror(e));
    }
    if (size) *size = st.st_size;
    return true;
}

// The error of a data file that is not there: in English as written here, in another language of
// the process the message table's words.
std::string no_data_file(const std::string& file) {
    if (core::current_language() != 0) {
        const core::wstring text = core::format_message(795, {core::from_utf8(file)});
        if (!text.empty()) return core::to_utf8(text);
    }
    return "no such data file: " + file;
}

std::string lock_path_of(const std::string& path) { return path + ".lck"; }

// The journal and sync settings of a connection: the rollback journal always (a process killed
// in the middle of a commit leaves a journal that the next reader rolls back), the syncs only for
// a durable file. Without syncs SQLite syncs neither the journal, the file nor the folder.
std::string journal_pragmas(bool durable) {
    return durable ? "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; "
                   : "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF; ";
}

// Whether the file lies on a local file system of the system's own page cache, where a read
// through a map sees every write of another process at once. A network share may answer from a
// stale cache until a lock is taken; an unknown kind is treated as such.
bool on_local_file_system(const std::string& path) {
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53UL:      // ext2, ext3, ext4
        case 0x58465342UL:  // xfs
        case 0x9123683EUL:  // btrfs
        case 0x01021994UL:  // tmpfs
        case 0x794C7630UL:  // overlayfs
        case 0x2FC12FC1UL:  // zfs
        case 0xF2F52010UL:  // f2fs
            return true;
        default: return false;
    }
}

}  // namespace

std::shared_ptr<DatabaseCore> DatabaseCore::open(const core::wstring& path, int32_t mode, int32_t flags) {
    (void)flags;
    std::string file = core::to_utf8(path);
    if (file.empty() || !file_exists(file)) raise(error_no_file, no_data_file(file));
    std::shared_ptr<DatabaseCore> core(new DatabaseCore());
    core->path_ = file;
    core->durable_ = mode != open_temporary;
    core->locks_ = std::make_shared<LockFile>(lock_path_of(file));
    if (!core->locks_->tryLock(LockFile::open_byte, false))
        raise(error_busy, "the data file is in exclusive use: " + file);
    off_t size = 0;
    if (!file_exists(file, &size)) raise(error_no_file, no_data_file(file));
    core->sql_ = std::make_unique<SqliteConnection>(file, false);
    core->start(file, false);
    return core;
}

std::shared_ptr<DatabaseCore> DatabaseCore::create(const core::wstring& path, const core::Locale& locale,
                                                   int32_t mode) {
    std::string file = core::to_utf8(path);
    if (file.empty()) raise(error_no_file, "an empty data file path");
    if (file_exists(file)) raise(error_already_created, "the data file exists: " + file);
    std::shared_ptr<DatabaseCore> core(new DatabaseCore());
    core->path_ = file;
    core->durable_ = mode != open_temporary;
    core->locks_ = std::make_shared<LockFile>(lock_path_of(file));
    // Held exclusive while the catalogue is written, so an opener meets "busy", never half a file.
    if (!core->locks_->tryLock(LockFile::open_byte, true))
        raise(error_busy, "the data file is being created or used: " + file);
    // Owner only, as database servers keep their data (the file holds password hashes); SQLite
    // gives its journal the mode of the data file.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        int e = errno;
        if (e == EEXIST) raise(error_already_created, "the data file exists: " + file);
        raise(e == EACCES || e == EROFS ? error_write_refused : error_no_file,
              "cannot create " + file + ": " + std::strerror(e));
    }
    // The folder's owner gets the file a run of another account (root) makes in it; a temporary
    // file, which holds no password hashes, is opened by every session of the folder and gets its
    // read and write bits as well.
    if (core->durable_) core::give_to_folder_owner(fd, file);
    else core::share_with_folder(fd, file);
    ::close(fd);
    try {
        core->sql_ = std::make_unique<SqliteConnection>(file, false);
        core->sql_->exec(journal_pragmas(core->durable_) + "BEGIN IMMEDIATE");
        Catalogue::createStorage(*core->sql_, locale.name());
        core->sql_->exec("COMMIT");
        core->start(file, true);
    } catch (...) {
        core->sql_.reset();
        ::unlink(file.c_str());
        throw;
    }
    core->locks_->tryLock(LockFile::open_byte, false);
    return core;
}

void DatabaseCore::holdFiles(const std::string& path) {
    core::FileShareLock::Access access;
    access.read = access.write = access.shareRead = access.shareWrite = true;
    for (auto [file, share] : {std::pair{path, &dataInUse_}, std::pair{lock_path_of(path), &lockInUse_}}) {
        bool held = false;
        try {
            held = share->acquire(file, access, core::from_utf8(file));
        } catch (const core::FileException& e) {
            if (e.code() == 1) raise(error_no_file, no_data_file(file));
            raise(error_io, core::to_utf8(e.text()));
        }
        if (!held) raise(error_busy, "the file is open elsewhere without sharing: " + file);
    }
}

void DatabaseCore::start(const std::string& path, bool created) {
    holdFiles(path);
    // A wait for the file's lock that runs out while another connection changes a schema says so.
    sql_->setBusyExplainer(
        [this] { return locks_ && !schemaChange_ && locks_->lockedByOther(LockFile::schema_change_byte); });
    // Pages are read through a map of the file, not copied out of the system's cache one read at a
    // time: a point lookup otherwise pays for two page copies beside the lock and header read of
    // its read transaction. Writes still go through the journal and the file as before.
    localFile_ = on_local_file_system(path);
    sql_->exec(journal_pragmas(durable_) + "PRAGMA foreign_keys=OFF; PRAGMA cache_spill=65536; PRAGMA mmap_size=" +
               std::to_string(SqliteConnection::mapBytes()));
    if (!created) {
        auto probe = sql_->prepare("SELECT count(*) FROM main.sqlite_master WHERE name = 'lx_meta'");
        probe->step();
        if (probe->integer(0) == 0) {
            off_t size = 0;
            file_exists(path, &size);
            if (size == 0) raise(error_damaged, "the data file was never completed: " + path);
            raise(error_needs_conversion, "not a data file of this engine: " + path);
        }
    }
    auto format = sql_->prepare("SELECT value FROM main.lx_meta WHERE key = 'format'");
    if (!format->step() || format->integer(0) != storage_format)
        raise(error_needs_conversion, "the data file has another storage format: " + path);
    std::string locale;
    auto localeRow = sql_->prepare("SELECT value FROM main.lx_meta WHERE key = 'locale'");
    if (localeRow->step()) locale = localeRow->text(0);
    collator_ = std::make_unique<LocaleCollator>(locale);
    sql_->setCollator(collator_.get());
    // The pragmas above set a file that another program left in WAL mode back to the engine's own
    // mode where SQLite can (no other connection has it open); one that stays so is refused.
    HeaderBytes header;
    if (readHeader(header)) refuseForeignJournalMode(header);
    catalogue_ = std::make_unique<Catalogue>(*sql_);
    catalogue_->load();
    level_ = access_open;
}

DatabaseCore::~DatabaseCore() {
    try {
        close();
    } catch (...) {
    }
}

void DatabaseCore::close() {
    if (!sql_) return;
    if (depth_ > 0) {
        try {
            sql_->exec("ROLLBACK");
        } catch (...) {
        }
        depth_ = 0;
        finishTransaction();
    }
    catalogue_.reset();
    sql_.reset();
    collator_.reset();
    dataInUse_.release();
    lockInUse_.release();
    if (locks_) locks_->unlock(LockFile::open_byte);
    if (locks_ && schemaChange_) locks_->releaseShared(LockFile::schema_change_byte);
    schemaChange_ = false;
    locks_.reset();  // record-lock handles that live on keep the file open for their locks
    level_ = 0;
}

void DatabaseCore::replaceFile(const core::wstring& source) {
    checkOpen();
    if (level_ != access_exclusive) raise(error_bad_usage, "a data file is replaced only in exclusive use");
    if (depth_ > 0) raise(error_bad_usage, "a data file is replaced only outside a transaction");
    const std::string from = core::to_utf8(source);
    if (from.empty() || !file_exists(from)) raise(error_no_file, no_data_file(from));
    // The lock file and its open byte stay held: only SQLite's connection and the marks of the
    // files in use go, and come back on the file now under the name.
    catalogue_.reset();
    sql_.reset();
    collator_.reset();
    dataInUse_.release();
    lockInUse_.release();
    const int renamed = ::rename(from.c_str(), path_.c_str());
    const int renameError = errno;
    if (renamed == 0) {
        // The rename itself is made durable: a crash must not bring the old file back.
        const std::string folder =
            path_.substr(0, path_.find_last_of('/') == std::string::npos ? 0 : path_.find_last_of('/'));
        const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory >= 0) {
            ::fsync(directory);
            ::close(directory);
        }
    }
    dataVersion_ = -1;
    fileChecked_ = false;
    headerChecked_ = false;
    sql_ = std::make_unique<SqliteConnection>(path_, false);
    start(path_, false);
    level_ = access_exclusive;
    if (renamed != 0)
        raise(renameError == EACCES || renameError == EROFS || renameError == EPERM ? error_write_refused : error_io,
              "cannot put " + from + " in place of " + path_ + ": " + std::strerror(renameError));
}

void DatabaseCore::checkOpen() const {
    if (!sql_) raise(error_not_open, "the database is not open");
}

void DatabaseCore::setAccessLevel(int32_t level) {
    checkOpen();
    if (level < access_exclusive || level > access_open)
        raise(error_bad_usage, "no access level " + std::to_string(level));
    if (!locks_->tryLock(LockFile::open_byte, level == access_exclusive))
        raise(error_busy, "another connection uses the data file");
    level_ = level;
}

void DatabaseCore::setLocale(const core::Locale& locale) {
    checkOpen();
    // The indexes are rebuilt in the new order at once; a rollback would bring the old order back
    // under the new collation, so the change is its own transaction.
    if (depth_ > 0) raise(error_bad_usage, "a change of the locale inside a transaction");
    auto collator = std::make_unique<LocaleCollator>(locale.name());
    ChangeScope scope(*this);
    auto update = sql_->prepare("UPDATE main.lx_meta SET value = ? WHERE key = 'locale'");
    update->bindText(1, locale.name());
    update->run();
    sql_->setCollator(collator.get());
    try {
        sql_->exec("REINDEX LX_NOCASE");
        scope.commit();
    } catch (...) {
        sql_->setCollator(collator_.get());
        throw;
    }
    collator_ = std::move(collator);
}

void DatabaseCore::maintenance(int32_t what) {
    checkOpen();
    if (depth_ > 0) raise(error_bad_usage, "maintenance inside a transaction");
    if (what == 1) {
        auto check = sql_->prepare("PRAGMA integrity_check");
        std::string report;
        while (check->step()) report += check->text(0) + "\n";
        if (report != "ok\n") raise(error_damaged, "the data file is damaged: " + report);
        sql_->exec("REINDEX");
        return;
    }
    if (what == 2) {
        sql_->exec("VACUUM");
        return;
    }
    raise(error_bad_usage, "no maintenance operation " + std::to_string(what));
}

Catalogue& DatabaseCore::catalogue() {
    checkOpen();
    // A transaction that SQLite ended by itself took back the tables it made, renamed or dropped.
    if (depth_ > 0 && !endedByEngine_ && sql_->autocommit()) endedByEngine();
    // The data version changes only when another connection commits, so the catalogue's own
    // version is read only then, in a read transaction with the catalogue it may reload.
    // Outside a transaction the probe's read transaction costs the file's lock; when the file's
    // header is as the last probe saw it under that lock, no commit came since (every commit in
    // the rollback journal's mode writes a new change counter into it), and the catalogue stands.
    const bool outside = sql_->autocommit();
    HeaderBytes header;
    const bool headerSeen = readHeader(header);
    if (outside && headerChecked_ && fileVersion() == checkedFileVersion_) {
        if (headerSeen && header == checkedHeader_) return *catalogue_;
    }
    headerChecked_ = false;
    if (headerSeen) refuseForeignJournalMode(header);
    bool headerRead = false;
    int64_t version = 0;
    {
        static const std::string probeText = "PRAGMA main.data_version";
        auto probe = sql_->prepare(probeText);
        probe->step();
        version = probe->integer(0);
        checkedFileVersion_ = fileVersion();
        fileChecked_ = true;
        // Read while the probe's own read transaction still holds the file's lock: a header seen
        // inside a writing transaction of this connection, or without the lock, may be one that
        // no commit left (a rollback, a writer that died) and must not stand for a state.
        if (outside && localFile_) headerRead = readHeader(checkedHeader_);
        if (headerRead) refuseForeignJournalMode(checkedHeader_);
    }
    if (version == dataVersion_) {
        headerChecked_ = headerRead;
        return *catalogue_;
    }
    bool own = sql_->autocommit();
    if (own) sql_->exec("BEGIN");
    try {
        catalogue_->refresh();
        if (own) sql_->exec("COMMIT");
    } catch (...) {
        if (own && !sql_->autocommit()) sql_->exec("ROLLBACK");
        throw;
    }
    dataVersion_ = version;
    headerChecked_ = headerRead;
    return *catalogue_;
}

bool DatabaseCore::readHeader(HeaderBytes& out) const {
    // SQLite's own file object reads from its map of the file when the file is mapped (no system
    // call), otherwise with one read; the bytes are those SQLite compares to see another commit.
    // No name: the main file, without SQLite looking the name up among the attached ones.
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(sql_->handle(), nullptr, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr)
        return false;
    return file->pMethods->xRead(file, out.data(), int(out.size()), 18) == SQLITE_OK;
}

void DatabaseCore::refuseForeignJournalMode(const HeaderBytes& header) const {
    // 1 and 1: the rollback journal (DELETE, the engine's own); 2: WAL.
    if (header[0] == 1 && header[1] == 1) return;
    const std::string mode = header[0] == 2 || header[1] == 2
                                 ? std::string("WAL")
                                 : "of file format " + std::to_string(header[0]) + "/" + std::to_string(header[1]);
    raise(error_needs_conversion, "the data file is in journal mode " + mode +
                                      " (set by another program), not in the engine's own mode DELETE: " + path_);
}

uint32_t DatabaseCore::fileVersion() const {
    checkOpen();
    unsigned int version = 0;
    if (sqlite3_file_control(sql_->handle(), nullptr, SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
        raise(error_other, "the data file's version cannot be read");
    return version;
}

std::shared_ptr<const TableInfo> DatabaseCore::table(int64_t id, bool temporary) {
    std::shared_ptr<const TableInfo> info = catalogue().byId(id, temporary);
    if (!info) raise(error_not_found, "the table no longer exists");
    return info;
}

bool DatabaseCore::endedByEngine() {
    // The engine holds an SQLite transaction for as long as its own is open; one that SQLite no
    // longer has was ended by SQLite at an error (SQLITE_FULL, SQLITE_IOERR and the like roll the
    // whole transaction back).
    if (depth_ == 0 || sql_ == nullptr) return false;
    if (!endedByEngine_ && sql_->autocommit()) {
        endedByEngine_ = true;
        doomed_ = true;
        catalogue_->load();
    }
    return endedByEngine_;
}

void DatabaseCore::begin() {
    checkOpen();
    if (depth_ == 0) {
        sql_->exec("BEGIN IMMEDIATE");
        pending_ = 0;
        doomed_ = false;
        endedByEngine_ = false;
        temporaryAtBegin_ = catalogue_->hasTemporaryTables();
    }
    ++depth_;
}

bool DatabaseCore::commit() {
    checkOpen();
    if (depth_ == 0) raise(error_bad_usage, "commit without a transaction");
    endedByEngine();
    if (--depth_ > 0) return !doomed_;
    if (doomed_) {
        if (!sql_->autocommit()) sql_->exec("ROLLBACK");
        catalogue_->load();
        finishTransaction();
        return false;
    }
    // Nothing to store: SQLite's commit of a write transaction takes the file's exclusive lock even
    // then, waiting for every reader and failing after the lock wait. A rollback ends the
    // transaction with the same result, takes no lock and waits for no one. The temporary schema
    // counts as unchanged when it had no "#" table at the begin and has none now (a statement's
    // work tables, made and dropped inside): a rollback takes back only the catalogue of "#"
    // tables, which the next one makes again.
    const bool temporaryChanged = sql_->transactionChangedPages(true);
    if (!sql_->transactionChangedPages(false) &&
        (!temporaryChanged || (!temporaryAtBegin_ && !catalogue_->hasTemporaryTables()))) {
        try {
            sql_->exec("ROLLBACK");
        } catch (...) {
            catalogue_->load();
            finishTransaction();
            throw;
        }
        if (temporaryChanged) catalogue_->load();
        finishTransaction();
        return true;
    }
    try {
        sql_->exec("COMMIT");
    } catch (const DatabaseException8& e) {
        if (e.code() != error_busy && e.code() != error_busy_schema) {
            if (!sql_->autocommit()) sql_->exec("ROLLBACK");
            catalogue_->load();
            finishTransaction();
            throw;
        }
        sql_->exec("ROLLBACK");
        catalogue_->load();
        finishTransaction();
        return false;
    }
    finishTransaction();
    return true;
}

void DatabaseCore::rollback() {
    checkOpen();
    if (depth_ == 0) return;
    const bool ended = endedByEngine();
    if (!sql_->autocommit()) sql_->exec("ROLLBACK");
    catalogue_->load();
    releaseTransactionLocks();
    pending_ = 0;
    if (--depth_ == 0) {
        doomed_ = false;
        endedByEngine_ = false;
        detachHeld();
        return;
    }
    // An inner rollback dooms the outer transaction; what is changed until it ends is undone too.
    // One that SQLite ended stays without an SQLite transaction: nothing more is written in it.
    doomed_ = true;
    if (!ended) sql_->exec("BEGIN IMMEDIATE");
}

void DatabaseCore::refuseChangeAfterEnd() {
    if (endedByEngine())
        raise(error_bad_usage,
              "the transaction was ended by the engine at an earlier error: nothing more is "
              "written in it until it ends");
}

void DatabaseCore::beginStatement() {
    checkOpen();
    if (depth_ == 0) raise(error_bad_usage, "a statement's savepoint outside a transaction");
    // A savepoint without a transaction would begin one that commits on its own.
    refuseChangeAfterEnd();
    sql_->exec("SAVEPOINT korvane_statement");
}

void DatabaseCore::endStatement(bool keep) {
    checkOpen();
    if (depth_ == 0 || endedByEngine()) return;
    if (!keep) {
        sql_->exec("ROLLBACK TO korvane_statement");
        catalogue_->load();
    }
    sql_->exec("RELEASE korvane_statement");
}

void DatabaseCore::finishTransaction() {
    releaseTransactionLocks();
    pending_ = 0;
    doomed_ = false;
    endedByEngine_ = false;
    detachHeld();
}

std::string DatabaseCore::heldAttachment(const std::string& path) const {
    for (const HeldAttachment& h : held_)
        if (h.path == path) return h.schema;
    return {};
}

bool DatabaseCore::holdsAttachmentName(const std::string& schema) const {
    for (const HeldAttachment& h : held_)
        if (h.schema == schema) return true;
    return false;
}

void DatabaseCore::holdAttachment(const std::string& schema, const std::string& path) {
    assert(depth_ > 0 && heldAttachment(path).empty());
    held_.push_back({schema, path});
}

void DatabaseCore::detachHeld() noexcept {
    for (const HeldAttachment& h : held_) {
        try {
            if (sql_) sql_->exec("DETACH DATABASE \"" + h.schema + "\"");
        } catch (...) {
            // Left attached: the next statement that needs the name detaches it first.
        }
    }
    held_.clear();
}

void DatabaseCore::releaseTransactionLocks() {
    if (locks_)
        for (int64_t offset : transactionLocks_) locks_->releaseShared(offset);
    transactionLocks_.clear();
}

void DatabaseCore::markSchemaChange(bool on) {
    checkOpen();
    if (on == schemaChange_) return;
    if (on) {
        schemaChange_ = locks_->acquireShared(LockFile::schema_change_byte);
    } else {
        locks_->releaseShared(LockFile::schema_change_byte);
        schemaChange_ = false;
    }
}

void DatabaseCore::lockForChange(const TableInfo& table, int64_t recordId) {
    assert(depth_ > 0);
    if (table.temporary || !table.definition.recordLock) return;
    int64_t offset = LockFile::record_offset(table.id, recordId);
    if (!locks_->acquireShared(offset)) raise(error_record_locked, "the record is locked by another connection");
    transactionLocks_.push_back(offset);
}

void DatabaseCore::lockTable(const TableInfo& table) {
    checkOpen();
    if (table.temporary || depth_ == 0) return;
    int64_t offset = LockFile::table_offset(table.id);
    const auto deadline = std::chrono::steady_clock::now() + table_lock_wait;
    while (!locks_->acquireShared(offset)) {
        if (std::chrono::steady_clock::now() >= deadline)
            raise(error_record_locked, "the table is locked by another connection");
        std::this_thread::sleep_for(table_lock_pause);
    }
    transactionLocks_.push_back(offset);
}

int64_t DatabaseCore::nextRowVersion(bool temporary) {
    std::string schema = temporary ? "temp" : "main";
    sql_->prepare("UPDATE " + schema + ".lx_meta SET value = value + 1 WHERE key = 'rowversion'")->run();
    auto read = sql_->prepare("SELECT value FROM " + schema + ".lx_meta WHERE key = 'rowversion'");
    read->step();
    return read->integer(0);
}

int64_t DatabaseCore::takeRowVersions(bool temporary, int64_t count) {
    assert(count > 0);
    std::string schema = temporary ? "temp" : "main";
    auto update = sql_->prepare("UPDATE " + schema + ".lx_meta SET value = value + ? WHERE key = 'rowversion'");
    update->bindInteger(1, count);
    update->run();
    auto read = sql_->prepare("SELECT value FROM " + schema + ".lx_meta WHERE key = 'rowversion'");
    read->step();
    return read->integer(0) - count + 1;
}

ChangeScope::ChangeScope(DatabaseCore& core) : core_(core), own_(!core.inTransaction()) {
    // Inside a transaction that SQLite ended, a change would be committed on its own at once.
    if (!own_) core_.refuseChangeAfterEnd();
    if (own_) core_.begin();
}

ChangeScope::~ChangeScope() {
    if (!own_ || done_) return;
    try {
        core_.rollback();
    } catch (...) {
    }
}

void ChangeScope::commit() {
    done_ = true;
    if (own_ && !core_.commit()) raise(error_busy, "the change could not be committed");
}

}  // namespace lodrix

// The temporary database: its files, its three tables, the connection rows, the operative
// timestamps and the code-lock rows. Every read-modify-write runs in one engine transaction.
#include "infobase/temp_database.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <thread>

#include "infobase/engine_instance.h"
#include "infobase/function_binders.h"
#include "infobase/infobase_exception.h"
#include "infobase/infobase_names.h"
#include "infobase/infobase_support.h"
#include "platform/core/case_fold.h"
#include "platform/core/disk_file.h"
#include "platform/core/exception_object.h"
#include "platform/core/file_system.h"
#include "platform/core/guid_text.h"
#include "platform/core/locale.h"
#include "platform/core/messages.h"
#include "platform/engine/database_exception.h"

namespace korvane {

namespace {

constexpr int open_attempts = 10;
constexpr auto attempt_pause = std::chrono::milliseconds(100);

// Processes take turns for the steps that remove and make the files (a remover that met a file
// being made, or its journal, deleted it under its maker). The turn is a byte lock on a file of
// its own, named outside the "Z7k5tmp.*" mask so that removing never meets it.
constexpr const char16_t* turn_file_name = u"Z7k5tmpt.lck";
constexpr auto turn_wait = std::chrono::seconds(10);
constexpr auto turn_pause = std::chrono::milliseconds(20);

class FilesTurn {
public:
    explicit FilesTurn(const core::URL& directory) {
        const core::URL turnURL = directory.combine(turn_file_name);
        constexpr int mode = core::open_read | core::open_write | core::open_share_read | core::open_share_write;
        try {
            try {
                core::current_file_system()->open(file_, turnURL, mode);
            } catch (const core::FileException& e) {
                if (e.code() != 1) throw;
                // Every session of the folder opens the turn file for writing: one this
                // connection makes is given the folder's owner and its read and write bits,
                // whatever the umask or the account.
                core::make_shared_file(turnURL.nativePath());
                core::current_file_system()->open(file_, turnURL, mode | core::open_create);
            }
        } catch (const core::FileException& e) {
            openError_ = e.text();
            return;
        }
        lock_ = file_.query<core::IFileLock>();
        if (!lock_) return;
        const auto deadline = std::chrono::steady_clock::now() + turn_wait;
        for (;;) {
            try {
                lock_->lock(0, 0, 1);
                held_ = true;
                return;
            } catch (const core::FileException&) {
                if (std::chrono::steady_clock::now() >= deadline) return;
            }
            std::this_thread::sleep_for(turn_pause);
        }
    }
    ~FilesTurn() {
        if (!held_) return;
        try {
            lock_->unlock(0, 0, 1);
        } catch (...) {
            // Closing the file below lets the lock go as well.
        }
    }
    FilesTurn(const FilesTurn&) = delete;
    FilesTurn& operator=(const FilesTurn&) = delete;
    bool held() const { return held_; }
    // Why the turn file could not be opened (empty when it was).
    const core::wstring& openError() const { return openError_; }

private:
    core::wstring openError_;
    core::InterfacePtr<core::IFile> file_;
    core::InterfacePtr<core::IFileLock> lock_;
    bool held_ = false;
};

constexpr const char16_t* active_users_definition =
    u"ActiveUsers (ConnectID Numeric(10), UserID Binary(16), UserName NVarChar(48), "
    u"UserFullName NVarChar(96), Mode Numeric(1), ConnectedAt DateTime, HostName NVarChar(64), "
    u"AppID NVarChar(64), DBMode Numeric(1) Null) OPTIONS(RECORDLOCK ON)";
constexpr const char16_t* operative_ts_definition = u"OperativeTS (TS DateTime) OPTIONS(RECORDLOCK OFF)";
constexpr const char16_t* code_locks_definition =
    u"CodeLocks (UUID Binary(16), Code NVarChar(256)) OPTIONS(RECORDLOCK ON)";
constexpr const char16_t* code_locks_index = u"CodeLocks(UUID, Code)";

// The widths of the ActiveUsers text columns. The row shows who is connected; a longer text is
// kept cut to its column rather than refused, since the engine refuses a longer value and a user
// with a longer name could not log in, nor a caller with a longer application id open the infobase.
constexpr size_t user_name_width = 48;
constexpr size_t user_full_name_width = 96;
constexpr size_t host_name_width = 64;
constexpr size_t app_id_width = 64;
// The width of CodeLocks' Code: a longer code is locked under its first 256 units (the engine
// would refuse the row, and the refusal would read as the code being locked elsewhere), as codes
// that differ in letter case share their row.
constexpr size_t code_width = 256;

// `text` cut to `width` UTF-16 units, never between the two units of one character.
core::wstring fitted(const core::wstring& text, size_t width) {
    if (text.size() <= width) return text;
    size_t cut = width;
    if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
    return text.substr(0, cut);
}

lodrix::ByteString guid_bytes(const core::GUID& id) {
    uint8_t bytes[16];
    core::guid_to_bytes(id, bytes);
    return lodrix::ByteString(reinterpret_cast<const char*>(bytes), 16);
}

core::GUID guid_of_bytes(const lodrix::ByteString& bytes) {
    if (bytes.size() != 16) return core::GUID{};
    return core::guid_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()));
}

// Moves an ActiveUsers row through the exchange in either direction.
void exchange_active_user(lodrix::IRecordExchange* x, ActiveUser& row) {
    lodrix::ByteString userId = guid_bytes(row.userId);
    bool dbModeNull = !row.dbModeSet;
    x->int32(0, row.connectId, nullptr);
    x->bytes(1, userId, nullptr);
    x->string(2, row.userName, nullptr);
    x->string(3, row.userFullName, nullptr);
    x->int32(4, row.mode, nullptr);
    x->date(5, row.connectedAt, nullptr);
    x->string(6, row.hostName, nullptr);
    x->string(7, row.appId, nullptr);
    x->int32(8, row.dbMode, &dbModeNull);
    if (!x->isReading()) return;
    row.userId = guid_of_bytes(userId);
    row.dbModeSet = !dbModeNull;
    if (!row.dbModeSet) row.dbMode = 1;
}

core::InterfacePtr<lodrix::IRowBinder> active_user_binder(ActiveUser& row) {
    return core::InterfacePtr<lodrix::IRowBinder>(
        new FunctionRowBinder([&row](lodrix::IRecordExchange* x, bool) { exchange_active_user(x, row); }));
}

// Runs `work` in a transaction of the database: committed when it returns, rolled back when it
// raises. A commit that the engine refuses (another connection kept the file locked past the lock
// wait; the engine has rolled the transaction back) raises as the busy lock it is: nothing of the
// work was stored, and no caller may go on as if it had been.
template <class Work>
void in_transaction(lodrix::IDatabase* database, Work&& work) {
    database->begin();
    try {
        work();
    } catch (...) {
        try {
            database->rollback();
        } catch (...) {
        }
        throw;
    }
    if (!database->commit())
        throw lodrix::DatabaseException8(lodrix::error_busy, u"the commit waited for another connection in vain");
}

// An engine failure of the temporary database at `path` as infobase error 26 that says what
// happened to which file: the engine names the file alone for a lock that it waited for in vain,
// and gives other failures without the file.
InfoBaseException temp_database_failure(const core::wstring& path, const lodrix::DatabaseException8& e) {
    core::wstring argument = path + u": ";
    if (e.code() == lodrix::error_busy || e.code() == lodrix::error_busy_schema)
        argument += u"another connection kept the file locked longer than the lock wait";
    else argument += e.text();
    InfoBaseException error(26, argument);
    error.setInner(core::make_exception_object(e));
    return error;
}

// Runs `work` with an engine failure as the temporary database's error (temp_database_failure):
// opening a table or a cursor waits for the file's lock as a transaction does.
template <class Work>
auto reported(const core::wstring& path, Work&& work) {
    try {
        return work();
    } catch (const lodrix::DatabaseException8& e) {
        throw temp_database_failure(path, e);
    }
}

// in_transaction, with an engine failure as the temporary database's error (temp_database_failure).
template <class Work>
void reported_transaction(const core::wstring& path, lodrix::IDatabase* database, Work&& work) {
    try {
        in_transaction(database, std::forward<Work>(work));
    } catch (const lodrix::DatabaseException8& e) {
        throw temp_database_failure(path, e);
    }
}

}  // namespace

TempDatabase::TempDatabase(core::URL directory) : directory_(std::move(directory)) {}

TempDatabase::~TempDatabase() {
    try {
        unregisterSession();
    } catch (...) {
    }
    try {
        close();
    } catch (...) {
    }
}

void TempDatabase::removeFiles() {
    // The data file first: while any connection holds it, the file system refuses and its journal
    // and lock file are in use too, so nothing else is touched. Once it is gone, every other file
    // "Z7k5tmp.*" (journal, lock file) is left over from connections that are gone.
    try {
        core::current_file_system()->remove(directory_.combine(file_name), nullptr);
        core::current_file_system()->remove(directory_, u"Z7k5tmp.*");
    } catch (const core::FileException&) {
    }
}

lodrix::IDatabase* TempDatabase::opened() const {
    if (!database_) throw InfoBaseException(26, filePath() + u": the file is not open");
    return database_.get();
}

core::InterfacePtr<lodrix::ITable> TempDatabase::table(const core::wstring& name) {
    core::InterfacePtr<lodrix::ITable> result;
    opened()->openTable(result, name);
    return result;
}

core::InterfacePtr<lodrix::ICursor> TempDatabase::usersCursor(ActiveUser& row) {
    core::InterfacePtr<lodrix::ICursor> cursor;
    table(temp_table_active_users)->openCursor(cursor);
    cursor->setBinder(active_user_binder(row).get());
    return cursor;
}

void TempDatabase::create(const std::string& localeName, const Session* session) {
    const core::wstring path = core::from_utf8(directory_.combine(file_name).nativePath());
    database_->create(path, core::Locale(localeName), lodrix::open_temporary);
    // The folder's owner has it already; its bits are the data file's, no more open than that.
    const std::string dataFile = directory_.combine(infobase_data_file_name).nativePath();
    core::take_bits_of(core::to_utf8(path), dataFile);
    core::take_bits_of(core::to_utf8(path) + ".lck", dataFile);
    // The tables, the index and this connection's row in one transaction: one commit instead of
    // five. Other connections wait for the files' turn, so none opens the file in between.
    try {
        in_transaction(database_.get(), [&] {
            core::InterfacePtr<lodrix::ITable> users, table;
            database_->createTable(users, active_users_definition);
            database_->createTable(table, operative_ts_definition);
            database_->createTable(table, code_locks_definition);
            core::InterfacePtr<lodrix::IIndex> index;
            table->createIndex(index, code_locks_index);
            if (session) enterSession(users.get(), *session);
        });
    } catch (...) {
        // A file without its tables is of no use to anyone: it goes (this connection holds the
        // files' turn), so that the next attempt, or the next connection, makes it again.
        sessionLock_ = nullptr;
        connectionId_ = 0;
        try {
            database_->close();
        } catch (...) {
        }
        removeFiles();
        throw;
    }
    database_->setAccessLevel(lodrix::access_shared);
}

core::wstring TempDatabase::filePath() const { return core::from_utf8(directory_.combine(file_name).nativePath()); }

void TempDatabase::open(const std::string& localeName) {
    const std::lock_guard held(mutex_);
    openLocked(localeName, nullptr);
}

void TempDatabase::open(const std::string& localeName, const Session& session) {
    const std::lock_guard held(mutex_);
    openLocked(localeName, &session);
    if (!sessionLock_) registerLocked(session);
}

void TempDatabase::openLocked(const std::string& localeName, const Session* session) {
    const core::wstring path = filePath();
    FilesTurn turn(directory_);
    if (!turn.openError().empty()) {
        core::wstring text = core::format_message(581, {path, turn.openError()});
        throw InfoBaseException(
            26, text.empty() ? path + u": the turn file cannot be opened (" + turn.openError() + u")" : text);
    }
    if (!turn.held())
        throw InfoBaseException(26, path +
                                        u": other connections kept the turn to remove or make the file longer "
                                        u"than the wait for it");
    removeFiles();
    database_ = create_engine_instance();
    for (int attempt = 0; attempt < open_attempts && !database_->isOpen(); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(attempt_pause);
        try {
            database_->open(path, lodrix::open_temporary, 0);
        } catch (const lodrix::DatabaseException8& e) {
            if (e.code() == lodrix::error_busy || e.code() == lodrix::error_busy_schema) continue;
            if (e.code() != lodrix::error_no_file) throw temp_database_failure(path, e);
            try {
                create(localeName, session);
            } catch (const lodrix::DatabaseException8& created) {
                // Another connection made the file first: open it on the next pass.
                if (created.code() == lodrix::error_already_created) continue;
                if (created.code() == lodrix::error_busy || created.code() == lodrix::error_busy_schema) continue;
                throw temp_database_failure(path, created);
            }
        }
    }
    if (!database_->isOpen()) {
        database_ = nullptr;
        throw InfoBaseException(26, path +
                                        u": other connections kept the file locked through every attempt "
                                        u"to open it");
    }
}

void TempDatabase::close() {
    const std::lock_guard held(mutex_);
    if (!database_) return;
    sessionLock_ = nullptr;
    database_ = nullptr;
    // Without the turn the files stay; the next open removes them.
    FilesTurn turn(directory_);
    if (turn.held()) removeFiles();
}

int32_t TempDatabase::registerSession(const Session& session) {
    const std::lock_guard held(mutex_);
    return registerLocked(session);
}

int32_t TempDatabase::registerLocked(const Session& session) {
    try {
        // The table is opened inside the transaction, whose lock its catalogue check shares.
        reported_transaction(filePath(), opened(),
                             [&] { enterSession(table(temp_table_active_users).get(), session); });
    } catch (...) {
        sessionLock_ = nullptr;
        connectionId_ = 0;
        throw;
    }
    return connectionId_;
}

void TempDatabase::enterSession(lodrix::ITable* users, const Session& session) {
    ActiveUser fresh;
    fresh.mode = session.mode;
    fresh.connectedAt = core::Date::getCurrentDate();
    fresh.hostName = fitted(session.hostName, host_name_width);
    fresh.appId = fitted(session.appId, app_id_width);
    core::InterfacePtr<lodrix::ICursor> reader, writer;
    users->openCursor(reader);
    users->openCursor(writer);
    ActiveUser seen;
    reader->setBinder(active_user_binder(seen).get());
    writer->setBinder(active_user_binder(fresh).get());
    std::vector<int32_t> used;
    for (bool more = reader->first(); more; more = reader->next()) used.push_back(seen.connectId);
    int32_t id = 1;
    while (std::find(used.begin(), used.end(), id) != used.end()) ++id;
    fresh.connectId = id;
    writer->addNew();
    writer->post(nullptr);
    core::InterfacePtr<lodrix::IBookmark> mark;
    writer->bookmark(mark);
    core::InterfacePtr<lodrix::ILockHandle> lock;
    mark->lock(lock);
    sessionLock_ = lock;
    connectionId_ = id;
}

void TempDatabase::updateSession(const core::GUID& userId, const core::wstring& userName,
                                 const core::wstring& userFullName, std::optional<int32_t> dbMode) {
    const std::lock_guard held(mutex_);
    if (!sessionLock_) return;
    reported_transaction(filePath(), opened(), [&] {
        ActiveUser row;
        core::InterfacePtr<lodrix::ICursor> cursor = usersCursor(row);
        core::InterfacePtr<lodrix::IBookmark> mark;
        sessionLock_->bookmark(mark);
        if (!cursor->go(mark.get())) return;
        row.userId = userId;
        row.userName = fitted(userName, user_name_width);
        row.userFullName = fitted(userFullName, user_full_name_width);
        row.dbModeSet = dbMode.has_value();
        row.dbMode = dbMode.value_or(1);
        cursor->post(sessionLock_.get());
    });
}

void TempDatabase::unregisterSession() {
    const std::lock_guard held(mutex_);
    if (!sessionLock_ || !database_) return;
    // The row goes while this connection still holds its lock: released first, another
    // connection's clean-up of rows of gone connections could take it in between, and this
    // removal would fail on a record that no longer exists.
    try {
        in_transaction(database_.get(), [&] {
            core::InterfacePtr<lodrix::ITable> users = table(temp_table_active_users);
            core::InterfacePtr<lodrix::ICursor> cursor;
            users->openCursor(cursor);
            core::InterfacePtr<lodrix::IBookmark> mark;
            sessionLock_->bookmark(mark);
            if (cursor->go(mark.get())) cursor->remove(sessionLock_.get());
        });
    } catch (const lodrix::DatabaseException8&) {
        // The row stays unlocked: the next look at the live connections removes it.
    }
    sessionLock_ = nullptr;
    connectionId_ = 0;
}

std::vector<ActiveUser> TempDatabase::activeUsers() {
    const std::lock_guard held(mutex_);
    return reported(filePath(), [&] {
        std::vector<ActiveUser> live;
        reported_transaction(filePath(), opened(), [&] {
            ActiveUser row;
            core::InterfacePtr<lodrix::ICursor> cursor = usersCursor(row);
            // Collect the bookmarks first: a removal leaves the cursor off its record.
            std::vector<core::InterfacePtr<lodrix::IBookmark>> marks;
            for (bool more = cursor->first(); more; more = cursor->next()) {
                core::InterfacePtr<lodrix::IBookmark> mark;
                cursor->bookmark(mark);
                marks.push_back(mark);
            }
            for (const auto& mark : marks) {
                if (!cursor->go(mark.get())) continue;
                // This connection's own lock does not keep its own removal out.
                if (sessionLock_ && row.connectId == connectionId_) {
                    live.push_back(row);
                    continue;
                }
                try {
                    cursor->remove(nullptr);  // refused while the connection lives and holds its row
                } catch (const lodrix::DatabaseException8&) {
                    live.push_back(row);
                }
            }
        });
        return live;
    });
}

core::Date TempDatabase::operativeTimestamp() {
    const std::lock_guard held(mutex_);
    return reported(filePath(), [&] {
        const core::Date now = core::Date::getCurrentDate();
        core::Date next = now;
        reported_transaction(filePath(), opened(), [&] {
            core::InterfacePtr<lodrix::ITable> stamps = table(temp_table_operative_ts);
            core::InterfacePtr<lodrix::ICursor> cursor;
            stamps->openCursor(cursor);
            core::Date stored;
            cursor->setBinder(
                core::InterfacePtr<lodrix::IRowBinder>(new FunctionRowBinder([&stored](lodrix::IRecordExchange* x,
                                                                                       bool) {
                    x->date(0, stored, nullptr);
                })).get());
            stamps->lock(2);
            if (cursor->first()) {
                // Stamps are told apart by the second: a stored stamp in the clock's second (or
                // later) is followed by the next second, so stamps asked faster than the clock
                // advances are a second apart, never a fraction of one.
                constexpr uint64_t second = core::Date::ticks_per_second;
                if (stored.ticks() / second >= now.ticks() / second) next = stored + core::DateSpan(second);
            } else {
                cursor->addNew();
            }
            stored = next;
            cursor->post(nullptr);
        });
        return next;
    });
}

bool TempDatabase::shareCodeLockRow(const core::wstring& a, const core::wstring& b) {
    return core::equals_nocase(fitted(a, code_width), fitted(b, code_width));
}

bool TempDatabase::lockCode(const core::GUID& id, const core::wstring& wholeCode,
                            core::InterfacePtr<lodrix::ILockHandle>& handle) {
    const std::lock_guard held(mutex_);
    const core::wstring code = fitted(wholeCode, code_width);
    core::InterfacePtr<lodrix::ITable> locks = table(temp_table_code_locks);
    core::InterfacePtr<lodrix::IIndex> index;
    locks->index(index, 0);
    core::InterfacePtr<lodrix::IKey> key;
    index->newKey(key);
    const lodrix::ByteString idBytes = guid_bytes(id);
    key->setBinder(core::InterfacePtr<lodrix::IKeyBinder>(new FunctionKeyBinder([&](lodrix::IRecordExchange* x) {
                       x->keyBytes(0, idBytes);
                       x->keyString(1, code);
                   })).get());
    core::InterfacePtr<lodrix::ICursor> cursor;
    locks->openCursor(cursor);
    cursor->setOrder(index.get());
    lodrix::ByteString rowId = idBytes;
    core::wstring rowCode = code;
    cursor->setBinder(
        core::InterfacePtr<lodrix::IRowBinder>(new FunctionRowBinder([&](lodrix::IRecordExchange* x, bool) {
            x->bytes(0, rowId, nullptr);
            x->string(1, rowCode, nullptr);
        })).get());
    core::InterfacePtr<lodrix::ILockHandle> lock;
    try {
        in_transaction(database_.get(), [&] {
            if (!cursor->seek(key.get())) {
                rowId = idBytes;
                rowCode = code;
                cursor->addNew();
                cursor->post(nullptr);
            }
            core::InterfacePtr<lodrix::IBookmark> mark;
            cursor->bookmark(mark);
            mark->lock(lock);
        });
    } catch (const lodrix::DatabaseException8&) {
        return false;
    }
    handle = lock;
    return true;
}

void TempDatabase::unlockCode(const core::GUID& id, const core::wstring& wholeCode, lodrix::ILockHandle* handle) {
    const std::lock_guard held(mutex_);
    const core::wstring code = fitted(wholeCode, code_width);
    assert(handle != nullptr);
    try {
        core::InterfacePtr<lodrix::ITable> locks = table(temp_table_code_locks);
        core::InterfacePtr<lodrix::IIndex> index;
        locks->index(index, 0);
        core::InterfacePtr<lodrix::IKey> key;
        index->newKey(key);
        const lodrix::ByteString idBytes = guid_bytes(id);
        key->setBinder(core::InterfacePtr<lodrix::IKeyBinder>(new FunctionKeyBinder([&](lodrix::IRecordExchange* x) {
                           x->keyBytes(0, idBytes);
                           x->keyString(1, code);
                       })).get());
        core::InterfacePtr<lodrix::ICursor> cursor;
        locks->openCursor(cursor);
        cursor->setOrder(index.get());
        in_transaction(database_.get(), [&] {
            if (cursor->seek(key.get())) cursor->remove(handle);
        });
    } catch (const lodrix::DatabaseException8&) {
    }
}

}  // namespace korvane

// The storages of the data file: files tables (one record per file, found by name) and
// serialized-object tables (one record holding an object's brace-list text).
#include <cassert>
#include <cstring>

#include "dataaccess/engine_binders.h"
#include "dataaccess/engine_error_mapping.h"
#include "dataaccess/engine_names.h"
#include "dataaccess/file_engine_storage.h"
#include "dataaccess/file_mask.h"
#include "platform/core/case_fold.h"
#include "platform/core/char_class.h"
#include "platform/core/exception.h"
#include "platform/core/exception_object.h"
#include "platform/core/temp_file.h"

namespace korvane {

namespace {

// The numbers are the column positions of the table definition in createFile, from FileName at 0
// to BinaryData at 5. file_row binds by them, so a column moved in one place must move in the
// other too.
enum FileColumn : int32_t {
    col_file_name = 0,
    col_creation = 1,
    col_modified = 2,
    col_attributes = 3,
    col_data_size = 4,
    col_binary_data = 5,
};

// What a file row binds: columns 0-4, all six, or all six with the content only written.
enum class FileRowKind { information, full, writingContent };

// One file row in memory. The callback made by file_row keeps a reference to the record, so users
// declare it before the binder and cursor, which makes it the last of the three to be destroyed.
struct FileRecord {
    core::wstring name;
    core::Date creation;
    core::Date modified;
    int32_t attributes = 0;
    int32_t size = 0;
    core::InterfacePtr<core::IFile> content;
};

// Scans from the end, so spaces at the front or inside stay: "a b  " becomes "a b", and a name of
// spaces alone becomes empty.
core::wstring trimmed_name(core::wstring name) {
    size_t end = name.size();
    while (end > 0 && !core::is_nonspace(name[end - 1])) --end;
    name.resize(end);
    return name;
}

// Builds one callback for both directions: exchange.isReading() tells whether the values go from
// the row into the record or back. The record is held by reference, so a caller sees the row's
// values in its own variable after a seek and changes them there before post.
RowBinder::Bind file_row(FileRecord& record, FileRowKind kind) {
    return [&record, kind](lodrix::IRecordExchange& exchange, bool) {
        const bool reading = exchange.isReading();
        exchange.string(col_file_name, record.name, nullptr);
        // Trimmed on reading alone, so that mask and name comparisons, and the names handed to
        // callers, work without trailing spaces.
        if (reading) record.name = trimmed_name(record.name);
        exchange.date(col_creation, record.creation, nullptr);
        exchange.date(col_modified, record.modified, nullptr);
        exchange.int32(col_attributes, record.attributes, nullptr);
        exchange.int32(col_data_size, record.size, nullptr);
        if (kind == FileRowKind::information) return;
        // A seek with this kind does not load content that is about to be replaced; the post that
        // follows still goes on to column 5.
        if (kind == FileRowKind::writingContent && reading) return;
        // Gives a read somewhere to put the bytes. A record written without content gets an empty
        // file instead of a null pointer.
        if (!record.content) record.content = new_image_content_file();
        exchange.content(col_binary_data, record.content.get(), nullptr);
    };
}

// A cursor of a files table ordered by its first index, and the key that finds a name.
class FileTableCursor {
public:
    // A table without an index still gives a usable cursor, but an unordered one: seek then
    // reports nothing found, and setPrefix sets no bounds.
    FileTableCursor(lodrix::ITable& table, lodrix::IRowBinder* binder) : cursor_(table, binder) {
        table.index(index_, 0);
        if (index_) cursor_->setOrder(index_.get());
    }
    // The key's binder is a member of this object, so the key lets go of it before the members are
    // destroyed.
    ~FileTableCursor() {
        if (key_) key_->setBinder(nullptr);
    }
    lodrix::ICursor* operator->() const { return cursor_.get(); }

    // Positions on the file of that name; false when there is none.
    bool seek(const core::wstring& name) {
        if (!index_) return false;
        // The key binder takes its value from keyName_, so the name must be stored before the
        // cursor seeks. The key itself is made once and serves repeated seeks, as in moveFile,
        // where the source and target names are looked up in turn.
        keyName_ = name;
        if (!key_) {
            index_->newKey(key_);
            key_->setBinder(&keyBinder_);
        }
        return cursor_->seek(key_.get());
    }

    // Bounds the cursor to the names that begin with `prefix`.
    void setPrefix(const core::wstring& prefix) {
        // Without an index the walk covers the whole table; listFiles still tests each name it
        // meets against the mask.
        if (!index_) return;
        keyName_ = prefix;
        if (!key_) {
            index_->newKey(key_);
            key_->setBinder(&keyBinder_);
        }
        // The key counts just for its first prefix.size() characters. With prefix "rep" the length
        // is 3, and the same key serves as both inclusive bounds, so "rep1.txt" and "report" fall
        // inside. The key keeps this length, so a cursor bounded here should not go on to seek
        // full names.
        key_->setLength(0, static_cast<int32_t>(prefix.size()));
        cursor_->setRange(key_.get(), true, key_.get(), true);
    }

private:
    core::wstring keyName_;
    // The lambda holds this, so the object must stay where it was built: a copy's binder would
    // read the name of the first object.
    KeyBinder keyBinder_{[this](lodrix::IRecordExchange& exchange) { exchange.keyString(0, keyName_); }};
    BoundCursor cursor_;
    core::InterfacePtr<lodrix::IIndex> index_;
    core::InterfacePtr<lodrix::IKey> key_;
};

// Joins table and name with a backslash, for the file named in the exceptions of copyFile and
// moveFile.
core::wstring file_path(const core::wstring& table, const core::wstring& name) { return table + u"\\" + name; }

// Reads from the start of the file, whatever its position was, and accepts short reads. When the
// file ends before size bytes, the result is cut to what came: with size 100 and 60 bytes present
// it holds 60.
std::vector<uint8_t> read_bytes(core::IFile& file, uint32_t size) {
    std::vector<uint8_t> bytes(size);
    file.seek(0, core::seek_begin);
    uint32_t done = 0;
    while (done < size) {
        const uint32_t n = file.read(bytes.data() + done, size - done);
        if (n == 0) break;
        done += n;
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

// Makes an empty file dated now, and the table with its name index when the table does not exist
// yet. A file already there is left as it is, dates and content included.
void FileEngineStorage::createFile(const core::wstring& tableName, const core::wstring& fileName) {
    const auto connection = enterFilesWrite(tableName, fileName);
    check_storage_name(tableName);
    check_file_name(fileName);
    engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> table = findTable(tableName);
        if (!table) {
            engine_->createTable(table, tableName +
                                            u" (FileName NVarChar(128), Creation DateTime, "
                                            u"Modified DateTime, Attributes Numeric(5), "
                                            u"DataSize Numeric(10), BinaryData image)");
            core::InterfacePtr<lodrix::IIndex> index;
            // FileTableCursor orders and seeks by index 0, so without this index no file of the
            // new table could be found by name.
            table->createIndex(index, u"ByName (FileName)");
        }
        FileRecord record;
        RowBinder binder(file_row(record, FileRowKind::full));
        FileTableCursor cursor(*table, &binder);
        // Leaves just the lambda; nothing has been written to an existing file at this point.
        if (cursor.seek(fileName)) return;
        // Assigned in place, because the binder refers to this very variable. The reset drops
        // whatever the seek may have left in the record.
        record = FileRecord{};
        record.name = fileName;
        record.creation = core::Date::getCurrentDate();
        record.modified = core::Date::getCurrentDate();
        record.content = new_image_content_file();
        cursor->addNew();
        cursor->post(nullptr);
    });
}

// Gives false, not an exception, for an unusable name, a missing table or a missing file, and out
// is not touched in those cases. The name set in out is the stored one, which need not be spelled
// like fileName.
bool FileEngineStorage::readFile(const core::wstring& tableName, const core::wstring& fileName,
                                 StoredFileContent& out) {
    const std::lock_guard connection(connectionMutex_);
    if (!is_engine_name(tableName, false) || fileName.empty() || fileName.size() > max_stored_file_name) return false;
    return engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> table = findTable(tableName);
        if (!table) return false;
        FileRecord record;
        RowBinder binder(file_row(record, FileRowKind::full));
        FileTableCursor cursor(*table, &binder);
        if (!cursor.seek(fileName)) return false;
        out.name = record.name;
        out.modified = record.modified;
        out.attributes = static_cast<uint32_t>(record.attributes);
        // A negative stored size counts as 0, since the cast alone would turn -1 into 4294967295
        // and read_bytes would allocate that much.
        const uint32_t size = static_cast<uint32_t>(std::max(0, record.size));
        auto data = std::make_shared<std::vector<uint8_t>>(read_bytes(*record.content, size));
        // The size reported is the number of bytes really read, which can be less than the
        // DataSize column says.
        out.size = static_cast<uint32_t>(data->size());
        out.data = std::move(data);
        return true;
    });
}

// Appends to out without clearing it. The literal start of the mask bounds the walk through the
// index, and matchFileMask then decides on each name inside those bounds.
void FileEngineStorage::listFiles(const core::wstring& tableName, const core::wstring& mask,
                                  std::vector<StoredFileEntry>& out) {
    const std::lock_guard connection(connectionMutex_);
    if (!is_engine_name(tableName, false)) return;
    // "rep*.txt" gives "rep" and "*.txt" gives an empty prefix, which leaves the cursor unbounded.
    // A mask without wildcards is its own prefix, because substr takes the whole text when nothing
    // is found.
    const core::wstring prefix = mask.substr(0, mask.find_first_of(u"*?"));
    // No stored name is longer than its column: a longer prefix finds nothing.
    if (prefix.size() > max_stored_file_name) return;
    engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> table = findTable(tableName);
        if (!table) return;
        FileRecord record;
        RowBinder binder(file_row(record, FileRowKind::information));
        FileTableCursor cursor(*table, &binder);
        if (!prefix.empty()) cursor.setPrefix(prefix);
        for (bool more = cursor->first(); more; more = cursor->next()) {
            if (!matchFileMask(record.name, mask)) continue;
            out.push_back(StoredFileEntry{record.name, record.creation, record.modified,
                                          static_cast<uint32_t>(record.size),
                                          static_cast<uint32_t>(record.attributes)});
        }
    });
}

// Changes one property by loading the row, altering one field and posting the row again, so the
// other bound columns go back with the values the seek loaded. An unknown property, an unusable
// table name or a missing table ends the call silently; a missing file raises FileException 1.
void FileEngineStorage::setFileProperty(const core::wstring& tableName, const core::wstring& fileName, int32_t which,
                                        const void* data, uint32_t size) {
    const auto connection = enterFilesWrite(tableName, fileName);
    if (which < file_property_creation || which > file_property_content) return;
    if (!is_engine_name(tableName, false)) return;
    check_file_name(fileName);
    // A null pointer is accepted for content of size 0 alone, which empties the file. The other
    // properties are copied out of data and need it.
    if (data == nullptr && (which != file_property_content || size > 0)) throw core::FileException(8, fileName);
    try {
        core::InterfacePtr<lodrix::ITable> table = findTable(tableName);
        if (!table) return;
        FileRecord record;
        // Dates and attributes are changed without binding the content column. New content uses
        // the kind that skips loading the old bytes.
        const FileRowKind kind =
            which == file_property_content ? FileRowKind::writingContent : FileRowKind::information;
        RowBinder binder(file_row(record, kind));
        FileTableCursor cursor(*table, &binder);
        if (!cursor.seek(fileName)) throw core::FileException(1, fileName);
        switch (which) {
            case file_property_creation:
            case file_property_modified: {
                uint64_t ticks = 0;
                // Copied bytewise, so data needs no particular alignment, but it must hold a full
                // 8-byte tick count.
                std::memcpy(&ticks, data, sizeof ticks);
                (which == file_property_creation ? record.creation : record.modified) = core::Date::fromTicks(ticks);
                break;
            }
            case file_property_attributes: std::memcpy(&record.attributes, data, sizeof record.attributes); break;
            default: {
                // Starts from a fresh file, so a shorter content leaves no tail of a longer one.
                record.content = new_image_content_file();
                const auto* bytes = static_cast<const uint8_t*>(data);
                for (uint32_t done = 0; done < size;) {
                    // Written in pieces of at most 8192 bytes: 20000 bytes go as 8192, 8192 and
                    // 3616. With size 0 the loop does not run and the content stays empty.
                    const uint32_t piece = std::min<uint32_t>(size - done, 8192);
                    record.content->write(bytes + done, piece);
                    done += piece;
                }
                // DataSize must follow the content, because readFile reads no more than this many
                // bytes. The modified date is not changed here; it has its own property.
                record.size = static_cast<int32_t>(size);
                break;
            }
        }
        cursor->post(nullptr);
    } catch (const lodrix::DatabaseException8& e) {
        // Engine failures become FileException 8 with the engine's exception as the cause. The
        // FileException 1 raised above for a missing file passes this handler by.
        throw core::FileException(8, fileName, core::make_exception_object(e));
    }
}

// Deletes the files that match the mask except those in openNames. An open file does not stop the
// others: with a, b and c matching and b open, a and c are deleted, and then FileException 4 names
// b.
void FileEngineStorage::removeFiles(const core::wstring& tableName, const core::wstring& mask,
                                    const std::vector<core::wstring>& openNames) {
    const auto connection = enterFilesWrite(tableName, mask);
    if (!is_engine_name(tableName, false)) return;
    core::wstring keptOpen;
    engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> table = findTable(tableName);
        if (!table) return;
        // The walk takes a bookmark and moves on before a record is handled, so deleting never
        // disturbs it.
        struct Found {
            core::InterfacePtr<lodrix::IBookmark> bookmark;
            core::wstring name;
        };
        std::vector<Found> found;
        {
            // The inner scope ends the walk's cursor before the deleting cursor is made.
            FileRecord record;
            RowBinder binder(file_row(record, FileRowKind::information));
            BoundCursor walk(*table, &binder);
            for (bool more = walk->first(); more; more = walk->next()) {
                if (!matchFileMask(record.name, mask)) continue;
                Found f;
                walk->bookmark(f.bookmark);
                f.name = record.name;
                found.push_back(std::move(f));
            }
        }
        // Deleting by bookmark needs no column values, so this binder transfers nothing.
        RowBinder positioning([](lodrix::IRecordExchange&, bool) {});
        BoundCursor row(*table, &positioning);
        for (const Found& f : found) {
            bool open = false;
            for (const core::wstring& name : openNames) open = open || core::equals_nocase(name, f.name);
            if (open) {
                // The exception can name one file, so the first open one found is kept.
                if (keptOpen.empty()) keptOpen = f.name;
                continue;
            }
            // A bookmark whose record can no longer be reached is passed over.
            if (row->go(f.bookmark.get())) row->remove(nullptr);
        }
    });
    if (!keptOpen.empty()) throw core::FileException(4, keptOpen);
}

// Copies content, dates, attributes and size, and overwrites an existing target. Both tables must
// exist, as this method creates none, and the source is found before the target is touched.
void FileEngineStorage::copyFile(const core::wstring& sourceTable, const core::wstring& sourceName,
                                 const core::wstring& targetTable, const core::wstring& targetName) {
    const auto connection = enterFilesWrite(targetTable, targetName);
    check_storage_name(sourceTable);
    check_storage_name(targetTable);
    check_file_name(sourceName);
    check_file_name(targetName);
    engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> from = findTable(sourceTable);
        if (!from) throw core::FileException(2, file_path(sourceTable, sourceName));
        FileRecord source;
        RowBinder sourceBinder(file_row(source, FileRowKind::full));
        FileTableCursor sourceCursor(*from, &sourceBinder);
        if (!sourceCursor.seek(sourceName)) throw core::FileException(1, file_path(sourceTable, sourceName));
        core::InterfacePtr<lodrix::ITable> to = findTable(targetTable);
        if (!to) throw core::FileException(2, file_path(targetTable, sourceName));
        FileRecord target;
        // The target's old content is replaced, so the seek does not load it.
        RowBinder targetBinder(file_row(target, FileRowKind::writingContent));
        FileTableCursor targetCursor(*to, &targetBinder);
        const bool exists = targetCursor.seek(targetName);
        if (!exists) targetCursor->addNew();
        // An existing target keeps the name it is stored under; targetName is used for a new row.
        target.name = exists ? target.name : targetName;
        target.creation = source.creation;
        target.modified = source.modified;
        target.attributes = source.attributes;
        target.size = source.size;
        // The content is shared by pointer, not duplicated; the post writes the target's row from
        // the file that the source's seek filled.
        target.content = source.content;
        targetCursor->post(nullptr);
    });
}

// Between tables a move is a copy followed by deleting the source; within one table it is a rename
// of the row, replacing any file that has the target name.
void FileEngineStorage::moveFile(const core::wstring& sourceTable, const core::wstring& sourceName,
                                 const core::wstring& targetTable, const core::wstring& targetName) {
    const auto connection = enterFilesWrite(targetTable, targetName);
    check_storage_name(sourceTable);
    check_storage_name(targetTable);
    check_file_name(sourceName);
    check_file_name(targetName);
    if (!core::equals_nocase(sourceTable, targetTable)) {
        // Enters enterFilesWrite a second time while this method still holds its own entry, so
        // that entry must allow nesting. If the copy throws, the source has not been deleted.
        copyFile(sourceTable, sourceName, targetTable, targetName);
        engine_errors_mapped([&] {
            core::InterfacePtr<lodrix::ITable> from = requireTable(sourceTable);
            FileRecord source;
            RowBinder binder(file_row(source, FileRowKind::information));
            FileTableCursor cursor(*from, &binder);
            // A source that has disappeared since the copy is not an error, as the move has its
            // result.
            if (cursor.seek(sourceName)) cursor->remove(nullptr);
        });
        return;
    }
    // Within one table: engine failures pass as they are.
    core::InterfacePtr<lodrix::ITable> table = findTable(sourceTable);
    if (!table) throw core::FileException(2, file_path(sourceTable, sourceName));
    FileRecord record;
    // The rename binds columns 0 to 4 alone, so the content need not be loaded or written.
    RowBinder binder(file_row(record, FileRowKind::information));
    FileTableCursor cursor(*table, &binder);
    // The source is looked for before anything changes: a missing one leaves the target as it was.
    if (!cursor.seek(sourceName)) throw core::FileException(1, file_path(sourceTable, sourceName));
    // A file moved onto its own name stays (deleting "the target" would delete the file itself).
    if (!core::equals_nocase(sourceName, targetName) && cursor.seek(targetName)) cursor->remove(nullptr);
    // The search for the target moved the cursor and may have filled the record with the target's
    // values. Seeking the source again makes the post below rename the right row with its own
    // dates and size.
    if (!cursor.seek(sourceName)) throw core::FileException(1, file_path(sourceTable, sourceName));
    record.name = targetName;
    cursor->post(nullptr);
}

// Keeps the object as the single record of its own table: an existing first record is overwritten,
// and a new one is added just when the table is empty.
void FileEngineStorage::writeStoredObject(const core::wstring& name, core::ISerializableObject* object) {
    const auto connection = enterFilesWrite(name, {});
    check_storage_name(name);
    assert(object != nullptr);
    engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> table = findTable(name);
        if (!table) engine_->createTable(table, name + u" (SerializedData image)");
        core::InterfacePtr<core::IFile> content = core::create_memory_file();
        RowBinder binder([&](lodrix::IRecordExchange& exchange, bool) {
            // The old text is not read in when the cursor reaches the existing record; it would
            // otherwise land in the memory file that receives the new text.
            if (!exchange.isReading()) exchange.content(0, content.get(), nullptr);
        });
        BoundCursor cursor(*table, &binder);
        cursor->setRange(nullptr, true, nullptr, true);
        if (!cursor->first()) cursor->addNew();
        core::InterfacePtr<core::IOutPersistenceStorage> storage = core::open_out_persistence_storage(content.get());
        object->save(storage.get());
        // The storage is closed before the post, because the post takes the bytes from content. If
        // save throws, the post is not reached.
        core::close_persistence_storage(storage.get());
        cursor->post(nullptr);
    });
}

// Gives false for an unusable name, a missing table or an empty one, and the object is not loaded
// then.
bool FileEngineStorage::readStoredObject(const core::wstring& name, core::ISerializableObject* object) {
    const std::lock_guard connection(connectionMutex_);
    assert(object != nullptr);
    if (!is_engine_name(name, false)) return false;
    return engine_errors_mapped([&] {
        core::InterfacePtr<lodrix::ITable> table = findTable(name);
        if (!table) return false;
        core::InterfacePtr<core::IFile> content = core::create_memory_file();
        RowBinder binder([&](lodrix::IRecordExchange& exchange, bool) {
            if (exchange.isReading()) exchange.content(0, content.get(), nullptr);
        });
        BoundCursor cursor(*table, &binder);
        // Moving to the first record runs the binder, which fills content.
        if (!cursor->first()) return false;
        // The binder's transfer may leave the file position behind the text, and loading has to
        // begin at its start.
        content->seek(0, core::seek_begin);
        core::InterfacePtr<core::IInPersistenceStorage> storage = core::open_in_persistence_storage(content.get());
        object->load(storage.get());
        core::close_persistence_storage(storage.get());
        return true;
    });
}

}  // namespace korvane

// The component interfaces of the file database engine: database, table, column, index, key,
// cursor, bookmark, lock handle, record exchange and the binders that callers implement.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/file.h"
#include "platform/core/locale.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"
#include "platform/engine/values.h"

namespace lodrix {

class ITable;
class IColumn;
class IIndex;
class IKey;
class ICursor;
class IBookmark;
class ILockHandle;
class IRecordExchange;
class IRowBinder;
class IKeyBinder;
class IRecordFeed;

// Slots that the engine's callers never use are kept as placeholders so that every documented
// operation stays at its number.
#define LODRIX_RESERVED_SLOT(n) \
    virtual void reservedSlot##n() {}

// One value handed to execute: a string (text set; read during the call only), a stream
// (interface set) or a value of two 32-bit words.
struct Parameter {
    core::IUnknown* stream = nullptr;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    const core::wstring* text = nullptr;
};

// Column kinds answered by IColumn::kind.
enum ColumnKind : int32_t {
    kind_numeric = 1,
    kind_nchar = 3,
    kind_binary = 4,
    kind_nvarchar = 6,
    kind_varbinary = 7,
    kind_ntext = 9,
    kind_image = 10,
    kind_logical = 11,
    kind_datetime = 12,
    kind_rowversion = 14,
};

// Access levels of a connection to a data file: 1 is exclusive, 2-4 are shared.
enum AccessLevel : int32_t {
    access_exclusive = 1,
    access_database_mode0 = 2,
    access_shared = 3,
    access_open = 4,
};

// Open modes of IDatabase::open and IDatabase::create.
enum OpenMode : int32_t {
    open_conversion = 1,  // with flags 16: open for conversion
    // A small database that the connections of one folder share and make again when the first of
    // them opens it (the temporary database): its transactions stay atomic against a process killed
    // at any point (a rollback journal, removed at commit, rolls a torn one back), but they make no
    // sync calls, so a crash of the system or a power loss may lose or damage it.
    open_temporary = 3,
    open_data_file = 4,  // a data file: every commit is synced before it returns
};

class IDatabase : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{21519C83-F8D7-11D3-B969-008048DA0334}");

    // `mode` is one of OpenMode; a mode the engine does not know opens as a data file.
    virtual void open(const core::wstring& path, int32_t mode, int32_t flags) = 0;  // slot 3
    LODRIX_RESERVED_SLOT(4)
    // Creates a data file (open_data_file).
    virtual void create(const core::wstring& path, const core::Locale& locale) = 0;  // slot 5
    // Creates a file to be used in `mode` (OpenMode), as `open` with that mode would open it.
    virtual void create(const core::wstring& path, const core::Locale& locale, int32_t mode) = 0;  // slot 6
    virtual void close() = 0;                                                                      // slot 7
    virtual void maintenance(int32_t what) = 0;      // slot 8: 1 check, 2 compact
    virtual int32_t accessLevel() = 0;               // slot 9
    virtual void setAccessLevel(int32_t level) = 0;  // slot 10
    virtual bool isOpen() = 0;                       // slot 11
    virtual void configure(int32_t value) = 0;       // slot 12
    // The version of the data file's catalogue as this connection last read it (every change of a
    // table, made by any connection, raises it), without reading the file again.
    virtual int64_t catalogueVersion() = 0;  // slot 13
    // Marks (or unmarks) this connection's work as a change of the schema: another connection
    // whose wait for the file's lock runs out meanwhile gets code 13 instead of 12.
    virtual void markSchemaChange(bool on) = 0;              // slot 14
    virtual void locale(core::Locale& out) = 0;              // slot 15
    virtual void setLocale(const core::Locale& locale) = 0;  // slot 16
    // The version of the data file's catalogue as the file holds it now: the connection reads the
    // file's data version and, when another connection committed since its last look, the
    // catalogue again (a read of its own only then, none inside a transaction).
    virtual int64_t checkedCatalogueVersion() = 0;                                           // slot 17
    virtual void openTable(core::InterfacePtr<ITable>& out, const core::wstring& name) = 0;  // 18
    LODRIX_RESERVED_SLOT(19)
    virtual void createTable(core::InterfacePtr<ITable>& out,
                             const core::wstring& definition) = 0;           // slot 20
    virtual void dropTable(ITable* table) = 0;                               // slot 21
    virtual void renameTable(ITable* table, const core::wstring& name) = 0;  // slot 22
    virtual void begin() = 0;                                                // slot 23
    virtual bool inTransaction() = 0;                                        // slot 24
    virtual int32_t pendingChanges() = 0;                                    // slot 25
    virtual bool commit() = 0;                                               // slot 26
    virtual void rollback() = 0;                                             // slot 27
    LODRIX_RESERVED_SLOT(28)
    LODRIX_RESERVED_SLOT(29)
    virtual void execute(core::InterfacePtr<ITable>& out, const core::wstring& sql,
                         const std::vector<IDatabase*>& others,
                         const std::vector<Parameter>& parameters) = 0;  // slot 30
    LODRIX_RESERVED_SLOT(31)
    virtual void execute(core::InterfacePtr<ITable>& out, const core::wstring& sql,
                         const std::vector<IDatabase*>& others) = 0;  // slot 32
    // Renames one column of the table, in the table's definition and in every index over it; the
    // stored values stay where they are.
    virtual void renameColumn(ITable* table, const core::wstring& oldName,
                              const core::wstring& newName) = 0;  // slot 33
    // Puts the closed data file `source` in place of this connection's file by one rename and
    // opens it, while the connection keeps the file's open byte exclusive throughout: no other
    // connection opens the old file or the new one before it is done. Needs exclusive access
    // (level 1) and no transaction; the connection keeps level 1. When the rename fails the old
    // file is opened again and the failure raised.
    virtual void replaceFile(const core::wstring& source) = 0;  // slot 34
};

class ITable : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{21519C84-F8D7-11D3-B969-008048DA0334}");

    virtual void name(core::wstring& out) = 0;  // slot 3
    virtual bool isRecordLocked() = 0;          // slot 4: created with RECORDLOCK ON
    virtual int32_t columnCount() = 0;          // slot 5
    virtual void column(core::InterfacePtr<IColumn>& out, const core::wstring& name) = 0;  // 6
    virtual void column(core::InterfacePtr<IColumn>& out, int32_t number) = 0;             // slot 7
    virtual void definition(core::wstring& out) = 0;                                       // slot 8
    virtual int32_t indexCount() = 0;                                                      // slot 9
    virtual void index(core::InterfacePtr<IIndex>& out, const core::wstring& name) = 0;    // slot 10
    virtual void index(core::InterfacePtr<IIndex>& out, int32_t number) = 0;               // slot 11
    virtual void createIndex(core::InterfacePtr<IIndex>& out,
                             const core::wstring& definition) = 0;  // slot 12
    virtual void dropIndex(IIndex* index) = 0;                      // slot 13
    virtual void reset() = 0;                                       // slot 14: removes every record and every index
    virtual int64_t recordCount() = 0;                              // slot 15
    virtual void openCursor(core::InterfacePtr<ICursor>& out) = 0;  // slot 16
    virtual void lock(int32_t mode) = 0;  // slot 17: 2 locks the table until the transaction ends
    // Slot 18: adds one new record for every record the feed fills, in one change (a transaction
    // of its own outside one); answers the number added. Fastest way to add many records.
    virtual int64_t appendRecords(IRecordFeed* feed) = 0;
};

class IColumn : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{21519C8A-F8D7-11D3-B969-008048DA0334}");

    virtual void name(core::wstring& out) = 0;  // slot 3
    virtual int32_t number() = 0;               // slot 4: position in the table, from 0
    virtual int32_t kind() = 0;                 // slot 5: a ColumnKind
    virtual int32_t length() = 0;               // slot 6: characters, bytes or precision
    virtual int32_t scale() = 0;                // slot 7
    virtual bool isNullable() = 0;              // slot 8
    virtual bool isNoCase() = 0;                // slot 9
};

class IIndex : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{21519C85-F8D7-11D3-B969-008048DA0334}");

    virtual void name(core::wstring& out) = 0;                                  // slot 3
    virtual void table(core::InterfacePtr<ITable>& out) = 0;                    // slot 4
    virtual int32_t columnCount() = 0;                                          // slot 5
    virtual void column(core::InterfacePtr<IColumn>& out, int32_t number) = 0;  // slot 6
    LODRIX_RESERVED_SLOT(7)
    LODRIX_RESERVED_SLOT(8)
    virtual void definition(core::wstring& out) = 0;  // slot 9: accepted back by createIndex
    LODRIX_RESERVED_SLOT(10)
    virtual void newKey(core::InterfacePtr<IKey>& out) = 0;  // slot 11
};

class IKey : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{21519C86-F8D7-11D3-B969-008048DA0334}");

    virtual void index(core::InterfacePtr<IIndex>& out) = 0;  // slot 3
    // The key covers `wholeColumns` index columns and the first `characters` characters of the
    // column after them (0: none of it). A new key covers every column of its index.
    virtual void setLength(int32_t wholeColumns, int32_t characters) = 0;  // slot 4
    virtual void setBinder(IKeyBinder* binder) = 0;                        // slot 5
};

class ICursor : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{21519C87-F8D7-11D3-B969-008048DA0334}");

    virtual void table(core::InterfacePtr<ITable>& out) = 0;  // slot 3
    virtual void setOrder(IIndex* index) = 0;                 // slot 4: null orders by insertion
    // Null keys leave that end open.
    virtual void setRange(IKey* from, bool fromInclusive, IKey* to, bool toInclusive) = 0;  // 5
    LODRIX_RESERVED_SLOT(6)
    LODRIX_RESERVED_SLOT(7)
    virtual bool seek(IKey* key) = 0;          // slot 8: first record equal to the key
    virtual bool go(IBookmark* bookmark) = 0;  // slot 9
    virtual bool first() = 0;                  // slot 10
    virtual bool last() = 0;                   // slot 11
    virtual bool next() = 0;                   // slot 12
    virtual bool previous() = 0;               // slot 13
    LODRIX_RESERVED_SLOT(14)
    LODRIX_RESERVED_SLOT(15)
    virtual bool isValid() = 0;  // slot 16: positioned on a record
    LODRIX_RESERVED_SLOT(17)
    virtual void bookmark(core::InterfacePtr<IBookmark>& out) = 0;  // slot 18
    virtual void addNew() = 0;                                      // slot 19
    virtual void cancel() = 0;                                      // slot 20: drops addNew
    virtual void post(ILockHandle* lock) = 0;                       // slot 21
    LODRIX_RESERVED_SLOT(22)
    virtual void remove(ILockHandle* lock) = 0;  // slot 23
    LODRIX_RESERVED_SLOT(24)
    LODRIX_RESERVED_SLOT(25)
    virtual void setBinder(IRowBinder* binder) = 0;  // slot 26
};

class IBookmark : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{21519C88-F8D7-11D3-B969-008048DA0334}");

    virtual bool isEmpty() = 0;                                   // slot 3: the record is gone
    virtual void lock(core::InterfacePtr<ILockHandle>& out) = 0;  // slot 4
};

// Holds a record lock for as long as it lives.
class ILockHandle : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{21519C8B-F8D7-11D3-B969-008048DA0334}");

    virtual void bookmark(core::InterfacePtr<IBookmark>& out) = 0;  // slot 3
};

// Values pass through the exchange in the direction that isReading tells: from the record to the
// program (true) or from the program to the record (false). A null `isNull` means the program
// has no null flag: a null record value then reads as the kind's empty value.
class IRecordExchange : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{21519C89-F8D7-11D3-B969-008048DA0334}");

    // Key values, by index column position.
    virtual void keyNumeric(int32_t position, const Numeric& value) = 0;       // slot 3
    virtual void keyDate(int32_t position, const Date& value) = 0;             // slot 4
    virtual void keyBool(int32_t position, bool value) = 0;                    // slot 5
    virtual void keyString(int32_t position, const core::wstring& value) = 0;  // slot 6
    virtual void keyString(IColumn* column, const core::wstring& value) = 0;   // slot 7
    virtual void keyBytes(int32_t position, const ByteString& value) = 0;      // slot 8
    virtual void keyBytes(IColumn* column, const ByteString& value) = 0;       // slot 9
    virtual void keyInt32(int32_t position, int32_t value) = 0;                // slot 10
    LODRIX_RESERVED_SLOT(11)
    LODRIX_RESERVED_SLOT(12)
    LODRIX_RESERVED_SLOT(13)
    LODRIX_RESERVED_SLOT(14)
    LODRIX_RESERVED_SLOT(15)
    virtual bool isReading() = 0;  // slot 16
    LODRIX_RESERVED_SLOT(17)
    LODRIX_RESERVED_SLOT(18)
    LODRIX_RESERVED_SLOT(19)
    LODRIX_RESERVED_SLOT(20)
    LODRIX_RESERVED_SLOT(21)
    LODRIX_RESERVED_SLOT(22)
    LODRIX_RESERVED_SLOT(23)
    LODRIX_RESERVED_SLOT(24)
    LODRIX_RESERVED_SLOT(25)
    LODRIX_RESERVED_SLOT(26)
    // Record values, by column number and by column object.
    virtual void string(int32_t column, core::wstring& value, bool* isNull) = 0;     // slot 27
    virtual void string(IColumn* column, core::wstring& value, bool* isNull) = 0;    // slot 28
    virtual void bytes(int32_t column, ByteString& value, bool* isNull) = 0;         // slot 29
    virtual void bytes(IColumn* column, ByteString& value, bool* isNull) = 0;        // slot 30
    virtual void boolean(int32_t column, bool& value, bool* isNull) = 0;             // slot 31
    virtual void boolean(IColumn* column, bool& value, bool* isNull) = 0;            // slot 32
    virtual void numeric(int32_t column, Numeric& value, bool* isNull) = 0;          // slot 33
    virtual void numeric(IColumn* column, Numeric& value, bool* isNull) = 0;         // slot 34
    virtual void int32(int32_t column, int32_t& value, bool* isNull) = 0;            // slot 35
    virtual void int32(IColumn* column, int32_t& value, bool* isNull) = 0;           // slot 36
    virtual void date(int32_t column, Date& value, bool* isNull) = 0;                // slot 37
    virtual void date(IColumn* column, Date& value, bool* isNull) = 0;               // slot 38
    virtual void content(int32_t column, core::IFile* file, bool* isNull) = 0;       // slot 39
    virtual void content(IColumn* column, core::IFile* file, bool* isNull) = 0;      // slot 40
    virtual void eightBytes(int32_t column, uint8_t (&value)[8], bool* isNull) = 0;  // slot 41
};

// Implemented by the program: moves a row's values through the exchange.
class IRowBinder : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{21519C90-F8D7-11D3-B969-008048DA0334}");
    virtual void bind(IRecordExchange* exchange, bool toRecord) = 0;  // slot 3
};

// Implemented by the program: gives a key its values.
class IKeyBinder : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{21519C91-F8D7-11D3-B969-008048DA0334}");
    virtual void bind(IRecordExchange* exchange) = 0;  // slot 3
};

// Implemented by the program: fills new records one after the other for ITable::appendRecords.
class IRecordFeed : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{B090332E-9ECC-42FD-83E9-DFEABF6B1496}");
    // Writes the next record's values into the exchange (columns not written keep their empty
    // values); false when there are no more records (what was written is then ignored).
    virtual bool nextRecord(IRecordExchange* exchange) = 0;  // slot 3
};

#undef LODRIX_RESERVED_SLOT

// The engine's class id, under which the host registers create_database.
inline constexpr core::GUID CLSID_Database = core::make_guid("{21519C81-F8D7-11D3-B969-008048DA0334}");

// Creates a new, closed database object.
core::InterfacePtr<IDatabase> create_database();
// The creator of the engine's class record (plain instances; no aggregation).
core::HRESULT create_database_instance(core::IUnknown* outer, const core::GUID& riid, void** out);

}  // namespace lodrix

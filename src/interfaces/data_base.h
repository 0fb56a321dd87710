// The database component as its callers see it: IDataBaseSetup (attach an engine connection with
// its date converter, change tracker and lock table), IDataBase (statement batches, nested
// transactions, engine holds, exclusive mode, change sets, keyset cursors, the schema in force)
// and ITransactionListener.
// A statement record is the LiteralTextBuffer of a korvane::LiteralFormatter: its text and the
// parameters the text names.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/change_set.h"
#include "interfaces/cursor_position.h"
#include "interfaces/date_converter.h"
#include "interfaces/db_schema.h"
#include "interfaces/engine_connection.h"
#include "interfaces/object_lock_table.h"
#include "interfaces/record_set.h"
#include "interfaces/value_literal_codec.h"
#include "platform/core/unknown.h"
#include "platform/core/wide_rope.h"
#include "platform/core/wide_stream.h"
#include "platform/core/wstring.h"

namespace korvane {

// Told by the database component about the outermost transactions and the changes of each batch.
class ITransactionListener : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{DDFB25B6-6CBE-405A-AF9A-191FDC4B0C0A}");
    virtual void begin() = 0;                            // slot 3
    virtual void commit() = 0;                           // slot 4
    virtual void rollback() = 0;                         // slot 5
    virtual void applyChanges(IChangeSet* changes) = 0;  // slot 6
};

class IKeysetCursor;
class IDataBase;

class IKeysetCursorOpen : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{CA9E7B4B-0105-424C-888C-BFCB1409E02D}");
    virtual void open(const core::wstring& text, const std::vector<KeySpec>& keySpecs,
                      IDataBase* database) = 0;  // slot 3
};

// The page operations of a keyset cursor; each answers the page's rows, or null for an empty page.
class IKeysetCursor : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{50473A85-1BA6-4E79-B091-9E37D1F36D7B}");
    virtual void fetchFirst(core::InterfacePtr<IRecordReader>& out, uint32_t n) = 0;     // slot 3
    virtual void fetchLast(core::InterfacePtr<IRecordReader>& out, uint32_t n) = 0;      // slot 4
    virtual void fetchNext(core::InterfacePtr<IRecordReader>& out, uint32_t n) = 0;      // slot 5
    virtual void fetchPrevious(core::InterfacePtr<IRecordReader>& out, uint32_t n) = 0;  // slot 6
    virtual void fetchCurrent(core::InterfacePtr<IRecordReader>& out, uint32_t n) = 0;   // slot 7
    // The key values of the current page's first row.
    virtual void currentPosition(core::InterfacePtr<ICursorPosition>& out) = 0;  // slot 8
    // The page that starts at the position, and the page that ends at it (inclusive).
    virtual void fetchFromPosition(core::InterfacePtr<IRecordReader>& out, ICursorPosition* position,
                                   uint32_t n) = 0;  // slot 9
    virtual void fetchToPosition(core::InterfacePtr<IRecordReader>& out, ICursorPosition* position,
                                 uint32_t n) = 0;  // slot 10
};

inline constexpr core::GUID CLSID_KeysetCursor = core::make_guid("{2FEEA0B9-6D87-4B9B-B932-233F6B1AF7AE}");

class IDataBaseSetup : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{21E00BB1-D3AC-4694-8A78-8F9379A4AC63}");
    virtual void setOpenMode(int32_t mode) = 0;  // slot 3
    // Answers 0 for the file engine, the server value for SQL Server. Neither the connection nor
    // the date converter is counted: the giver keeps both until detach. Without a converter the
    // file engine's dates pass unchanged, and SQL Server's raise DataBaseException 4 when met.
    virtual int32_t attach(IEngineConnection* engine, IDateConverter* dates) = 0;  // slot 4
    // The change tracker (counted, null clears it): told of the outermost transactions' begin,
    // commit and rollback and of each batch's changes; the component takes fresh change sets.
    virtual void setChangeTracker(ITransactionListener* tracker) = 0;  // slot 5
    // The transaction listener, the infobase's object lock table (not counted): told of the ends
    // of the outermost transactions and of detach.
    virtual void setTransactionListener(IObjectLockTable* table) = 0;  // slot 6
    virtual void setAuxiliary(uint32_t value) = 0;                     // slot 7
    virtual void detach() = 0;                                         // slot 8
    virtual void setLocale(const char* localeName) = 0;                // slot 9
};

class IDataBase : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{705A97AB-0D31-4ACD-B46A-3A18DC4B814C}");
    static constexpr core::GUID iid_alias = core::make_guid("{A73A0756-4F0E-4645-BDA4-EC823B433FF7}");

    virtual int32_t openMode() = 0;                                      // slot 3
    virtual void currentSchema(core::InterfacePtr<IDBSchema>& out) = 0;  // slot 4
    virtual void executeStatement(core::InterfacePtr<IRecordReader>& out,
                                  const LiteralTextBuffer& statement) = 0;  // slot 5
    virtual void executeRope(core::InterfacePtr<IRecordReader>& out,
                             const core::WideRope& text) = 0;  // slot 6
    virtual void executeStream(core::InterfacePtr<IRecordReader>& out,
                               core::WideInputStream& input) = 0;  // slot 7
    virtual void executeString(core::InterfacePtr<IRecordReader>& out,
                               const core::wstring& text) = 0;  // slot 8
    virtual int32_t beginTransaction() = 0;                     // slot 9
    virtual bool commitTransaction() = 0;                       // slot 10
    virtual void rollbackTransaction() = 0;                     // slot 11
    virtual int32_t transactionDepth() = 0;                     // slot 12
    virtual void applyRecordSet(const core::wstring& tableName, IRecordReader* source,
                                core::IUnknown* further) = 0;  // slot 13
    virtual int32_t beginHold() = 0;                           // slot 14
    virtual int32_t endHold() = 0;                             // slot 15
    virtual void applyRecordSetSimple(const core::wstring& tableName,
                                      IRecordReader* source) = 0;  // slot 16
    virtual void openCursorOnStatement(core::InterfacePtr<IKeysetCursor>& out, const LiteralTextBuffer& statement,
                                       const std::vector<KeySpec>& keySpecs) = 0;  // 17
    virtual void openCursor(core::InterfacePtr<IKeysetCursor>& out, const core::wstring& text,
                            const std::vector<KeySpec>& keySpecs) = 0;  // slot 18
    // 0 when a scope or transaction was open already, else what the engine answered (0).
    virtual int32_t enterScope() = 0;  // slot 19
    // The scopes still open, or what the engine answered (0) when the last one closed.
    virtual int32_t leaveScope() = 0;  // slot 20
    virtual int32_t scopeCount() = 0;  // slot 21
    virtual void executeStatementCollect(core::InterfacePtr<IRecordReader>& out, const LiteralTextBuffer& statement,
                                         core::InterfacePtr<IChangeSet>& changes,
                                         uint8_t& schemaChanged) = 0;  // slot 22
    virtual void executeRopeCollect(core::InterfacePtr<IRecordReader>& out, const core::WideRope& text,
                                    core::InterfacePtr<IChangeSet>& changes,
                                    uint8_t& schemaChanged) = 0;  // slot 23
    virtual void executeStreamCollect(core::InterfacePtr<IRecordReader>& out, core::WideInputStream& input,
                                      core::InterfacePtr<IChangeSet>& changes,
                                      uint8_t& schemaChanged) = 0;  // slot 24
    virtual void executeStringCollect(core::InterfacePtr<IRecordReader>& out, const core::wstring& text,
                                      core::InterfacePtr<IChangeSet>& changes,
                                      uint8_t& schemaChanged) = 0;        // slot 25
    virtual void takeChangeSet(core::InterfacePtr<IChangeSet>& out) = 0;  // slot 26
};

inline constexpr core::GUID CLSID_DataBase = core::make_guid("{BCC407C7-395E-4C1A-9B3A-D56B8A7154A0}");

}  // namespace korvane

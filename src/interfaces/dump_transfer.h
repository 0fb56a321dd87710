// IDumpTransfer: the dump and transfer component (class CLSID_DumpTransfer): the entries of an
// infobase dump ("Folder" and "DataBase" lists in a persistence storage) and the INSERT texts of
// a record set's rows. A "DataBase" entry reaches the database component through the infobase:
// openDatabase (0), database, closeDatabase.
#pragma once

#include <cstdint>
#include <list>

#include "interfaces/data_base.h"
#include "interfaces/engine_connection.h"
#include "interfaces/record_set.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/unknown.h"
#include "platform/core/wide_rope.h"
#include "platform/core/wstring.h"

namespace korvane {

// One value that an INSERT text names with "?": a large value (type 16) or a stream (type 18),
// in the order of the marks.
struct DumpParameter {
    int32_t header = 1;
    int32_t valueType = cell_binary_data;
    BinaryDataRef value;  // type 18: kind 1 with the stream (counted)
};

class IInfoBase;

class IDumpTransfer : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{03D637C0-2939-4493-B8C5-A58141486467}");
    // One INSERT per remaining row of the reader, separated by line feeds; answers their number.
    virtual int32_t writeInsertValues(const core::wstring& tableName, IRecordReader* rows, core::WideRope& out,
                                      std::list<DumpParameter>& parameters) = 0;  // slot 3
    // One INSERT with a "?" per column; 0 (nothing written) when the reader has no rows.
    virtual int32_t writeInsertTemplate(const core::wstring& tableName, IRecordReader* rows,
                                        core::WideRope& out) = 0;  // slot 4
    // One "Folder" entry: the files table of that storage.
    virtual void writeFolder(const core::wstring& folderName, IEngineConnection* engine,
                             core::IOutPersistenceStorage* storage) = 0;  // slot 5
    // One "DataBase" entry: the dump of the infobase's database component.
    virtual void writeDataBase(IInfoBase* infoBase,
                               core::IOutPersistenceStorage* storage) = 0;  // slot 6
    // Reads and applies every entry up to the end of the storage's stream.
    virtual void readEntries(IInfoBase* infoBase, IEngineConnection* engine,
                             core::IInPersistenceStorage* storage) = 0;  // slot 7
};

inline constexpr core::GUID CLSID_DumpTransfer = core::make_guid("{05784EF5-4E61-4CC1-83FB-700EB1076D21}");

}  // namespace korvane

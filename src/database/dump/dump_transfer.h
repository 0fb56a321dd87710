// korvane::DumpTransfer: the stateless dump and transfer component: the "Folder" and "DataBase"
// entries of an infobase dump, and the Transact-SQL INSERT texts of a record set's rows.
#pragma once

#include "interfaces/dump_transfer.h"
#include "platform/core/object.h"

namespace korvane {

class DumpTransfer final : public core::Implements<IDumpTransfer> {
public:
    static constexpr core::GUID clsid = CLSID_DumpTransfer;

    int32_t writeInsertValues(const core::wstring& tableName, IRecordReader* rows, core::WideRope& out,
                              std::list<DumpParameter>& parameters) override;
    int32_t writeInsertTemplate(const core::wstring& tableName, IRecordReader* rows, core::WideRope& out) override;
    void writeFolder(const core::wstring& folderName, IEngineConnection* engine,
                     core::IOutPersistenceStorage* storage) override;
    void writeDataBase(IInfoBase* infoBase, core::IOutPersistenceStorage* storage) override;
    void readEntries(IInfoBase* infoBase, IEngineConnection* engine, core::IInPersistenceStorage* storage) override;
};

// The folders of an infobase that a dump carries, in the order a dump writes them.
inline constexpr const char16_t* dump_folder_names[] = {u"Config", u"ConfigSave", u"Params", u"Files"};

}  // namespace korvane

// Table: one engine table as ITable.
#pragma once

#include <memory>

#include "platform/core/object.h"
#include "platform/engine/interfaces.h"

namespace lodrix {

// Declares the object that gives callers one engine table as ITable. Its state is set once by the
// constructor and consists of the shared core and the key under which the core finds the table, so
// the object stays small and the methods fetch the rest when called. The plain accessors at the
// end expose that state to engine code that holds a Table rather than an ITable.
class DatabaseCore;

class Table : public core::Implements<ITable> {
public:
    Table(std::shared_ptr<DatabaseCore> core, int64_t tableId, bool temporary);

    void name(core::wstring& out) override;
    bool isRecordLocked() override;
    int32_t columnCount() override;
    void column(core::InterfacePtr<IColumn>& out, const core::wstring& name) override;
    void column(core::InterfacePtr<IColumn>& out, int32_t number) override;
    void definition(core::wstring& out) override;
    int32_t indexCount() override;
    void index(core::InterfacePtr<IIndex>& out, const core::wstring& name) override;
    void index(core::InterfacePtr<IIndex>& out, int32_t number) override;
    void createIndex(core::InterfacePtr<IIndex>& out, const core::wstring& definition) override;
    void dropIndex(IIndex* index) override;
    void reset() override;
    int64_t recordCount() override;
    void openCursor(core::InterfacePtr<ICursor>& out) override;
    void lock(int32_t mode) override;
    int64_t appendRecords(IRecordFeed* feed) override;

    int64_t tableId() const { return tableId_; }
    bool temporary() const { return temporary_; }
    const std::shared_ptr<DatabaseCore>& core() const { return core_; }

private:
    // Shared ownership: the core lives at least as long as this object.
    std::shared_ptr<DatabaseCore> core_;
    // Used together with temporary_ in each lookup; the id is not passed to the core without the
    // flag.
    int64_t tableId_;
    bool temporary_;
};

}  // namespace lodrix

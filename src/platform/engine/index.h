// Index: one index of an engine table as IIndex.
#pragma once

#include <memory>

#include "platform/core/object.h"
#include "platform/engine/interfaces.h"

namespace lodrix {

class DatabaseCore;

// Holds ids instead of catalogue pointers, so nothing here dangles when the catalogue changes; the
// name, columns and definition are read anew on each call.
class Index : public core::Implements<IIndex> {
public:
    Index(std::shared_ptr<DatabaseCore> core, int64_t tableId, bool temporary, int64_t indexId);

    void name(core::wstring& out) override;
    void table(core::InterfacePtr<ITable>& out) override;
    int32_t columnCount() override;
    void column(core::InterfacePtr<IColumn>& out, int32_t number) override;
    void definition(core::wstring& out) override;
    void newKey(core::InterfacePtr<IKey>& out) override;

    int64_t tableId() const { return tableId_; }
    bool temporary() const { return temporary_; }
    int64_t indexId() const { return indexId_; }

private:
    // Shared ownership: the core lives at least as long as this object, which passes it on to the
    // tables, columns and keys it makes.
    std::shared_ptr<DatabaseCore> core_;
    int64_t tableId_;
    bool temporary_;
    int64_t indexId_;
};

}  // namespace lodrix

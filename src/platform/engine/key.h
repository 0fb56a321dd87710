// Key: a key of an index (IKey) whose values a caller's binder gives when the key is used.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/object.h"
#include "platform/engine/interfaces.h"
#include "platform/engine/sql_value.h"

namespace lodrix {

class DatabaseCore;

// The values of a key as a cursor uses them: `whole` index columns and, when `characters` is
// not 0, that many characters of the next column (values holds whole + 1 values then).
struct KeyValues {
    int64_t indexId = 0;
    std::vector<SqlValue> values;
    int whole = 0;
    int characters = 0;
};

class Key : public core::Implements<IKey> {
public:
    Key(std::shared_ptr<DatabaseCore> core, int64_t tableId, bool temporary, int64_t indexId);

    void index(core::InterfacePtr<IIndex>& out) override;
    void setLength(int32_t wholeColumns, int32_t characters) override;
    void setBinder(IKeyBinder* binder) override;

    int64_t tableId() const { return tableId_; }
    bool temporary() const { return temporary_; }
    int64_t indexId() const { return indexId_; }
    // Asks the binder for the values and cuts them to the key's length.
    KeyValues evaluate();

private:
    std::shared_ptr<DatabaseCore> core_;
    int64_t tableId_;
    bool temporary_;
    int64_t indexId_;
    int whole_ = -1;  // -1: every column of the index
    int characters_ = 0;
    core::InterfacePtr<IKeyBinder> binder_;
};

}  // namespace lodrix

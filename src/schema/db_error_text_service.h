// korvane::DBErrorTextService: the process-wide service answering the texts of database errors.
#pragma once

#include "interfaces/db_error_text.h"
#include "platform/core/mutex.h"
#include "platform/core/object.h"

namespace korvane {

class DBErrorTextService : public core::Implements<IDBErrorText, core::IMutex> {
public:
    // IDBErrorText
    void errorText(core::wstring& out, int32_t kind, const core::wstring& detail) override;
    // IMutex: the service holds no state, so there is nothing to guard.
    void lock() override {}
    void unlock() override {}
};

}  // namespace korvane

// lodrix::DatabaseException8: every failure of the file database engine, with the engine's code.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/exception.h"

namespace lodrix {

// The engine's error codes. Callers rely on 1, 5, 10 and 12; the others group failures by what a
// caller can do about them.
enum ErrorCode : int32_t {
    error_no_file = 1,            // the data file does not exist
    error_not_found = 2,          // no such table, column or index
    error_bad_definition = 3,     // a definition text or a name that the engine does not accept
    error_already_created = 5,    // create over an existing data file
    error_not_open = 6,           // the operation needs an open database (or a current record)
    error_write_refused = 7,      // the file is read-only or not accessible
    error_needs_conversion = 10,  // the file is not a data file of this engine's format
    error_busy = 12,              // another connection holds the file or an access level
    error_busy_schema = 13,       // as 12, while another connection marks a schema change (markSchemaChange)
    error_duplicate = 34,         // a table or index of that name already exists
    error_record_locked = 36,     // the record or table is locked by another connection
    error_io = 40,                // reading or writing the file failed
    error_disk_full = 127,
    error_damaged = 128,      // the file is damaged
    error_too_big = 129,      // out of memory, or a value or statement text beyond the limits
    error_too_complex = 130,  // a statement nested deeper or larger than the engine reads
    error_bad_value = 52,     // a value does not fit its column
    error_bad_usage = 60,     // an operation called in a state that does not allow it
    error_other = 99,         // any other failure of the storage
};

class DatabaseException8 : public core::Exception {
public:
    static constexpr core::GUID kind_id = core::make_guid("{21519C8F-F8D7-11D3-B969-008048DA0334}");

    DatabaseException8(int32_t code, core::wstring text);
    // Empty, for loading a saved one.
    DatabaseException8() : DatabaseException8(0, {}) {}

    int32_t code() const { return code_; }

    std::unique_ptr<core::Exception> clone() const override { return std::make_unique<DatabaseException8>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<DatabaseException8, core::Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
    // {<base form>, code}
    void serialize(core::ListOutStream& out) const override;
    void deserialize(core::ListInStream& in) override;

private:
    int32_t code_;
};

// Throws DatabaseException8 with a text made of UTF-8 parts.
[[noreturn]] void raise(int32_t code, const std::string& text);

}  // namespace lodrix

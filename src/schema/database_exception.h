// korvane::DataBaseException: the error of the database layer, with its kind, detail and message
// id. Its exception object is the platform's, with the kind as class id.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/exception.h"

namespace korvane {

// Kinds of database errors. Kinds 0, 1, 2, 5, 6 and 7 are meant for the script author.
enum DataBaseErrorKind : int32_t {
    db_error_none = 0,
    db_error_lock = 1,
    db_error_engine = 2,
    db_error_statement = 3,  // raised by message id by the schema and the statement side
    db_error_internal = 4,
    db_error_engine5 = 5,
    db_error_engine6 = 6,
    db_error_broken = 7,  // the database component is broken
};

class DataBaseException : public core::Exception {
public:
    static constexpr core::GUID kind_id = core::make_guid("{DC31263E-ECBF-41BD-9B3A-7B55897D5FD6}");

    DataBaseException();
    // messageId is the id of the message that made the detail (0 when the detail has none).
    DataBaseException(int32_t code, core::wstring detail, core::InterfacePtr<core::IExceptionObject> inner = {},
                      int32_t messageId = 0);

    int32_t code() const { return code_; }
    const core::wstring& detail() const { return detail_; }
    int32_t messageId() const { return messageId_; }
    bool isForScriptAuthor() const;

    std::unique_ptr<core::Exception> clone() const override { return std::make_unique<DataBaseException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<DataBaseException, core::Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
    // {<base form>, code, detail, message id}; the message id is read when present.
    void serialize(core::ListOutStream& out) const override;
    void deserialize(core::ListInStream& in) override;

private:
    int32_t code_ = 0;
    core::wstring detail_;
    int32_t messageId_ = 0;
};

// The message id that heads the text of an error kind (0 for a kind without one).
int32_t database_error_message_id(int32_t kind);

// The text of an error of a kind: its message, and for kinds 2 to 6 a line feed and the detail when
// both are not empty. This is the error text service's answer.
core::wstring database_error_text(int32_t kind, const core::wstring& detail);

// A commit that answered false: the engine refused it (another connection kept the file locked
// past the lock wait) and rolled the transaction back. Raised as the lock conflict it is wherever
// the caller's work would otherwise go on as if it had been stored.
[[noreturn]] void raise_commit_refused();

}  // namespace korvane

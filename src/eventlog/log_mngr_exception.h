// korvane::LogMngrException: the event log's own error, a code whose text the log manager gives.
// Its exception object is the platform's, with the kind as class id.
#pragma once

#include <cstdint>
#include <memory>

#include "interfaces/event_log.h"
#include "platform/core/exception.h"

namespace korvane {

// "The event log "%s" is damaged or is not a log of this infobase; ..." (the file).
constexpr unsigned msg_log_damaged = 650;
// "The event log "%s" is damaged (%s); ..." (the file, what the reader met).
constexpr unsigned msg_log_damaged_as = 651;

class LogMngrException : public core::Exception {
public:
    static constexpr core::GUID kind_id = event_log_error_kind;
    // Code 1: the file is not an event log, or not the log of this infobase.
    static constexpr int not_this_log = 1;

    LogMngrException() : LogMngrException(0) {}
    explicit LogMngrException(int32_t code, core::InterfacePtr<core::IExceptionObject> inner = {});
    // The code with a text of its own (one that names the file).
    LogMngrException(int32_t code, core::wstring text, core::InterfacePtr<core::IExceptionObject> inner = {});

    int32_t code() const { return code_; }

    std::unique_ptr<core::Exception> clone() const override { return std::make_unique<LogMngrException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<LogMngrException, core::Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
    // {<base form>, code}
    void serialize(core::ListOutStream& out) const override;
    void deserialize(core::ListInStream& in) override;

private:
    int32_t code_ = 0;
};

// The text of a log error code: message 600 for code 1, the empty text for any other.
core::wstring log_error_text(int32_t code);

// Code 1 for the log file `fileName`: it is damaged or not a log of this infobase (message 650),
// or, with `detail` (the reader's own words), damaged as `detail` says (message 651); both say
// that the file may be moved aside, after which a new log is started.
LogMngrException damaged_log_error(const core::wstring& fileName, const core::wstring& detail = {});

}  // namespace korvane

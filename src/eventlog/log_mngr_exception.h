// korvane::LogMngrException: the event log's own error, a code whose text the log manager gives.
// Its exception object is the platform's, with the kind as class id.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/exception.h"

namespace korvane {

class LogMngrException : public core::Exception {
public:
    static constexpr core::GUID kind_id = core::make_guid("{78BA014A-7575-443B-8F15-6CD9F0B214F7}");
    // Code 1: the file is not an event log, or not the log of this infobase.
    static constexpr int not_this_log = 1;

    LogMngrException() : LogMngrException(0) {}
    explicit LogMngrException(int32_t code, core::InterfacePtr<core::IExceptionObject> inner = {});

    int32_t code() const { return code_; }

    std::unique_ptr<core::Exception> clone() const override {
        return std::make_unique<LogMngrException>(*this);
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

}  // namespace korvane

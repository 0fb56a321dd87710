// korvane::InfoBaseException: the error of the infobase service, the file infobase and the server
// infobase stub, a code whose text comes from the infobase error texts. Its exception object is the
// platform's, with the kind as class id.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/exception.h"
#include "platform/engine/database_exception.h"

namespace korvane {

class InfoBaseException : public core::Exception {
  public:
    static constexpr core::GUID kind_id = core::make_guid("{A01F465C-ED70-442E-ADA5-847668D7A41C}");

    InfoBaseException();
    // The text of the code with the argument; no inner object.
    InfoBaseException(int32_t code, const core::wstring& argument);
    // The text of the code with e's text as argument; e becomes the inner object.
    static InfoBaseException fromException(int32_t code, const core::Exception& e);

    int32_t code() const { return code_; }
    void setCode(int32_t code) { code_ = code; }

    std::unique_ptr<core::Exception> clone() const override {
        return std::make_unique<InfoBaseException>(*this);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
    // {<base form>, code}
    void serialize(core::ListOutStream& out) const override;
    void deserialize(core::ListInStream& in) override;

  private:
    int32_t code_ = 0;
};

// The infobase error text: for codes 1 to 26 the text of message 64 + code, then a line feed and
// the argument when both are not empty; the empty text for any other code.
core::wstring infobase_error_text(int32_t code, const core::wstring& argument);

// The infobase error for an error of the file engine with its engine code: 0 gives code 0 with an
// empty argument; 1, 5, 7, 10, 12 and 128 (a damaged data file) give 5, 10, 20, 6, 11 and 5; any
// other code gives 26. All but code 0 carry the engine's text as argument and the engine error as
// inner object.
InfoBaseException toInfoBaseException(int32_t engineCode, const core::Exception& engineError);
inline InfoBaseException toInfoBaseException(const lodrix::DatabaseException8& engineError) {
    return toInfoBaseException(engineError.code(), engineError);
}

}  // namespace korvane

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

    std::unique_ptr<core::Exception> clone() const override { return std::make_unique<InfoBaseException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<InfoBaseException, core::Exception>(*this, e);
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

// The infobase error for an error of the infobase's data file met by the file engine, with its
// engine code: 0 gives code 0 with an empty argument; 1, 5, 7, 10 and 12 give 5, 10, 20, 6 and 11;
// any other code (a damaged file among them) gives 5, the data file that cannot be opened (the
// temporary database's failures are code 26 of their own). All but code 0 carry the engine's
// text as argument and the engine error as inner object.
InfoBaseException toInfoBaseException(int32_t engineCode, const core::Exception& engineError);
// The same for an error of the data file at `dataFile`: where the engine's text does not name the
// file (only a lock and a damaged file are named by it), the argument is the path, ": " and the
// text, so that it says what happened to which file.
InfoBaseException toInfoBaseException(const lodrix::DatabaseException8& engineError,
                                      const core::wstring& dataFile = {});

}  // namespace korvane

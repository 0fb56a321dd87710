// korvane::DBDataException: an error of the data-access objects, with its numeric code. Its
// exception object is the platform's, with the kind as class id.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/exception.h"

namespace korvane {

class DBDataException : public core::Exception {
public:
    static constexpr core::GUID kind_id = core::make_guid("{0D2200AF-1696-4395-91E5-2872675E6D3D}");

    DBDataException();
    DBDataException(int32_t code, core::wstring text, core::InterfacePtr<core::IExceptionObject> inner = {});

    int32_t code() const { return code_; }
    void setCode(int32_t code) { code_ = code; }

    std::unique_ptr<core::Exception> clone() const override { return std::make_unique<DBDataException>(*this); }
    void assignFrom(const core::Exception& e) override {
        core::assign_by_class<DBDataException, core::Exception>(*this, e);
    }
    [[noreturn]] void rethrow() const override { throw *this; }
    // {<base form>, code}; items after the code are skipped on reading.
    void serialize(core::ListOutStream& out) const override;
    void deserialize(core::ListInStream& in) override;

protected:
    DBDataException(const core::GUID& kind, int32_t code, core::wstring text,
                    core::InterfacePtr<core::IExceptionObject> inner);

private:
    int32_t code_ = 0;
};

}  // namespace korvane

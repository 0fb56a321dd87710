// core::StorageException: an error of the container file and its streams, with its code.
#pragma once

#include "platform/core/exception.h"

namespace core {

class StorageException : public Exception {
public:
    static constexpr GUID kind_id = make_guid("{F6224470-08AC-412F-BEAF-108659ECFB54}");

    // 1 the file is not a container, 2 the container is damaged, 3 no such stream in the container.
    enum Code : int { not_a_container = 1, damaged = 2, no_such_stream = 3 };

    explicit StorageException(int code, wstring detail = {}, InterfacePtr<IExceptionObject> inner = {});

    int code() const { return code_; }

    std::unique_ptr<Exception> clone() const override { return std::make_unique<StorageException>(*this); }
    void assignFrom(const core::Exception& e) override { core::assign_by_class<StorageException, Exception>(*this, e); }
    [[noreturn]] void rethrow() const override { throw *this; }
    // {<base form>, code}
    void serialize(ListOutStream& out) const override;
    void deserialize(ListInStream& in) override;

private:
    int code_;
};

}  // namespace core

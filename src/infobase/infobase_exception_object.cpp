// The infobase error's exception object, and a holder for errors of other kinds.
#include "infobase/infobase_exception_object.h"

#include <cstdlib>

namespace korvane {

void InfoBaseExceptionObject::setException(const core::Exception& e) {
    if (auto* infobase = dynamic_cast<const InfoBaseException*>(&e)) {
        held_ = *infobase;
        return;
    }
    held_ = InfoBaseException();
    static_cast<core::Exception&>(held_) = e;
}

void InfoBaseExceptionObject::raise() { throw InfoBaseException(held_); }

namespace {
// Holds any error and raises it again as its own class.
class HeldException : public core::Implements<core::IExceptionObject> {
public:
    void setException(const core::Exception& e) override { held_ = e.clone(); }
    [[noreturn]] void raise() override {
        if (held_ == nullptr) throw core::Exception();
        held_->rethrow();
        std::abort();  // rethrow never returns
    }
    const core::Exception* exception() const override { return held_.get(); }

private:
    std::unique_ptr<core::Exception> held_;
};
}  // namespace

core::InterfacePtr<core::IExceptionObject> wrap_exception(const core::Exception& e) {
    if (dynamic_cast<const InfoBaseException*>(&e) != nullptr) {
        auto object = core::make_object<InfoBaseExceptionObject, core::IExceptionObject>();
        object->setException(e);
        return object;
    }
    auto object = core::make_object<HeldException, core::IExceptionObject>();
    object->setException(e);
    return object;
}

}  // namespace korvane

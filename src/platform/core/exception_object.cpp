// The exception object class: IExceptionObject over one held exception, and ISerializableObject
// whose class id is the kind the held exception's class is registered for, so a saved exception
// comes back as its own class. Like every exception, an object is used by one thread at a time.
#include "platform/core/exception_object.h"

#include <cassert>
#include <cstdlib>
#include <typeinfo>

#include "platform/core/exception_kinds.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"

namespace core {

namespace {

class ExceptionObject final : public Implements<IExceptionObject, ISerializableObject> {
public:
    // `classId` is the object's class id: the kind its class is registered for.
    ExceptionObject(const GUID& classId, std::unique_ptr<Exception> held) : classId_(classId), held_(std::move(held)) {
        assert(held_);
    }

    // The held exception keeps its class (and its address) for the object's life; e's fields are
    // copied into it, as far as e's class has them.
    void setException(const Exception& e) override { held_->assignFrom(e); }

    [[noreturn]] void raise() override {
        held_->rethrow();  // throws a copy of the held exception as its own class
        std::abort();      // rethrow never returns; this only tells the compiler so
    }

    const Exception* exception() const override { return held_.get(); }

    const GUID* classId() override { return &classId_; }

    void save(IOutPersistenceStorage* storage) override {
        if (storage == nullptr) throw Exception(u"exception object: no storage to save into");
        held_->serialize(storage->stream());
    }

    void load(IInPersistenceStorage* storage) override {
        if (storage == nullptr) throw Exception(u"exception object: no storage to load from");
        // Read the held class's form into a copy, so a failed load leaves the held one as it was.
        // A plain exception reads the base part of whatever form it is given.
        std::unique_ptr<Exception> loaded = held_->clone();
        if (typeid(*held_) == typeid(Exception)) {
            deserialize_base_part(storage->stream(), *loaded);
        } else {
            loaded->deserialize(storage->stream());
        }
        held_->assignFrom(*loaded);
    }

private:
    const GUID classId_;
    const std::unique_ptr<Exception> held_;
};

}  // namespace

HRESULT create_exception_object_instance(const GUID& kind, IUnknown* outer, const GUID& riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    ExceptionObject* object = nullptr;
    try {
        object = new ExceptionObject(kind, create_exception_of_kind(kind));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return finish_creation(object, outer, riid, out);
}

InterfacePtr<IExceptionObject> create_exception_object(const GUID& kind) {
    InterfacePtr<IExceptionObject> result;
    create_exception_object_instance(kind, nullptr, IExceptionObject::iid, result.putVoid());
    return result;
}

InterfacePtr<IExceptionObject> make_exception_object(const Exception& e) {
    InterfacePtr<IExceptionObject> result;
    auto* object = new ExceptionObject(e.kind(), e.clone());
    finish_creation(object, nullptr, IExceptionObject::iid, result.putVoid());
    return result;
}

}  // namespace core

// The exception object class: IExceptionObject over one held exception, and ISerializableObject
// whose class id is the held exception's kind, so a saved exception comes back as its own class.
#include "platform/core/exception_object.h"

#include <cassert>
#include <cstdlib>
#include <mutex>

#include "platform/core/exception_kinds.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"

namespace core {

namespace {

class ExceptionObject final : public Implements<IExceptionObject, ISerializableObject> {
public:
    explicit ExceptionObject(std::unique_ptr<Exception> held) : held_(std::move(held)) {
        assert(held_);
    }

    void setException(const Exception& e) override {
        auto copy = e.clone();
        std::lock_guard lock(mutex_);
        held_ = std::move(copy);
    }

    [[noreturn]] void raise() override {
        std::unique_ptr<Exception> copy;
        {
            std::lock_guard lock(mutex_);
            copy = held_->clone();
        }
        copy->rethrow();
        std::abort();  // rethrow never returns; this only tells the compiler so
    }

    // The address stays valid until the next setException or load.
    const Exception* exception() const override {
        std::lock_guard lock(mutex_);
        return held_.get();
    }

    GUID classId() override {
        std::lock_guard lock(mutex_);
        return held_->kind();
    }

    void save(IOutPersistenceStorage* storage) override {
        if (storage == nullptr) throw Exception(u"exception object: no storage to save into");
        std::lock_guard lock(mutex_);
        held_->serialize(storage->stream());
    }

    void load(IInPersistenceStorage* storage) override {
        if (storage == nullptr) throw Exception(u"exception object: no storage to load from");
        std::lock_guard lock(mutex_);
        // Read into a fresh exception, so a failed load leaves the held one as it was.
        std::unique_ptr<Exception> loaded;
        if (is_exception_kind_registered(held_->kind())) {
            loaded = create_exception_of_kind(held_->kind());
            loaded->deserialize(storage->stream());
        } else {
            loaded = std::make_unique<Exception>(held_->kind(), wstring());
            deserialize_base_part(storage->stream(), *loaded);
        }
        held_ = std::move(loaded);
    }

private:
    mutable std::mutex mutex_;
    std::unique_ptr<Exception> held_;
};

}  // namespace

HRESULT create_exception_object_instance(const GUID& kind, IUnknown* outer, const GUID& riid,
                                         void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    ExceptionObject* object = nullptr;
    try {
        object = new ExceptionObject(create_exception_of_kind(kind));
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
    auto* object = new ExceptionObject(e.clone());
    finish_creation(object, nullptr, IExceptionObject::iid, result.putVoid());
    return result;
}

}  // namespace core

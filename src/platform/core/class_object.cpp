// The class object of a class record (IClassFactory over an instance creator) and the module lock.
#include <atomic>
#include <cassert>
#include <new>

#include "platform/core/class_factory.h"
#include "platform/core/class_record.h"
#include "platform/core/object.h"
#include "platform/core/scom_module.h"

namespace core {

namespace {

std::atomic<int32_t> g_module_locks{0};

class ClassObject final : public Implements<IClassFactory> {
public:
    void setCreator(InstanceCreator creator) { creator_ = creator; }

    HRESULT createInstance(IUnknown* outer, const GUID& riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (creator_ == nullptr) return E_FAIL;
        return creator_(outer, riid, out);
    }

    HRESULT lockServer(bool lock) override {
        if (lock) lock_module();
        else unlock_module();
        return S_OK;
    }

private:
    InstanceCreator creator_ = nullptr;
};

}  // namespace

int32_t module_lock_count() { return g_module_locks.load(); }

void lock_module() { g_module_locks.fetch_add(1); }

void unlock_module() {
    // An unbalanced unlock would let the module go while a caller still relies on it; keep at zero.
    int32_t count = g_module_locks.load();
    while (count > 0 && !g_module_locks.compare_exchange_weak(count, count - 1)) {
    }
}

HRESULT create_class_object(InstanceCreator creator, const GUID& riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    ClassObject* object = new (std::nothrow) ClassObject();
    if (object == nullptr) return E_OUTOFMEMORY;
    object->setCreator(creator);
    return finish_creation(object, nullptr, riid, out);
}

const char16_t* no_description() { return nullptr; }

void no_object_main(bool) {}

const char16_t* const* no_class_names() { return nullptr; }

const CategoryMapEntry* no_categories() { return nullptr; }

void register_class_record(SCOM_Module& module, SCOM_ClassRecord& record) { module.append(record); }

}  // namespace core

// Reference counting, interface lookup and the creator protocol shared by every component object.
#include "platform/core/object.h"

#include <cassert>

namespace core {

namespace {
std::atomic<int32_t> g_living_objects{0};
// The count an object carries while it is being destroyed: no release can bring it to zero again.
constexpr uint32_t destruction_guard = 1u << 30;
}  // namespace

int32_t living_object_count() { return g_living_objects.load(); }

ObjectRoot::ObjectRoot(uint32_t initialRefs) : refs_(initialRefs) { g_living_objects.fetch_add(1); }

ObjectRoot::~ObjectRoot() { g_living_objects.fetch_sub(1); }

uint32_t ObjectRoot::ownRelease() {
    uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    assert(left != UINT32_MAX && "released more often than referenced");
    if (left != 0) return left;
    refs_.store(destruction_guard, std::memory_order_relaxed);
    finalRelease();
    delete this;
    return 0;
}

bool ObjectRoot::tryAddRef() {
    if (outer_ != nullptr) {
        ObjectRoot* outer = dynamic_cast<ObjectRoot*>(outer_);
        return outer != nullptr && outer->tryAddRef();
    }
    uint32_t count = refs_.load(std::memory_order_relaxed);
    do {
        // Zero: the last release is on its way; the guard or above: the object is being destroyed.
        if (count == 0 || count >= destruction_guard / 2) return false;
    } while (!refs_.compare_exchange_weak(count, count + 1, std::memory_order_acquire, std::memory_order_relaxed));
    return true;
}

HRESULT ObjectRoot::ownQueryInterface(const GUID& riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // As part of an aggregate, the identity (IUnknown) is the non-delegating unknown.
    void* found = (outer_ != nullptr && riid == IUnknown::iid) ? static_cast<void*>(&inner_) : findInterface(riid);
    if (found == nullptr) return E_NOINTERFACE;
    // The reference goes where the answered interface counts: to the outer object for the public
    // interfaces of an aggregated object, to this object for its non-delegating unknown.
    if (found == &inner_) ownAddRef();
    else static_cast<IUnknown*>(found)->addRef();
    *out = found;
    return S_OK;
}

HRESULT ObjectRoot::Inner::queryInterface(const GUID& riid, void** out) { return self_->ownQueryInterface(riid, out); }

HRESULT finish_creation(ObjectRoot* object, IUnknown* outer, const GUID& riid, void** out) {
    assert(out != nullptr && *out == nullptr);
    // Hold the object through construction so that a nested addRef/release cannot destroy it;
    // the last ownRelease destroys it on every failure path.
    object->ownAddRef();
    if (outer != nullptr) {
        if (!(riid == IUnknown::iid)) {
            object->ownRelease();
            return CLASS_E_NOAGGREGATION;
        }
        object->setOuter(outer);
    }
    HRESULT hr = object->finalConstruct();
    if (failed(hr)) {
        object->ownRelease();
        return hr;
    }
    hr = object->ownQueryInterface(riid, out);
    object->ownRelease();  // destroys the object when the query failed
    return hr;
}

}  // namespace core

// Implementation base of component objects: atomic reference count, interface map, aggregation,
// and the creator protocol of class records.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/core/unknown.h"

namespace core {

// The count of component objects alive in the process (the module lock of COM-style module data).
int32_t living_object_count();

// State shared by every component object. An object is either standalone (it answers for itself)
// or aggregated (its public interfaces delegate to the outer object; the outer holds the inner
// object through the non-delegating unknown returned by innerUnknown()).
class ObjectRoot {
public:
    ObjectRoot(const ObjectRoot&) = delete;
    ObjectRoot& operator=(const ObjectRoot&) = delete;

    // Runs once after construction, before the creator's query; a negative result destroys the object.
    virtual HRESULT finalConstruct() { return S_OK; }

    // Runs once when the last reference goes, before the destructor, while the object is still
    // whole. The count is held far from zero meanwhile, so that parts released here may add and
    // release references on this object (an aggregating outer) without destroying it twice.
    virtual void finalRelease() {}

    // The non-delegating unknown: the identity of this object as the part of an aggregate.
    IUnknown* innerUnknown() { return &inner_; }
    IUnknown* outerUnknown() const { return outer_; }
    bool isAggregated() const { return outer_ != nullptr; }

    // Own (non-delegating) reference counting and interface lookup.
    uint32_t ownAddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t ownRelease();
    HRESULT ownQueryInterface(const GUID& riid, void** out);
    uint32_t referenceCount() const { return refs_.load(std::memory_order_relaxed); }

    // A reference taken only while the object lives: refused (false) once its count has reached
    // zero, from its last release through its destruction, so that a dying object never comes
    // back. An aggregated object's count is its outer object's (refused when the outer is not a
    // component object of this kind). For registries that keep uncounted pointers to objects which
    // take themselves out when they go: under the registry's lock a found object either gets a
    // reference here or is on its way out and is passed over.
    bool tryAddRef();

    // Used by the creator: makes this object the inner part of `outer` (null: standalone).
    void setOuter(IUnknown* outer) { outer_ = outer; }

protected:
    explicit ObjectRoot(uint32_t initialRefs = 0);
    virtual ~ObjectRoot();

    // The interface of this object for `riid`, or null. IUnknown must be answered.
    virtual void* findInterface(const GUID& riid) = 0;

private:
    class Inner final : public IUnknown {
    public:
        explicit Inner(ObjectRoot* self) : self_(self) {}
        HRESULT queryInterface(const GUID& riid, void** out) override;
        uint32_t addRef() override { return self_->ownAddRef(); }
        uint32_t release() override { return self_->ownRelease(); }

    private:
        ObjectRoot* self_;
    };

    std::atomic<uint32_t> refs_;
    IUnknown* outer_ = nullptr;
    Inner inner_{this};
};

// Implements the interfaces I... with one interface map. The first interface serves as IUnknown.
// A class may answer more iids by overriding findInterface and calling Implements::findInterface.
template <class... I>
class Implements : public ObjectRoot, public I... {
public:
    HRESULT queryInterface(const GUID& riid, void** out) override {
        if (IUnknown* outer = outerUnknown()) return outer->queryInterface(riid, out);
        return ownQueryInterface(riid, out);
    }
    uint32_t addRef() override {
        if (IUnknown* outer = outerUnknown()) return outer->addRef();
        return ownAddRef();
    }
    uint32_t release() override {
        if (IUnknown* outer = outerUnknown()) return outer->release();
        return ownRelease();
    }

protected:
    explicit Implements(uint32_t initialRefs = 0) : ObjectRoot(initialRefs) {}

    void* findInterface(const GUID& riid) override {
        void* found = nullptr;
        ((found == nullptr && answers<I>(riid) ? (found = static_cast<I*>(this), 0) : 0), ...);
        if (found == nullptr && riid == IUnknown::iid) found = static_cast<IUnknown*>(firstInterface());
        return found;
    }

private:
    // A part may answer further iids with the same pointer (an interface and the base interface
    // whose slots it begins with) by declaring `static bool also_answers(const GUID&)`.
    template <class P>
    static bool answers(const GUID& riid) {
        if constexpr (requires { P::also_answers(riid); }) return riid == P::iid || P::also_answers(riid);
        else return riid == P::iid;
    }

    template <class First, class...>
    struct FirstOf {
        using type = First;
    };
    typename FirstOf<I...>::type* firstInterface() { return this; }
};

// The creator protocol of a class record for class T (default-constructible):
//   a null `out` gives E_POINTER; otherwise *out is null until success; allocation failure gives
//   E_OUTOFMEMORY; a negative finalConstruct result destroys the object and is returned; with an
//   outer object the aggregated form is built and only IUnknown may be asked for (else
//   CLASS_E_NOAGGREGATION); a failed query destroys the object and returns the query's result.
HRESULT finish_creation(ObjectRoot* object, IUnknown* outer, const GUID& riid, void** out);

template <class T>
HRESULT create_instance(IUnknown* outer, const GUID& riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    T* object = nullptr;
    try {
        // A constructor whose own members cannot get memory fails the same way as the allocation.
        object = new T();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return finish_creation(object, outer, riid, out);
}

// Creator of a class that only exists as part of an aggregate (services): without an outer object
// it gives E_FAIL and a null result.
template <class T>
HRESULT create_aggregate_only(IUnknown* outer, const GUID& riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer == nullptr) return E_FAIL;
    return create_instance<T>(outer, riid, out);
}

// A counted reference to the object behind `itf` (whose component object is `root`) while it
// lives, else null: see ObjectRoot::tryAddRef.
template <class T>
InterfacePtr<T> hold_if_alive(T* itf, ObjectRoot* root) {
    if (itf == nullptr || root == nullptr || !root->tryAddRef()) return nullptr;
    return InterfacePtr<T>::adopt(itf);
}

// The component object behind an interface pointer, or null when it is not one of this kind.
// Only for a live object (a registry asks when an object registers).
template <class T>
ObjectRoot* object_root_of(T* itf) {
    return dynamic_cast<ObjectRoot*>(itf);
}

// Creates a standalone T and returns its interface Itf (one reference owned by the result).
template <class T, class Itf>
InterfacePtr<Itf> make_object() {
    InterfacePtr<Itf> result;
    create_instance<T>(nullptr, Itf::iid, result.putVoid());
    return result;
}

}  // namespace core

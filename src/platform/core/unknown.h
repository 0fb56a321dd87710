// The base interface of the component model and the counted holder of an interface.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/core/guid.h"
#include "platform/core/result.h"

namespace core {

// Every interface derives from IUnknown and declares `static constexpr GUID iid`.
// Slots 0-2 are query-interface, add-reference and release; an interface's own operations follow
// in the documented order (slot numbers are kept as comments beside each operation).
class IUnknown {
public:
    static constexpr GUID iid = make_guid("{00000000-0000-0000-C000-000000000046}");
    virtual HRESULT queryInterface(const GUID& riid, void** out) = 0;  // slot 0
    virtual uint32_t addRef() = 0;                                     // slot 1
    virtual uint32_t release() = 0;                                    // slot 2

protected:
    ~IUnknown() = default;
};

// A counted reference to an interface. Adopting a raw pointer (attach) takes over a reference the
// caller already owns; constructing from a raw pointer adds one.
template <class T>
class InterfacePtr {
public:
    InterfacePtr() = default;
    InterfacePtr(std::nullptr_t) {}
    explicit InterfacePtr(T* p) : p_(p) {
        if (p_) p_->addRef();
    }
    InterfacePtr(const InterfacePtr& o) : p_(o.p_) {
        if (p_) p_->addRef();
    }
    InterfacePtr(InterfacePtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    InterfacePtr(const InterfacePtr<U>& o) : p_(o.get()) {
        if (p_) p_->addRef();
    }
    ~InterfacePtr() { reset(); }

    InterfacePtr& operator=(const InterfacePtr& o) {
        InterfacePtr(o).swap(*this);
        return *this;
    }
    InterfacePtr& operator=(InterfacePtr&& o) noexcept {
        InterfacePtr(std::move(o)).swap(*this);
        return *this;
    }
    InterfacePtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Takes over a reference that the caller owns (as returned by a creator or queryInterface).
    static InterfacePtr adopt(T* p) {
        InterfacePtr r;
        r.p_ = p;
        return r;
    }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(p_, nullptr); }

    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->release();
    }
    void swap(InterfacePtr& o) noexcept { std::swap(p_, o.p_); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // For out parameters: releases the held reference and gives the slot to write a new one into.
    T** put() {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    // Asks the held object for another interface; null when it is not answered.
    template <class U>
    InterfacePtr<U> query() const {
        InterfacePtr<U> r;
        if (p_) p_->queryInterface(U::iid, r.putVoid());
        return r;
    }

    friend bool operator==(const InterfacePtr& a, const InterfacePtr& b) { return a.p_ == b.p_; }
    friend bool operator==(const InterfacePtr& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// Queries any interface pointer for interface U; null when not answered.
template <class U, class T>
InterfacePtr<U> query_interface(T* p) {
    InterfacePtr<U> r;
    if (p) p->queryInterface(U::iid, r.putVoid());
    return r;
}

}  // namespace core

// SqlRefCounted and SqlPtr: the intrusive reference count of the statement model's records and the
// holder that counts. A record lives while a holder keeps it; the last release destroys it.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <utility>

namespace korvane {

class SqlRefCounted {
public:
    SqlRefCounted() = default;
    SqlRefCounted(const SqlRefCounted&) : refCount_(0) {}
    SqlRefCounted& operator=(const SqlRefCounted&) { return *this; }
    void addRef() const { refCount_.fetch_add(1, std::memory_order_relaxed); }
    void release() const {
        const int32_t before = refCount_.fetch_sub(1, std::memory_order_acq_rel);
        assert(before > 0);
        if (before == 1) delete this;
    }
    int32_t refCount() const { return refCount_.load(std::memory_order_relaxed); }

protected:
    virtual ~SqlRefCounted() = default;

private:
    mutable std::atomic<int32_t> refCount_{0};
};

// A counted reference to a record of the statement model.
template <class T>
class SqlPtr {
public:
    SqlPtr() = default;
    SqlPtr(T* p) : p_(p) {  // NOLINT: a raw record converts implicitly, as a counted reference
        if (p_ != nullptr) p_->addRef();
    }
    SqlPtr(const SqlPtr& o) : SqlPtr(o.p_) {}
    SqlPtr(SqlPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~SqlPtr() {
        if (p_ != nullptr) p_->release();
    }
    SqlPtr& operator=(SqlPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const {
        assert(p_ != nullptr);
        return p_;
    }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const SqlPtr& a, const SqlPtr& b) { return a.p_ == b.p_; }

private:
    T* p_ = nullptr;
};

}  // namespace korvane

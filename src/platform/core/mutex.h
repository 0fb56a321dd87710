// IMutex, the lock interface of services, and core::IMutexImpl, the platform's recursive mutex.
#pragma once

#include <mutex>

#include "platform/core/unknown.h"

namespace core {

// Users lock an object that answers IMutex around a whole sequence of its operations.
class IMutex : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{DC58CCB0-0F6B-11D4-9853-008048DA1252}");
    virtual void lock() = 0;    // slot 3
    virtual void unlock() = 0;  // slot 4
};

// The platform mutex: recursive, so that an operation holding it may call another that takes it
// again on the same thread. Usable with std::lock_guard / std::unique_lock.
class IMutexImpl {
public:
    IMutexImpl() = default;
    IMutexImpl(const IMutexImpl&) = delete;
    IMutexImpl& operator=(const IMutexImpl&) = delete;

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

// The IMutex part of a component object: list it in core::Implements<...> and the object answers
// IMutex with its own IMutexImpl, which its operations take through mutex().
class MutexPart : public IMutex {
public:
    static constexpr GUID iid = IMutex::iid;
    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }
    IMutexImpl& mutex() { return mutex_; }

private:
    IMutexImpl mutex_;
};

// The IMutex part of a service that has no state to guard: lock and unlock do nothing.
class NoOpMutexPart : public IMutex {
public:
    static constexpr GUID iid = IMutex::iid;
    void lock() override {}
    void unlock() override {}
};

// A standalone counted mutex, for holders that share one lock by reference.
InterfacePtr<IMutex> create_mutex_object();

// Holds an IMutex for a scope; unlocks on every exit, exceptions included.
class MutexLock {
public:
    explicit MutexLock(IMutex* mutex) : mutex_(mutex) {
        if (mutex_ != nullptr) mutex_->lock();
    }
    ~MutexLock() {
        if (mutex_ != nullptr) mutex_->unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    IMutex* mutex_;
};

}  // namespace core

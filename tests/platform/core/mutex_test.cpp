// The platform mutex, the IMutex parts of services, and the clone interface.
#include "platform/core/mutex.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "platform/core/cloneable.h"
#include "platform/core/object.h"

namespace {

using namespace core;

// Checks that the platform mutex is recursive for its owner and exclusive between threads, that
// services hand out their lock through IMutex, and that clone_object copies through ICloneable.
// The lock tests probe from a second thread, because the owner's own try_lock would succeed and
// prove nothing. Small classes declared here supply each behaviour: a real lock, a lock that does
// nothing, and objects that copy, share or cannot be cloned.
bool free_on_another_thread(IMutexImpl& mutex) {
    return std::async(std::launch::async,
                      [&] {
                          if (!mutex.try_lock()) return false;
                          // A successful probe is undone at once, on the thread that took the
                          // lock, so the mutex is left as it was found.
                          mutex.unlock();
                          return true;
                      })
        .get();
}

class IService : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A3000000-0000-0000-0000-000000000001}");
};

class LockedService : public Implements<IService, MutexPart> {};
class UnlockedService : public Implements<IService, NoOpMutexPart> {};

TEST(MutexTest, RecursiveOnOneThreadExclusiveAcrossThreads) {
    IMutexImpl mutex;
    mutex.lock();
    mutex.lock();  // the same thread may take it again
    EXPECT_FALSE(free_on_another_thread(mutex));
    mutex.unlock();
    EXPECT_FALSE(free_on_another_thread(mutex)) << "one unlock of two released it";
    mutex.unlock();
    EXPECT_TRUE(free_on_another_thread(mutex));
}

TEST(MutexTest, ServiceAnswersIMutexWithItsOwnLock) {
    auto service = make_object<LockedService, IService>();
    auto mutex = service.query<IMutex>();
    ASSERT_TRUE(mutex);
    IMutexImpl& impl = static_cast<LockedService*>(service.get())->mutex();
    // The exception leaves the block while MutexLock holds the lock, so only its destructor can
    // release it.
    try {
        MutexLock hold(mutex.get());
        EXPECT_FALSE(free_on_another_thread(impl));
        throw std::runtime_error("failure inside the locked sequence");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(free_on_another_thread(impl)) << "the lock stayed held after the exception";
    // The IMutex reference counts on the service.
    EXPECT_EQ(mutex.query<IUnknown>().get(), service.query<IUnknown>().get());
}

TEST(MutexTest, ServiceWithoutStateAnswersIMutexWithNoOps) {
    auto service = make_object<UnlockedService, IService>();
    auto mutex = service.query<IMutex>();
    ASSERT_TRUE(mutex);
    mutex->lock();
    mutex->lock();
    mutex->unlock();
    mutex->unlock();
    // MutexLock accepts null and then has nothing to lock or release.
    MutexLock none(nullptr);
}

TEST(MutexTest, StandaloneMutexObject) {
    auto mutex = create_mutex_object();
    ASSERT_TRUE(mutex);
    mutex->lock();
    mutex->lock();
    mutex->unlock();
    mutex->unlock();
}

class IValueLike : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A3000000-0000-0000-0000-000000000002}");
    virtual int value() = 0;
};

class Copyable : public Implements<IValueLike, ICloneable> {
public:
    int value() override { return value_; }
    HRESULT clone(IUnknown** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (failing) return E_OUTOFMEMORY;
        auto copy = make_object<Copyable, IValueLike>();
        // The copy is given a value one higher, 2 from 1, so a test can tell it from its source.
        static_cast<Copyable*>(copy.get())->value_ = value_ + 1;
        // The query takes a reference for the caller, which keeps the copy alive once the local
        // pointer lets go of its own.
        return copy->queryInterface(IUnknown::iid, reinterpret_cast<void**>(out));
    }
    bool failing = false;
    int value_ = 1;
};

class Immutable : public Implements<IValueLike, ICloneable> {
public:
    int value() override { return 5; }
    HRESULT clone(IUnknown** out) override {
        if (out == nullptr) return E_POINTER;
        // With no state to change, the object serves as its own clone and only gains a reference.
        return queryInterface(IUnknown::iid, reinterpret_cast<void**>(out));
    }
};

class Plain : public Implements<IValueLike> {
public:
    int value() override { return 9; }
};

TEST(CloneTest, CopiesThroughTheCloneInterface) {
    auto copyable = make_object<Copyable, IValueLike>();
    auto copy = clone_object(copyable.get());
    ASSERT_TRUE(copy);
    // Objects are compared through IUnknown, since COM promises one fixed pointer per object for
    // that interface only.
    EXPECT_NE(copy.get(), copyable.query<IUnknown>().get());
    EXPECT_EQ(copy.query<IValueLike>()->value(), 2);

    auto immutable = make_object<Immutable, IValueLike>();
    EXPECT_EQ(clone_object(immutable.get()).get(), immutable.query<IUnknown>().get());

    // An object without ICloneable, a null pointer and a clone that returns an error all give an
    // empty pointer, so callers need one check.
    EXPECT_FALSE(clone_object(make_object<Plain, IValueLike>().get()));
    EXPECT_FALSE(clone_object(nullptr));
    static_cast<Copyable*>(copyable.get())->failing = true;
    EXPECT_FALSE(clone_object(copyable.get()));
}

}  // namespace

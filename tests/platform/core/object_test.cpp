// Reference counting, interface maps, aggregation and the creator protocol.
#include "platform/core/object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/watched_threads.h"

namespace {

using namespace core;

class IFoo : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{11111111-2222-3333-4444-555555555555}");
    virtual int foo() = 0;
};
class IBar : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{66666666-7777-8888-9999-AAAAAAAAAAAA}");
    virtual int bar() = 0;
};
// FooBar does not implement this interface. The tests use it as the one a plain FooBar must
// refuse, and as the outer object's own interface in aggregation.
class IBaz : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{0000BA20-0000-0000-0000-000000000001}");
};

class FooBar : public Implements<IFoo, IBar> {
public:
    int foo() override { return 1; }
    int bar() override { return 2; }
};

// The constructor succeeds and finalConstruct then fails, so the creator has to pass on the
// HRESULT and also destroy an object that already exists.
class FailingConstruction : public Implements<IFoo> {
public:
    HRESULT finalConstruct() override { return E_FAIL; }
    int foo() override { return 0; }
};

// Here the constructor itself throws, before there is an object to release. The creator must turn
// std::bad_alloc into E_OUTOFMEMORY and not let it escape.
class MemoryStarvedConstruction : public Implements<IFoo> {
public:
    MemoryStarvedConstruction() { throw std::bad_alloc(); }
    int foo() override { return 0; }
};

TEST(ObjectTest, QueryAnswersEveryInterfaceAndOneIdentity) {
    // The count covers the whole process, so the test compares it with its value at the start. The
    // inner block ends the life of the pointers before the last check.
    int before = living_object_count();
    {
        auto foo = make_object<FooBar, IFoo>();
        ASSERT_TRUE(foo);
        EXPECT_EQ(foo->foo(), 1);
        auto bar = foo.query<IBar>();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->bar(), 2);
        // Asking for IUnknown through either interface must give one and the same pointer, because
        // comparing those pointers is how COM tells whether two interfaces belong to one object.
        EXPECT_EQ(foo.query<IUnknown>().get(), bar.query<IUnknown>().get());
        EXPECT_FALSE(foo.query<IBaz>());
        EXPECT_EQ(living_object_count(), before + 1);
    }
    EXPECT_EQ(living_object_count(), before);
}

TEST(ObjectTest, CreatorProtocol) {
    int before = living_object_count();
    EXPECT_EQ(create_instance<FooBar>(nullptr, IFoo::iid, nullptr), E_POINTER);
    // A nonzero start value, never dereferenced, makes it visible that a failed creation sets the
    // output to null. Starting from null, the check would prove nothing.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(create_instance<FooBar>(nullptr, IBaz::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(create_instance<FailingConstruction>(nullptr, IFoo::iid, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(create_aggregate_only<FooBar>(nullptr, IFoo::iid, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(create_instance<MemoryStarvedConstruction>(nullptr, IFoo::iid, &out), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(living_object_count(), before);
}

// An outer object that aggregates a FooBar and answers IFoo/IBar through it.
class Outer : public Implements<IBaz> {
public:
    // Passes itself as the outer object and asks for IUnknown, the one interface the creator
    // allows in an aggregation. If this fails, the creation of the outer object fails with the
    // same code.
    HRESULT finalConstruct() override {
        return create_instance<FooBar>(static_cast<IBaz*>(this), IUnknown::iid, reinterpret_cast<void**>(inner_.put()));
    }
    IUnknown* inner() { return inner_.get(); }

protected:
    // Own interfaces come first, then those of the inner object. The inner pointer must be the
    // inner object's own IUnknown: one that forwarded to the outer object would lead back here
    // without end.
    void* findInterface(const GUID& riid) override {
        if (void* own = Implements::findInterface(riid)) return own;
        void* p = nullptr;
        if (inner_ && succeeded(inner_->queryInterface(riid, &p))) {
            // the inner object added a reference to us (its outer); the map answer carries none
            static_cast<IUnknown*>(p)->release();
            return p;
        }
        return nullptr;
    }

private:
    InterfacePtr<IUnknown> inner_;
};

TEST(ObjectTest, AggregationForwardsToOuter) {
    int before = living_object_count();
    {
        auto baz = make_object<Outer, IBaz>();
        ASSERT_TRUE(baz);
        auto foo = baz.query<IFoo>();
        ASSERT_TRUE(foo);
        EXPECT_EQ(foo->foo(), 1);
        // identity through the aggregated interface is the outer's
        EXPECT_EQ(foo.query<IUnknown>().get(), baz.query<IUnknown>().get());
        // the inner answers IBaz through its outer
        EXPECT_TRUE(foo.query<IBaz>());
        // only IUnknown may be asked for at creation with an outer object
        void* out = nullptr;
        EXPECT_EQ(create_instance<FooBar>(baz.get(), IFoo::iid, &out), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(living_object_count(), before);
}

TEST(ObjectTest, ReferenceCountsAreExactUnderThreads) {
    auto foo = make_object<FooBar, IFoo>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) {
                foo->addRef();
                foo->release();
            }
        });
    for (auto& t : threads) t.join();
    // After the threads are joined only foo's reference is left. Adding one and releasing it
    // returns the remaining count, so a single lost update would show as a number other than 1.
    foo->addRef();
    EXPECT_EQ(foo->release(), 1u);
}

// An object that asks for a reference to itself while it goes: in finalRelease and in its
// destructor (as a registry's lookup on another thread may until the object has taken itself out).
class Dying : public Implements<IFoo> {
public:
    // Keeps a reference to the caller's vector, which has to outlive the object because the
    // destructor still writes to it.
    explicit Dying(std::vector<std::string>& said) : said_(said) {}
    ~Dying() override { said_.push_back(tryAddRef() ? "taken while destroyed" : "refused while destroyed"); }
    void finalRelease() override {
        said_.push_back(tryAddRef() ? "taken at the last release" : "refused at the last release");
    }
    int foo() override { return 3; }

private:
    std::vector<std::string>& said_;
};

TEST(ObjectTest, AReferenceIsTakenOnlyWhileTheObjectLives) {
    std::vector<std::string> said;
    {
        InterfacePtr<IFoo> held(new Dying(said));
        ObjectRoot* root = object_root_of(held.get());
        ASSERT_NE(root, nullptr);
        InterfacePtr<IFoo> again = hold_if_alive(held.get(), root);
        EXPECT_EQ(again.get(), held.get());
        EXPECT_EQ(root->referenceCount(), 2u);
        EXPECT_FALSE(hold_if_alive<IFoo>(nullptr, root));
        EXPECT_FALSE(hold_if_alive(held.get(), nullptr));
    }
    EXPECT_EQ(said, (std::vector<std::string>{"refused at the last release", "refused while destroyed"}));

    // An aggregated part counts its outer object.
    auto baz = make_object<Outer, IBaz>();
    auto foo = baz.query<IFoo>();
    ObjectRoot* part = object_root_of(foo.get());
    ObjectRoot* outer = object_root_of(baz.get());
    ASSERT_TRUE(part != nullptr && outer != nullptr && part->isAggregated());
    // Both baz and foo already hold the outer object, so the test measures the change from this
    // count and not a fixed number.
    const uint32_t before = outer->referenceCount();
    InterfacePtr<IFoo> viaPart = hold_if_alive(foo.get(), part);
    ASSERT_TRUE(viaPart);
    EXPECT_EQ(outer->referenceCount(), before + 1);
    viaPart = nullptr;
    EXPECT_EQ(outer->referenceCount(), before);
}

// Threads let objects go while others look them up in a registry of uncounted pointers that each
// object leaves in its destructor: a lookup gets a live object or none, never one being destroyed.
TEST(ObjectTest, ARegistryOfUncountedPointersNeverHandsOutADyingObject) {
    struct Registry {
        std::mutex mutex;
        std::map<IFoo*, ObjectRoot*> objects;
    } registry;
    class Registered : public Implements<IFoo> {
    public:
        explicit Registered(Registry& registry) : registry_(registry) {}
        // The object leaves the registry under the lock. Until then a lookup can still find its
        // pointer although the count has reached zero, and hold_if_alive must refuse it. Clearing
        // value_ makes a wrongly granted object answer something other than 7.
        ~Registered() override {
            std::lock_guard lock(registry_.mutex);
            registry_.objects.erase(this);
            value_ = 0;
        }
        int foo() override { return value_; }

    private:
        Registry& registry_;
        int value_ = 7;
    };
    std::atomic<int> churning{4}, wrong{0};
    std::vector<std::function<void()>> works;
    for (int t = 0; t < 4; ++t)
        works.push_back([&] {
            for (int i = 0; i < 20000; ++i) {
                // Declared before the lock, so it is destroyed after the lock is released. Its
                // last release runs the destructor, which takes the same mutex, and in the other
                // order the thread would block on itself.
                InterfacePtr<IFoo> object(new Registered(registry));
                std::lock_guard lock(registry.mutex);
                registry.objects.emplace(object.get(), object_root_of(object.get()));
            }
            --churning;
        });
    for (int t = 0; t < 4; ++t)
        works.push_back([&] {
            while (churning > 0) {
                // Lives outside the locked block for the same reason: this reference may turn out
                // to be the last one, and letting it go then runs the destructor, which locks the
                // registry.
                InterfacePtr<IFoo> found;
                {
                    std::lock_guard lock(registry.mutex);
                    for (const auto& [object, root] : registry.objects)
                        if ((found = hold_if_alive(object, root))) break;
                }
                if (found && found->foo() != 7) ++wrong;
            }
        });
    test_support::run_on_threads(std::move(works), std::chrono::seconds(120));
    EXPECT_EQ(wrong.load(), 0);
    // Each object has taken itself out by now, including those whose last reference was held by a
    // lookup thread.
    EXPECT_TRUE(registry.objects.empty());
}

}  // namespace

// Reference counting, interface maps, aggregation and the creator protocol.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/core/object.h"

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
class IBaz : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{0000BA20-0000-0000-0000-000000000001}");
};

class FooBar : public Implements<IFoo, IBar> {
public:
    int foo() override { return 1; }
    int bar() override { return 2; }
};

class FailingConstruction : public Implements<IFoo> {
public:
    HRESULT finalConstruct() override { return E_FAIL; }
    int foo() override { return 0; }
};

class MemoryStarvedConstruction : public Implements<IFoo> {
public:
    MemoryStarvedConstruction() { throw std::bad_alloc(); }
    int foo() override { return 0; }
};

TEST(ObjectTest, QueryAnswersEveryInterfaceAndOneIdentity) {
    int before = living_object_count();
    {
        auto foo = make_object<FooBar, IFoo>();
        ASSERT_TRUE(foo);
        EXPECT_EQ(foo->foo(), 1);
        auto bar = foo.query<IBar>();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->bar(), 2);
        EXPECT_EQ(foo.query<IUnknown>().get(), bar.query<IUnknown>().get());
        EXPECT_FALSE(foo.query<IBaz>());
        EXPECT_EQ(living_object_count(), before + 1);
    }
    EXPECT_EQ(living_object_count(), before);
}

TEST(ObjectTest, CreatorProtocol) {
    int before = living_object_count();
    EXPECT_EQ(create_instance<FooBar>(nullptr, IFoo::iid, nullptr), E_POINTER);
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
    HRESULT finalConstruct() override {
        return create_instance<FooBar>(static_cast<IBaz*>(this), IUnknown::iid, reinterpret_cast<void**>(inner_.put()));
    }
    IUnknown* inner() { return inner_.get(); }

protected:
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
    foo->addRef();
    EXPECT_EQ(foo->release(), 1u);
}

}  // namespace

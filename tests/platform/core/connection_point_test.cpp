// Connection points: advise and unadvise with cookies, firing in connection order, enumeration.
#include "platform/core/connection_point.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace core;

class IChanged : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A1000000-0000-0000-0000-000000000001}");
    virtual void changed(int what) = 0;
};
// Has no methods: it serves as a second event interface with its own id.
class IOtherEvents : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A1000000-0000-0000-0000-000000000002}");
};
class IWatched : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A1000000-0000-0000-0000-000000000003}");
};

// Points at the fixture's log between SetUp and TearDown and is null outside of them. Sinks write
// through it without a check, so they may be notified only while a test runs.
std::vector<std::string>* g_calls = nullptr;

// Logs each call as name and argument, so sink "a" told 1 leaves "a:1".
class Sink : public Implements<IChanged> {
public:
    void setName(std::string name) { name_ = std::move(name); }
    void changed(int what) override { g_calls->push_back(name_ + ":" + std::to_string(what)); }

private:
    std::string name_;
};

// Can be connected to the IChanged point but does not implement IChanged, so firing has to pass it
// over.
class NotASink : public Implements<IOtherEvents> {};

// The points are added in the constructor, and the enumeration test expects them back in that same
// order.
class Watched : public Implements<IWatched, ConnectionPointContainerPart> {
public:
    Watched() {
        addConnectionPoint(IChanged::iid);
        addConnectionPoint(IOtherEvents::iid);
    }
    void notify(int what) {
        connectionPoint(IChanged::iid)->fire<IChanged>([&](IChanged* s) { s->changed(what); });
    }
};

// The cast is valid because the object was just created as a Sink. Callers pass the result as a
// temporary, so after advise the connection alone keeps the sink alive.
InterfacePtr<IUnknown> make_sink(const std::string& name) {
    auto sink = make_object<Sink, IChanged>();
    static_cast<Sink*>(sink.get())->setName(name);
    return sink.query<IUnknown>();
}

class ConnectionPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls = &calls_;
        watched_ = make_object<Watched, IWatched>();
        auto container = watched_.query<IConnectionPointContainer>();
        ASSERT_TRUE(container);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use point_
        // without checking it.
        ASSERT_EQ(container->findConnectionPoint(IChanged::iid, point_.put()), S_OK);
    }
    void TearDown() override { g_calls = nullptr; }
    Watched* watched() { return static_cast<Watched*>(watched_.get()); }

    std::vector<std::string> calls_;
    InterfacePtr<IWatched> watched_;
    // Held apart from watched_, so a test can let the object go and keep using the point.
    InterfacePtr<IConnectionPoint> point_;
};

TEST_F(ConnectionPointTest, FiresInConnectionOrderAndSkipsSinksWithoutTheInterface) {
    uint32_t a = 0, b = 0, c = 0, other = 0;
    ASSERT_EQ(point_->advise(make_sink("a").get(), &a), S_OK);
    // advise accepts a sink without the interface and gives it a cookie; the missing interface
    // matters only when the point fires.
    ASSERT_EQ(point_->advise(make_object<NotASink, IOtherEvents>().get(), &other), S_OK);
    ASSERT_EQ(point_->advise(make_sink("b").get(), &b), S_OK);
    watched()->notify(1);
    EXPECT_EQ(point_->unadvise(a), S_OK);
    // c joins at the end and does not take the freed place of a, so the second round calls b and
    // then c.
    ASSERT_EQ(point_->advise(make_sink("c").get(), &c), S_OK);
    watched()->notify(2);
    EXPECT_EQ(calls_, (std::vector<std::string>{"a:1", "b:1", "b:2", "c:2"}));
    // Cookies are distinct and never 0.
    for (uint32_t cookie : {a, b, c, other}) EXPECT_NE(cookie, 0u);
    EXPECT_NE(a, c);
}

TEST_F(ConnectionPointTest, AdviseAndUnadviseCases) {
    // Starts at 7 so that the check below shows the failed advise writing 0.
    uint32_t cookie = 7;
    EXPECT_EQ(point_->advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(point_->advise(make_sink("x").get(), nullptr), E_POINTER);
    ASSERT_EQ(point_->advise(make_sink("x").get(), &cookie), S_OK);
    // Run in order on one connection: 0 and cookie + 1 belong to no connection, the right cookie
    // works once, and using it again finds nothing.
    const struct {
        uint32_t cookie;
        HRESULT expected;
    } cases[] = {{0, CONNECT_E_NOCONNECTION},
                 {cookie + 1, CONNECT_E_NOCONNECTION},
                 {cookie, S_OK},
                 {cookie, CONNECT_E_NOCONNECTION}};
    for (const auto& c : cases) EXPECT_EQ(point_->unadvise(c.cookie), c.expected) << c.cookie;
}

TEST_F(ConnectionPointTest, ContainerFindsAndEnumeratesItsPoints) {
    auto container = watched_.query<IConnectionPointContainer>();
    InterfacePtr<IConnectionPoint> missing;
    // The object does implement IWatched, but no connection point was added for it, so it is not
    // found and the result stays empty.
    EXPECT_EQ(container->findConnectionPoint(IWatched::iid, missing.put()), CONNECT_E_NOCONNECTION);
    EXPECT_FALSE(missing);
    EXPECT_EQ(container->findConnectionPoint(IWatched::iid, nullptr), E_POINTER);

    InterfacePtr<IEnumConnectionPoints> points;
    ASSERT_EQ(container->enumConnectionPoints(points.put()), S_OK);
    IConnectionPoint* got[3] = {};
    uint32_t fetched = 0;
    // Three are asked for and two exist, so the answer is S_FALSE with fetched telling how many
    // entries of the array are filled.
    EXPECT_EQ(points->next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    GUID ids[2];
    for (int i = 0; i < 2; ++i) {
        got[i]->getConnectionInterface(&ids[i]);
        // Each pointer handed out by next carries a reference that the caller must release.
        got[i]->release();
    }
    EXPECT_EQ(ids[0], IChanged::iid);
    EXPECT_EQ(ids[1], IOtherEvents::iid);
    // The fetched count may be null only when one element is asked for; with two the caller could
    // not tell how many came.
    EXPECT_EQ(points->next(2, got, nullptr), E_INVALIDARG);
    EXPECT_EQ(points->reset(), S_OK);
    EXPECT_EQ(points->skip(3), S_FALSE);

    InterfacePtr<IConnectionPointContainer> back;
    ASSERT_EQ(point_->getConnectionPointContainer(back.put()), S_OK);
    // Compared through IUnknown, since in COM only that interface pointer identifies an object.
    EXPECT_EQ(back.query<IUnknown>().get(), watched_.query<IUnknown>().get());
}

TEST_F(ConnectionPointTest, EnumeratesConnectionsWithTheirCookies) {
    uint32_t a = 0, b = 0;
    point_->advise(make_sink("a").get(), &a);
    point_->advise(make_sink("b").get(), &b);
    InterfacePtr<IEnumConnections> connections;
    ASSERT_EQ(point_->enumConnections(connections.put()), S_OK);
    ConnectData data[2] = {};
    uint32_t fetched = 0;
    ASSERT_EQ(connections->next(2, data, &fetched), S_OK);
    EXPECT_EQ(data[0].cookie, a);
    EXPECT_EQ(data[1].cookie, b);
    for (ConnectData& d : data) d.sink->release();
    InterfacePtr<IEnumConnections> copy;
    ASSERT_EQ(connections->clone(copy.put()), S_OK);
    EXPECT_EQ(copy->next(1, data, nullptr), S_FALSE);  // the copy keeps the position (at the end)
}

TEST_F(ConnectionPointTest, SinkMayDisconnectWhileBeingCalled) {
    // A sink that unadvises itself on the first call.
    class SelfRemoving : public Implements<IChanged> {
    public:
        void changed(int) override {
            g_calls->push_back("self");
            // Changes the connections while fire is going through them. The sink connected after
            // this one must still be called in the same round, hence "b:1" right after "self".
            point->unadvise(cookie);
        }
        // Does not own the point, which the fixture holds. An owning pointer would form a cycle,
        // since the point holds the sink.
        IConnectionPoint* point = nullptr;
        uint32_t cookie = 0;
    };
    auto self = make_object<SelfRemoving, IChanged>();
    auto* raw = static_cast<SelfRemoving*>(self.get());
    raw->point = point_.get();
    // The cookie is written straight into the sink, so it is known before the first notification
    // needs it.
    point_->advise(self.get(), &raw->cookie);
    uint32_t b = 0;
    point_->advise(make_sink("b").get(), &b);
    watched()->notify(1);
    watched()->notify(2);
    EXPECT_EQ(calls_, (std::vector<std::string>{"self", "b:1", "b:2"}));
}

TEST_F(ConnectionPointTest, PointOutlivingItsContainerIsDetached) {
    uint32_t cookie = 0;
    // Taken with the object and its two points already alive. The sink adds one; dropping the
    // object then removes three, itself, the other point and the sink, which leaves living - 2.
    int living = living_object_count();
    point_->advise(make_sink("a").get(), &cookie);
    EXPECT_EQ(living_object_count(), living + 1);
    watched_.reset();
    // Gone: the object, its other point (held by it alone) and the sink.
    EXPECT_EQ(living_object_count(), living - 2) << "the container kept its sinks";
    InterfacePtr<IConnectionPointContainer> back;
    EXPECT_EQ(point_->getConnectionPointContainer(back.put()), E_UNEXPECTED);
    EXPECT_FALSE(back);
}

TEST_F(ConnectionPointTest, SinkCountFollowsAdviseUnadviseAndDetach) {
    // A plain pointer that stays valid after the container goes, because point_ keeps the same
    // point alive.
    ConnectionPoint* point = watched()->connectionPoint(IChanged::iid);
    ASSERT_NE(point, nullptr);
    uint32_t a = 0, b = 0;
    // The steps build on one another and must run in order. The lambdas capture by reference, so
    // the cookie stored by the first advise is the one used to unadvise.
    const struct {
        const char* what;
        std::function<void()> step;
        size_t count;
    } steps[] = {
        {"none yet", [] {}, 0},
        {"a advised", [&] { point_->advise(make_sink("a").get(), &a); }, 1},
        {"b advised", [&] { point_->advise(make_sink("b").get(), &b); }, 2},
        {"a unadvised", [&] { point_->unadvise(a); }, 1},
        {"a unadvised again", [&] { point_->unadvise(a); }, 1},
        {"a null sink refused", [&] { point_->advise(nullptr, &a); }, 1},
        {"the container gone", [&] { watched_.reset(); }, 0},  // point_ keeps the point
    };
    for (const auto& s : steps) {
        s.step();
        EXPECT_EQ(point->sinkCount(), s.count) << s.what;
    }
}

}  // namespace

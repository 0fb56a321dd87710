// Events: subscription, synchronous delivery in order, and the end of subscriptions with the object.
#include "platform/core/event_recipient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/object.h"

namespace {

using namespace core;

constexpr GUID event_a = make_guid("{A2000000-0000-0000-0000-00000000000A}");
constexpr GUID event_b = make_guid("{A2000000-0000-0000-0000-00000000000B}");

class IThing : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A2000000-0000-0000-0000-000000000001}");
};

// Shared by the recipients of every test and outliving each one, so a test clears it before
// raising events.
std::vector<std::string> g_log;

class Recipient : public Implements<IThing, EventRecipientImplBase> {
public:
    void start(std::string name, std::vector<GUID> events) {
        name_ = std::move(name);
        for (const GUID& id : events) subscribe(id);
    }
    void stop(const GUID& id) { unsubscribe(id); }
    // Logs name, event letter and, for a non-null record, its kind, as in "first:a:1". The record
    // is cast unchecked, so events raised here must pass a MetadataChangeRecord or null.
    void onEvent(const GUID& eventId, void* record, void*) override {
        auto* change = static_cast<MetadataChangeRecord*>(record);
        g_log.push_back(name_ + (eventId == event_a ? ":a" : ":b") +
                        (change != nullptr ? ":" + std::to_string(change->kind) : ""));
        // Runs after the log entry and again at each delivery, since victim stays set. The pointer
        // holds no reference, so the test must keep the victim alive.
        if (victim != nullptr) unsubscribe_all_events(victim);
    }
    IEventRecipient* victim = nullptr;

private:
    std::string name_;
};

// The downcast holds because the object was just made as a Recipient; the returned pointer keeps
// it alive, and with it its subscriptions.
InterfacePtr<IThing> make_recipient(const std::string& name, std::vector<GUID> events) {
    auto thing = make_object<Recipient, IThing>();
    static_cast<Recipient*>(thing.get())->start(name, std::move(events));
    return thing;
}
Recipient* as_recipient(const InterfacePtr<IThing>& p) { return static_cast<Recipient*>(p.get()); }

TEST(EventTest, DeliveredToSubscribersOfTheEventInSubscriptionOrder) {
    g_log.clear();
    auto first = make_recipient("first", {event_a});
    // event_a is listed twice, yet the expected log has a single "second:a:1" for the first raise,
    // and one stop ends it.
    auto second = make_recipient("second", {event_a, event_b, event_a});
    MetadataChangeRecord change;
    change.kind = MetadataChangeRecord::property_changed;
    raise_event(event_a, &change);
    raise_event(event_b, nullptr);
    as_recipient(second)->stop(event_a);
    raise_event(event_a, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"first:a:1", "second:a:1", "second:b", "first:a"}));
}

TEST(EventTest, SubscriptionsEndWithTheObject) {
    g_log.clear();
    { auto gone = make_recipient("gone", {event_a, event_b}); }
    // The block above released the only pointer to the recipient, so a subscription that outlived
    // it would show up as "gone:a".
    raise_event(event_a, nullptr);
    raise_event(event_b, nullptr);
    EXPECT_TRUE(g_log.empty());
}

TEST(EventTest, RecipientUnsubscribedDuringDeliveryIsNotCalled) {
    g_log.clear();
    auto first = make_recipient("first", {event_a});
    auto second = make_recipient("second", {event_a});
    // first subscribed earlier, so it is called earlier and removes second while event_a is still
    // being delivered; second must be skipped in that same raise.
    as_recipient(first)->victim = as_recipient(second);
    raise_event(event_a, nullptr);
    raise_event(event_a, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"first:a", "first:a"}));
}

}  // namespace

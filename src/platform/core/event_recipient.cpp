// The process's subscription table of events and the synchronous delivery.
#include "platform/core/event_recipient.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace core {

namespace {

// Keeps one table of event and recipient pairs for the whole process and delivers events from it
// on the raising thread. One recursive mutex guards both the table and the delivery. The pointers
// are not counted, so a recipient must leave the table before it is destroyed.
struct Subscription {
    GUID eventId;
    IEventRecipient* recipient;
};

// Recursive: recipients change their subscriptions from inside onEvent.
std::recursive_mutex g_recipients_mutex;
std::vector<Subscription> g_subscriptions;  // in subscription order

bool is_subscribed(const GUID& eventId, IEventRecipient* recipient) {
    return std::any_of(g_subscriptions.begin(), g_subscriptions.end(),
                       [&](const Subscription& s) { return s.recipient == recipient && s.eventId == eventId; });
}

}  // namespace

void raise_event(const GUID& eventId, void* record, void* extra) {
    std::lock_guard lock(g_recipients_mutex);
    // Delivery walks a copy, since onEvent may change g_subscriptions and invalidate its
    // iterators. A recipient that subscribes during delivery is not in the copy and first hears
    // the next event.
    std::vector<IEventRecipient*> recipients;
    for (const Subscription& s : g_subscriptions)
        if (s.eventId == eventId) recipients.push_back(s.recipient);
    for (IEventRecipient* recipient : recipients)
        if (is_subscribed(eventId, recipient)) recipient->onEvent(eventId, record, extra);
}

void subscribe_event(const GUID& eventId, IEventRecipient* recipient) {
    if (recipient == nullptr) return;
    std::lock_guard lock(g_recipients_mutex);
    // A pair is stored once, so subscribing twice still means one call per event.
    if (!is_subscribed(eventId, recipient)) g_subscriptions.push_back({eventId, recipient});
}

void unsubscribe_event(const GUID& eventId, IEventRecipient* recipient) {
    std::lock_guard lock(g_recipients_mutex);
    // Erasing a pair that is not in the table does nothing.
    std::erase_if(g_subscriptions,
                  [&](const Subscription& s) { return s.recipient == recipient && s.eventId == eventId; });
}

void unsubscribe_all_events(IEventRecipient* recipient) {
    std::lock_guard lock(g_recipients_mutex);
    std::erase_if(g_subscriptions, [&](const Subscription& s) { return s.recipient == recipient; });
}

// The derived parts are already gone when this runs; it removes whatever entries are left, so that
// the table keeps no pointer to a dead object.
EventRecipientImplBase::~EventRecipientImplBase() { unsubscribe_all_events(this); }

}  // namespace core

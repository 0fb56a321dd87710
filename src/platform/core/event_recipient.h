// Process-wide events: recipients subscribe to an event id and are called when it is raised.
#pragma once

#include <cstdint>

#include "platform/core/unknown.h"

namespace core {

class IEventRecipient : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{D15F2BB0-BD08-11D3-B950-008048DA0334}");
    // `record` is the event's argument record (its layout belongs to the event id).
    virtual void onEvent(const GUID& eventId, void* record, void* extra) = 0;  // slot 3
};

// Calls onEvent of every recipient subscribed to `eventId`, in subscription order, on the calling
// thread, before it returns. A recipient may subscribe or unsubscribe (itself or others) while it
// is being called; one unsubscribed meanwhile is not called. Delivery holds the event lock, so a
// recipient that unsubscribes on another thread waits until the delivery is over.
void raise_event(const GUID& eventId, void* record, void* extra = nullptr);

void subscribe_event(const GUID& eventId, IEventRecipient* recipient);
void unsubscribe_event(const GUID& eventId, IEventRecipient* recipient);
void unsubscribe_all_events(IEventRecipient* recipient);

// The IEventRecipient part of a component object (list it in core::Implements<...>): subscribe
// while constructing, and every subscription ends with the object. Subscriptions are not counted
// references, so they never keep the object alive. An object that may receive events raised on
// other threads while it is being destroyed calls unsubscribe_all_events(this) in finalRelease(),
// before its own parts go.
class EventRecipientImplBase : public IEventRecipient {
public:
    static constexpr GUID iid = IEventRecipient::iid;

protected:
    EventRecipientImplBase() = default;
    ~EventRecipientImplBase();
    EventRecipientImplBase(const EventRecipientImplBase&) = delete;
    EventRecipientImplBase& operator=(const EventRecipientImplBase&) = delete;

    void subscribe(const GUID& eventId) { subscribe_event(eventId, this); }
    void unsubscribe(const GUID& eventId) { unsubscribe_event(eventId, this); }
};

// The metadata-change event and its argument record.
inline constexpr GUID metadata_change_event = make_guid("{2282FCC8-BF58-47F6-A420-3FFEB8F193E5}");

struct MetadataChangeRecord {
    // Kinds: the object as a child of the parent (added 0, removed 2), a property of the object
    // (1), the object as a whole (3).
    enum Kind : int32_t { child_added = 0, property_changed = 1, child_removed = 2, whole = 3 };

    uint8_t suppressed = 0;  // non-zero: recipients ignore the event
    int32_t kind = whole;
    IUnknown* object = nullptr;  // the metadata object, not counted
    IUnknown* parent = nullptr;  // its parent for the child kinds, not counted
    uint8_t reserved[16] = {};
    GUID property;  // for property_changed
};

}  // namespace core

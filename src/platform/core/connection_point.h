// Connection points: an object's outgoing interfaces, to which sinks connect (advise) with a cookie.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/object.h"

namespace core {

inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);

class IConnectionPoint;
class IConnectionPointContainer;

struct ConnectData {
    IUnknown* sink;  // one reference, owned by whoever received the data
    uint32_t cookie;
};

class IEnumConnections : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{B196B287-BAB4-101A-B69C-00AA00341D07}");
    // S_OK when `count` items were given, else S_FALSE; `fetched` may be null.
    virtual HRESULT next(uint32_t count, ConnectData* out, uint32_t* fetched) = 0;  // slot 3
    virtual HRESULT skip(uint32_t count) = 0;                                       // slot 4
    virtual HRESULT reset() = 0;                                                    // slot 5
    virtual HRESULT clone(IEnumConnections** out) = 0;                              // slot 6
};

class IConnectionPoint : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT getConnectionInterface(GUID* out) = 0;                             // slot 3
    virtual HRESULT getConnectionPointContainer(IConnectionPointContainer** out) = 0;  // slot 4
    virtual HRESULT advise(IUnknown* sink, uint32_t* cookie) = 0;                      // slot 5
    virtual HRESULT unadvise(uint32_t cookie) = 0;                                     // slot 6
    virtual HRESULT enumConnections(IEnumConnections** out) = 0;                       // slot 7
};

class IEnumConnectionPoints : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{B196B285-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT next(uint32_t count, IConnectionPoint** out, uint32_t* fetched) = 0;  // slot 3
    virtual HRESULT skip(uint32_t count) = 0;                                             // slot 4
    virtual HRESULT reset() = 0;                                                          // slot 5
    virtual HRESULT clone(IEnumConnectionPoints** out) = 0;                               // slot 6
};

class IConnectionPointContainer : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT enumConnectionPoints(IEnumConnectionPoints** out) = 0;              // slot 3
    virtual HRESULT findConnectionPoint(const GUID& riid, IConnectionPoint** out) = 0;  // slot 4
};

// One outgoing interface of an object. Any non-null sink may connect; when an event is fired
// every sink is asked, in connection order, for the outgoing interface, and those that do not
// answer it are skipped. The sink list is guarded by the point's own lock, and firing works on a
// copy, so a sink may connect or disconnect others (or itself) while it is being called.
class ConnectionPoint final : public Implements<IConnectionPoint> {
public:
    // `container` is not counted: the container detaches its points when it goes.
    static InterfacePtr<ConnectionPoint> create(const GUID& outgoing, IConnectionPointContainer* container);

    HRESULT getConnectionInterface(GUID* out) override;
    HRESULT getConnectionPointContainer(IConnectionPointContainer** out) override;
    HRESULT advise(IUnknown* sink, uint32_t* cookie) override;
    HRESULT unadvise(uint32_t cookie) override;
    HRESULT enumConnections(IEnumConnections** out) override;

    const GUID& outgoing() const { return outgoing_; }
    // The connected sinks, in connection order.
    std::vector<InterfacePtr<IUnknown>> sinks() const;
    size_t sinkCount() const;
    // Calls `call(I*)` on every connected sink that answers I, in connection order.
    template <class I, class F>
    void fire(F&& call) const {
        for (const InterfacePtr<IUnknown>& sink : sinks())
            if (InterfacePtr<I> target = query_interface<I>(sink.get())) call(target.get());
    }

    // Used by the container: forget it, and drop every sink.
    void detach();

    ConnectionPoint() = default;

private:
    struct Connection {
        uint32_t cookie;
        InterfacePtr<IUnknown> sink;
    };
    GUID outgoing_;
    mutable std::mutex mutex_;
    IConnectionPointContainer* container_ = nullptr;
    std::vector<Connection> connections_;
    // The size of connections_, read without the lock: every value table asks it at each change of
    // a cell, and mostly nobody listens.
    std::atomic<size_t> count_{0};
    uint32_t lastCookie_ = 0;
};

// The IConnectionPointContainer part of a component object: list it in core::Implements<...>,
// add the points in the constructor, and fire through connectionPoint(iid).
class ConnectionPointContainerPart : public IConnectionPointContainer {
public:
    static constexpr GUID iid = IConnectionPointContainer::iid;

    ConnectionPointContainerPart() = default;
    ConnectionPointContainerPart(const ConnectionPointContainerPart&) = delete;
    ConnectionPointContainerPart& operator=(const ConnectionPointContainerPart&) = delete;

    HRESULT enumConnectionPoints(IEnumConnectionPoints** out) override;
    HRESULT findConnectionPoint(const GUID& riid, IConnectionPoint** out) override;

    // Adds the point of `outgoing` (once; a second call answers the first point).
    ConnectionPoint& addConnectionPoint(const GUID& outgoing);
    // The point of `outgoing`, or null.
    ConnectionPoint* connectionPoint(const GUID& outgoing) const;

protected:
    ~ConnectionPointContainerPart();

private:
    std::vector<InterfacePtr<ConnectionPoint>> points_;  // fixed after construction
};

}  // namespace core

// Connection points, their container part, and the enumerators of points and connections.
#include "platform/core/connection_point.h"

#include <algorithm>
#include <new>

namespace core {

namespace {

// An enumerator over a copy of a list, taken when it was made; Derived gives next().
template <class Derived, class Interface, class Item>
class ListEnumerator : public Implements<Interface> {
public:
    // Takes the list by value: make_enumerator moves its copy in, while clone passes items_ and so
    // gives the new enumerator its own references.
    void assign(std::vector<Item> items, size_t position = 0) {
        items_ = std::move(items);
        position_ = position;
    }
    HRESULT skip(uint32_t count) override {
        // position_ never passes the size, so this cannot wrap. With 5 items at position 3,
        // skip(4) finds 2 left, moves to 5 and answers S_FALSE.
        size_t left = items_.size() - position_;
        position_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT clone(Interface** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        auto* copy = new (std::nothrow) Derived();
        if (copy == nullptr) return E_OUTOFMEMORY;
        // The copy goes on from the current position, not from the start.
        copy->assign(items_, position_);
        return finish_creation(copy, nullptr, Interface::iid, reinterpret_cast<void**>(out));
    }

protected:
    // Shared body of the next methods. convert must add the reference that the caller will own,
    // since out receives raw pointers.
    template <class Out, class Convert>
    HRESULT give(uint32_t count, Out* out, uint32_t* fetched, Convert convert) {
        // Zeroed before the checks, so that the caller reads 0 on the error returns as well.
        if (fetched != nullptr) *fetched = 0;
        if (out == nullptr) return E_POINTER;
        // Without a place for the count, only one item may be asked for at a time.
        if (fetched == nullptr && count > 1) return E_INVALIDARG;
        uint32_t given = 0;
        while (given < count && position_ < items_.size()) out[given++] = convert(items_[position_++]);
        if (fetched != nullptr) *fetched = given;
        // With 3 items left and a count of 5, 3 are given and the answer is S_FALSE; a count of 0
        // answers S_OK.
        return given == count ? S_OK : S_FALSE;
    }

    std::vector<Item> items_;
    size_t position_ = 0;
};

class PointEnumerator final
    : public ListEnumerator<PointEnumerator, IEnumConnectionPoints, InterfacePtr<IConnectionPoint>> {
public:
    HRESULT next(uint32_t count, IConnectionPoint** out, uint32_t* fetched) override {
        return give(count, out, fetched, [](const InterfacePtr<IConnectionPoint>& p) {
            p->addRef();
            return p.get();
        });
    }
};

// A connection as the enumerator keeps it; the counted sink stays alive even if it is disconnected
// during the walk.
struct Connected {
    InterfacePtr<IUnknown> sink;
    uint32_t cookie;
};

class ConnectionEnumerator final : public ListEnumerator<ConnectionEnumerator, IEnumConnections, Connected> {
public:
    HRESULT next(uint32_t count, ConnectData* out, uint32_t* fetched) override {
        return give(count, out, fetched, [](const Connected& c) {
            c.sink->addRef();
            return ConnectData{c.sink.get(), c.cookie};
        });
    }
};

template <class Enumerator, class Interface, class Item>
HRESULT make_enumerator(std::vector<Item> items, Interface** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    auto* enumerator = new (std::nothrow) Enumerator();
    if (enumerator == nullptr) return E_OUTOFMEMORY;
    enumerator->assign(std::move(items));
    return finish_creation(enumerator, nullptr, Interface::iid, reinterpret_cast<void**>(out));
}

}  // namespace

// --- ConnectionPoint ---

InterfacePtr<ConnectionPoint> ConnectionPoint::create(const GUID& outgoing, IConnectionPointContainer* container) {
    auto* point = new ConnectionPoint();
    point->outgoing_ = outgoing;
    point->container_ = container;
    point->ownAddRef();
    // adopt takes over the reference added just above without adding another, so the caller holds
    // the only one.
    return InterfacePtr<ConnectionPoint>::adopt(point);
}

HRESULT ConnectionPoint::getConnectionInterface(GUID* out) {
    if (out == nullptr) return E_POINTER;
    *out = outgoing_;
    return S_OK;
}

HRESULT ConnectionPoint::getConnectionPointContainer(IConnectionPointContainer** out) {
    if (out == nullptr) return E_POINTER;
    // detach may clear container_ from another thread, so the pointer is read and counted under
    // one lock. After detach the caller gets null and E_UNEXPECTED.
    std::lock_guard lock(mutex_);
    *out = container_;
    if (container_ == nullptr) return E_UNEXPECTED;
    container_->addRef();
    return S_OK;
}

HRESULT ConnectionPoint::advise(IUnknown* sink, uint32_t* cookie) {
    if (cookie == nullptr) return E_POINTER;
    *cookie = 0;
    if (sink == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    if (++lastCookie_ == 0) ++lastCookie_;  // 0 means "not connected" to every holder of a cookie
    // Sinks are not compared: one that connects twice gets two cookies, is called twice per event
    // and must disconnect each.
    connections_.push_back({lastCookie_, InterfacePtr<IUnknown>(sink)});
    // Stored under the lock after every change of the list, to keep sinkCount in step with it.
    count_.store(connections_.size(), std::memory_order_release);
    *cookie = lastCookie_;
    return S_OK;
}

HRESULT ConnectionPoint::unadvise(uint32_t cookie) {
    InterfacePtr<IUnknown> released;  // let go after the lock: the sink may call back
    std::lock_guard lock(mutex_);
    auto it =
        std::find_if(connections_.begin(), connections_.end(), [&](const Connection& c) { return c.cookie == cookie; });
    if (it == connections_.end() || cookie == 0) return CONNECT_E_NOCONNECTION;
    released = std::move(it->sink);
    connections_.erase(it);
    count_.store(connections_.size(), std::memory_order_release);
    return S_OK;
}

HRESULT ConnectionPoint::enumConnections(IEnumConnections** out) {
    std::vector<Connected> copy;
    {
        // The lock covers only the copying; the enumerator is then built from the copy without
        // holding up the point.
        std::lock_guard lock(mutex_);
        for (const Connection& c : connections_) copy.push_back({c.sink, c.cookie});
    }
    return make_enumerator<ConnectionEnumerator>(std::move(copy), out);
}

// fire walks this copy without the lock. A sink disconnected during a firing is thus kept alive
// and may still be called in that round.
std::vector<InterfacePtr<IUnknown>> ConnectionPoint::sinks() const {
    std::lock_guard lock(mutex_);
    std::vector<InterfacePtr<IUnknown>> result;
    for (const Connection& c : connections_) result.push_back(c.sink);
    return result;
}

// Only a momentary answer, as another thread may connect or disconnect right after it.
size_t ConnectionPoint::sinkCount() const { return count_.load(std::memory_order_acquire); }

void ConnectionPoint::detach() {
    // Declared before the lock, so it is destroyed after the unlocking; sinks released by it may
    // call back into the point without a deadlock.
    std::vector<Connection> released;
    std::lock_guard lock(mutex_);
    container_ = nullptr;
    released.swap(connections_);
    count_.store(0, std::memory_order_release);
}

// --- ConnectionPointContainerPart ---

ConnectionPointContainerPart::~ConnectionPointContainerPart() {
    // Others may still hold references to the points, which would otherwise keep an uncounted
    // pointer to a destroyed container.
    for (const auto& point : points_) point->detach();
}

HRESULT ConnectionPointContainerPart::enumConnectionPoints(IEnumConnectionPoints** out) {
    // Copies the list as interface pointers, each with its own reference, so the enumerator can
    // outlive the container.
    std::vector<InterfacePtr<IConnectionPoint>> copy(points_.begin(), points_.end());
    return make_enumerator<PointEnumerator>(std::move(copy), out);
}

HRESULT ConnectionPointContainerPart::findConnectionPoint(const GUID& riid, IConnectionPoint** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    ConnectionPoint* point = connectionPoint(riid);
    if (point == nullptr) return CONNECT_E_NOCONNECTION;
    // connectionPoint answers an uncounted pointer; the caller of this method owns a reference and
    // must release it.
    point->addRef();
    *out = point;
    return S_OK;
}

ConnectionPoint& ConnectionPointContainerPart::addConnectionPoint(const GUID& outgoing) {
    if (ConnectionPoint* existing = connectionPoint(outgoing)) return *existing;
    points_.push_back(ConnectionPoint::create(outgoing, this));
    // The reference stays valid when points_ grows, since the vector holds pointers and the point
    // itself does not move.
    return *points_.back();
}

// Compares with each point's outgoing id in the order added. The result is not counted: it is good
// while the container lives, unless the caller adds a reference.
ConnectionPoint* ConnectionPointContainerPart::connectionPoint(const GUID& outgoing) const {
    for (const auto& point : points_)
        if (point->outgoing() == outgoing) return point.get();
    return nullptr;
}

}  // namespace core

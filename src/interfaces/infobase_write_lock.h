// IInfoBaseWriteLock: the infobase's counted writers' lock, as the users manager takes it.
#pragma once

#include "platform/core/unknown.h"

namespace korvane {

// Offered by an infobase object (next to its main interface) so that a manager given the infobase
// can serialise its changes with the infobase's other writers. The lock is re-entrant within the
// thread that holds it (other threads wait for it); every successful lock is matched by one unlock
// on that thread.
class IInfoBaseWriteLock : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{5B0E53A2-7F3C-4C0B-9A61-2E8D4C6F1B07}");
    // The exception kind of korvane::InfoBaseException, the lock's refusal.
    static constexpr core::GUID refusal_kind = core::make_guid("{A01F465C-ED70-442E-ADA5-847668D7A41C}");
    // slot 3: takes the lock; a refusal raises korvane::InfoBaseException (a core::Exception). A
    // file infobase first waits for another thread's open transaction on its data file; a wait
    // that runs out raises the data file's refusal (DataBaseException, message 622 naming the
    // users file), not an InfoBaseException.
    virtual void lockForWrite() = 0;
    // slot 4: gives one lock back; does nothing when none is held.
    virtual void unlockForWrite() = 0;
};

}  // namespace korvane

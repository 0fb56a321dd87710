// A stand-in for the infobase as its users manager sees it: an infobase that answers the writers'
// lock, counts locks and unlocks, or refuses like an infobase whose data file cannot be locked.
#pragma once

#include "fakes/infobase_stand_in.h"
#include "infobase/infobase_exception.h"
#include "interfaces/infobase_write_lock.h"

namespace korvane::testing {

class FakeInfoBaseWriteLock : public InfoBaseStandIn, public IInfoBaseWriteLock {
public:
    core::HRESULT queryInterface(const core::GUID& riid, void** out) override {
        return InfoBaseStandIn::queryInterface(riid, out);
    }
    uint32_t addRef() override { return InfoBaseStandIn::addRef(); }
    uint32_t release() override { return InfoBaseStandIn::release(); }

    void lockForWrite() override {
        if (refuse) throw InfoBaseException(13, u"locked by another connection");
        ++locks;
        ++held;
    }
    void unlockForWrite() override {
        ++unlocks;
        if (held > 0) --held;
    }

    bool refuse = false;
    int locks = 0;
    int unlocks = 0;
    int held = 0;

protected:
    void* findInterface(const core::GUID& riid) override {
        if (riid == IInfoBaseWriteLock::iid) return static_cast<IInfoBaseWriteLock*>(this);
        return InfoBaseStandIn::findInterface(riid);
    }
};

}  // namespace korvane::testing

// A stand-in for the infobase's writers' lock: counts locks and unlocks, or refuses like an
// infobase whose data file cannot be locked.
#pragma once

#include "infobase/infobase_exception.h"
#include "interfaces/infobase_write_lock.h"
#include "platform/core/object.h"

namespace korvane::testing {

class FakeInfoBaseWriteLock : public core::Implements<IInfoBaseWriteLock> {
public:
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
};

}  // namespace korvane::testing

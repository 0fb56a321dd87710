// ExclusiveModeGuard: keeps a file infobase in exclusive mode for its scope.
#pragma once

#include "infobase/file_infobase.h"

namespace korvane {

class ExclusiveModeGuard {
public:
    explicit ExclusiveModeGuard(FileInfoBase& infoBase) : infoBase_(infoBase) { infoBase_.beginExclusive(); }
    ~ExclusiveModeGuard() {
        try {
            infoBase_.endExclusive();
        } catch (...) {
        }
    }
    ExclusiveModeGuard(const ExclusiveModeGuard&) = delete;
    ExclusiveModeGuard& operator=(const ExclusiveModeGuard&) = delete;

private:
    FileInfoBase& infoBase_;
};

}  // namespace korvane

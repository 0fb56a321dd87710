// korvane::InfoBaseLock: the holder of one infobase's open lock file, handed out by InfoBaseList.
#pragma once

#include <atomic>

#include "interfaces/infobase_list.h"
#include "platform/core/file.h"

namespace korvane {

class InfoBaseList;

// Counted by hand rather than through the object base: its count only changes under the list's
// mutex when it could reach zero, so the list never hands out a holder that is being destroyed.
// The last release leaves the list's cache, closes the lock file and deletes it (unless another
// process still has it open) under that mutex, and only then destroys the holder.
class InfoBaseLock final : public IInfoBaseLock {
public:
    // One reference, owned by the caller. The holder keeps the list alive.
    InfoBaseLock(InfoBaseList* list, const core::GUID& id, core::InterfacePtr<core::IFile> file);
    InfoBaseLock(const InfoBaseLock&) = delete;
    InfoBaseLock& operator=(const InfoBaseLock&) = delete;

    const core::GUID& id() const { return id_; }

    core::HRESULT queryInterface(const core::GUID& riid, void** out) override;
    uint32_t addRef() override;
    uint32_t release() override;

private:
    ~InfoBaseLock() = default;

    std::atomic<uint32_t> refs_{1};
    core::InterfacePtr<core::IUnknown> listHold_;
    InfoBaseList* list_;
    core::GUID id_;
    core::InterfacePtr<core::IFile> file_;
};

}  // namespace korvane

// The lock holder's counting and its last release.
#include "infobase/infobase_lock.h"

#include <cassert>
#include <mutex>

#include "infobase/infobase_list.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"

namespace korvane {

InfoBaseLock::InfoBaseLock(InfoBaseList* list, const core::GUID& id, core::InterfacePtr<core::IFile> file)
    : listHold_(static_cast<IInfoBaseList*>(list)), list_(list), id_(id), file_(std::move(file)) {
    assert(list != nullptr);
}

core::HRESULT InfoBaseLock::queryInterface(const core::GUID& riid, void** out) {
    if (out == nullptr) return core::E_POINTER;
    if (riid == core::IUnknown::iid || riid == IInfoBaseLock::iid) {
        addRef();
        *out = static_cast<IInfoBaseLock*>(this);
        return core::S_OK;
    }
    *out = nullptr;
    return core::E_NOINTERFACE;
}

uint32_t InfoBaseLock::addRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t InfoBaseLock::release() {
    // Only the list hands out new references to a holder that nobody else holds, and it does so
    // under its mutex: taking the mutex here first means a count that reaches zero stays zero.
    core::MutexPart& guard = *list_;
    std::unique_lock<core::IMutexImpl> lock(guard.mutex());
    const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left != 0) return left;
    list_->forgetLock(id_, this);
    if (file_) {
        core::URL url;
        try {
            url = file_->url();
        } catch (const core::Exception&) {
        }
        file_ = nullptr;  // closes the file
        if (!url.empty()) {
            try {
                core::current_file_system()->remove(url, nullptr);
            } catch (const core::FileException&) {
                // another process still holds the infobase: its lock file stays
            }
        }
    }
    // The list may go with its last reference, so the mutex is given back before that.
    core::InterfacePtr<core::IUnknown> listHold = std::move(listHold_);
    lock.unlock();
    delete this;
    return 0;
}

}  // namespace korvane

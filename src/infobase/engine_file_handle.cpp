// The handle of one open of an engine file: forwards to the shared copy, closes in the registry.
#include "infobase/engine_file_handle.h"

#include <cassert>
#include <optional>

#include "infobase/shared_engine_file.h"
#include "infobase/url_file_storage.h"
#include "platform/core/exception.h"

namespace korvane {

EngineFileHandle::EngineFileHandle(core::InterfacePtr<IUrlFileStorage> registry,
                                   core::InterfacePtr<ISharedEngineFile> file, core::wstring storageName, int32_t mode,
                                   core::InterfacePtr<IEngineConnection> provider)
    : registry_(std::move(registry)),
      file_(std::move(file)),
      storageName_(std::move(storageName)),
      mode_(mode & storage_mode_sharing_bits),
      provider_(std::move(provider)) {
    assert(registry_ && file_ && provider_);
}

core::wstring EngineFileHandle::path() { return file_->path(); }

uint32_t EngineFileHandle::readAt(uint64_t position, void* buffer, uint32_t count) {
    return file_->readAt(position, buffer, count);
}

void EngineFileHandle::writeAt(uint64_t position, const void* buffer, uint32_t count) {
    checkWritable();
    file_->writeAt(position, buffer, count);
}

void EngineFileHandle::setSize(uint64_t size) {
    checkWritable();
    file_->setSize(size);
}

uint64_t EngineFileHandle::size() { return file_->size(); }

namespace {

// A pass of the data file's files gate for one write-back, taken before the storages' locks and
// left on every path.
class GatePass {
public:
    GatePass(FileEngineStorage* gate, const core::wstring& storageName, const core::wstring& path, bool wait)
        : gate_(gate) {
        if (gate_ != nullptr) gate_->passFilesGate(storageName, path, wait);
    }
    ~GatePass() {
        if (gate_ != nullptr) gate_->leaveFilesGate();
    }
    GatePass(const GatePass&) = delete;
    GatePass& operator=(const GatePass&) = delete;

private:
    FileEngineStorage* gate_;
};

}  // namespace

FileEngineStorage* EngineFileHandle::gate() const { return dynamic_cast<FileEngineStorage*>(provider_.get()); }

void EngineFileHandle::flush() {
    // The gate comes before the copy's lock: a transaction's thread that reads this file meanwhile
    // is never kept out while this write waits for the transaction's end.
    std::optional<GatePass> pass;
    try {
        pass.emplace(gate(), storageName_, file_->path(), true);
    } catch (...) {
        refused_ = true;
        throw;
    }
    try {
        file_->flush(*provider_);
    } catch (...) {
        // The caller hears of it: the close does not write these changes later behind its back.
        if (auto* shared = dynamic_cast<SharedEngineFile*>(file_.get())) shared->noteReportedFailure();
        throw;
    }
}

void EngineFileHandle::checkWritable() {
    if ((mode_ & storage_mode_write) == 0) throw core::FileException(4, file_->path());
}

void EngineFileHandle::finalRelease() {
    // A close that may write the copy back passes the gate first, as a flush does; after a
    // refused write-back of this open it does not wait again, and when the gate is still closed
    // the copy goes unwritten (the refusal was reported by the flush).
    auto* shared = dynamic_cast<SharedEngineFile*>(file_.get());
    auto* registry = dynamic_cast<UrlFileStorage*>(registry_.get());
    std::optional<GatePass> pass;
    bool unwritten = false;
    if (shared != nullptr && registry != nullptr && shared->hasChanges()) {
        try {
            pass.emplace(gate(), storageName_, file_->path(), !refused_);
        } catch (...) {
            unwritten = true;
        }
    }
    try {
        if (unwritten) registry->closeUnwritten(file_->path(), storageName_, mode_, *provider_);
        else registry_->close(file_->path(), storageName_, mode_, *provider_);
    } catch (...) {
        // A close cannot report; callers that must know flush first.
    }
}

}  // namespace korvane

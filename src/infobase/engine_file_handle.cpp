// The handle of one open of an engine file: forwards to the shared copy, closes in the registry.
#include "infobase/engine_file_handle.h"

#include <cassert>

#include "platform/core/exception.h"

namespace korvane {

EngineFileHandle::EngineFileHandle(core::InterfacePtr<IUrlFileStorage> registry,
                                   core::InterfacePtr<ISharedEngineFile> file, core::wstring storageName, int32_t mode,
                                   core::InterfacePtr<IEngineConnection> provider)
    : registry_(std::move(registry)), file_(std::move(file)), storageName_(std::move(storageName)),
      mode_(mode & storage_mode_sharing_bits), provider_(std::move(provider)) {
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

void EngineFileHandle::flush() { file_->flush(*provider_); }

void EngineFileHandle::checkWritable() {
    if ((mode_ & storage_mode_write) == 0) throw core::FileException(4, file_->path());
}

void EngineFileHandle::finalRelease() {
    try {
        registry_->close(file_->path(), storageName_, mode_, *provider_);
    } catch (...) {
        // A close cannot report; callers that must know flush first.
    }
}

}  // namespace korvane

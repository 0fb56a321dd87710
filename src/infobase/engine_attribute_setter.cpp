// The attribute setter of an engine file storage: each property is one write of the provider; a
// modification time also goes to the file's open copy, which would otherwise write its own back.
#include "infobase/engine_attribute_setter.h"

#include <cassert>

namespace korvane {

EngineAttributeSetter::EngineAttributeSetter(core::wstring storageName, std::vector<StorageFileRecord> records,
                                             core::InterfacePtr<IEngineConnection> provider,
                                             core::InterfacePtr<IUrlFileStorage> registry)
    : storageName_(std::move(storageName)),
      records_(std::move(records)),
      provider_(std::move(provider)),
      registry_(std::move(registry)) {
    assert(provider_ && registry_);
}

bool EngineAttributeSetter::setCreationTime(const core::wstring& path, const core::Date& time) {
    const uint64_t ticks = time.ticks();
    provider_->setFileProperty(storageName_, path, file_property_creation, &ticks, sizeof ticks);
    return true;
}

bool EngineAttributeSetter::setModificationTime(const core::wstring& path, const core::Date& time) {
    const uint64_t ticks = time.ticks();
    provider_->setFileProperty(storageName_, path, file_property_modified, &ticks, sizeof ticks);
    // The open copy's time too (its class answers the time setter beside the shared file's table).
    const auto open = registry_->findOpen(path, storageName_, *provider_);
    if (auto times = core::query_interface<ISharedEngineFileTimes>(open.get())) times->setModificationTime(time);
    return true;
}

bool EngineAttributeSetter::setAttributes(const core::wstring& path, uint32_t attributes) {
    provider_->setFileProperty(storageName_, path, file_property_attributes, &attributes, sizeof attributes);
    return true;
}

}  // namespace korvane

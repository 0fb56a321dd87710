// EngineAttributeSetter: sets the times and attributes of the files that a find of an engine file
// storage listed.
#pragma once

#include <vector>

#include "interfaces/engine_connection.h"
#include "interfaces/mounted_storage.h"
#include "interfaces/url_file_storage.h"
#include "platform/core/object.h"

namespace korvane {

class EngineAttributeSetter final : public core::Implements<IStorageAttributeSetter> {
public:
    EngineAttributeSetter(core::wstring storageName, std::vector<StorageFileRecord> records,
                          core::InterfacePtr<IEngineConnection> provider, core::InterfacePtr<IUrlFileStorage> registry);

    bool setCreationTime(const core::wstring& path, const core::Date& time) override;
    bool setModificationTime(const core::wstring& path, const core::Date& time) override;
    bool setAttributes(const core::wstring& path, uint32_t attributes) override;

private:
    const core::wstring storageName_;
    const std::vector<StorageFileRecord> records_;
    core::InterfacePtr<IEngineConnection> provider_;
    core::InterfacePtr<IUrlFileStorage> registry_;
};

}  // namespace korvane

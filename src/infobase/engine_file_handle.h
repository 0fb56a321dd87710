// EngineFileHandle: one open of a file of an engine file storage, over the file's shared copy;
// releasing it ends the open in the open-file registry.
#pragma once

#include "dataaccess/file_engine_storage.h"
#include "interfaces/engine_connection.h"
#include "interfaces/mounted_storage.h"
#include "interfaces/url_file_storage.h"
#include "platform/core/object.h"

namespace korvane {

class EngineFileHandle final : public core::Implements<IStorageFileHandle> {
public:
    // One open of `file` made through `registry` with `mode` in the storage `storageName`.
    EngineFileHandle(core::InterfacePtr<IUrlFileStorage> registry, core::InterfacePtr<ISharedEngineFile> file,
                     core::wstring storageName, int32_t mode, core::InterfacePtr<IEngineConnection> provider);

    core::wstring path() override;
    uint32_t readAt(uint64_t position, void* buffer, uint32_t count) override;
    void writeAt(uint64_t position, const void* buffer, uint32_t count) override;
    void setSize(uint64_t size) override;
    uint64_t size() override;
    void flush() override;

protected:
    void finalRelease() override;

private:
    // Writing needs an open that writes: FileException 4 otherwise.
    void checkWritable();
    // The data file's connection whose files gate a write-back passes first (null for another
    // provider, which has no gate).
    FileEngineStorage* gate() const;

    core::InterfacePtr<IUrlFileStorage> registry_;
    core::InterfacePtr<ISharedEngineFile> file_;
    const core::wstring storageName_;
    const int32_t mode_;
    core::InterfacePtr<IEngineConnection> provider_;
    // A write-back of this open was refused: its close does not wait for the gate again.
    bool refused_ = false;
};

}  // namespace korvane

// EngineFileStorage: the mountable storage whose files are the rows of one files table of a data
// file ("Params", "Config", "ConfigSave", "Files"), reached through the infobase's adapter.
#pragma once

#include <mutex>

#include "infobase/storage_transfer.h"
#include "interfaces/engine_connection.h"
#include "interfaces/engine_file_storage.h"
#include "interfaces/mounted_storage.h"
#include "interfaces/url_file_storage.h"
#include "platform/core/file_system.h"
#include "platform/core/object.h"

namespace korvane {

class EngineFileStorage final : public core::Implements<IMountedStorage, IEngineFileStorageInit, IEngineFileStorageLock,
                                                        IStorageTransfer, core::IFolderWriterLock> {
public:
    static constexpr core::GUID clsid = CLSID_EngineFileStorage;
    ~EngineFileStorage() override;

    void init(const core::wstring& name, const core::wstring& id, const core::wstring& storageName,
              IEngineConnection* provider) override;
    void setWritersLockPath(const std::string& nativePath) override;
    bool tryLockWriters(core::InterfacePtr<core::IUnknown>& out, const core::URL& folder) override;

    void open(core::InterfacePtr<IStorageFileHandle>& out, const core::wstring& path, int32_t mode) override;
    void find(core::InterfacePtr<IStorageAttributeSetter>& out, const core::wstring& folder, const char16_t* mask,
              std::vector<StorageFileRecord>& records) override;
    void createFolder(const core::wstring& path) override;
    void remove(const core::wstring& path, const char16_t* mask) override;
    core::wstring key() override;
    void copy(const core::wstring& from, const core::wstring& to, const core::wstring& targetStorage) override;
    void move(const core::wstring& from, const core::wstring& to, const core::wstring& targetStorage) override;

    IEngineConnection* engineProvider() override;
    core::URL aliasBase() override { return {}; }
    core::wstring storageName() override;
    void transferTo(const core::wstring& from, IMountedStorage& target, const core::wstring& to, bool moving) override;

private:
    // Keeps the names and the data file under the storage's lock (FileException 8 on a second one).
    void setUp(const core::wstring& name, const core::wstring& id, const core::wstring& storageName,
               IEngineConnection* provider);
    // The provider; FileException 8 before init.
    IEngineConnection& provider(const core::wstring& path);
    // The registry of the open files; FileException 8 before init.
    core::InterfacePtr<IUrlFileStorage> registry(const core::wstring& path);
    // A copy or move to the storage of that name: of this data file through the registry, else an
    // alias storage of the name file to file; FileException 2 when neither is known.
    void byName(const core::wstring& from, const core::wstring& to, const core::wstring& targetStorage, bool moving);

    std::mutex mutex_;
    core::wstring name_, id_, storageName_, key_;
    core::InterfacePtr<IEngineConnection> provider_;
    // The open-file registry this storage registered with, held while the storage lives.
    core::InterfacePtr<IUrlFileStorage> registry_;
    std::string writersLockPath_;
};

}  // namespace korvane

// AliasFileStorage: the mountable storage whose files are ordinary files of the platform file
// system under a base folder; AliasFileHandle, one open of such a file over its shared open;
// AliasAttributeSetter, the times and attributes of listed files.
#pragma once

#include <mutex>

#include "infobase/storage_transfer.h"
#include "interfaces/alias_file_storage.h"
#include "interfaces/mounted_storage.h"
#include "platform/core/file_system.h"
#include "platform/core/object.h"

namespace korvane {

class AliasFileStorage final
    : public core::Implements<IMountedStorage, IAliasFileStorageInit, IStorageTransfer, core::IFolderWriterLock> {
public:
    static constexpr core::GUID clsid = CLSID_AliasFileStorage;
    ~AliasFileStorage() override;

    void init(const core::wstring& name, const core::wstring& id, const core::wstring& storageName,
              const core::URL& base) override;

    void open(core::InterfacePtr<IStorageFileHandle>& out, const core::wstring& path, int32_t mode) override;
    void find(core::InterfacePtr<IStorageAttributeSetter>& out, const core::wstring& folder, const char16_t* mask,
              std::vector<StorageFileRecord>& records) override;
    void createFolder(const core::wstring& path) override;
    void remove(const core::wstring& path, const char16_t* mask) override;
    core::wstring key() override;
    void copy(const core::wstring& from, const core::wstring& to, const core::wstring& targetStorage) override;
    void move(const core::wstring& from, const core::wstring& to, const core::wstring& targetStorage) override;

    IEngineConnection* engineProvider() override { return nullptr; }
    core::URL aliasBase() override;
    core::wstring storageName() override;
    void transferTo(const core::wstring& from, IMountedStorage& target, const core::wstring& to, bool moving) override;
    // The writers' lock of the real folder behind a folder of this storage: the disk folder's own
    // lock (core::FolderLock), so that writers through the alias and writers of the real folder
    // keep each other out; a base of another scheme lends that scheme's lock, if it has one.
    bool tryLockWriters(core::InterfacePtr<core::IUnknown>& out, const core::URL& folder) override;

private:
    // The base folder; FileException 8 before init.
    core::URL base(const core::wstring& path);
    void byName(const core::wstring& from, const core::wstring& to, const core::wstring& targetStorage, bool moving);
    // Within alias storages: the registry's copy or move of the real files.
    void betweenAliases(const core::wstring& from, const core::URL& targetBase, const core::wstring& to, bool moving);

    // The alias registry; FileException 8 before init.
    core::InterfacePtr<IUrlFileStorageAliases> registry(const core::wstring& path);

    std::mutex mutex_;
    core::URL base_;
    core::wstring name_, id_, storageName_, key_;
    // The alias registry this storage registered with, held while the storage lives.
    core::InterfacePtr<IUrlFileStorageAliases> registry_;
};

// The real URL of a path inside an alias storage: the base folder combined with it. "." and ".."
// resolve as the platform combines them; a path that would leave the base folder, that is absolute
// or that names a scheme of its own gives FileException 4 (naming the path) before any file is
// touched.
core::URL alias_real_url(const core::URL& base, const core::wstring& path);
// The base folder of an alias storage: the URL normalised, ending with a separator.
core::URL alias_base_folder(const core::URL& base);

class AliasFileHandle final : public core::Implements<IStorageFileHandle> {
public:
    // One open of `file` (the real file `real`) made through `registry` with `mode`.
    AliasFileHandle(core::InterfacePtr<IUrlFileStorageAliases> registry, core::InterfacePtr<ISharedAliasFile> file,
                    core::URL real, int32_t mode);

    core::wstring path() override;
    uint32_t readAt(uint64_t position, void* buffer, uint32_t count) override;
    void writeAt(uint64_t position, const void* buffer, uint32_t count) override;
    void setSize(uint64_t size) override;
    uint64_t size() override;
    void flush() override;

protected:
    void finalRelease() override;

private:
    core::InterfacePtr<IUrlFileStorageAliases> registry_;
    core::InterfacePtr<ISharedAliasFile> file_;
    const core::URL real_;
    const int32_t mode_;
};

class AliasAttributeSetter final : public core::Implements<IStorageAttributeSetter> {
public:
    explicit AliasAttributeSetter(core::URL base);

    bool setCreationTime(const core::wstring& path, const core::Date& time) override;
    bool setModificationTime(const core::wstring& path, const core::Date& time) override;
    bool setAttributes(const core::wstring& path, uint32_t attributes) override;

private:
    core::InterfacePtr<core::IFileIterator> entry(const core::wstring& path);

    const core::URL base_;
};

}  // namespace korvane

// Copies and moves file to file between storages of different kinds.
#include "infobase/storage_transfer.h"

#include <vector>

#include "platform/core/exception.h"

namespace korvane {

namespace {

constexpr uint32_t transfer_step = 8192;

// The listed record of `path`, or FileException 1.
StorageFileRecord record_of(IMountedStorage& storage, const core::wstring& path,
                            core::InterfacePtr<IStorageAttributeSetter>& setter) {
    std::vector<StorageFileRecord> records;
    storage.find(setter, path, nullptr, records);
    if (!setter || records.empty()) throw core::FileException(1, path);
    return records.front();
}

}  // namespace

void transfer_file(IMountedStorage& source, const core::wstring& from, IMountedStorage& target,
                   const core::wstring& to, bool moving) {
    {
        core::InterfacePtr<IStorageFileHandle> in, out;
        source.open(in, from, moving ? storage_mode_read : storage_mode_read | storage_mode_share_read |
                                                               storage_mode_share_write);
        target.open(out, to,
                    moving ? storage_mode_write | storage_mode_create
                           : storage_mode_write | storage_mode_create | storage_mode_share_read |
                                 storage_mode_share_write);
        core::InterfacePtr<IStorageAttributeSetter> unused;
        const StorageFileRecord record = record_of(source, from, unused);
        std::vector<uint8_t> buffer(transfer_step);
        uint64_t total = 0;
        for (;;) {
            const uint32_t n = in->readAt(total, buffer.data(), transfer_step);
            out->writeAt(total, buffer.data(), n);
            total += n;
            if (n < transfer_step) break;
        }
        out->setSize(total);
        in = nullptr;
        out = nullptr;
        core::InterfacePtr<IStorageAttributeSetter> setter;
        record_of(target, to, setter);
        setter->setCreationTime(to, record.creation);
        setter->setModificationTime(to, record.modified);
        setter->setAttributes(to, record.attributes);
    }
    if (moving) source.remove(from, nullptr);
}

}  // namespace korvane

// Copies and moves file to file between storages of different kinds.
#include "infobase/storage_transfer.h"

#include <vector>

#include "platform/core/exception.h"

namespace korvane {

namespace {

// A file moves between two storages through their general open, find and attribute calls, so
// neither needs to know the other's kind. The contents are copied through one buffer of this size,
// then the source's times and attributes are put on the destination, and a move removes the source
// at the very end.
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

uint64_t copy_in_steps(const std::function<uint32_t(uint64_t, void*, uint32_t)>& readAt,
                       const std::function<void(uint64_t, const void*, uint32_t)>& writeAt) {
    std::vector<uint8_t> buffer(transfer_step);
    uint64_t total = 0;
    for (;;) {
        const uint32_t n = readAt(total, buffer.data(), transfer_step);
        writeAt(total, buffer.data(), n);
        total += n;
        // A short read marks the end: 20000 bytes take steps of 8192, 8192 and 3616. A file of
        // exactly 16384 bytes needs a third step that reads and writes 0 bytes.
        if (n < transfer_step) return total;
    }
}

void transfer_file(IMountedStorage& source, const core::wstring& from, IMountedStorage& target, const core::wstring& to,
                   bool moving) {
    {
        core::InterfacePtr<IStorageFileHandle> in, out;
        // A move opens both files without sharing, so that nobody changes the source between its
        // copy and its removal.
        source.open(
            in, from,
            moving ? storage_mode_read : storage_mode_read | storage_mode_share_read | storage_mode_share_write);
        target.open(
            out, to,
            moving ? storage_mode_write | storage_mode_create
                   : storage_mode_write | storage_mode_create | storage_mode_share_read | storage_mode_share_write);
        core::InterfacePtr<IStorageAttributeSetter> unused;
        const StorageFileRecord record = record_of(source, from, unused);
        const uint64_t total =
            copy_in_steps([&](uint64_t at, void* buffer, uint32_t n) { return in->readAt(at, buffer, n); },
                          [&](uint64_t at, const void* buffer, uint32_t n) { out->writeAt(at, buffer, n); });
        out->setSize(total);
        in = nullptr;
        // Both handles are let go before the times are set, since storing pending contents on
        // close could change the modification time again.
        out = nullptr;
        core::InterfacePtr<IStorageAttributeSetter> setter;
        record_of(target, to, setter);
        setter->setCreationTime(to, record.creation);
        setter->setModificationTime(to, record.modified);
        setter->setAttributes(to, record.attributes);
    }
    // An exception in any step above skips this, so a failed move keeps its source.
    if (moving) source.remove(from, nullptr);
}

}  // namespace korvane

// UrlSchemeIterator: walks the records that a find of a mounted storage listed; the times and
// attributes it sets go through the storage's attribute setter.
#pragma once

#include <mutex>
#include <vector>

#include "interfaces/mounted_storage.h"
#include "platform/core/file_system.h"
#include "platform/core/object.h"

namespace korvane {

class UrlSchemeIterator final : public core::Implements<core::IFileIterator> {
  public:
    // `records` is not empty: a find that lists nothing gives no iterator.
    UrlSchemeIterator(core::wstring key, core::InterfacePtr<IStorageAttributeSetter> setter,
                      std::vector<StorageFileRecord> records);

    core::URL url() override;
    core::Date creationTime() override;
    core::Date modificationTime() override;
    uint64_t size() override;
    uint32_t attributes() override;
    bool setCreationTime(const core::Date& time) override;
    bool setModificationTime(const core::Date& time) override;
    bool setAttributes(uint32_t attributes) override;
    bool next() override;

  private:
    // The current record; past the last one, FileException 1.
    const StorageFileRecord& current();

    std::mutex mutex_;
    const core::wstring key_;  // lower case
    core::InterfacePtr<IStorageAttributeSetter> setter_;
    const std::vector<StorageFileRecord> records_;
    size_t index_ = 0;
};

}  // namespace korvane

// UrlSchemeIterator: walks the records that a find of a mounted storage listed; the times and
// attributes it sets go through the storage's attribute setter.
#pragma once

#include <mutex>
#include <vector>

#include "interfaces/mounted_storage.h"
#include "interfaces/url_scheme.h"
#include "platform/core/file_system.h"
#include "platform/core/object.h"

namespace korvane {

class UrlSchemeIterator final : public core::Implements<core::IFileIterator, IUrlSchemeIteratorInit> {
public:
    static constexpr core::GUID clsid = CLSID_UrlSchemeIterator;
    // Empty until init: every record operation fails with FileException 1.
    UrlSchemeIterator() = default;

    bool init(const core::wstring& key, IStorageAttributeSetter* setter,
              const std::vector<StorageFileRecord>& records) override;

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
    core::wstring key_;  // lower case
    core::InterfacePtr<IStorageAttributeSetter> setter_;
    std::vector<StorageFileRecord> records_;
    size_t index_ = 0;
};

}  // namespace korvane

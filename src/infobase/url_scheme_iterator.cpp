// The iterator over the records of a find in a mounted storage.
#include "infobase/url_scheme_iterator.h"

#include "interfaces/url_scheme.h"
#include "platform/core/exception.h"

namespace korvane {

// Walks a copy of the listed records by index, under a mutex. After init the iterator already
// stands on the first record, so a caller reads it before calling next(). The setters pass the
// current record's name to the storage's setter and leave the copy alone, so the getters go on
// returning the values as listed.
bool UrlSchemeIterator::init(const core::wstring& key, IStorageAttributeSetter* setter,
                             const std::vector<StorageFileRecord>& records) {
    std::lock_guard lock(mutex_);
    key_ = key;
    setter_ = core::InterfacePtr<IStorageAttributeSetter>(setter);
    records_ = records;
    index_ = 0;
    return true;
}

// Takes no lock itself: the callers hold mutex_, which is not recursive. The check covers an empty
// list as well as the end.
const StorageFileRecord& UrlSchemeIterator::current() {
    if (index_ >= records_.size()) throw core::FileException(1, core::URL(url_scheme_name, key_ + u"/").text());
    return records_[index_];
}

core::URL UrlSchemeIterator::url() {
    std::lock_guard lock(mutex_);
    return core::URL(url_scheme_name, key_ + u"/" + current().name);
}

core::Date UrlSchemeIterator::creationTime() {
    std::lock_guard lock(mutex_);
    return current().creation;
}

core::Date UrlSchemeIterator::modificationTime() {
    std::lock_guard lock(mutex_);
    return current().modified;
}

uint64_t UrlSchemeIterator::size() {
    std::lock_guard lock(mutex_);
    return current().size;
}

uint32_t UrlSchemeIterator::attributes() {
    std::lock_guard lock(mutex_);
    return current().attributes;
}

bool UrlSchemeIterator::setCreationTime(const core::Date& time) {
    std::lock_guard lock(mutex_);
    return setter_->setCreationTime(current().name, time);
}

bool UrlSchemeIterator::setModificationTime(const core::Date& time) {
    std::lock_guard lock(mutex_);
    return setter_->setModificationTime(current().name, time);
}

bool UrlSchemeIterator::setAttributes(uint32_t attributes) {
    std::lock_guard lock(mutex_);
    return setter_->setAttributes(current().name, attributes);
}

bool UrlSchemeIterator::next() {
    std::lock_guard lock(mutex_);
    // The index stops at the record count, so further calls keep returning false: with two
    // records, next() gives true (index 1), then false (index 2), then false again.
    if (index_ < records_.size()) ++index_;
    return index_ < records_.size();
}

}  // namespace korvane

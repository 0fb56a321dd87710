// DiskFileIterator: walks the entries a find matched; times are the computer's local time, as the
// platform's dates carry no time zone.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <mutex>

#include "platform/core/date.h"
#include "platform/core/disk_file_iterator.h"
#include "platform/core/exception.h"
#include "platform/core/object.h"

namespace core {

namespace {

// A struct tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes
// January 2024. A time that cannot be converted gives a default Date.
Date local_date(int64_t seconds) {
    time_t time = static_cast<time_t>(seconds);
    struct tm parts = {};
    if (localtime_r(&time, &parts) == nullptr) return Date();
    return Date(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// Starts on the first entry, so a caller reads before its first next(). Getters answer from the
// stored entries without looking at the disk again; a setter changes the disk first and its stored
// entry only once that succeeded. Past the end, getters give empty or zero values and setters
// false.
class DiskFileIterator final : public Implements<IFileIterator> {
public:
    // Takes no lock: create_disk_file_iterator calls it before handing the object out.
    void init(std::vector<DiskEntry> entries) { entries_ = std::move(entries); }

    URL url() override {
        std::lock_guard guard(mutex_);
        return current() ? current()->url : URL();
    }
    Date creationTime() override {
        std::lock_guard guard(mutex_);
        return current() && current()->onDisk ? local_date(current()->creationSeconds) : Date();
    }
    Date modificationTime() override {
        std::lock_guard guard(mutex_);
        return current() && current()->onDisk ? local_date(current()->modificationSeconds) : Date();
    }
    uint64_t size() override {
        std::lock_guard guard(mutex_);
        return current() ? current()->size : 0;
    }
    uint32_t attributes() override {
        std::lock_guard guard(mutex_);
        return current() ? current()->attributes : 0;
    }

    // Linux keeps no settable creation time.
    bool setCreationTime(const Date&) override { return false; }

    bool setModificationTime(const Date& time) override {
        std::lock_guard guard(mutex_);
        if (!current() || !current()->onDisk || time.isEmpty()) return false;
        struct tm parts = {};
        parts.tm_year = time.year() - 1900;
        parts.tm_mon = time.month() - 1;
        parts.tm_mday = time.day();
        parts.tm_hour = time.hour();
        parts.tm_min = time.minute();
        parts.tm_sec = time.second();
        // Lets mktime work out whether daylight saving applies on that date; a fixed 0 would shift
        // summer times where it does.
        parts.tm_isdst = -1;
        time_t seconds = mktime(&parts);
        if (seconds == static_cast<time_t>(-1)) return false;
        // The first element is the access time, which UTIME_OMIT leaves alone.
        struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
        if (::utimensat(AT_FDCWD, current()->url.nativePath().c_str(), times, 0) != 0) return false;
        current()->modificationSeconds = seconds;
        return true;
    }

    // Only the read-only bit can be set: it takes away (or gives back) the owner's write right.
    bool setAttributes(uint32_t attributes) override {
        std::lock_guard guard(mutex_);
        if (!current() || !current()->onDisk) return false;
        std::string path = current()->url.nativePath();
        struct stat st = {};
        if (::stat(path.c_str(), &st) != 0) return false;
        mode_t mode = st.st_mode & 07777;
        // Setting the bit clears write for owner, group and others, but clearing it gives back the
        // owner's alone: 0664 becomes 0444, then 0644.
        mode = (attributes & file_attribute_readonly) ? mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
        if (::chmod(path.c_str(), mode) != 0) return false;
        // Whether the entry is a directory comes from the stored entry, never from the caller's
        // bits.
        uint32_t kept = current()->attributes & file_attribute_directory;
        current()->attributes =
            kept | (attributes & file_attribute_readonly) | (kept ? 0u : uint32_t(file_attribute_normal));
        return true;
    }

    // With two entries the first call gives true and the second false; the index then stays at the
    // end.
    bool next() override {
        std::lock_guard guard(mutex_);
        if (index_ < entries_.size()) ++index_;
        return index_ < entries_.size();
    }

private:
    // Callers must already hold mutex_, which is not recursive. Null once the index is past the
    // last entry.
    DiskEntry* current() { return index_ < entries_.size() ? &entries_[index_] : nullptr; }

    std::mutex mutex_;
    std::vector<DiskEntry> entries_;
    size_t index_ = 0;
};

}  // namespace

InterfacePtr<IFileIterator> create_disk_file_iterator(std::vector<DiskEntry> entries) {
    auto* object = new DiskFileIterator();
    InterfacePtr<IFileIterator> result(static_cast<IFileIterator*>(object));
    object->init(std::move(entries));
    return result;
}

}  // namespace core

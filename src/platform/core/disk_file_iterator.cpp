// Finding disk entries by mask, and the iterator over what was found.
#include "platform/core/disk_file_iterator.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/core/case_fold.h"
#include "platform/core/disk_file.h"
#include "platform/core/exception.h"

namespace core {

namespace {

namespace fs = std::filesystem;

// False when the path names nothing (an entry removed since it was listed); any other failure
// is an error, never a missing entry: a commit that moves every staged file would pass one by.
bool entry_of(const std::string& path, const URL& url, DiskEntry& out) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        throw FileException(file_error_code(errno, path), url.text());
    }
    out.url = url;
    out.creationSeconds = st.st_ctim.tv_sec;
    out.modificationSeconds = st.st_mtim.tv_sec;
    out.modificationNanoseconds = static_cast<uint32_t>(st.st_mtim.tv_nsec);
    out.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    out.attributes = S_ISDIR(st.st_mode) ? file_attribute_directory : file_attribute_normal;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) out.attributes |= file_attribute_readonly;
    return true;
}

}  // namespace

bool wide_file_name(const std::string& name, wstring& out) {
    try {
        out = from_utf8(name);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool match_file_mask(wstring_view name, wstring_view mask) {
    // Iterative wildcard match with one backtracking point for the last "*".
    size_t n = 0, m = 0, starMask = wstring_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == u'?' || fold_char(mask[m]) == fold_char(name[n]))) {
            ++m;
            ++n;
        } else if (starMask != wstring_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

std::vector<DiskEntry> find_disk_entries(const URL& url, const char16_t* mask) {
    std::vector<DiskEntry> entries;
    std::string path = url.nativePath();
    if (mask == nullptr || *mask == 0) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        DiskEntry entry;
        if (!path.empty() && entry_of(path, url, entry)) entries.push_back(std::move(entry));
        return entries;
    }
    if (path.empty()) path = ".";
    URL folder = url;
    if (!folder.path().empty() && !folder.endsWithSeparator()) folder = URL(url.scheme(), url.path() + u"/");
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    // A folder that is not there has nothing to list; one that cannot be read (an I/O error, a
    // loop of links) is an error, never an empty folder: a commit that moves "every staged file"
    // would otherwise move none and report success.
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return entries;
    if (ec) throw FileException(file_error_code(ec.value(), path), folder.text());
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        wstring name;
        if (!wide_file_name(it->path().filename().string(), name) || !match_file_mask(name, mask)) continue;
        DiskEntry entry;
        URL entryUrl = folder.isRelative() && folder.path().empty() ? URL::parse(name, false)
                                                                    : URL(folder.scheme(), folder.path() + name);
        if (entry_of(it->path().string(), entryUrl, entry)) entries.push_back(std::move(entry));
    }
    if (ec) throw FileException(file_error_code(ec.value(), path), folder.text());
    std::sort(entries.begin(), entries.end(),
              [](const DiskEntry& a, const DiskEntry& b) { return a.url.path() < b.url.path(); });
    return entries;
}

}  // namespace core

// The files of data-file storages as files of the platform's file system. An open works on a copy
// of the file's content in memory; a writing open hands its content to the storage as one change
// when it is flushed or closed, so that a process that dies during a save leaves the old content.
#include "infobase/data_file_storage_scheme.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "infobase/infobase_names.h"
#include "interfaces/engine_connection.h"
#include "platform/core/case_fold.h"
#include "platform/core/disk_file_iterator.h"
#include "platform/core/exception.h"
#include "platform/core/object.h"
#include "platform/core/scheme_base.h"

namespace korvane {

namespace {

// Resolves a URL path such as F1/name by finding F1 in a table of mounts and passing the rest to
// that mount's engine connection as a file name. An open reads the stored content into a memory
// file and enters itself in a sharing table; reads and writes then touch only that memory. Changed
// content goes back in one call from flush, which the destructor also runs before it takes the
// open out of the sharing table. One mutex guards both tables and is not held while the connection
// reads or writes files.
struct Mount {
    core::InterfacePtr<IEngineConnection> connection;
    core::wstring storageName;
};

// The sharing state of the opens of one stored file within this process.
struct OpenCounts {
    // Each field counts opens, so closing one leaves the limits of the others in force. The refuse
    // counters hold opens that came without the matching share flag: a read that shares only reads
    // adds 1 to readers and 1 to refuseWriters.
    int readers = 0, writers = 0, refuseReaders = 0, refuseWriters = 0;
};

class Scheme;

// One open of a stored file: a memory copy of the content, written back when it changed.
class StoredFile final : public core::Implements<core::IFile> {
  public:
    StoredFile(core::InterfacePtr<IDataFileStorageScheme> scheme, Mount mount, core::wstring name, core::URL url, int mode,
               core::InterfacePtr<core::IFile> content)
        : scheme_(std::move(scheme)), mount_(std::move(mount)), name_(std::move(name)), url_(std::move(url)),
          mode_(mode), content_(std::move(content)) {}
    ~StoredFile() override;

    void getURL(core::URL& out) override { out = url_; }
    uint32_t read(void* buffer, uint32_t count) override { return content_->read(buffer, count); }
    void write(const void* buffer, uint32_t count) override {
        // Together with the same test in setEndOfFile, this keeps dirty_ false for an open without
        // write access, so its flush and close send nothing to the storage.
        if ((mode_ & core::open_write) == 0) throw core::FileException(7, url_.text());
        content_->write(buffer, count);
        dirty_ = true;
    }
    void flush() override;
    uint64_t seek(int64_t offset, int origin) override { return content_->seek(offset, origin); }
    void setEndOfFile() override {
        if ((mode_ & core::open_write) == 0) throw core::FileException(7, url_.text());
        content_->setEndOfFile();
        dirty_ = true;
    }

  private:
    // Keeps the scheme alive until the destructor has called closed on it. The scheme stores no
    // pointer to its files, so no reference cycle forms.
    core::InterfacePtr<IDataFileStorageScheme> scheme_;
    // A copy of the table entry, so that a flush needs no lookup and does not depend on the URL
    // still being mounted.
    Mount mount_;
    core::wstring name_;
    core::URL url_;
    int mode_;
    core::InterfacePtr<core::IFile> content_;
    bool dirty_ = false;
};

// Ids are not handed out again after an unmount, so an old URL raises FileException 2 instead of
// reaching another storage.
std::atomic<uint64_t> next_mount{1};

class Scheme final : public core::Implements<IDataFileStorageScheme> {
  public:
    core::wstring schemeName() override { return base_.schemeName(); }
    core::wstring createURLString(const core::wstring& path) override {
        return base_.createURLString(path);
    }
    bool parseURL(const core::wstring& text, core::URL& out) override { return base_.parseURL(text, out); }
    void normalizeURL(core::URL& url) override { base_.normalizeURL(url); }
    bool equal(const core::URL& a, const core::URL& b) override { return base_.equal(a, b); }
    core::wstring escape(const core::wstring& text) override { return base_.escape(text); }

    void open(core::InterfacePtr<core::IFile>& out, const core::URL& url, int mode) override {
        out = nullptr;
        auto [mount, name] = resolve(url);
        if (name.empty()) throw core::FileException(4, url.text());
        const bool write = (mode & core::open_write) != 0;
        // Writing without reading implies creation. For a missing file, mode 26 (read, write,
        // create) creates it, while 24 (read, write) raises FileException 1.
        const bool create = (mode & core::open_create) != 0 || (write && (mode & core::open_read) == 0);
        StoredFileContent stored;
        const bool exists = mount.connection->readFile(mount.storageName, name, stored);
        if (!exists && !create) throw core::FileException(1, url.text());
        const core::wstring key = key_of(url);
        {
            // The test and the increments share one lock, so two competing opens cannot both pass
            // before either is counted.
            std::lock_guard lock(mutex_);
            OpenCounts& counts = opens_[key];
            const bool read = (mode & core::open_read) != 0;
            // The first two tests apply the limits of earlier opens, the last two this open's own
            // limits. After one open in mode 264 (read, sharing reads) refuseWriters is 1: a
            // second 264 passes, but a 24 (read, write) gets FileException 5.
            if ((read && counts.refuseReaders) || (write && counts.refuseWriters) ||
                (!(mode & core::open_share_read) && counts.readers) ||
                (!(mode & core::open_share_write) && counts.writers)) {
                if (counts.readers + counts.writers == 0) opens_.erase(key);
                throw core::FileException(5, url.text());
            }
            counts.readers += read;
            counts.writers += write;
            counts.refuseReaders += !(mode & core::open_share_read);
            counts.refuseWriters += !(mode & core::open_share_write);
        }
        // Existing content is kept even when the mode allows creation. The bytes bypass
        // StoredFile::write, so a new open starts with dirty_ false.
        core::InterfacePtr<core::IFile> content = core::create_memory_file();
        if (exists && stored.data && !stored.data->empty())
            content->write(stored.data->data(), static_cast<uint32_t>(stored.data->size()));
        // The fill leaves the position at the end; without this rewind the first read would find
        // no data.
        content->seek(0, core::seek_begin);
        // A new file is entered in the storage at once, because an open that writes nothing stays
        // clean and its flush would not create it.
        if (!exists) mount.connection->createFile(mount.storageName, name);
        out = core::InterfacePtr<core::IFile>(
            new StoredFile(core::InterfacePtr<IDataFileStorageScheme>(this), mount, name, url, mode, std::move(content)));
    }

    // Reverses the increments of open, so it needs the same URL and mode. The entry goes once all
    // four counts are back to 0.
    void closed(const core::URL& url, int mode) {
        std::lock_guard lock(mutex_);
        auto it = opens_.find(key_of(url));
        if (it == opens_.end()) return;
        OpenCounts& counts = it->second;
        counts.readers -= (mode & core::open_read) != 0;
        counts.writers -= (mode & core::open_write) != 0;
        counts.refuseReaders -= !(mode & core::open_share_read);
        counts.refuseWriters -= !(mode & core::open_share_write);
        if (counts.readers + counts.writers + counts.refuseReaders + counts.refuseWriters == 0)
            opens_.erase(it);
    }

    // A non-empty mask takes precedence over the name in the URL. When nothing matches, out stays
    // null, so callers must test it.
    void find(core::InterfacePtr<core::IFileIterator>& out, const core::URL& folder,
              const char16_t* mask) override {
        out = nullptr;
        auto [mount, name] = resolve(folder);
        std::vector<StoredFileEntry> files;
        mount.connection->listFiles(mount.storageName, mask && *mask ? core::wstring(mask) : name,
                                    files);
        std::vector<core::DiskEntry> entries;
        const core::URL base = folder.endsWithSeparator() ? folder : folder.folder();
        for (const StoredFileEntry& file : files) {
            core::DiskEntry entry;
            entry.url = base.combine(file.name);
            entry.size = file.size;
            entry.attributes = core::file_attribute_normal;
            entry.onDisk = false;
            entries.push_back(std::move(entry));
        }
        if (!entries.empty()) out = core::create_disk_file_iterator(std::move(entries));
    }

    void createFolder(const core::URL& url) override { throw core::FileException(8, url.text()); }

    void remove(const core::URL& url, const char16_t* mask) override {
        auto [mount, name] = resolve(url);
        const core::wstring pattern = mask && *mask ? core::wstring(mask) : name;
        // An empty pattern, from a bare mount URL without a mask, is rejected before it can reach
        // deleteFiles.
        if (pattern.empty()) throw core::FileException(4, url.text());
        mount.connection->deleteFiles(mount.storageName, pattern, {});
    }

    void copy(const core::URL& from, const core::URL& to) override {
        auto [source, sourceName] = resolve(from);
        auto [target, targetName] = resolve(to);
        // The source's connection does the whole copy; the target mount supplies only its storage
        // name. An unmounted target has already raised FileException 2 by now.
        source.connection->copyFile(source.storageName, sourceName, target.storageName, targetName);
    }

    void move(const core::URL& from, const core::URL& to) override {
        auto [source, sourceName] = resolve(from);
        auto [target, targetName] = resolve(to);
        source.connection->moveFile(source.storageName, sourceName, target.storageName, targetName);
    }

    // The first mount of the process gets the path F1/. Mounting one storage twice gives two ids,
    // and their opens are counted apart because the sharing key begins with the id.
    core::URL mount(IEngineConnection* connection, const core::wstring& storageName) override {
        const core::wstring id = u"F" + core::ascii_to_wide(std::to_string(next_mount++));
        std::lock_guard lock(mutex_);
        mounts_[id] = Mount{core::InterfacePtr<IEngineConnection>(connection), storageName};
        return core::URL(scheme_data_file_storage, id + u"/");
    }

    // Only the part before the first separator matters, so a URL of a file inside the mount works
    // too. An unknown id is ignored.
    void unmount(const core::URL& url) override {
        const core::wstring& path = url.path();
        const core::wstring id = path.substr(0, path.find_first_of(u"/\\"));
        std::lock_guard lock(mutex_);
        mounts_.erase(id);
    }

  private:
    // The mount and the file name of a URL "k5srvr://F<n>/<name>"; FileException 2 for a URL of
    // no mount.
    std::pair<Mount, core::wstring> resolve(const core::URL& url) {
        // The path F3/a/b gives the id F3 and the name a/b; F3 alone gives an empty name. Callers
        // must not hold mutex_, which is locked below and is not recursive.
        const core::wstring& path = url.path();
        const size_t slash = path.find_first_of(u"/\\");
        const core::wstring id = path.substr(0, slash);
        const core::wstring name = slash == core::wstring::npos ? core::wstring() : path.substr(slash + 1);
        std::lock_guard lock(mutex_);
        auto it = mounts_.find(id);
        if (it == mounts_.end()) throw core::FileException(2, url.text());
        return {it->second, name};
    }
    // Names that differ only in letter case share one set of counts: F1/Abc and F1/ABC both become
    // f1/abc.
    static core::wstring key_of(const core::URL& url) { return core::to_lower(url.path()); }

    core::SchemeBase base_{scheme_data_file_storage};
    std::mutex mutex_;
    std::map<core::wstring, Mount> mounts_;
    std::map<core::wstring, OpenCounts> opens_;
};

void StoredFile::flush() {
    if (!dirty_) return;
    // The position is put back after the whole content is read, so a flush between two writes does
    // not move the caller.
    const uint64_t here = content_->position();
    const uint64_t size = content_->size();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    content_->seek(0, core::seek_begin);
    if (size > 0) content_->read(bytes.data(), static_cast<uint32_t>(size));
    content_->seek(static_cast<int64_t>(here), core::seek_begin);
    // This runs for a size of 0 too, so a file cut to nothing is stored as empty.
    mount_.connection->setFileProperty(mount_.storageName, name_, file_property_content,
                                       bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Cleared only once the call has returned: if it throws, the next flush or the destructor
    // tries again.
    dirty_ = false;
}

StoredFile::~StoredFile() {
    try {
        flush();
    } catch (...) {
        // A close cannot report; callers that must know flush first.
    }
    // Runs after the flush, so an open that this one kept out is admitted only when the content
    // has been handed over, and outside the try, so a failed flush still frees the counts. The
    // cast holds because Scheme::open creates these files and passes itself.
    static_cast<Scheme*>(scheme_.get())->closed(url_, mode_);
}

std::mutex scheme_mutex;

}  // namespace

core::InterfacePtr<IDataFileStorageScheme> data_file_storage_scheme() {
    // Held over both lookup and registration, so two first callers cannot each register a scheme
    // and split the mounts between them.
    std::lock_guard lock(scheme_mutex);
    core::IFileSystem* fileSystem = core::current_file_system();
    core::InterfacePtr<core::IFileSystemScheme> registered = fileSystem->getScheme(scheme_data_file_storage);
    core::InterfacePtr<IDataFileStorageScheme> scheme;
    if (registered) registered->queryInterface(IDataFileStorageScheme::iid, scheme.putVoid());
    if (scheme) return scheme;
    scheme = core::InterfacePtr<IDataFileStorageScheme>(new Scheme());
    fileSystem->registerScheme(scheme_data_file_storage, scheme.get());
    return scheme;
}

}  // namespace korvane

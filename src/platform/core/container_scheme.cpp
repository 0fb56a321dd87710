// ContainerScheme: the mount table of "k5stg" and the file operations on container streams.
#include "platform/core/container_scheme.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/core/case_fold.h"
#include "platform/core/disk_file_iterator.h"
#include "platform/core/exception.h"
#include "platform/core/object.h"
#include "platform/core/scheme_base.h"
#include "platform/core/storage_exception.h"

namespace core {

namespace {

// Mount numbers only go up within a process, so the URL of an unmounted container does not come to
// name one mounted later. It is atomic because `mount` takes its number before it locks the table.
std::atomic<uint64_t> next_mount{1};

// Serves URLs of the form key/stream: the key picks a container in `mounts_`, the rest names a
// stream in it. Operations take their own reference to the container through `resolve` and then
// work without `mutex_`, so slow file work does not hold up the table, and an `unmount` meanwhile
// does not destroy a container in use.
class ContainerScheme final : public Implements<IContainerScheme> {
public:
    wstring schemeName() override { return base_.schemeName(); }
    wstring createURLString(const wstring& path) override { return base_.createURLString(path); }
    bool parseURL(const wstring& text, URL& out) override { return base_.parseURL(text, out); }
    void normalizeURL(URL& url) override { base_.normalizeURL(url); }
    bool equal(const URL& a, const URL& b) override { return base_.equal(a, b); }
    wstring escape(const wstring& text) override { return base_.escape(text); }

    void open(InterfacePtr<IFile>& out, const URL& url, int mode) override {
        out = nullptr;
        auto [container, name] = resolve(url);
        if (name.empty()) throw FileException(4, url.text());  // the folder itself
        bool write = (mode & open_write) != 0;
        // The same rule as in `openStream`: writing alone creates, reading and writing together
        // creates only with `open_create`.
        bool create = (mode & open_create) != 0 || (write && (mode & open_read) == 0);
        // Reports a missing stream as FileException 1, as a file error, before `openStream` would
        // throw its StorageException.
        if (!create && container->streamSize(name) < 0) throw FileException(1, url.text());
        container->openStream(out, name, mode);
    }

    void find(InterfacePtr<IFileIterator>& out, const URL& folder, const char16_t* mask) override {
        out = nullptr;
        auto [container, name] = resolve(folder);
        std::vector<DiskEntry> entries;
        URL base = folderOf(folder, name, mask);
        // Without a mask the URL itself is described: the root as a directory, a stream with its
        // size. A missing stream gives no entry, and `out` stays null.
        if (mask == nullptr || *mask == 0) {
            if (name.empty()) {
                entries.push_back(entry(folder, 0, file_attribute_directory));
            } else if (int64_t size = container->streamSize(name); size >= 0) {
                entries.push_back(entry(folder, static_cast<uint64_t>(size), file_attribute_normal));
            }
        } else {
            for (const wstring& stream : container->findStreams(mask)) {
                int64_t size = container->streamSize(stream);
                if (size < 0) continue;  // removed by another process meanwhile
                entries.push_back(entry(URL(base.scheme(), base.path() + stream), static_cast<uint64_t>(size),
                                        file_attribute_normal));
            }
        }
        if (!entries.empty()) out = create_disk_file_iterator(std::move(entries));
    }

    // The folder is flat: its root exists while the container is mounted.
    void createFolder(const URL& url) override {
        auto [container, name] = resolve(url);
        if (!name.empty()) throw FileException(4, url.text());
    }

    void remove(const URL& url, const char16_t* mask) override {
        auto [container, name] = resolve(url);
        if (mask != nullptr && *mask != 0) {
            // The names are a separate list, so removing streams does not disturb the loop. Each
            // removal is its own change of the container: a failure midway leaves the earlier
            // streams removed.
            for (const wstring& stream : container->findStreams(mask)) container->removeStream(stream);
            return;
        }
        // Removing the root empties the container but leaves it mounted.
        if (name.empty()) {
            for (const wstring& stream : container->findStreams(u"*")) container->removeStream(stream);
            return;
        }
        container->removeStream(name);
    }

    void copy(const URL& from, const URL& to) override {
        InterfacePtr<IFile> source, target;
        open(source, from, open_read | open_share_read);
        open(target, to, open_read | open_write | open_create);
        // Opening keeps the bytes of an existing target, so it is cut to zero first; otherwise a
        // shorter source would leave the old tail. The source stream holds its own copy of its
        // bytes, so this cut does not reach it even when both URLs name one stream.
        target->seek(0, seek_begin);
        target->setEndOfFile();
        copy_file(source.get(), target.get());
        // A stream's destructor swallows write-back failures; flushing here lets the caller, and
        // `move`, see them.
        target->flush();
    }

    void move(const URL& from, const URL& to) override {
        auto [source, sourceName] = resolve(from);
        auto [target, targetName] = resolve(to);
        if (sourceName.empty() || targetName.empty()) throw FileException(4, from.text());
        // Within one mounted container a rename is a single change, and it replaces a stream that
        // already has the new name.
        if (source == target) {
            if (!source->renameStream(sourceName, targetName)) throw FileException(1, from.text());
            return;
        }
        copy(from, to);
        // Comes last, so a failed copy leaves the source in place; if this removal fails, the
        // stream exists in both containers.
        source->removeStream(sourceName);
    }

    URL mount(IFile* file, uint32_t, uint32_t) override {
        if (file == nullptr) return URL();
        InterfacePtr<IContainerFile> container = create_container_file();
        try {
            // An empty file becomes a new container; one with contents must already hold a valid
            // container.
            if (file->size() == 0) {
                container->create(file, 1, 512);
            } else {
                container->attach(file, 1);
            }
        } catch (const Exception&) {
            return URL();  // not a container: the caller reports the failure with the file's URL
        }
        // The first mount gets the key "m1" and the path "m1/". The letter is lower case because
        // `keyOf` folds the key before each lookup.
        wstring key = u"m" + ascii_to_wide(std::to_string(next_mount++));
        std::lock_guard guard(mutex_);
        mounts_[key] = container;
        return URL(container_scheme_name, key + u"/");
    }

    InterfacePtr<IContainerFile> mountedContainer(const URL& url) override {
        std::lock_guard guard(mutex_);
        auto it = mounts_.find(keyOf(url));
        return it == mounts_.end() ? nullptr : it->second;
    }

    void unmount(const URL& url) override {
        // Locals are destroyed in reverse order, so being declared before `guard` makes this
        // reference go after the mutex is released. Streams still open keep the container alive
        // through their own references.
        InterfacePtr<IContainerFile> released;  // outside the lock
        std::lock_guard guard(mutex_);
        auto it = mounts_.find(keyOf(url));
        if (it == mounts_.end()) return;
        released = std::move(it->second);
        mounts_.erase(it);
    }

protected:
    void* findInterface(const GUID& riid) override {
        if (riid == IFileSystemScheme::iid) return static_cast<IFileSystemScheme*>(this);
        return Implements::findInterface(riid);
    }

private:
    static DiskEntry entry(const URL& url, uint64_t size, uint32_t attributes) {
        DiskEntry e;
        e.url = url;
        e.size = size;
        e.attributes = attributes;
        e.onDisk = false;
        return e;
    }

    // The URL that found streams are named under: the folder, ending in a separator.
    static URL folderOf(const URL& folder, const wstring& name, const char16_t* mask) {
        // The separator keeps key and name apart: "m1" with stream "a" must give "m1/a", not
        // "m1a".
        if (mask == nullptr || *mask == 0 || !name.empty() || folder.endsWithSeparator()) return folder;
        return URL(folder.scheme(), folder.path() + u"/");
    }

    static wstring keyOf(const URL& url) {
        wstring path = url.normalized().path();
        size_t cut = path.find(u'/');
        return to_lower(cut == wstring::npos ? path : path.substr(0, cut));
    }

    // The mounted container of a URL and the stream name inside it ("" for the folder itself).
    std::pair<InterfacePtr<IContainerFile>, wstring> resolve(const URL& url) {
        if (url.scheme() != container_scheme_name) throw FileException(8, url.text());
        wstring path = url.normalized().path();
        // Only the first separator divides: "m1/a/b" names the stream "a/b", "m1/a/" names "a",
        // and both "m1" and "m1/" give an empty name.
        size_t cut = path.find(u'/');
        wstring name = cut == wstring::npos ? wstring() : path.substr(cut + 1);
        if (!name.empty() && name.back() == u'/') name.pop_back();
        // Locks `mutex_`, which is not recursive, so `resolve` must not be called with it held.
        InterfacePtr<IContainerFile> container = mountedContainer(url);
        if (!container) throw FileException(2, url.text());
        return {container, name};
    }

    SchemeBase base_{container_scheme_name};
    std::mutex mutex_;
    std::map<wstring, InterfacePtr<IContainerFile>> mounts_;
};

}  // namespace

InterfacePtr<IContainerScheme> create_container_scheme() { return make_object<ContainerScheme, IContainerScheme>(); }

HRESULT create_container_scheme_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<ContainerScheme>(outer, riid, out);
}

}  // namespace core

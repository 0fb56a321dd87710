// FileSystem: the process's IFileSystem. "file" and relative URLs reach the disk; other schemes go to
// the scheme object registered under their name.
#include "platform/core/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/core/case_fold.h"
#include "platform/core/disk_file.h"
#include "platform/core/disk_file_iterator.h"
#include "platform/core/exception.h"
#include "platform/core/file_scheme.h"
#include "platform/core/file_share_lock.h"
#include "platform/core/object.h"
#include "platform/core/scom_process.h"

namespace core {

namespace {

namespace fs = std::filesystem;

std::string strip_trailing_separators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The first file under a folder (or the file itself) that some open holds, or an empty string.
std::string first_file_in_use(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec))) {
        return FileShareLock::inUse(path) ? path : std::string();
    }
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        const bool folderEntry = it->is_directory(ec);
        if (ec == std::errc::no_such_file_or_directory) {
            ec.clear();  // removed since it was listed
            continue;
        }
        if (ec || folderEntry) continue;
        if (FileShareLock::inUse(it->path().string())) return it->path().string();
    }
    // A folder that cannot be listed is not taken as one that nobody uses.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw FileException(file_error_code(ec.value(), path), URL::fromNativePath(path).text());
    return {};
}

void remove_disk_path(const URL& url) {
    std::string path = strip_trailing_separators(url.nativePath());
    if (path.empty()) throw FileException(3, url.text());
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return;  // nothing to remove
        throw FileException(file_error_code(errno, path), url.text());
    }
    std::string busy = first_file_in_use(path);
    if (!busy.empty()) throw FileException(4, URL::fromNativePath(busy).text());
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) throw FileException(file_error_code(ec.value(), path), url.text());
}

void remove_disk_by_mask(const URL& url, wstring_view mask) {
    std::string folder = strip_trailing_separators(url.nativePath());
    if (folder.empty()) folder = ".";
    std::error_code ec;
    std::vector<fs::path> matching;
    fs::directory_iterator it(folder, ec);
    // A folder that is not there has nothing to remove; one that cannot be listed is an error,
    // never an empty folder: the files it holds would be reported gone.
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const bool folderEntry = it->is_directory(ec);
        if (ec == std::errc::no_such_file_or_directory) {
            ec.clear();  // removed since it was listed
            continue;
        }
        if (ec) break;
        if (folderEntry) continue;
        wstring name;
        if (wide_file_name(it->path().filename().string(), name) && match_file_mask(name, mask))
            matching.push_back(it->path());
    }
    if (ec) throw FileException(file_error_code(ec.value(), folder), url.text());
    // Files that another open holds stay; the others go, and the first busy one is reported.
    std::string busy;
    for (const fs::path& file : matching) {
        if (FileShareLock::inUse(file.string())) {
            if (busy.empty()) busy = file.string();
            continue;
        }
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
            throw FileException(file_error_code(errno, file.string()), URL::fromNativePath(file.string()).text());
        }
    }
    if (!busy.empty()) throw FileException(4, URL::fromNativePath(busy).text());
}

void create_disk_folder(const URL& url) {
    std::string path = strip_trailing_separators(url.nativePath());
    if (path.empty()) throw FileException(3, url.text());
    std::error_code ec;
    // A symbolic link to a folder not made yet (a folder kept on another disk) stands for that
    // folder: the folder it names is made, and the link stays.
    for (int depth = 0; depth < 40 && fs::is_symlink(fs::symlink_status(path, ec)) && !ec; ++depth) {
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        fs::path from = fs::weakly_canonical(fs::path(path).parent_path(), ec);
        if (ec) from = fs::path(path).parent_path();
        path = strip_trailing_separators((target.is_absolute() ? target : from / target).lexically_normal().string());
    }
    ec.clear();
    fs::create_directories(path, ec);
    if (ec) {
        int code =
            ec == std::errc::file_exists || ec == std::errc::not_a_directory ? 7 : file_error_code(ec.value(), path);
        throw FileException(code, url.text());
    }
    if (!fs::is_directory(path, ec)) throw FileException(7, url.text());
}

bool is_disk(const URL& url) { return url.isRelative() || url.isFile(); }

// The schemes registered with the file system, by name folded to one case.
struct SchemeTable {
    std::mutex mutex;
    std::map<wstring, InterfacePtr<IFileSystemScheme>> schemes;
};

SchemeTable& scheme_table() {
    // Never destroyed: schemes may be looked up by other statics' destructors at exit.
    static SchemeTable* table = [] {
        auto* made = new SchemeTable();
        made->schemes[u"file"] = create_file_scheme();
        return made;
    }();
    return *table;
}

class FileSystem final : public Implements<IFileSystem> {
public:
    void registerScheme(const wstring& name, IFileSystemScheme* scheme) override {
        InterfacePtr<IFileSystemScheme> previous;  // released outside the lock
        SchemeTable& table = scheme_table();
        std::lock_guard guard(table.mutex);
        InterfacePtr<IFileSystemScheme>& slot = table.schemes[to_lower(name)];
        previous = std::move(slot);
        slot = InterfacePtr<IFileSystemScheme>(scheme);
        if (!slot) table.schemes.erase(to_lower(name));
    }

    void revokeScheme(const wstring& name) override {
        InterfacePtr<IFileSystemScheme> previous;
        SchemeTable& table = scheme_table();
        std::lock_guard guard(table.mutex);
        auto it = table.schemes.find(to_lower(name));
        if (it == table.schemes.end()) return;
        previous = std::move(it->second);
        table.schemes.erase(it);
    }

    InterfacePtr<IFileSystemScheme> getScheme(const wstring& name) override {
        SchemeTable& table = scheme_table();
        std::lock_guard guard(table.mutex);
        auto it = table.schemes.find(to_lower(name));
        return it == table.schemes.end() ? nullptr : it->second;
    }

    void open(InterfacePtr<IFile>& out, const URL& url, int mode) override {
        out = nullptr;
        if (is_disk(url)) {
            out = open_disk_file(url, mode);
            return;
        }
        schemeOf(url)->open(out, url, mode);
    }

    void find(InterfacePtr<IFileIterator>& out, const URL& url, const char16_t* mask) override {
        out = nullptr;
        if (!is_disk(url)) {
            schemeOf(url)->find(out, url, mask);
            return;
        }
        std::vector<DiskEntry> entries = find_disk_entries(url, mask);
        if (!entries.empty()) out = create_disk_file_iterator(std::move(entries));
    }

    void createFolder(const URL& url) override {
        if (!is_disk(url)) return schemeOf(url)->createFolder(url);
        create_disk_folder(url);
    }

    void remove(const URL& url, const char16_t* mask) override {
        if (!is_disk(url)) return schemeOf(url)->remove(url, mask);
        if (mask == nullptr || *mask == 0) return remove_disk_path(url);
        remove_disk_by_mask(url, mask);
    }

    void copy(const URL& from, const URL& to) override {
        if (!is_disk(from) && sameScheme(from, to)) return schemeOf(from)->copy(from, to);
        copyThroughFiles(from, to);
    }

    void move(const URL& from, const URL& to) override {
        if (!is_disk(from) && sameScheme(from, to)) return schemeOf(from)->move(from, to);
        if (is_disk(from) && is_disk(to) && moveOnDisk(from, to)) return;
        copyThroughFiles(from, to);
        remove(from, nullptr);
    }

private:
    InterfacePtr<IFileSystemScheme> schemeOf(const URL& url) {
        InterfacePtr<IFileSystemScheme> scheme = getScheme(url.scheme());
        if (!scheme) throw FileException(8, url.text());
        return scheme;
    }

    static bool sameScheme(const URL& a, const URL& b) { return a.scheme() == b.scheme(); }

    // A disk destination is replaced whole (a kill leaves the old or the new file); one that is
    // no single-named regular file is written in place. Either way a file that someone uses is
    // never overwritten.
    void copyThroughFiles(const URL& from, const URL& to) {
        InterfacePtr<IFile> source, target;
        open(source, from, open_read | open_share_read);
        if (is_disk(to)) {
            const std::string path = strip_trailing_separators(to.nativePath());
            if (path.empty()) throw FileException(3, to.text());
            if (copy_whole(source.get(), path, to)) return;
            // A named pipe or a device is written through as it is.
            if (auto stream = open_stream_at(path, to)) {
                copy_file(source.get(), stream.get());
                stream->flush();
                return;
            }
        }
        open(target, to, open_read | open_write | open_create);
        target->seek(0, seek_begin);
        target->setEndOfFile();
        copy_file(source.get(), target.get());
        target->flush();
    }

    // Renames within the disk; false when the two lie on different file systems.
    static bool moveOnDisk(const URL& from, const URL& to) {
        std::string source = strip_trailing_separators(from.nativePath());
        std::string target = strip_trailing_separators(to.nativePath());
        if (source.empty()) throw FileException(3, from.text());
        if (target.empty()) throw FileException(3, to.text());
        struct stat st = {};
        if (::lstat(source.c_str(), &st) != 0) throw FileException(file_error_code(errno, source), from.text());
        // Replacing a file that another open holds would leave that open on a file nobody sees.
        if (FileShareLock::inUse(target)) throw FileException(5, to.text());
        if (::rename(source.c_str(), target.c_str()) == 0) {
            // The move is kept only once both folders' entries are on the disk.
            flush_folder(target);
            if (std::filesystem::path(source).parent_path() != std::filesystem::path(target).parent_path())
                flush_folder(source);
            return true;
        }
        if (errno == EXDEV && !S_ISDIR(st.st_mode)) return false;
        int error = errno;
        int code = error == ENOENT ? 2 : file_error_code(error, target);
        throw FileException(code, error == ENOENT ? to.text() : from.text());
    }
};

}  // namespace

HRESULT create_file_system_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<FileSystem>(outer, riid, out);
}

IFileSystem* current_file_system() {
    if (SCOM_Process* process = current_process()) {
        InterfacePtr<IFileSystem> service;
        process->queryService(IFileSystem::iid, IFileSystem::iid, service.putVoid());
        // The process keeps its service alive; the caller gets no reference of its own.
        if (service) return service.get();
    }
    static InterfacePtr<IFileSystem> instance = make_object<FileSystem, IFileSystem>();
    return instance.get();
}

uint64_t copy_file(IFile* src, IFile* dst, int64_t count) {
    if (src == nullptr || dst == nullptr) throw FileException(8, wstring());
    constexpr uint32_t piece = 16384;
    char buffer[piece];
    uint64_t copied = 0;
    while (count < 0 || copied < static_cast<uint64_t>(count)) {
        uint32_t want = piece;
        if (count >= 0) want = static_cast<uint32_t>(std::min<uint64_t>(piece, count - copied));
        uint32_t got = src->read(buffer, want);
        if (got == 0) break;
        dst->write(buffer, got);
        copied += got;
    }
    return copied;
}

}  // namespace core

// The configuration file holder: the "k5stg" mount of the file and the aggregated configuration
// storage over it.
#include "infobase/config_file_holder.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "module/module_instance.h"
#include "platform/core/container_scheme.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/messages.h"
#include "platform/core/url_names.h"

namespace korvane {

namespace {

// The file-system open mode of a configuration mode: 0 read (sharing reads), 1 read and write,
// 2 read and write, created when missing; any other mode opens with file mode 0.
int file_open_mode(int32_t mode) {
    switch (mode) {
        case 0: return core::open_read | core::open_share_read;                 // 264
        case 1: return core::open_read | core::open_write;                      // 24
        case 2: return core::open_read | core::open_write | core::open_create;  // 26
        default: return 0;
    }
}

core::InterfacePtr<core::IContainerScheme> container_scheme() {
    core::InterfacePtr<core::IContainerScheme> scheme;
    if (auto registered = core::current_file_system()->getScheme(core::container_scheme_name))
        registered->queryInterface(core::IContainerScheme::iid, scheme.putVoid());
    if (!scheme) throw core::FileException(8, core::container_scheme_name);
    return scheme;
}

// How long an open waits for another session's hold on the file's path.
constexpr auto path_patience = std::chrono::seconds(3);

// The file a path names once its symbolic links are followed (the one a save replaces), or the
// path itself where it names no link; a loop of links or a link that cannot be read stays as given
// and the open fails on it.
std::string resolved_file(const std::string& path) {
    std::filesystem::path current(path);
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) return current.string();
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) return current.string();
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return path;
}

}  // namespace

// "The configuration %s cannot be opened for writing: it is being changed by another session".
constexpr unsigned message_changed_by_another_session = 592;

void ConfigFileHolder::lockPath(const core::URL& url, int32_t mode) {
    const std::string path = url.isFile() || url.scheme().empty() ? resolved_file(url.nativePath()) : std::string();
    // The inner storage writes in every mode but 0.
    writer_ = mode != 0;
    if (path.empty()) return;
    const bool writer = writer_;
    const auto deadline = std::chrono::steady_clock::now() + path_patience;
    while (!pathLock_.tryAcquire(path, writer, url)) {
        // A reader kept out by a writer fails at once, as on the file's sharing.
        if (!writer) throw core::FileException(5, url.text());
        if (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // Kept out by readers only, or by another writer.
        core::PathLock probe;
        if (probe.tryAcquire(path, false, url)) throw core::FileException(5, url.text());
        core::wstring text = core::format_message(message_changed_by_another_session, {url.text()});
        if (text.empty()) text = u"the configuration is being changed by another session";
        throw core::Exception(std::move(text));
    }
}

namespace {

// The mount point's text as a folder (ending with a separator).
core::wstring mounted_folder_text(const core::URL& url) {
    core::wstring text = url.text();
    if (!text.empty() && !core::is_path_separator(text.back())) text += u'/';
    return text;
}

}  // namespace

void ConfigFileHolder::open(core::IFile* file, int32_t mode) {
    if (file == nullptr) throw core::FileException(8, {});
    std::lock_guard lock(mutex_);
    lockPath(file->url(), mode);
    auto scheme = container_scheme();
    core::URL mounted = scheme->mount(file, 512, 0);
    if (mounted.empty()) throw core::FileException(8, file->url().text());
    url_ = mounted;
    // Messages name the configuration's entries by the file, never by the mount point.
    if (const core::URL own = file->url(); own.isFile())
        core::name_url_folder(mounted_folder_text(url_), core::from_utf8(own.nativePath()), {});
    auto inner = create_module_aggregate(CLSID_ConfigStorage, static_cast<IConfigFileHolder*>(this));
    if (!inner) throw core::Exception(u"the configuration storage is not available");
    inner_ = inner;
    core::InterfacePtr<IConfigStorage> storage;
    inner_->queryInterface(IConfigStorage::iid, storage.putVoid());
    if (!storage) throw core::Exception(u"the configuration storage is not available");
    storage->open(url_, mode, 0, core::URL());
}

void ConfigFileHolder::openURL(const core::URL& url, int32_t mode) {
    // The path first: a second writer waits here instead of failing on the file's sharing.
    {
        std::lock_guard lock(mutex_);
        lockPath(url, mode);
    }
    core::InterfacePtr<core::IFile> file;
    core::current_file_system()->open(file, url, file_open_mode(mode));
    open(file.get(), mode);
}

namespace {

// Stands for the holder's own lock in the inner storage: the holder outlives its inner part.
class HolderWritersLock final : public core::Implements<core::IUnknown> {};

}  // namespace

bool ConfigFileHolder::tryLockWriters(core::InterfacePtr<core::IUnknown>& out, const core::URL&) {
    out = nullptr;
    if (!writer_) return false;
    out = core::InterfacePtr<core::IUnknown>(new HolderWritersLock());
    return true;
}

core::InterfacePtr<IConfigStorage> ConfigFileHolder::configStorage() {
    core::InterfacePtr<IConfigStorage> storage;
    queryInterface(IConfigStorage::iid, storage.putVoid());
    return storage;
}

void* ConfigFileHolder::findInterface(const core::GUID& riid) {
    if (void* own = Implements::findInterface(riid)) return own;
    if (!(riid == IConfigStorage::iid) || !inner_) return nullptr;
    // The inner part's interface counts its references on this object: the caller adds the one it keeps.
    core::IUnknown* found = nullptr;
    if (inner_->queryInterface(riid, reinterpret_cast<void**>(&found)) < 0 || found == nullptr) return nullptr;
    found->release();
    return found;
}

void ConfigFileHolder::finalRelease() {
    // The storage goes first, so that what it writes when released still reaches the mounted file.
    inner_ = nullptr;
    if (url_.empty()) {
        pathLock_.release();
        return;
    }
    core::forget_url_folder(mounted_folder_text(url_));
    try {
        container_scheme()->unmount(url_);
    } catch (...) {
    }
    url_ = core::URL();
    pathLock_.release();
}

}  // namespace korvane

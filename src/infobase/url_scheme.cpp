// The "k5srvr" scheme: the mount table by lower-case key, and every file operation passed to the
// storage mounted at the URL's key, under the scheme's lock, with errors re-addressed to the URL
// the caller used.
#include "infobase/url_scheme.h"

#include <optional>

#include "infobase/files_gate_pass.h"
#include "infobase/storage_transfer.h"
#include "infobase/url_scheme_file.h"
#include "infobase/url_scheme_iterator.h"
#include "module/module_instance.h"
#include "platform/core/case_fold.h"
#include "platform/core/exception.h"
#include "platform/core/exception_object.h"
#include "platform/core/messages.h"

namespace korvane {

namespace {

// "<URL>: the storage <storage URL> is not open (...)": a storage its infobase closed (the
// configuration, the data file) or one never mounted in this process.
constexpr unsigned message_storage_not_open = 695;
// "<URL>: the address names no storage (...)": fewer than three segments before the path.
constexpr unsigned message_names_no_storage = 696;

bool is_space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

bool is_separator(char16_t c) { return c == u'/' || c == u'\\'; }

[[noreturn]] void readdressed(const core::FileException& e, const core::URL& url) {
    throw core::FileException(e.code(), url.text(), core::make_exception_object(e));
}

}  // namespace

UrlScheme::Text::Text() : SchemeBase(url_scheme_name) {}

bool UrlScheme::Text::parseAuthority(core::wstring_view, size_t& pos, PartBoundaries& parts) const {
    for (size_t part = authority_begin; part < part_count; ++part) parts[part] = pos;
    return true;
}

UrlScheme::UrlScheme() = default;

core::wstring UrlScheme::schemeName() { return text_.schemeName(); }
core::wstring UrlScheme::createURLString(const core::wstring& path) { return text_.createURLString(path); }
bool UrlScheme::parseURL(const core::wstring& text, core::URL& out) { return text_.parseURL(text, out); }
void UrlScheme::normalizeURL(core::URL& url) { text_.normalizeURL(url); }
bool UrlScheme::equal(const core::URL& a, const core::URL& b) { return text_.equal(a, b); }
core::wstring UrlScheme::escape(const core::wstring& text) { return text_.escape(text); }

core::wstring UrlScheme::pathInStorage(const core::URL& url) {
    Resolved parts;
    split(url, parts);
    return parts.path;
}

UrlScheme::Resolved UrlScheme::resolve(const core::URL& url) {
    Resolved out;
    if (!split(url, out)) return out;
    auto found = mounts_.find(out.key);
    if (found != mounts_.end()) out.storage = found->second.storage.get();
    return out;
}

bool UrlScheme::split(const core::URL& url, Resolved& out) {
    const core::wstring& text = url.path();
    size_t begin = 0;
    while (begin < text.size() && is_space(text[begin])) ++begin;
    // Three segments: name, id and storage name.
    size_t end = begin;
    for (int separators = 0; separators < 2; ++separators) {
        while (end < text.size() && !is_separator(text[end])) ++end;
        if (end == text.size()) return false;
        ++end;
    }
    const size_t nameBegin = end;
    while (end < text.size() && !is_separator(text[end])) ++end;
    out.keyAsWritten = text.substr(begin, end - begin);
    out.key = core::to_lower(out.keyAsWritten);
    out.storageName = text.substr(nameBegin, end - nameBegin);
    out.path = end < text.size() ? text.substr(end + 1) : core::wstring();
    return true;
}

void UrlScheme::notMounted(const core::URL& url, const Resolved& at) {
    core::FileException error(3, url.text());
    core::wstring text;
    if (at.key.empty()) {
        text = core::format_message(message_names_no_storage, {url.text()});
        if (text.empty())
            text = url.text() + u": the address names no storage (it needs a name, an id and a storage name)";
    } else {
        const core::wstring storage = core::URL(url_scheme_name, at.keyAsWritten + u"/").text();
        text = core::format_message(message_storage_not_open, {url.text(), storage});
        if (text.empty())
            text = url.text() + u": the storage " + storage +
                   u" is not open (it was closed, or never opened in this process)";
    }
    error.setText(std::move(text));
    throw error;
}

void UrlScheme::mount(core::URL& out, IMountedStorage* storage) {
    if (storage == nullptr) throw core::FileException(3, {});
    std::lock_guard lock(mutex());
    const core::wstring key = storage->key();
    // A key of fewer than three segments could never be reached through a URL.
    Resolved check = resolve(core::URL(url_scheme_name, key + u"/"));
    if (check.key.empty() || !check.path.empty()) throw core::FileException(3, key);
    Mount& entry = mounts_[check.key];
    if (entry.count++ == 0) entry.storage = core::InterfacePtr<IMountedStorage>(storage);
    out = core::URL(url_scheme_name, key + u"/");
}

void UrlScheme::unmount(const core::URL& url) {
    std::lock_guard lock(mutex());
    const Resolved at = resolve(url);
    if (at.storage == nullptr) return;
    auto found = mounts_.find(at.key);
    if (--found->second.count > 0) return;
    // The storage goes after the entry: its release may call back into the scheme.
    core::InterfacePtr<IMountedStorage> released = std::move(found->second.storage);
    mounts_.erase(found);
}

bool UrlScheme::tryLockWriters(core::InterfacePtr<core::IUnknown>& out, const core::URL& folder) {
    out = nullptr;
    core::InterfacePtr<core::IFolderWriterLock> lock;
    {
        std::lock_guard guard(mutex());
        const Resolved at = resolve(folder);
        if (at.storage == nullptr) return false;
        lock = core::InterfacePtr<IMountedStorage>(at.storage).query<core::IFolderWriterLock>();
    }
    return lock && lock->tryLockWriters(out, folder);
}

bool UrlScheme::engineAt(const core::URL& url, core::InterfacePtr<IEngineConnection>& engine,
                         core::wstring& storageName) {
    std::lock_guard lock(mutex());
    const Resolved at = resolve(url);
    if (at.storage == nullptr) return false;
    auto transfer = core::InterfacePtr<IMountedStorage>(at.storage).query<IStorageTransfer>();
    if (!transfer || transfer->engineProvider() == nullptr) return false;
    engine = core::InterfacePtr<IEngineConnection>(transfer->engineProvider());
    storageName = transfer->storageName();
    return true;
}

core::InterfacePtr<IMountedStorage> UrlScheme::storageAt(const core::URL& url) {
    std::lock_guard lock(mutex());
    return core::InterfacePtr<IMountedStorage>(resolve(url).storage);
}

void UrlScheme::open(core::InterfacePtr<core::IFile>& out, const core::URL& url, int mode) {
    out = nullptr;
    // An open that may write (make the file) passes the data file's files gate before the locks.
    std::optional<FilesGatePass> pass;
    if ((mode & (core::open_write | core::open_create)) != 0) pass.emplace(this, url);
    std::lock_guard lock(mutex());
    const Resolved at = resolve(url);
    if (at.storage == nullptr) notMounted(url, at);
    core::InterfacePtr<IStorageFileHandle> handle;
    uint64_t position = 0;
    try {
        at.storage->open(handle, at.path, mode);
        if ((mode & storage_mode_access_bits) == (storage_mode_write | storage_mode_keep)) position = handle->size();
    } catch (const core::FileException& e) {
        readdressed(e, url);
    }
    out = core::InterfacePtr<core::IFile>(new UrlSchemeFile(at.key, std::move(handle), position));
}

void UrlScheme::find(core::InterfacePtr<core::IFileIterator>& out, const core::URL& folder, const char16_t* mask) {
    out = nullptr;
    std::lock_guard lock(mutex());
    const Resolved at = resolve(folder);
    if (at.storage == nullptr) return;
    core::InterfacePtr<IStorageAttributeSetter> setter;
    std::vector<StorageFileRecord> records;
    try {
        at.storage->find(setter, at.path, mask, records);
    } catch (const core::FileException& e) {
        readdressed(e, folder);
    }
    if (!setter || records.empty()) return;
    // Made through the process by its class id, so that a host may supply its own.
    auto iterator = create_module_instance<IUrlSchemeIteratorInit>(CLSID_UrlSchemeIterator);
    if (!iterator) throw core::FileException(8, folder.text());
    iterator->init(at.key, setter.get(), records);
    out = iterator.query<core::IFileIterator>();
}

void UrlScheme::createFolder(const core::URL& url) {
    std::lock_guard lock(mutex());
    const Resolved at = resolve(url);
    if (at.storage == nullptr) notMounted(url, at);
    try {
        at.storage->createFolder(at.path);
    } catch (const core::FileException& e) {
        readdressed(e, url);
    }
}

void UrlScheme::remove(const core::URL& url, const char16_t* mask) {
    const FilesGatePass pass(this, url);
    std::lock_guard lock(mutex());
    const Resolved at = resolve(url);
    if (at.storage == nullptr) notMounted(url, at);
    try {
        at.storage->remove(at.path, mask);
    } catch (const core::FileException& e) {
        readdressed(e, url);
    }
}

void UrlScheme::copy(const core::URL& from, const core::URL& to) { transfer(from, to, false); }

void UrlScheme::move(const core::URL& from, const core::URL& to) { transfer(from, to, true); }

void UrlScheme::transfer(const core::URL& from, const core::URL& to, bool moving) {
    const FilesGatePass pass(this, to);
    std::lock_guard lock(mutex());
    const Resolved source = resolve(from);
    if (source.storage == nullptr) notMounted(from, source);
    const Resolved target = resolve(to);
    if (target.storage == nullptr) notMounted(to, target);
    try {
        // The module's own storages hand the file to the storage the destination URL names; a
        // storage of the same name elsewhere (another data file) is never taken for it.
        if (auto own = core::InterfacePtr<IMountedStorage>(source.storage).query<IStorageTransfer>())
            own->transferTo(source.path, *target.storage, target.path, moving);
        else if (moving) source.storage->move(source.path, target.path, target.storageName);
        else source.storage->copy(source.path, target.path, target.storageName);
    } catch (const core::FileException& e) {
        // The data file names a missing source file by its storage, a backslash and its path.
        const bool aboutSource =
            core::equals_nocase(e.urlText(), from.text()) ||
            (e.urlText() == source.path && source.path != target.path) ||
            (e.code() == 1 && core::equals_nocase(e.urlText(), source.storageName + u"\\" + source.path));
        readdressed(e, aboutSource ? from : to);
    }
}

}  // namespace korvane

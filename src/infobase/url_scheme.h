// UrlScheme: the process's "k5srvr" URL scheme. Storages are mounted into it under their keys
// ("name/id/storage"), and every URL below a mounted storage's folder is served by that storage.
#pragma once

#include <map>

#include "interfaces/engine_connection.h"
#include "interfaces/url_scheme.h"
#include "platform/core/mutex.h"
#include "platform/core/object.h"
#include "platform/core/scheme_base.h"

namespace korvane {

class UrlScheme final : public core::Implements<IUrlScheme, core::MutexPart, core::IFolderWriterLock> {
public:
    static constexpr core::GUID clsid = CLSID_UrlScheme;

    UrlScheme();

    core::wstring schemeName() override;
    core::wstring createURLString(const core::wstring& path) override;
    bool parseURL(const core::wstring& text, core::URL& out) override;
    void normalizeURL(core::URL& url) override;
    bool equal(const core::URL& a, const core::URL& b) override;
    core::wstring escape(const core::wstring& text) override;
    void open(core::InterfacePtr<core::IFile>& out, const core::URL& url, int mode) override;
    void find(core::InterfacePtr<core::IFileIterator>& out, const core::URL& folder, const char16_t* mask) override;
    void createFolder(const core::URL& url) override;
    void remove(const core::URL& url, const char16_t* mask) override;
    void copy(const core::URL& from, const core::URL& to) override;
    void move(const core::URL& from, const core::URL& to) override;
    void mount(core::URL& out, IMountedStorage* storage) override;
    void unmount(const core::URL& url) override;
    // The lock of the storage mounted at the folder, where the storage has one.
    bool tryLockWriters(core::InterfacePtr<core::IUnknown>& out, const core::URL& folder) override;
    // The path inside its storage of a URL of the scheme ("" for the storage's own folder).
    static core::wstring pathInStorage(const core::URL& url);
    // The data file's connection (counted) and the storage name of the engine storage mounted at
    // the URL; false for a URL below no mounted storage or one of another kind.
    bool engineAt(const core::URL& url, core::InterfacePtr<IEngineConnection>& engine, core::wstring& storageName);
    // The storage mounted at the URL's folder (counted); null for a URL below no mounted storage.
    core::InterfacePtr<IMountedStorage> storageAt(const core::URL& url);

private:
    // A URL cut into its lower-case mount key, the storage mounted there (null when none), the
    // path inside the storage, the key's last segment as written (the storage name) and the whole
    // key as written.
    struct Resolved {
        core::wstring key;
        core::wstring keyAsWritten;
        IMountedStorage* storage = nullptr;
        core::wstring path;
        core::wstring storageName;
    };
    Resolved resolve(const core::URL& url);
    // Cuts the URL into key, storage name and path; false for fewer than three segments.
    static bool split(const core::URL& url, Resolved& out);
    // The failure of an operation on a URL below no mounted storage: code 3 naming the URL, with
    // a text that says the storage is not open (its infobase closed it) or that the URL names none.
    [[noreturn]] static void notMounted(const core::URL& url, const Resolved& at);
    // Copies or moves between two mounted storages; an error names the URL it is about.
    void transfer(const core::URL& from, const core::URL& to, bool moving);
    // The platform's text rules, without an authority part: the key is all path.
    class Text final : public core::SchemeBase {
    public:
        Text();

    protected:
        bool parseAuthority(core::wstring_view text, size_t& pos, PartBoundaries& parts) const override;
    };
    struct Mount {
        int32_t count = 0;
        core::InterfacePtr<IMountedStorage> storage;
    };

    Text text_;
    std::map<core::wstring, Mount> mounts_;  // by lower-case key
};

}  // namespace korvane

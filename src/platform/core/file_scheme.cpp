// FileScheme: the "file" scheme, whose file operations are the file system's disk operations.
#include "platform/core/file_scheme.h"

#include "platform/core/object.h"
#include "platform/core/scheme_base.h"

namespace core {

namespace {

class FileScheme final : public Implements<IFileSystemScheme> {
public:
    wstring schemeName() override { return base_.schemeName(); }
    wstring createURLString(const wstring& path) override { return base_.createURLString(path); }
    bool parseURL(const wstring& text, URL& out) override { return base_.parseURL(text, out); }
    void normalizeURL(URL& url) override { base_.normalizeURL(url); }
    bool equal(const URL& a, const URL& b) override { return base_.equal(a, b); }
    wstring escape(const wstring& text) override { return base_.escape(text); }

    // "file" URLs never reach a scheme inside the file system, so these do not come back here.
    void open(InterfacePtr<IFile>& out, const URL& url, int mode) override {
        current_file_system()->open(out, url, mode);
    }
    void find(InterfacePtr<IFileIterator>& out, const URL& folder, const char16_t* mask) override {
        current_file_system()->find(out, folder, mask);
    }
    void createFolder(const URL& url) override { current_file_system()->createFolder(url); }
    void remove(const URL& url, const char16_t* mask) override { current_file_system()->remove(url, mask); }
    void copy(const URL& from, const URL& to) override { current_file_system()->copy(from, to); }
    void move(const URL& from, const URL& to) override { current_file_system()->move(from, to); }

private:
    SchemeBase base_{u"file"};
};

}  // namespace

InterfacePtr<IFileSystemScheme> create_file_scheme() { return make_object<FileScheme, IFileSystemScheme>(); }

}  // namespace core

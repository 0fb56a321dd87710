// The child side runs from a static initialiser of the test program when its environment asks for
// it, before any test; the parent side starts it with fork and exec.
#include "cfgstore/crash_child.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/md_object.h"
#include "interfaces/md_service.h"
#include "platform/core/file_system.h"
#include "platform/core/guid_text.h"
#include "platform/core/object.h"
#include "platform/core/scom_process.h"
#include "platform/core/uuid.h"
#include "platform/host/process_bootstrap.h"

namespace cfgstore_test {

namespace {

constexpr const char* config_variable = "KORVANE_CFGSTORE_CHILD_CONFIG";
constexpr const char* save_variable = "KORVANE_CFGSTORE_CHILD_SAVE";
constexpr const char* two_folders_variable = "KORVANE_CFGSTORE_CHILD_TWO";
constexpr const char* infobase_variable = "KORVANE_CFGSTORE_CHILD_INFOBASE";
constexpr const char* kill_variable = "KORVANE_CFGSTORE_CHILD_KILL_AT";
constexpr const char* writer_variable = "KORVANE_CFGSTORE_CHILD_WRITER";
constexpr const char16_t* scheme_name = u"crashfs";

int changes = 0;
int kill_at = 0;

void count_change() {
    if (++changes == kill_at) ::raise(SIGKILL);
}

// "crashfs://<scheme>:<path>" stands for "<scheme>://<path>".
core::URL to_target(const core::URL& url) {
    const core::wstring& path = url.path();
    const size_t colon = path.find(u':');
    return core::URL(path.substr(0, colon), path.substr(colon + 1));
}

// A file of the forwarding scheme: its first write (a part of the content is there), every cut
// and every flush count as changes.
class CountingFile final : public core::Implements<core::IFile> {
  public:
    explicit CountingFile(core::InterfacePtr<core::IFile> inner) : inner_(std::move(inner)) {}
    void getURL(core::URL& out) override { inner_->getURL(out); }
    uint32_t read(void* buffer, uint32_t count) override { return inner_->read(buffer, count); }
    void write(const void* buffer, uint32_t count) override {
        if (!written_) count_change();
        written_ = true;
        inner_->write(buffer, count);
    }
    void flush() override {
        count_change();
        inner_->flush();
    }
    uint64_t seek(int64_t offset, int origin) override { return inner_->seek(offset, origin); }
    void setEndOfFile() override {
        count_change();
        inner_->setEndOfFile();
    }

  private:
    core::InterfacePtr<core::IFile> inner_;
    bool written_ = false;
};

// "crashfs://<scheme>:<path>": the file of that scheme and path, counting every change.
class CountingScheme final : public core::Implements<core::IFileSystemScheme> {
  public:
    core::wstring schemeName() override { return scheme_name; }
    core::wstring createURLString(const core::wstring& path) override { return core::wstring(scheme_name) + u"://" + path; }
    bool parseURL(const core::wstring& text, core::URL& out) override {
        const core::wstring prefix = core::wstring(scheme_name) + u"://";
        if (text.rfind(prefix, 0) != 0) return false;
        out = core::URL(scheme_name, text.substr(prefix.size()));
        return true;
    }
    void normalizeURL(core::URL&) override {}
    bool equal(const core::URL& a, const core::URL& b) override { return a == b; }
    core::wstring escape(const core::wstring& text) override { return text; }
    void open(core::InterfacePtr<core::IFile>& out, const core::URL& url, int mode) override {
        const bool changes = (mode & core::open_write) != 0;
        if (changes) count_change();
        core::InterfacePtr<core::IFile> file;
        core::current_file_system()->open(file, to_target(url), mode);
        out = changes ? core::InterfacePtr<core::IFile>(new CountingFile(file)) : file;
    }
    void find(core::InterfacePtr<core::IFileIterator>& out, const core::URL& folder, const char16_t* mask) override {
        core::current_file_system()->find(out, to_target(folder), mask);
    }
    void createFolder(const core::URL& url) override { core::current_file_system()->createFolder(to_target(url)); }
    void remove(const core::URL& url, const char16_t* mask) override {
        count_change();
        core::current_file_system()->remove(to_target(url), mask);
    }
    void copy(const core::URL& from, const core::URL& to) override {
        count_change();
        core::current_file_system()->copy(to_target(from), to_target(to));
    }
    void move(const core::URL& from, const core::URL& to) override {
        count_change();
        core::current_file_system()->move(to_target(from), to_target(to));
    }
};

core::InterfacePtr<korvane::IConfiguration> root_of(korvane::IConfigStorage* storage) {
    return core::query_interface<korvane::IConfiguration>(storage->metadata().get());
}

core::InterfacePtr<core::IFile> bytes_file(const std::string& bytes) {
    auto file = core::create_memory_file();
    file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file->seek(0, core::seek_begin);
    return file;
}

std::string entry_text(korvane::IConfigStorage* storage, const char16_t* name) {
    auto file = storage->openEntry(core::URL::parse(name, false));
    if (!file) return "<absent>";
    std::string bytes;
    char buffer[256];
    for (uint32_t n; (n = file->read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
}

void add_language(korvane::IConfiguration* root, const char16_t* name) {
    auto language = core::current_service<korvane::IMDService>()->createObject(korvane::CLSID_MDLanguage);
    root->addChild(language.get());
    language->setName(name);
}

// C1 into C2: a rename, an addition, a changed entry and a removed entry, saved and committed.
void make_second_configuration(const core::URL& config, const core::URL& save, bool twoFolders,
                               bool carryOver = true) {
    auto storage = core::current_process()->createObject<korvane::IConfigStorage>(korvane::CLSID_ConfigStorage);
    storage->open(config, 1, twoFolders ? 1 : 0, save);
    auto root = root_of(storage.get());
    for (int32_t i = 0; i < root->childCount(korvane::CLSID_MDLanguage); ++i) {
        auto language = root->childAt(korvane::CLSID_MDLanguage, i);
        if (language->name() == u"A") language->setName(u"A2");
    }
    add_language(root.get(), u"C");
    storage->writeEntry(core::URL::parse(u"c1", false), bytes_file("c1 second").get());
    storage->removeEntry(core::URL::parse(u"c2", false));
    storage->saveAll(true);
    storage->setCommitMarker(true);
    storage->commitNew();
    storage->setCommitMarker(false);
    if (!twoFolders || !carryOver) return;
    storage->copySavedToConfig();
    storage->setConfigCommitMarker(true);
    storage->commitSaved();
    storage->setConfigCommitMarker(false);
}

core::URL folder_url(const std::string& path) { return core::URL::fromNativePath(path + "/"); }

core::URL counting_url(const core::URL& url) { return core::URL(scheme_name, url.scheme() + u":" + url.path()); }

void run_crash_child(const std::string& config, const std::string& save, bool twoFolders, int killAt) {
    changes = 0;
    kill_at = killAt;
    core::current_file_system()->registerScheme(scheme_name,
                                                core::InterfacePtr<core::IFileSystemScheme>(new CountingScheme()).get());
    use_deterministic_ids(2);
    make_second_configuration(counting_url(folder_url(config)), counting_url(folder_url(save)), twoFolders);
    test_support::child_say("done " + std::to_string(changes));
    _exit(0);
}

void run_erase_child(const std::string& config, const std::string& save, int killAt) {
    changes = 0;
    kill_at = killAt;
    core::current_file_system()->registerScheme(scheme_name,
                                                core::InterfacePtr<core::IFileSystemScheme>(new CountingScheme()).get());
    auto storage = core::current_process()->createObject<korvane::IConfigStorage>(korvane::CLSID_ConfigStorage);
    storage->open(counting_url(folder_url(config)), 1, 1, counting_url(folder_url(save)));
    storage->eraseSave();
    storage = nullptr;
    test_support::child_say("done " + std::to_string(changes));
    _exit(0);
}

void run_infobase_crash_child(const std::string& directory, int killAt) {
    auto process = host::start_process();
    host::ModuleLibrary module(host::default_module_path());
    module.callMain(process.get(), 0);
    auto service = core::current_service<korvane::IInfoBaseService>();
    core::InterfacePtr<core::IUnknown> made;
    service->connect(made, u"File=\"" + core::from_utf8(directory) + u"\";", 0, u"");
    auto infoBase = made.query<korvane::IInfoBase>();
    infoBase->logIn(u"", u"");
    infoBase->openConfiguration();
    auto storage = infoBase->configStorage();
    changes = 0;
    kill_at = killAt;
    core::current_file_system()->registerScheme(scheme_name,
                                                core::InterfacePtr<core::IFileSystemScheme>(new CountingScheme()).get());
    use_deterministic_ids(2);
    make_second_configuration(counting_url(storage->configUrl()), counting_url(storage->saveUrl()), false);
    test_support::child_say("done " + std::to_string(changes));
    _exit(0);
}

[[noreturn]] void run_writer_child(const std::string& kind, const std::string& path) {
    try {
        auto process = host::start_process();
        host::ModuleLibrary module(host::default_module_path());
        module.callMain(process.get(), 0);
        core::InterfacePtr<korvane::IConfigStorage> storage;
        core::InterfacePtr<korvane::IInfoBase> infoBase;
        if (kind == "infobase") {
            core::InterfacePtr<core::IUnknown> made;
            core::current_service<korvane::IInfoBaseService>()->connect(made, u"File=\"" + core::from_utf8(path) + u"\";", 0, u"");
            infoBase = made.query<korvane::IInfoBase>();
            infoBase->logIn(u"", u"");
            infoBase->openConfiguration();
            auto own = infoBase->configStorage();
            storage = core::current_process()->createObject<korvane::IConfigStorage>(korvane::CLSID_ConfigStorage);
            storage->open(own->configUrl(), 1, 0, own->saveUrl());
        } else if (kind == "file") {
            core::current_service<korvane::IInfoBaseService>()->openConfigFileByURL(storage, core::URL::fromNativePath(path), 1);
        } else {
            storage = core::current_process()->createObject<korvane::IConfigStorage>(korvane::CLSID_ConfigStorage);
            storage->open(folder_url(path), 1, 0, core::URL());
        }
        test_support::child_say("opened");
        test_support::child_wait_for_end();
    } catch (const std::exception& e) {
        test_support::child_say(std::string("error ") + e.what());
    }
    _exit(0);
}

const bool describing_child_started = [] {
    if (const char* writer = ::getenv(writer_variable)) run_writer_child(writer, ::getenv(config_variable));
    if (const char* directory = ::getenv(infobase_variable)) {
        try {
            run_infobase_crash_child(directory, std::atoi(::getenv(kill_variable)));
        } catch (const std::exception& e) {
            test_support::child_say(std::string("error ") + e.what());
        }
        _exit(0);
    }
    const char* config = ::getenv(config_variable);
    if (config == nullptr) return false;
    const bool twoFolders = std::strcmp(::getenv(two_folders_variable), "1") == 0;
    try {
        auto process = host::start_process();
        host::ModuleLibrary module(host::default_module_path());
        module.callMain(process.get(), 0);
        auto storage = core::current_process()->createObject<korvane::IConfigStorage>(korvane::CLSID_ConfigStorage);
        storage->open(folder_url(config), 0, twoFolders ? 1 : 0, folder_url(::getenv(save_variable)));
        std::string text = describe_configuration(storage.get());
        std::replace(text.begin(), text.end(), '\n', '|');
        storage = nullptr;
        test_support::child_say(text);
    } catch (const std::exception& e) {
        test_support::child_say(std::string("error ") + e.what());
    }
    _exit(0);
}();

}  // namespace

void use_deterministic_ids(uint64_t seed) {
    auto engine = std::make_shared<std::mt19937_64>(seed);
    core::set_uuid_random_source([engine](uint8_t* out, size_t size) {
        for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>((*engine)());
    });
}

std::string describe_configuration(korvane::IConfigStorage* storage) {
    auto root = root_of(storage);
    std::vector<std::string> languages;
    for (int32_t i = 0; i < root->childCount(korvane::CLSID_MDLanguage); ++i) {
        auto language = root->childAt(korvane::CLSID_MDLanguage, i);
        languages.push_back(core::to_utf8(core::to_string(language->id()) + u" " + language->name()));
    }
    std::sort(languages.begin(), languages.end());
    std::string text = "root " + core::to_utf8(core::to_string(root->id())) + "\n";
    for (const std::string& language : languages) text += "language " + language + "\n";
    for (const char16_t* name : {u"c1", u"c2", u""}) {
        const core::URL url = core::URL::parse(name, false);
        if (*name != 0) text += "entry " + core::to_utf8(name) + " " + entry_text(storage, name) + "\n";
        text += "version " + core::to_utf8(name) + " " + core::to_utf8(core::to_string(storage->entryVersion(url))) + "\n";
    }
    return text;
}

void make_first_configuration(const core::URL& config) {
    auto storage = core::current_process()->createObject<korvane::IConfigStorage>(korvane::CLSID_ConfigStorage);
    storage->open(config, 2, 0, core::URL());
    auto root = root_of(storage.get());
    add_language(root.get(), u"A");
    add_language(root.get(), u"B");
    storage->writeEntry(core::URL::parse(u"c1", false), bytes_file("c1 first").get());
    storage->writeEntry(core::URL::parse(u"c2", false), bytes_file("c2 first").get());
    storage->saveAll(true);
    storage->commitNew();
}

void commit_second_configuration_to_save(const core::URL& config, const core::URL& save) {
    use_deterministic_ids(2);
    make_second_configuration(config, save, true, false);
}

EraseChild::EraseChild(const std::string& config, const std::string& save, int killAt)
    : process_([&] { run_erase_child(config, save, killAt); }) {}

CrashChild::CrashChild(const std::string& config, const std::string& save, bool twoFolders, int killAt)
    : process_([&] { run_crash_child(config, save, twoFolders, killAt); }) {}

InfoBaseCrashChild::InfoBaseCrashChild(const std::string& directory, int killAt)
    : process_("cfgstore-infobase-crash-child",
               {{infobase_variable, directory}, {kill_variable, std::to_string(killAt)}}) {}

DescribingChild::DescribingChild(const std::string& config, const std::string& save, bool twoFolders)
    : process_("cfgstore-describing-child",
               {{config_variable, config}, {save_variable, save}, {two_folders_variable, twoFolders ? "1" : "0"}}) {}

WriterChild::WriterChild(const std::string& kind, const std::string& path, const std::string& temporaryFolder)
    : process_("cfgstore-writer-child", {{writer_variable, kind}, {config_variable, path}, {"TMPDIR", temporaryFolder}}) {}

}  // namespace cfgstore_test

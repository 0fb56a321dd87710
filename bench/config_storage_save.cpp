// The configuration storage on a configuration of 2,000 objects kept as their own tree streams
// (1,000 roles and 1,000 common modules), in a disk folder and in the "Config" storage of a file
// infobase ("k5srvr"). In one run it prints:
// - loading the tree (`metadata` of a storage opened read-only), in objects per second, against
//   unpacking "metadata" and reading each tree stream's brace list once (target <= 3.0);
// - `saveAll` and `commitNew` after one change, against packing, writing and renaming the same
//   files once (target <= 3.0);
// - both over "k5srvr" against the same over the disk folder (target <= 2.0).
// It exits non-zero when a processor-time ratio is above its target.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/config_storage.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/md_object.h"
#include "interfaces/md_service.h"
#include "platform/core/container_file.h"
#include "platform/core/file_system.h"
#include "platform/core/packing_filter.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/uuid.h"
#include "platform/host/process_bootstrap.h"
#include "ratio_timing.h"

namespace {

using namespace korvane;

constexpr int roles = 1000;
constexpr int modules = 1000;
constexpr int object_count = roles + modules;
constexpr int rounds = 5;

core::InterfacePtr<IConfigStorage> open_storage(const core::URL& folder, int32_t mode) {
    auto storage = core::current_process()->createObject<IConfigStorage>(CLSID_ConfigStorage);
    storage->open(folder, mode, 0, core::URL());
    return storage;
}

core::InterfacePtr<IConfiguration> root_of(IConfigStorage* storage) {
    return core::query_interface<IConfiguration>(storage->metadata().get());
}

void commit(IConfigStorage* storage) {
    storage->saveAll(true);
    storage->setCommitMarker(true);
    storage->commitNew();
    storage->setCommitMarker(false);
}

core::wstring number(int i) { return core::ascii_to_wide(std::to_string(i)); }

// A new configuration with the objects, committed into the folder.
void fill(const core::URL& folder) {
    auto storage = open_storage(folder, 2);
    auto root = root_of(storage.get());
    auto service = core::current_service<IMDService>();
    for (int i = 0; i < roles + modules; ++i) {
        auto object = md_create_object(service, i < roles ? CLSID_MDRole : CLSID_MDCommonModule);
        object->setId(core::create_UUID());
        object->setName((i < roles ? u"Role" : u"Module") + number(i));
        object->setSynonym("en", u"Object number " + number(i));
        root->insertChild(-1, object.get());
    }
    commit(storage.get());
}

bool loaded_whole(IConfiguration* root) {
    return root != nullptr && root->childCount(CLSID_MDRole) == roles &&
           root->childCount(CLSID_MDCommonModule) == modules;
}

bench::Timing time_loads(const core::URL& folder, bool& ok) {
    bench::Stopwatch watch;
    for (int round = 0; round < rounds; ++round) {
        auto storage = open_storage(folder, 0);
        ok = ok && loaded_whole(root_of(storage.get()).get());
    }
    return watch.elapsed();
}

core::InterfacePtr<core::IFile> open_file(const core::URL& url, int mode) {
    core::InterfacePtr<core::IFile> file;
    core::current_file_system()->open(file, url, mode);
    return file;
}

// The floor of a load: "metadata" unpacked and every stream's list read once.
bench::Timing time_reading(const core::URL& folder) {
    bench::Stopwatch watch;
    for (int round = 0; round < rounds; ++round) {
        auto packed = open_file(folder.combine(u"metadata"), core::open_read | core::open_share_read);
        auto content = core::create_memory_file();
        core::copy_file(core::open_unpacking_reader(packed.get()).get(), content.get());
        content->seek(0, core::seek_begin);
        auto container = core::create_container_file();
        container->attach(content.get(), 1);
        for (const core::wstring& name : container->findStreams(u"*")) {
            core::InterfacePtr<core::IFile> stream;
            container->openStream(stream, name, core::open_read);
            auto storage = core::open_in_persistence_storage(stream.get());
            storage->stream().skipItem();
            core::close_persistence_storage(storage.get());
        }
    }
    return watch.elapsed();
}

// The files a save writes, with their content, as the storage reads them back.
std::vector<std::pair<core::wstring, std::string>> saved_files(const core::URL& folder) {
    std::vector<std::pair<core::wstring, std::string>> files;
    auto storage = open_storage(folder, 0);
    for (const char16_t* name : {u"metadata", u"version", u"versions"}) {
        auto entry = storage->openEntry(core::URL::parse(name, false));
        std::string bytes;
        char buffer[65536];
        for (uint32_t n; entry && (n = entry->read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
        files.emplace_back(name, std::move(bytes));
    }
    return files;
}

// One change (a comment of one role), then saveAll and commitNew; the open and the load are not
// timed.
bench::Timing time_saves(const core::URL& folder, bool& ok) {
    bench::Timing total;
    for (int round = 0; round < rounds; ++round) {
        auto storage = open_storage(folder, 1);
        auto root = root_of(storage.get());
        core::InterfacePtr<IMDObject> role(root->child(CLSID_MDRole, round));
        if (!role) {
            ok = false;
            continue;
        }
        role->setComment(u"Changed in round " + number(round));
        const core::GUID before = storage->entryVersion(core::URL());
        bench::Stopwatch watch;
        commit(storage.get());
        const bench::Timing one = watch.elapsed();
        total.wall += one.wall;
        total.cpu += one.cpu;
        ok = ok && storage->entryVersion(core::URL()) != before;
    }
    return total;
}

// The floor of a save: the same files packed, written whole as "name.new" and renamed into place,
// in the same folder under names of their own (the storage's measurements are over by then).
bench::Timing time_writing(const core::URL& folder, const std::vector<std::pair<core::wstring, std::string>>& files) {
    bench::Stopwatch watch;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [name, bytes] : files) {
            const core::wstring own = u"floor-" + name;
            const core::URL staged = folder.combine(own + u".new");
            {
                auto file = open_file(staged, core::open_read | core::open_write | core::open_create);
                auto packer = core::open_packing_writer(file.get(), -1);
                packer->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
                packer->flush();
                file->setEndOfFile();
                file->flush();
            }
            core::current_file_system()->move(staged, folder.combine(own));
        }
    }
    return watch.elapsed();
}

struct Measured {
    bench::Timing load;
    bench::Timing reading;
    bench::Timing save;
    bench::Timing writing;
    bool ok = true;
};

Measured measure(const core::URL& folder) {
    Measured m;
    fill(folder);
    m.load = time_loads(folder, m.ok);
    m.reading = time_reading(folder);
    m.save = time_saves(folder, m.ok);
    m.writing = time_writing(folder, saved_files(folder));
    return m;
}

bool report(const char* where, const Measured& m) {
    std::printf("%s: metadata loads %.0f objects/s\n", where, object_count * rounds / m.load.wall);
    bool within = bench::report_ratio("  metadata / unpacking and reading the tree streams", m.load, m.reading, 3.0);
    within = bench::report_ratio("  saveAll + commitNew after one change / packing, writing and renaming", m.save,
                                 m.writing, 3.0) &&
             within;
    if (!m.ok) std::printf("  THE CONFIGURATION DID NOT COME BACK WHOLE\n");
    return within && m.ok;
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "bench-cfgstore-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 2;
    const fs::path dir = pattern;
    for (const char* sub : {"Config", "ib"}) fs::create_directories(dir / sub);
    const auto url = [&](const char* sub) { return core::URL::fromNativePath((dir / sub).string() + "/"); };

    auto process = host::start_process();
    bool within = true;
    {
        host::ModuleLibrary module(KORVANE_MODULE_PATH);
        module.callMain(process.get(), 0);
        const Measured disk = measure(url("Config"));
        within = report("disk folder", disk) && within;

        auto service = core::current_service<IInfoBaseService>();
        const core::wstring connection = u"File=\"" + core::from_utf8((dir / "ib").string()) + u"\";";
        core::InterfacePtr<core::IUnknown> made;
        made = service->connect(connection + u"Locale=en_US", 2, u"Config");
        made = nullptr;
        made = service->connect(connection, 0, u"");
        auto infoBase = made.query<IInfoBase>();
        if (!infoBase) return 2;
        infoBase->logIn(u"", u"");
        infoBase->openConfiguration();
        const core::URL config = infoBase->configStorage()->configUrl();
        std::printf("(\"k5srvr\" Config: %s)\n", core::to_utf8(config.text()).c_str());
        // The infobase keeps its own read-only storage of "Config" open, as a running infobase does.
        const Measured server = measure(config);
        within = report("\"k5srvr\" Config", server) && within;
        within = bench::report_ratio("\"k5srvr\" / disk folder: metadata", server.load, disk.load, 2.0) && within;
        within =
            bench::report_ratio("\"k5srvr\" / disk folder: saveAll + commitNew", server.save, disk.save, 2.0) && within;
        infoBase = nullptr;
        service = nullptr;
        module.callMain(process.get(), 1);
    }
    host::stop_process(*process);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return within ? 0 : 1;
}

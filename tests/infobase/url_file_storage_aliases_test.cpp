// The registry of alias storages as a component class: the alias storages' registry, and what each
// of its operations does (a table of cases over two folders of its own); its class and category are
// tested with the engine registry's.
#include "infobase/url_file_storage_aliases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "infobase_test_support.h"
#include "interfaces/alias_file_storage.h"
#include "module/module_instance.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/mutex.h"
#include "support/started_module.h"

using namespace korvane;

namespace {

// Checks the alias registry first through the current service of a started module, where
// initialising a storage object is enough to make it findable, and then operation by operation
// over a table of cases. For each case a new registry is built as part of an aggregate, with two
// temporary folders already added as "First" and "Second". The case does its work and condenses
// what it saw, from the registry and straight from the disk, into one text that is compared whole.
// Each case closes the opens it made and takes out any storage it added, and the loop then removes
// the two folders' storages.
class AliasesOuter final : public core::Implements<core::IUnknown> {};

std::string aliases_disk_text(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) return "<none>";
    std::ifstream in(path, std::ios::binary);
    // The empty braces make a default istreambuf_iterator, the end-of-stream position, so the
    // whole file is read byte for byte.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void aliases_put_text(const std::filesystem::path& path, const std::string& text) {
    // The stream is a temporary: it ends with the statement, which flushes and closes the file
    // before the registry opens it. A file already there is truncated.
    std::ofstream(path, std::ios::binary) << text;
}

// Turns a FileException into a text such as "code 5 w.txt", so a refusal is compared like any
// other answer. Exceptions of other types pass through.
std::string aliases_outcome(const std::function<std::string()>& call) {
    try {
        return call();
    } catch (const core::FileException& e) {
        return "code " + std::to_string(e.code()) + " " + core::to_utf8(e.urlText());
    }
}

// Used by the test that goes through the current service; the table of operations runs as a plain
// TEST on registries of its own.
class UrlFileStorageAliasesClass : public test_support::StartedModuleTest {};

TEST_F(UrlFileStorageAliasesClass, AnAliasStorageRegistersWithTheService) {
    infobase_test::TempDir dir;
    {
        auto storage = create_module_instance<IAliasFileStorageInit>(CLSID_AliasFileStorage);
        ASSERT_TRUE(storage);
        // No addStorage call follows: init itself registers the storage, under its third argument.
        storage->init(u"Alias", u"A1", u"SeenAlias", dir.url());
        auto service = core::current_service<IUrlFileStorageAliases>();
        ASSERT_TRUE(service);
        // The name matches in another letter case. Both sides are pointers to the same interface,
        // so this checks for the very same object.
        EXPECT_EQ(service->storageByName(u"SEENALIAS").get(), storage.query<IMountedStorage>().get());
        EXPECT_EQ(infobase_test::storage_base(*service, u"seenalias").text(), dir.url().text());
    }
    // The test's only reference to the storage ended with the block, and the name must have left
    // the registry with it, without a removeStorage call.
    auto service = core::current_service<IUrlFileStorageAliases>();
    ASSERT_TRUE(service);
    EXPECT_FALSE(service->storageByName(u"SeenAlias"));
}

// A storage object never initialised: it is not registered of itself.
core::InterfacePtr<IMountedStorage> unregistered_storage() {
    return create_module_instance<IMountedStorage>(CLSID_AliasFileStorage);
}

// Two folders registered as the storages "First" and "Second" of a registry of its own.
struct AliasFolders {
    infobase_test::TempDir first, second;
    // The base folders come from the text given to addStorage, so these storages need no init and
    // serve only as identities. The references here keep them alive until the loop has removed
    // them.
    core::InterfacePtr<IMountedStorage> firstStorage = unregistered_storage(), secondStorage = unregistered_storage();
    // The path on disk, for going round the registry; real_of gives the URL that open, close and
    // findOpen take.
    std::filesystem::path in(const infobase_test::TempDir& dir, const char* name) const { return dir.path() / name; }
};

struct AliasesOperationCase {
    // Goes to SCOPED_TRACE, so a failed comparison names its case.
    const char* name;
    std::function<std::string(IUrlFileStorageAliases&, AliasFolders&)> run;
    const char* expected;
};

core::URL real_of(const infobase_test::TempDir& dir, const char* name) {
    return core::URL::fromNativePath(dir.file(name));
}

const AliasesOperationCase aliases_operation_cases[] = {
    {"opens of one real file share it until the last close",
     [](IUrlFileStorageAliases& r, AliasFolders& f) {
         aliases_put_text(f.in(f.first, "s.txt"), "");
         // 792 is 776 + 16, so the two opens differ in that one bit. Each is closed below with the
         // number it was opened with.
         auto a = r.open(real_of(f.first, "s.txt"), 792, u"s.txt");
         auto b = r.open(real_of(f.first, "s.txt"), 776, u"s.txt");
         // Written through one open and read through the other before any close, which works
         // because both are one object.
         a->writeAt(0, "abc", 3);
         char text[3] = {};
         b->readAt(0, text, 3);
         std::string answer = std::string(a == b ? "same " : "other ") + std::string(text, 3) + " " +
                              core::to_utf8(a->path()) +
                              (a->modificationTime() == core::Date() ? " no time" : " a time");
         // The first close leaves the file findable and the second makes the registry forget it.
         // Both a and b are still held then, so the close calls decide, not the references.
         r.close(real_of(f.first, "s.txt"), 792);
         answer += r.findOpen(real_of(f.first, "s.txt")) ? " open" : " closed";
         r.close(real_of(f.first, "s.txt"), 776);
         answer += r.findOpen(real_of(f.first, "s.txt")) ? " open " : " closed ";
         return answer + aliases_disk_text(f.in(f.first, "s.txt"));
     },
     "same abc s.txt a time open closed abc"},
    {"an open that the other opens do not allow",
     [](IUrlFileStorageAliases& r, AliasFolders& f) {
         aliases_put_text(f.in(f.first, "w.txt"), "");
         // The returned file is not kept, yet the open counts until its close, so the next one,
         // 264 (256 + 8), is refused with code 5.
         r.open(real_of(f.first, "w.txt"), 16, u"w.txt");
         const std::string answer = aliases_outcome([&] {
             r.open(real_of(f.first, "w.txt"), 264, u"w.txt");
             return "open";
         });
         r.close(real_of(f.first, "w.txt"), 16);
         return answer;
     },
     "code 5 w.txt"},
    {"a copy between the storages' folders by name",
     [](IUrlFileStorageAliases& r, AliasFolders& f) {
         aliases_put_text(f.in(f.first, "x.txt"), "copied");
         // x.txt is taken from First's folder and y.txt made in Second's, although both storage
         // names come in another letter case. The source stays.
         r.copy(u"x.txt", u"y.txt", u"first", u"SECOND");
         return aliases_disk_text(f.in(f.first, "x.txt")) + " " + aliases_disk_text(f.in(f.second, "y.txt"));
     },
     "copied copied"},
    {"a copy to a storage name no one has",
     [](IUrlFileStorageAliases& r, AliasFolders& f) {
         aliases_put_text(f.in(f.first, "x.txt"), "copied");
         return aliases_outcome([&] {
             // With no base to combine, the error's text is the unknown storage name, a slash and
             // the path: Third/y.txt.
             r.copy(u"x.txt", u"y.txt", u"First", u"Third");
             return "copied";
         });
     },
     "code 2 Third/y.txt"},
    {"a copy from a path that leaves the base folder",
     [](IUrlFileStorageAliases& r, AliasFolders&) {
         return aliases_outcome([&] {
             // The path itself is refused, so the case needs no files; the error gives it as it
             // was passed.
             r.copy(u"../x.txt", u"y.txt", u"First", u"Second");
             return "copied";
         });
     },
     "code 4 ../x.txt"},
    {"a copy onto a destination open without write sharing",
     [](IUrlFileStorageAliases& r, AliasFolders& f) {
         aliases_put_text(f.in(f.first, "x.txt"), "new");
         aliases_put_text(f.in(f.second, "y.txt"), "old");
         // 8 | 256 lacks the 512 that both opens of the first case have. The copy fails with code
         // 5 under the destination's name, and "old" stays on disk.
         r.open(real_of(f.second, "y.txt"), 8 | 256, u"y.txt");
         const std::string answer = aliases_outcome([&] {
             r.copy(u"x.txt", u"y.txt", u"First", u"Second");
             return "copied";
         });
         r.close(real_of(f.second, "y.txt"), 8 | 256);
         return answer + " " + aliases_disk_text(f.in(f.second, "y.txt"));
     },
     "code 5 y.txt old"},
    {"a move while the source is open at all, then closed",
     [](IUrlFileStorageAliases& r, AliasFolders& f) {
         aliases_put_text(f.in(f.first, "m.txt"), "moved");
         // 776 again, which lets another open share the file in the first case, but a move is
         // refused all the same. The identical call passes once the file is closed.
         r.open(real_of(f.first, "m.txt"), 8 | 256 | 512, u"m.txt");
         const std::string open = aliases_outcome([&] {
             r.move(u"m.txt", u"n.txt", u"First", u"Second");
             return "moved";
         });
         r.close(real_of(f.first, "m.txt"), 8 | 256 | 512);
         const std::string closed = aliases_outcome([&] {
             r.move(u"m.txt", u"n.txt", u"First", u"Second");
             return "moved";
         });
         return open + ", " + closed + " " + aliases_disk_text(f.in(f.first, "m.txt")) + " " +
                aliases_disk_text(f.in(f.second, "n.txt"));
     },
     "code 5 m.txt, moved <none> moved"},
    {"a remove of the base combined with the path",
     [](IUrlFileStorageAliases& r, AliasFolders& f) {
         aliases_put_text(f.in(f.first, "gone.txt"), "x");
         aliases_put_text(f.in(f.first, "kept.txt"), "y");
         // The file is found from the base URL in the third argument, with neither registered name
         // given. kept.txt shows that the rest of the folder is left alone.
         r.remove(u"gone.txt", nullptr, f.first.url());
         return aliases_disk_text(f.in(f.first, "gone.txt")) + " " + aliases_disk_text(f.in(f.first, "kept.txt"));
     },
     "<none> y"},
    {"a name registered again keeps its first base",
     [](IUrlFileStorageAliases& r, AliasFolders& f) {
         const auto other = unregistered_storage();
         // The same name in another letter case, with a second storage and the other folder: the
         // storage is added, the new base is not taken.
         r.addStorage(u"FIRST", f.second.url().text(), other.get());
         std::string answer =
             infobase_test::storage_base(r, u"first").text() == f.first.url().text() ? "first base" : "second base";
         // Among storages of one name the one at the lowest address answers. Addresses do not
         // follow the order of creation, so the expected one is worked out here.
         const IMountedStorage* lowest = std::min(other.get(), f.firstStorage.get());
         answer += r.storageByName(u"First").get() == lowest ? ", lowest storage" : ", other storage";
         // Takes out just the added storage, whichever address was lower; the loop still removes
         // First's own.
         r.removeStorage(u"First", other.get());
         return answer;
     },
     "first base, lowest storage"},
    {"storages by name, until the last one goes",
     [](IUrlFileStorageAliases& r, AliasFolders&) {
         const auto held = unregistered_storage();
         IMountedStorage* storage = held.get();
         r.addStorage(u"Gone", u"file:///tmp/", storage);
         std::string answer = r.storageByName(u"gone").get() == storage ? "found" : "missing";
         // The name's only storage goes, so the lookups answer null and an empty base instead of
         // throwing.
         r.removeStorage(u"GONE", storage);
         answer += !r.storageByName(u"Gone") ? ", null" : ", left";
         answer += infobase_test::storage_base(r, u"Gone").empty() ? ", no base" : ", a base";
         return answer;
     },
     "found, null, no base"},
};

TEST(UrlFileStorageAliasesOperations, DoWhatEachOperationPromises) {
    for (const AliasesOperationCase& c : aliases_operation_cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so no open or name carries over. Declared first, the folders
        // are destroyed after the registry.
        AliasFolders folders;
        core::InterfacePtr<AliasesOuter> outer(new AliasesOuter());
        // The class can be made only inside an aggregate. AliasesOuter implements just IUnknown,
        // so the registry's interface is asked of inner.
        core::InterfacePtr<core::IUnknown> inner = create_module_aggregate(CLSID_UrlFileStorageAliases, outer.get());
        ASSERT_TRUE(inner);
        auto registry = inner.query<IUrlFileStorageAliases>();
        ASSERT_TRUE(registry);
        registry->addStorage(u"First", folders.first.url().text(), folders.firstStorage.get());
        registry->addStorage(u"Second", folders.second.url().text(), folders.secondStorage.get());
        // EXPECT and not ASSERT, so after a mismatch the removals and the remaining cases still
        // run.
        EXPECT_EQ(c.run(*registry, folders), c.expected);
        registry->removeStorage(u"First", folders.firstStorage.get());
        registry->removeStorage(u"Second", folders.secondStorage.get());
    }
}

}  // namespace

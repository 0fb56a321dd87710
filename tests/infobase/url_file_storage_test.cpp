// The registry of open files of the data files' storages as a component class: found by its class
// id and category, made only as part of an aggregate, the storages' registry, and what each of its
// operations does (a table of cases over a data file of its own).
#include "infobase/url_file_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "infobase/database_storage_mount.h"
#include "infobase/url_file_storage_aliases.h"
#include "interfaces/alias_file_storage.h"
#include "interfaces/engine_connection.h"
#include "interfaces/engine_file_storage.h"
#include "interfaces/url_file_storage.h"
#include "module/module_instance.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/guid_text.h"
#include "platform/core/mutex.h"
#include "storage_test_data_file.h"
#include "support/started_module.h"

using namespace korvane;

namespace {

// Whether the registry knows a storage of the name over the data file, asked of its class's own
// lookup (beside the registry's table; a service's or an aggregate's outer object does not answer it).
bool knows_storage(IUrlFileStorage& registry, const core::wstring& storageName, IEngineConnection& provider) {
    // The lookup is not a base of IUrlFileStorage, so the cast goes across the object's actual
    // class and gives null when that class does not implement it.
    auto* const lookup = dynamic_cast<IUrlFileStorageLookup*>(&registry);
    EXPECT_TRUE(lookup) << "the registry's class answers its lookup";
    // EXPECT_TRUE reports a failure without leaving the function, so null has to be tested again
    // before the call.
    return lookup != nullptr && lookup->knowsStorage(storageName, provider);
}

// An outer object for an aggregated registry.
class Outer final : public core::Implements<core::IUnknown> {};

// Reads the open copy from its start, whether or not it has been written back to the data file.
std::string text_of(ISharedEngineFile& file) {
    std::string text(static_cast<size_t>(file.size()), '\0');
    // readAt answers how many bytes it read; cutting the text to that number keeps a short read
    // from leaving zero bytes at the end.
    text.resize(file.readAt(0, text.data(), static_cast<uint32_t>(text.size())));
    return text;
}

// Makes the text the whole content of the open copy. Writing replaces only the bytes it covers, so
// the size is set as well: "new" written over "shared" would otherwise leave "newred".
void put(ISharedEngineFile& file, const std::string& text) {
    file.writeAt(0, text.data(), static_cast<uint32_t>(text.size()));
    file.setSize(text.size());
}

// "code N" for a FileException, else what the call answered.
std::string outcome(const std::function<std::string()>& call) {
    try {
        return call();
    } catch (const core::FileException& e) {
        // The error's URL text follows the code, as in "code 5 src.txt", so a case with two files
        // can tell which one was refused.
        return "code " + std::to_string(e.code()) + " " + core::to_utf8(e.urlText());
    }
}

using infobase_test::DataFile;

// The tests of the classes themselves use the started module's process_ and its current services;
// the table of operations works on registries of its own instead.
class UrlFileStorageClass : public test_support::StartedModuleTest {};

// The two registries: the class id and category (interface id) as texts.
struct RegistryClass {
    const char* name;
    core::GUID clsid;
    core::GUID category;
    // A second spelling of each id, independent of the constants: changing an id in one place only
    // makes the test fail.
    const char* clsidText;
    const char* categoryText;
};

const RegistryClass registry_classes[] = {
    {"open files of data-file storages", CLSID_UrlFileStorage, IUrlFileStorage::iid,
     "{8B48D28B-924F-4326-AB25-5A64591124D9}", "{DFD66FD6-0E83-4A2E-BCFE-D81595B0DFD6}"},
    {"alias storages", CLSID_UrlFileStorageAliases, IUrlFileStorageAliases::iid,
     "{57E61453-CDE7-4DCF-9F60-25E0D5F2F641}", "{7CA9D0A1-3792-46C5-8933-B263082E6353}"},
};

TEST_F(UrlFileStorageClass, EachRegistryIsFoundByItsClassIdAndItsCategory) {
    // These two interfaces are not the category of either registry, so they are checked apart from
    // the loop.
    EXPECT_EQ(ISharedEngineFile::iid, core::make_guid("{3F9E054B-61EE-418E-9974-D93A3D320A51}"));
    EXPECT_EQ(ISharedAliasFile::iid, core::make_guid("{F1CC5338-D4B1-41B5-9A33-B9625A37EFA5}"));
    for (const RegistryClass& c : registry_classes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::to_utf8(core::to_string(c.clsid)), c.clsidText);
        EXPECT_EQ(core::to_utf8(core::to_string(c.category)), c.categoryText);
        ASSERT_TRUE(process_->isRegistered(c.clsid));
        // The list must hold exactly this class; another one registered under the same category
        // would fail here.
        EXPECT_EQ(process_->classesOfCategory(c.category), std::vector<core::GUID>{c.clsid});
        // Both references are held until the comparison, so equal addresses mean one object and
        // not a new one placed where a released one had been.
        core::InterfacePtr<core::IUnknown> service, again;
        ASSERT_EQ(process_->queryInterface(c.category, service.putVoid()), core::S_OK);
        ASSERT_EQ(process_->queryInterface(c.category, again.putVoid()), core::S_OK);
        EXPECT_EQ(again.get(), service.get()) << "one instance";
    }
}

TEST_F(UrlFileStorageClass, EachRegistryIsMadeOnlyAsPartOfAnAggregate) {
    for (const RegistryClass& c : registry_classes) {
        SCOPED_TRACE(c.name);
        const core::SCOM_ClassRecord* record = process_->classRecord(c.clsid);
        ASSERT_NE(record, nullptr);
        // The null place for the answer is reported ahead of the missing outer object: E_POINTER
        // here, E_FAIL in the next call, where only the outer object is missing.
        EXPECT_EQ(record->createInstance(nullptr, c.category, nullptr), core::E_POINTER);
        // Starting from a value that is not null shows that the failing call itself sets the
        // answer to null.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(record->createInstance(nullptr, c.category, &out), core::E_FAIL);
        EXPECT_EQ(out, nullptr);
        out = reinterpret_cast<void*>(1);
        // The process refuses in the same way as the class record, so neither route makes a
        // registry that stands alone.
        EXPECT_EQ(process_->createObject(c.clsid, nullptr, c.category, &out), core::E_FAIL);
        EXPECT_EQ(out, nullptr);
        core::InterfacePtr<Outer> outer(new Outer());
        // With an outer object the creation succeeds. Outer implements only IUnknown, so the
        // category's interface and the lock are asked of inner.
        core::InterfacePtr<core::IUnknown> inner = process_->createAggregated(c.clsid, outer.get());
        ASSERT_TRUE(inner);
        void* answered = nullptr;
        ASSERT_EQ(inner->queryInterface(c.category, &answered), core::S_OK);
        // The answer is a raw pointer, so the reference that queryInterface added has to be
        // released by hand.
        static_cast<core::IUnknown*>(answered)->release();
        EXPECT_TRUE(inner.query<core::IMutex>()) << "the registry's lock";
    }
}

TEST_F(UrlFileStorageClass, TheMountedStoragesOpenTheirFilesThroughTheService) {
    DataFile data;
    const core::URL params = mount_database_storage(data.adapter(), u"Params");
    {
        // The block drops the file and the service before the storage is unmounted below.
        core::InterfacePtr<core::IFile> file;
        // Opened through the file system by URL, without naming the registry. That findOpen then
        // knows the file shows that the mounted storage passes its opens on to the service.
        core::current_file_system()->open(file, params.combine(u"seen.txt"), 18);
        auto service = core::current_service<IUrlFileStorage>();
        ASSERT_TRUE(service);
        EXPECT_TRUE(service->findOpen(u"SEEN.txt", u"params", *data.adapter())) << "an open of the mounted storage";
        EXPECT_TRUE(knows_storage(*service, u"Params", *data.adapter()));
        EXPECT_TRUE(service->storageByName(u"PARAMS"));
    }
    // Unmounting takes the storage out of the registry, so the same name over the same data file
    // is no longer known.
    unmount_database_storage(params);
    auto service = core::current_service<IUrlFileStorage>();
    ASSERT_TRUE(service);
    EXPECT_FALSE(knows_storage(*service, u"Params", *data.adapter()));
}

// The operations on a registry of its own, over the "Params" and "Files" tables of a data file:
// each case answers a text compared whole.
struct OperationCase {
    const char* name;
    // The registry and the data file are made for this case alone; a case that needs a second data
    // file makes it itself.
    std::function<std::string(IUrlFileStorage&, DataFile&)> run;
    const char* expected;
};

// The connection tells the registry which data file is meant. A storage is known by its name
// together with this connection, so the calls about one open pass the same one.
IEngineConnection& engine(DataFile& data) { return *data.adapter(); }

const OperationCase operation_cases[] = {
    {"an open of a missing file without create",
     [](IUrlFileStorage& r, DataFile& d) {
         // The second argument is the create flag. It is false here, so the missing file is
         // refused with code 1; cases that need a new file pass true.
         return outcome([&] { return r.open(u"none.txt", false, 8, engine(d), u"Params") ? "open" : "null"; });
     },
     "code 1 none.txt"},
    {"two opens in different letter case share one copy",
     [](IUrlFileStorage& r, DataFile& d) {
         // The file name and the storage name both differ in letter case between the two opens,
         // yet one object comes back, so what is put through a is read through b before any close.
         auto a = r.open(u"Case.txt", true, 16 | 256 | 512, engine(d), u"Params");
         auto b = r.open(u"CASE.TXT", false, 8 | 256 | 512, engine(d), u"params");
         put(*a, "shared");
         const std::string answer = (a == b ? "same " : "other ") + text_of(*b);
         // Each close repeats the names and the number of its own open: 784 (16 + 256 + 512) here
         // and 776 (8 + 256 + 512) next.
         r.close(u"Case.txt", u"Params", 16 | 256 | 512, engine(d));
         r.close(u"CASE.TXT", u"params", 8 | 256 | 512, engine(d));
         return answer + " " + d.stored(u"Params", u"case.txt");
     },
     "same shared shared"},
    {"names differing only in letter case are one stored file, also while open",
     [](IUrlFileStorage& r, DataFile& d) {
         const std::string first = "first", other = "other";
         // These calls go to the data file directly, past the registry. Creating DOC.TXT after
         // Doc.txt adds no entry: the listing below shows one file, under the spelling used first.
         d.adapter()->createFile(u"Params", u"Doc.txt");
         d.adapter()->setFileProperty(u"Params", u"Doc.txt", file_property_content, first.data(),
                                      static_cast<uint32_t>(first.size()));
         d.adapter()->createFile(u"Params", u"DOC.TXT");
         d.adapter()->setFileProperty(u"Params", u"DOC.TXT", file_property_content, other.data(),
                                      static_cast<uint32_t>(other.size()));
         // Both open at once: the registry keeps one copy for both names.
         r.open(u"Doc.txt", false, 8 | 256 | 512, engine(d), u"Params");
         auto b = r.open(u"DOC.TXT", false, 16 | 256 | 512, engine(d), u"Params");
         put(*b, "second");
         r.close(u"DOC.TXT", u"Params", 16 | 256 | 512, engine(d));
         r.close(u"Doc.txt", u"Params", 8 | 256 | 512, engine(d));
         std::vector<StoredFileEntry> entries;
         d.adapter()->listFiles(u"Params", u"*", entries);
         std::string listed;
         for (const StoredFileEntry& e : entries) listed += core::to_utf8(e.name) + ";";
         // Both spellings are read back after the last close. "first" or "other" in either place
         // would mean that a separate file or a separate open copy had existed.
         return listed + " " + d.stored(u"Params", u"Doc.txt") + " " + d.stored(u"Params", u"DOC.TXT");
     },
     "Doc.txt; second second"},
    {"a reader 264 after a writer 16 that shares nothing",
     [](IUrlFileStorage& r, DataFile& d) {
         // The result is not kept, but the open stays in force until the close with 16, so 264 (8
         // + 256) meets it and is refused.
         r.open(u"w.txt", true, 16, engine(d), u"Params");
         const std::string answer = outcome([&] {
             r.open(u"w.txt", false, 264, engine(d), u"Params");
             return "open";
         });
         r.close(u"w.txt", u"Params", 16, engine(d));
         return answer;
     },
     "code 5 w.txt"},
    {"a read-only file opened for writing",
     [](IUrlFileStorage& r, DataFile& d) {
         d.adapter()->createFile(u"Params", u"ro.txt");
         // setFileProperty takes an address and a size, so the attribute value has to sit in a
         // variable of exactly the width passed.
         const uint32_t readOnly = 1;
         d.adapter()->setFileProperty(u"Params", u"ro.txt", file_property_attributes, &readOnly, sizeof readOnly);
         return outcome([&] {
             // 24 is 16 + 8. The file's own attribute refuses it with code 4, where a conflict
             // between two opens gives code 5. The open failed, so there is nothing to close.
             r.open(u"ro.txt", false, 24, engine(d), u"Params");
             return "open";
         });
     },
     "code 4 ro.txt"},
    {"written back once, at the close of the last open",
     [](IUrlFileStorage& r, DataFile& d) {
         auto a = r.open(u"once.txt", true, 16 | 256 | 512, engine(d), u"Params");
         r.open(u"once.txt", false, 8 | 256 | 512, engine(d), u"Params");
         put(*a, "new");
         r.close(u"once.txt", u"Params", 16 | 256 | 512, engine(d));
         const std::string before = d.stored(u"Params", u"once.txt");
         r.close(u"once.txt", u"Params", 8 | 256 | 512, engine(d));
         // The last close has written "new" and made the registry forget the file, even though a
         // still refers to the shared copy.
         return "[" + before + "] [" + d.stored(u"Params", u"once.txt") + "] " +
                (r.findOpen(u"once.txt", u"Params", engine(d)) ? "open" : "forgotten");
     },
     "[] [new] forgotten"},
    {"a rename of an open source or destination",
     [](IUrlFileStorage& r, DataFile& d) {
         r.open(u"src.txt", true, 16, engine(d), u"Params");
         d.adapter()->createFile(u"Params", u"other.txt");
         // Here the open file is the source and in the next attempt it is the destination. Both
         // errors name src.txt, the open one, and never the other file of the pair.
         const std::string source = outcome([&] {
             r.rename(u"src.txt", u"b.txt", u"Params", u"Files", engine(d));
             return "renamed";
         });
         const std::string target = outcome([&] {
             r.rename(u"other.txt", u"src.txt", u"Params", u"Params", engine(d));
             return "renamed";
         });
         r.close(u"src.txt", u"Params", 16, engine(d));
         // After the close the same rename goes through, and across two storages. Nothing was ever
         // written to the file, so the stored text is empty and the expected answer ends in a
         // space.
         const std::string closed = outcome([&] {
             r.rename(u"src.txt", u"b.txt", u"Params", u"Files", engine(d));
             return "renamed";
         });
         return source + ", " + target + ", " + closed + " " + d.stored(u"Files", u"b.txt");
     },
     "code 5 src.txt, code 5 src.txt, renamed "},
    {"a copy of an open source onto an open destination",
     [](IUrlFileStorage& r, DataFile& d) {
         auto from = r.open(u"from.txt", true, 16 | 256 | 512, engine(d), u"Params");
         auto to = r.open(u"to.txt", true, 16 | 256 | 512, engine(d), u"Files");
         put(*from, "copied");
         // "copied" has not been written back yet, so the copy has to take it from the source's
         // open copy. It also has to reach the destination's open copy, since that is what to
         // reads before any close.
         r.copy(u"from.txt", u"to.txt", u"Params", u"Files", engine(d));
         const std::string seen = text_of(*to);
         r.close(u"to.txt", u"Files", 16 | 256 | 512, engine(d));
         r.close(u"from.txt", u"Params", 16 | 256 | 512, engine(d));
         return seen + " " + d.stored(u"Files", u"to.txt");
     },
     "copied copied"},
    {"a copy onto a destination opened without write sharing",
     [](IUrlFileStorage& r, DataFile& d) {
         d.adapter()->createFile(u"Params", u"c.txt");
         // The destination of the case above was opened with 512 as well and took the copy.
         // Without it, at 16 | 256, the copy is refused with code 5 under the destination's name.
         r.open(u"locked.txt", true, 16 | 256, engine(d), u"Files");
         const std::string answer = outcome([&] {
             r.copy(u"c.txt", u"locked.txt", u"Params", u"Files", engine(d));
             return "copied";
         });
         r.close(u"locked.txt", u"Files", 16 | 256, engine(d));
         return answer;
     },
     "code 5 locked.txt"},
    {"removing files spares the open ones",
     [](IUrlFileStorage& r, DataFile& d) {
         d.adapter()->createFile(u"Files", u"gone.txt");
         r.open(u"kept.txt", true, 16, engine(d), u"Files");
         const std::string answer = outcome([&] {
             // The pattern covers both files. The closed one is removed although the call ends in
             // an exception; the open one is named in the error and is still stored, with an empty
             // text.
             r.removeFiles(u"*", u"Files", engine(d));
             return "removed";
         });
         r.close(u"kept.txt", u"Files", 16, engine(d));
         return answer + " " + d.stored(u"Files", u"gone.txt") + " " + d.stored(u"Files", u"kept.txt");
     },
     "code 4 kept.txt <none> "},
    {"storages by name, until the last one goes",
     [](IUrlFileStorage& r, DataFile& d) {
         // Storages over the data file (the registry asks each for it when it is added); their own
         // set-up adds them, and adding one again changes nothing.
         const auto one = create_module_instance<IMountedStorage>(CLSID_EngineFileStorage);
         const auto two = create_module_instance<IMountedStorage>(CLSID_EngineFileStorage);
         // Among storages of one name the lowest address answers, so the two are put in address
         // order. The higher one is initialised and added first, which shows that the order of
         // adding does not decide.
         IMountedStorage* const first = std::min(one.get(), two.get());
         IMountedStorage* const second = std::max(one.get(), two.get());
         core::query_interface<IEngineFileStorageInit>(second)->init(u"Lodrix", u"2", u"Named", d.adapter());
         core::query_interface<IEngineFileStorageInit>(first)->init(u"Lodrix", u"1", u"NAMED", d.adapter());
         r.addStorage(u"Named", second);
         r.addStorage(u"NAMED", first);
         std::string answer = r.storageByName(u"named").get() == first ? "lowest " : "other ";
         // The storage was added by its init and again by addStorage, yet one removal is enough:
         // adding is not counted. The other storage answers next, and the name stays known until
         // that one goes too.
         r.removeStorage(u"named", first);
         answer += r.storageByName(u"Named").get() == second ? "next " : "other ";
         answer += knows_storage(r, u"Named", engine(d)) ? "known " : "unknown ";
         r.removeStorage(u"Named", second);
         answer += !r.storageByName(u"Named") ? "null " : "left ";
         answer += knows_storage(r, u"Named", engine(d)) ? "known" : "unknown";
         return answer;
     },
     "lowest next known null unknown"},
    {"storages of one name over two data files, each under the data file it answers",
     [](IUrlFileStorage& r, DataFile& d) {
         // Declared ahead of the two storages, so this second data file is destroyed after them.
         DataFile other;
         auto mine = create_module_instance<IEngineFileStorageInit>(CLSID_EngineFileStorage);
         auto theirs = create_module_instance<IEngineFileStorageInit>(CLSID_EngineFileStorage);
         mine->init(u"Lodrix", u"1", u"Twice", d.adapter());
         theirs->init(u"Lodrix", u"2", u"Twice", other.adapter());
         // Asks by name and data file together, since the name alone fits both storages. The
         // lower-case "twice" again matches in any letter case.
         const auto known = [&](DataFile& data) {
             return std::string(knows_storage(r, u"twice", engine(data)) ? "known" : "unknown");
         };
         std::string answer = known(d) + " " + known(other);
         theirs = nullptr;  // its end takes it out, from under its own data file only
         answer += ", " + known(d) + " " + known(other);
         // With the last storage gone the first data file no longer knows the name either, again
         // without a removeStorage call.
         mine = nullptr;
         return answer + ", " + known(d);
     },
     "known known, known unknown, unknown"},
};

TEST(UrlFileStorageOperations, DoWhatEachOperationPromises) {
    for (const OperationCase& c : operation_cases) {
        SCOPED_TRACE(c.name);
        // A new data file and registry for each case, so no stored file or open carries over.
        // Declared first, the data file is destroyed after the registry that worked on it.
        DataFile data;
        core::InterfacePtr<Outer> outer(new Outer());
        core::InterfacePtr<core::IUnknown> inner = create_module_aggregate(CLSID_UrlFileStorage, outer.get());
        ASSERT_TRUE(inner);
        // Asked of inner, because the registry is made as part of an aggregate and its outer
        // object has no such interface.
        auto registry = inner.query<IUrlFileStorage>();
        ASSERT_TRUE(registry);
        // A mismatch is reported without ending the loop, so the remaining cases still run.
        EXPECT_EQ(c.run(*registry, data), c.expected);
    }
}

}  // namespace

// Objects that others find by identity, released and followed by a new object at the same address
// (this program's allocator hands a freed block to the next allocation of its size): a storage URL
// kept after its storage was unmounted, module registry entries of a released configuration root,
// and the loader's cache entry of a released module reference never reach the newcomer.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "address_reuse/reusing_allocator.h"
#include "fakes/fake_metadata.h"
#include "infobase/database_storage_mount.h"
#include "infobase/infobase_service.h"
#include "infobase/storage_test_data_file.h"
#include "infobase/url_scheme.h"
#include "interfaces/item_storage.h"
#include "interfaces/script_modules.h"
#include "module/module_object.h"
#include "platform/core/exception.h"
#include "platform/core/object.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"
#include "platform/host/script_engine.h"
#include "support/file_failure.h"

namespace {

using namespace korvane;
using core::InterfacePtr;
using reusing_allocator::ReusedAddresses;

// --- the allocator itself ---

TEST(ReusingAllocator, AFreedBlockGoesToTheNextAllocationOfItsSizeAndAlignment) {
    ReusedAddresses reuse;
    void* freed = ::operator new(40);
    ::operator delete(freed);
    void* wider = ::operator new(48);
    void* alignedSameSize = ::operator new (40, std::align_val_t{64});
    void* next = ::operator new(40);
    EXPECT_EQ(next, freed);
    EXPECT_NE(wider, freed) << "another size";
    EXPECT_NE(alignedSameSize, freed) << "another alignment";
    EXPECT_EQ(reuse.reused(), 1u);
    ::operator delete (alignedSameSize, std::align_val_t{64});
    void* alignedAgain = ::operator new (40, std::align_val_t{64});
    EXPECT_EQ(alignedAgain, alignedSameSize);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(alignedAgain) % 64, 0u);
    for (void* block : {wider, next}) ::operator delete(block);
    ::operator delete (alignedAgain, std::align_val_t{64});
    EXPECT_EQ(reuse.kept(), 3u) << "kept until the reuse ends";
}

// --- engine storages mounted into the "k5srvr" scheme ---

InterfacePtr<core::IFile> open_url(const core::URL& url, int mode) {
    InterfacePtr<core::IFile> file;
    core::current_file_system()->open(file, url, mode);
    return file;
}

void write_url_text(const core::URL& url, const std::string& text) {
    auto file = open_url(url, 18);
    file->write(text.data(), static_cast<uint32_t>(text.size()));
}

std::string read_url_text(const core::URL& url) {
    auto file = open_url(url, 8 | 256);
    std::string text(64, '\0');
    text.resize(file->read(text.data(), static_cast<uint32_t>(text.size())));
    return text;
}

// A caller keeps the URL of "Params" of one data file after it was unmounted; the "Params" of
// another data file is mounted next, its storage object at the first one's address. The kept URL
// names nothing any more; it must not read the other data file's files.
TEST(MountedStorageAddresses, AKeptUrlOfAnUnmountedStorageNeverReachesTheNextOneAtItsAddress) {
    infobase_test::DataFile first, second;
    const InterfacePtr<IUrlScheme> registered = InfoBaseService::urlScheme();
    auto* scheme = dynamic_cast<UrlScheme*>(registered.get());
    ASSERT_NE(scheme, nullptr);
    {
        const core::URL url = mount_database_storage(second.adapter(), u"Params");
        write_url_text(url.combine(u"a.txt"), "second's");
        unmount_database_storage(url);
    }
    const core::URL kept = mount_database_storage(first.adapter(), u"Params");
    write_url_text(kept.combine(u"a.txt"), "first's");
    const void* firstStorage = scheme->storageAt(kept).get();
    ASSERT_NE(firstStorage, nullptr);

    core::URL next;
    {
        ReusedAddresses reuse;
        unmount_database_storage(kept);
        next = mount_database_storage(second.adapter(), u"Params");
    }
    ASSERT_EQ(scheme->storageAt(next).get(), firstStorage) << "the new storage object is at the old one's address";
    EXPECT_EQ(read_url_text(next.combine(u"a.txt")), "second's");

    EXPECT_NE(core::to_utf8(next.text()), core::to_utf8(kept.text()));
    std::string reached;
    const auto [code, url] = test_support::file_failure_of([&] { reached = read_url_text(kept.combine(u"a.txt")); });
    EXPECT_EQ(code, 3) << "the kept URL read \"" << reached << "\"";
    EXPECT_EQ(url, core::to_utf8(kept.combine(u"a.txt").text()));
    unmount_database_storage(next);
}

// --- the module registry and the module loader ---

class TextItem final : public core::Implements<IItemText> {
public:
    explicit TextItem(core::wstring text) : text_(std::move(text)) {}
    bool getText(core::TextManager&) override { return false; }
    bool getText(core::wstring& out) override {
        out = text_;
        return true;
    }

private:
    core::wstring text_;
};

// The content of a module property: the module's text under the compiled kind.
class ModuleContent final : public core::Implements<IMDContent> {
public:
    explicit ModuleContent(core::wstring text) : item_(new TextItem(std::move(text))) {}
    void attach(IMDObject*, uint32_t) override {}
    MDContentOut& loadObject(MDContentOut& out, const core::GUID&, bool*) override { return out = nullptr; }
    bool saveObject() override { return true; }
    MDContentOut& readObject(MDContentOut& out, const core::GUID& kind) override {
        return out = kind == module_kind_compiled ? item_ : nullptr;
    }
    bool writeObject(core::IUnknown*) override { return true; }
    bool removeEntry() override { return true; }
    InterfacePtr<core::IFile>& openEntry(InterfacePtr<core::IFile>& out) override { return out = nullptr; }
    bool writeEntry(core::IFile* file) override {
        if (file != nullptr) file->release();
        return true;
    }
    bool entryExists() override { return true; }
    core::GUID entryVersion() override { return {}; }
    void setEntryVersion(const core::GUID&) override {}
    core::URL url() override { return core::URL(); }

private:
    InterfacePtr<core::IUnknown> item_;
};

class ModuleNode final : public korvane::testing::FakeMDNode {
public:
    void getPropertyById(const core::GUID& property, core::Value& out) override {
        out = property == module_property ? core::Value(static_cast<core::IUnknown*>(content.get())) : core::Value();
    }
    InterfacePtr<ModuleContent> content;
};

class BaseUrlStorage final : public core::Implements<korvane::testing::ConfigStorageStub> {
public:
    explicit BaseUrlStorage(core::URL base) : base_(std::move(base)) {}
    core::URL baseUrl() override { return base_; }

private:
    core::URL base_;
};

// A configuration root read from the storage at `base`, which says when it is destroyed.
class Configuration final : public korvane::testing::FakeMDRoot {
public:
    Configuration(const char16_t* base, bool* destroyed) : destroyed_(destroyed) {
        storage = InterfacePtr<IConfigStorage>(new BaseUrlStorage(core::URL::parse(base)));
    }
    ~Configuration() override {
        if (destroyed_ != nullptr) *destroyed_ = true;
    }
    // The module object `id` with that text.
    InterfacePtr<IMDObject> addModule(const core::GUID& id, const char16_t* text) {
        InterfacePtr<ModuleNode> node(new ModuleNode());
        node->id_ = id;
        node->owner = tree.get();
        node->content = InterfacePtr<ModuleContent>(new ModuleContent(text));
        tree->children.push_back(InterfacePtr<korvane::testing::FakeMDNode>(node.get()));
        return InterfacePtr<IMDObject>(static_cast<IMDObject*>(node.get()));
    }

private:
    bool* destroyed_;
};

// An engine whose compiled modules keep their name and text and nothing of the module reference.
class CompiledText final : public core::Implements<host::ICompiledModule> {
public:
    explicit CompiledText(core::wstring text) : text_(std::move(text)) {}
    core::wstring name() override { return u"module"; }
    core::wstring text() override { return text_; }
    InterfacePtr<core::IUnknown> moduleRef() override { return nullptr; }

private:
    core::wstring text_;
};

class TextEngine final : public core::Implements<host::IScriptEngine> {
public:
    void setModule(host::IScriptCallEvents*) override {}
    void reserved4() override {}
    void setMode(int32_t) override {}
    void reserved6() override {}
    void addContext(core::IContext*) override {}
    void reserved8() override {}
    void reserved9() override {}
    void reserved10() override {}
    void reserved11() override {}
    void reserved12() override {}
    void reserved13() override {}
    void defineSymbol(const core::wstring&) override {}
    void reserved15() override {}
    void reserved16() override {}
    InterfacePtr<host::ICompiledModule> compileModule(const host::ModuleInfo& info,
                                                      const std::vector<core::IContextDefBase*>&) override {
        return InterfacePtr<host::ICompiledModule>(new CompiledText(info.text));
    }
    InterfacePtr<core::IUnknown> createInstance(host::ICompiledModule*, const std::vector<core::IContext*>&) override {
        return nullptr;
    }
    InterfacePtr<host::ICompiledModuleSet> compileModules(const std::vector<host::ModuleInfo>&) override {
        return nullptr;
    }
    InterfacePtr<core::IUnknown> createSetInstance(host::ICompiledModuleSet*) override { return nullptr; }
};

const core::GUID common_module = core::make_guid("{4D300000-0000-0000-0000-00000000000A}");

class ModuleAddresses : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = host::start_process();
        korvane::testing::register_fake_metadata(*process_);
        module_object().registerAll(process_.get());
        registry_ = core::current_service<IModuleRegistry>();
        ASSERT_TRUE(registry_);
        ASSERT_EQ(process_->queryService(IModuleRegistry::iid, IModuleRefHolds::iid, holds_.putVoid()), core::S_OK);
    }
    void TearDown() override {
        for (IMDObject* root : forget_) registry_->forgetConfiguration(root);
        korvane::testing::FakeMDNavigator::roots.clear();
        loader_ = nullptr;
        holds_ = nullptr;
        registry_ = nullptr;
        module_object().revokeAll(process_.get());
        host::stop_process(*process_);
    }
    // A configuration the navigator knows, forgotten by the registry at the end of the test.
    InterfacePtr<Configuration> configuration(const char16_t* base, bool* destroyed) {
        InterfacePtr<Configuration> root(new Configuration(base, destroyed));
        korvane::testing::FakeMDNavigator::roots.push_back(root.get());
        forget_.push_back(root.get());
        return root;
    }
    // The navigator no longer finds the root (it is about to go).
    static void unlist(const InterfacePtr<Configuration>& root) {
        std::erase(korvane::testing::FakeMDNavigator::roots, root.get());
    }

    InterfacePtr<core::SCOM_Process> process_;
    InterfacePtr<IModuleRegistry> registry_;
    InterfacePtr<IModuleRefHolds> holds_;
    InterfacePtr<IModuleLoader> loader_;
    std::vector<IMDObject*> forget_;  // by address only: the root may be gone
};

// A configuration root is let go without the registry being told; the next configuration, with a
// module object of the same id, is made at its address. Its module reference is its own, made for
// its storage, not the entry of the root that was there before.
TEST_F(ModuleAddresses, ARootAtAReleasedRootsAddressGetsReferencesOfItsOwn) {
    bool firstDestroyed = false;
    auto first = configuration(u"file:///first/", &firstDestroyed);
    IModuleRef* firstRef = registry_->getModuleRef(first->addModule(common_module, u"First").get(), &module_property,
                                                   &module_kind_compiled);
    ASSERT_NE(firstRef, nullptr);
    EXPECT_EQ(core::to_utf8(firstRef->getURL().text()), "file:///first/");
    const void* firstAddress = first.get();
    unlist(first);

    InterfacePtr<Configuration> second;
    {
        ReusedAddresses reuse;
        first = nullptr;
        second = configuration(u"file:///second/", nullptr);
    }
    // A registry that holds the roots of its entries keeps the first root alive, and no root can be
    // at its address; one that does not lets it go, and then the next root is there.
    if (firstDestroyed) {
        ASSERT_EQ(static_cast<const void*>(second.get()), firstAddress)
            << "the next root is at the released one's address";
    }
    IModuleRef* secondRef = registry_->getModuleRef(second->addModule(common_module, u"Second").get(), &module_property,
                                                    &module_kind_compiled);
    ASSERT_NE(secondRef, nullptr);
    EXPECT_NE(secondRef, firstRef) << "an entry of the released root was matched";
    EXPECT_EQ(core::to_utf8(secondRef->getURL().text()), "file:///second/");
}

// A module reference of a forgotten configuration is let go by its last holder after the loader
// compiled and cached its module; the next reference, of another configuration's module, is made at
// its address. The loader compiles that module, not hand out the cached one of the reference that
// was there before.
TEST_F(ModuleAddresses, AReferenceAtACachedReferencesAddressGetsItsOwnModule) {
    loader_ = process_->createObject<IModuleLoader>(CLSID_ApplicationModuleLoader);
    ASSERT_TRUE(loader_);
    InterfacePtr<host::IScriptEngine> engine(new TextEngine());
    auto first = configuration(u"file:///first/", nullptr);
    auto second = configuration(u"file:///second/", nullptr);
    InterfacePtr<IModuleRef> firstRef =
        holds_->holdModuleRef(first->addModule(common_module, u"Procedure First() EndProcedure").get(),
                              &module_property, &module_kind_compiled);
    auto secondObject = second->addModule(common_module, u"Procedure Second() EndProcedure");
    ASSERT_TRUE(firstRef);
    auto compiled = loaded_module(*loader_, firstRef.get(), u"First", engine.get(), {}, true);
    ASSERT_TRUE(compiled);
    EXPECT_EQ(core::to_utf8(compiled->text()), "Procedure First() EndProcedure");
    compiled = nullptr;
    registry_->forgetConfiguration(first.get());  // the registry lets its reference go
    const void* firstAddress = firstRef.get();

    InterfacePtr<IModuleRef> secondRef;
    bool firstReleased = false;
    {
        ReusedAddresses reuse;
        const int32_t living = core::living_object_count();
        firstRef = nullptr;
        firstReleased = core::living_object_count() < living;
        secondRef = holds_->holdModuleRef(secondObject.get(), &module_property, &module_kind_compiled);
    }
    ASSERT_TRUE(secondRef);
    // A loader that holds the references it caches keeps the first one alive, and no reference can
    // be at its address; one that does not lets it go with its last holder, and the next one is there.
    if (firstReleased) {
        ASSERT_EQ(static_cast<const void*>(secondRef.get()), firstAddress)
            << "the next reference is at the released one's address";
    }
    compiled = loaded_module(*loader_, secondRef.get(), u"Second", engine.get(), {}, true);
    ASSERT_TRUE(compiled);
    EXPECT_EQ(core::to_utf8(compiled->text()), "Procedure Second() EndProcedure")
        << "the cached module of the released reference was handed out";
}

}  // namespace

// Module references, the module registry and the module loader: one reference per object,
// property and configuration; module texts read from a property's content; compiled modules and
// sets cached by reference; every failure a BSLModuleInitException.
#include "globalctx/module_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fakes/fake_metadata.h"
#include "globalctx/module_ref.h"
#include "interfaces/item_storage.h"
#include "interfaces/script_modules.h"
#include "module/module_object.h"
#include "platform/core/exception_object.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/lock_rank.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/picture.h"
#include "platform/core/scom_process.h"
#include "platform/core/value_class.h"
#include "platform/host/process_bootstrap.h"
#include "platform/host/recording_stand_ins.h"
#include "platform/host/script_engine.h"
#include "support/watched_threads.h"

namespace {

using namespace core;
using namespace korvane;
using korvane::testing::FakeMDNavigator;
using korvane::testing::FakeMDNode;
using korvane::testing::FakeMDRoot;
using korvane::testing::FakeMDService;

// The ids of the objects SetUp puts under the roots: A and B have texts, E0 a content without an
// item, F0 no content at all and C0 a picture. The last id, DD, is a content id and names no
// object.
const GUID object_a = make_guid("{4D000000-0000-0000-0000-00000000000A}");
const GUID object_b = make_guid("{4D000000-0000-0000-0000-00000000000B}");
const GUID object_empty = make_guid("{4D000000-0000-0000-0000-0000000000E0}");
const GUID object_plain = make_guid("{4D000000-0000-0000-0000-0000000000F0}");
const GUID object_picture = make_guid("{4D000000-0000-0000-0000-0000000000C0}");
const GUID other_content = make_guid("{4D000000-0000-0000-0000-0000000000DD}");

// A content item: a text, or a picture (the prepared image).
class TextItem final : public Implements<IItemText> {
public:
    explicit TextItem(wstring text) : text_(std::move(text)) {}
    // This overload always declines, so a reader gets the text only through the string overload
    // below.
    bool getText(TextManager&) override { return false; }
    bool getText(wstring& out) override {
        out = text_;
        return true;
    }

private:
    wstring text_;
};

// Each call makes a new picture through the current process, so the item works only while a
// process with the picture class is current.
class PictureItem final : public Implements<IItemPicture> {
public:
    InterfacePtr<IPicture> getPicture() override { return current_process()->createObject<IPicture>(CLSID_Picture); }
};

// The content of a module property: the item kept under one content id.
class ModuleContent final : public Implements<IMDContent> {
public:
    void attach(IMDObject*, uint32_t) override {}
    MDContentOut& loadObject(MDContentOut& out, const GUID&, bool*) override { return out = nullptr; }
    bool saveObject() override { return true; }
    MDContentOut& readObject(MDContentOut& out, const GUID& classId) override {
        // The hook runs before the item is looked up, so a test can hold a reader at this point in
        // the middle of a read.
        if (onRead) onRead();
        // Only module_kind_compiled reaches the item; any other content id reads as null, as does
        // a content whose item was never set.
        return out = classId == module_kind_compiled ? item : nullptr;
    }
    bool writeObject(IUnknown*) override { return true; }
    bool removeEntry() override { return true; }
    InterfacePtr<IFile>& openEntry(InterfacePtr<IFile>& out) override { return out = nullptr; }
    bool writeEntry(IFile* file) override {
        // The fake stores nothing, but it still drops the reference to the file it was handed.
        if (file != nullptr) file->release();
        return true;
    }
    bool entryExists() override { return item != nullptr; }
    GUID entryVersion() override { return {}; }
    void setEntryVersion(const GUID&) override {}
    URL url() override { return URL(); }
    InterfacePtr<IUnknown> item;
    std::function<void()> onRead;  // what the storage does when it reads (takes its lock)
};

// A metadata object whose Module property holds a content (or nothing).
class ModuleNode final : public FakeMDNode {
public:
    void getPropertyById(const GUID& property, Value& out) override {
        // Any other property, or a node without content, gives an undefined value; that is how
        // object_plain comes to have no module at all, unlike object_empty, whose content merely
        // lacks an item.
        out = property == module_property && content ? Value(static_cast<IUnknown*>(content.get())) : Value();
    }
    wstring name() override { return u"Node"; }
    InterfacePtr<ModuleContent> content;
};

// Makes a reference directly, without the registry: the object is created empty and then filled
// through its init interface. Such a reference can compare equal to one of the registry's but is
// never the same object.
InterfacePtr<IModuleRef> make_ref(const GUID& object, const GUID& property, const GUID& content,
                                  const char16_t* url = u"file:///cfg") {
    auto ref = make_object<ModuleRef, IModuleRef>();
    query_interface<IModuleRefInit>(ref.get())->init(URL::parse(url), object, property, content);
    return ref;
}

// Holds two configurations in one host process, with the registry, the loader and a recording
// engine over them. Tests get references from the registry, pass them to the loader, and read the
// engine's recorded calls to see what was compiled.
class ModuleRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = host::start_process();
        korvane::testing::register_fake_metadata(*process_);
        module_object().registerAll(process_.get());
        host::register_recording_stand_ins(*process_, false, false);
        // The recorded calls are shared by all tests in the program, so each test starts from an
        // empty list.
        host::clear_recorded_calls();
        root_->tree->id_ = make_guid("{4D000000-0000-0000-0000-000000000001}");
        otherRoot_->tree->id_ = make_guid("{4D000000-0000-0000-0000-000000000002}");
        a_ = addModule(root_, object_a, u"Procedure A() EndProcedure");
        b_ = addModule(root_, object_b, u"Procedure B() EndProcedure");
        addModule(root_, object_empty, nullptr);
        auto plain = InterfacePtr<ModuleNode>(new ModuleNode());  // no content in its Module property
        plain->id_ = object_plain;
        plain->owner = root_->tree.get();
        // A second counted pointer, of the base type the list holds, to the same node.
        root_->tree->children.push_back(InterfacePtr<FakeMDNode>(plain.get()));
        auto picture = addModule(root_, object_picture, nullptr);
        // addModule with a null text makes the content without an item, and the picture then takes
        // that place. The cast holds because addModule creates nothing but ModuleNode objects.
        static_cast<ModuleNode*>(picture.get())->content->item = make_object<PictureItem, IUnknown>();
        // The same object id as a_ under the other root, so only the configuration tells the two
        // apart.
        otherA_ = addModule(otherRoot_, object_a, u"Procedure OtherA() EndProcedure");
        FakeMDNavigator::roots = {root_.get(), otherRoot_.get()};
        registry_ = current_service<IModuleRegistry>();
        // A failed ASSERT here skips the test body, but TearDown still runs; that is why it checks
        // registry_ before using it.
        ASSERT_TRUE(registry_);
        loader_ = process_->createObject<IModuleLoader>(CLSID_ApplicationModuleLoader);
        ASSERT_TRUE(loader_);
        engine_ = process_->createObject<host::IScriptEngine>(host::CLSID_ScriptEngine);
        ASSERT_TRUE(engine_);
    }
    void TearDown() override {
        // The loader, registry and engine are let go before their classes are revoked and the
        // process is stopped.
        loader_ = nullptr;
        if (registry_) {
            // Forgetting both configurations makes the registry drop the references it keeps for
            // their objects while the roots are still alive.
            registry_->forgetConfiguration(root_.get());
            registry_->forgetConfiguration(otherRoot_.get());
        }
        registry_ = nullptr;
        engine_ = nullptr;
        FakeMDNavigator::roots.clear();
        FakeMDService::properties.clear();
        // The failure switches are global; a test that set them and stopped early would otherwise
        // make later tests fail.
        host::stand_in_behaviour() = {};
        module_object().revokeAll(process_.get());
        host::stop_process(*process_);
    }
    // A module object under the root; a null text: a content without the module's item.
    InterfacePtr<FakeMDNode> addModule(const InterfacePtr<FakeMDRoot>& root, const GUID& id, const char16_t* text) {
        auto node = InterfacePtr<ModuleNode>(new ModuleNode());
        node->id_ = id;
        // The node is linked both ways by hand: owner leads up to the tree, and the tree's
        // children list keeps the node alive.
        node->owner = root->tree.get();
        node->content = InterfacePtr<ModuleContent>(new ModuleContent());
        if (text != nullptr) node->content->item = InterfacePtr<IUnknown>(new TextItem(text));
        InterfacePtr<FakeMDNode> result(node.get());
        root->tree->children.push_back(result);
        return result;
    }
    // The result is a bare pointer that the caller does not own: it is good until its
    // configuration is forgotten, and a test that needs it longer puts it in an InterfacePtr
    // first.
    IModuleRef* refOf(IMDObject* object, const GUID& content = module_kind_compiled) {
        return registry_->getModuleRef(object, &module_property, &content);
    }
    // Searches the direct children of root_ only, so object_a gives a_ and never otherA_; an id
    // that is not there gives null.
    IMDObject* object(const GUID& id) {
        for (auto& child : root_->tree->children)
            if (child->id_ == id) return child.get();
        return nullptr;
    }
    // rfind with position 0 matches at the start of a call only. The prefix engine.compileModule
    // also matches engine.compileModules, so a count of single compiles alone needs a trailing
    // space in the prefix.
    static size_t engineCalls(const std::string& prefix) {
        const auto calls = host::recorded_calls();
        return static_cast<size_t>(
            std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    // The text of the BSLModuleInitException the call raises; "" for none.
    template <class Call>
    static std::string initError(Call&& call) {
        // Only BSLModuleInitException is caught; an exception of any other kind leaves the helper
        // and fails the test instead of passing as no error.
        try {
            call();
        } catch (const BSLModuleInitException& e) {
            return to_utf8(e.text());
        }
        return {};
    }

    // Members are destroyed in reverse order, so process_, declared first, outlives the other
    // pointers.
    InterfacePtr<SCOM_Process> process_;
    InterfacePtr<FakeMDRoot> root_{new FakeMDRoot()};
    InterfacePtr<FakeMDRoot> otherRoot_{new FakeMDRoot()};
    InterfacePtr<FakeMDNode> a_, b_, otherA_;
    InterfacePtr<IModuleRegistry> registry_;
    InterfacePtr<IModuleLoader> loader_;
    InterfacePtr<host::IScriptEngine> engine_;
};

// --- module references ---

TEST(ModuleRefTest, ComparesByObjectPropertyAndUrlButNotContent) {
    // The ids differ in one byte, 0x01 against 0xFF. Compared as signed bytes, 0xFF would be -1
    // and sort first, which would swap the results of the second and third rows.
    const GUID lower = make_guid("{00000001-0000-0000-0000-000000000000}");
    const GUID higher = make_guid("{000000FF-0000-0000-0000-000000000000}");  // 0xFF as an unsigned byte
    struct Case {
        InterfacePtr<IModuleRef> left, right;
        int32_t expected;
    };
    // The first row differs in the content id alone and the fourth in the letter case of the URL
    // alone; both count as equal. In the last row the objects are the same, so the property
    // decides.
    const Case cases[] = {
        {make_ref(lower, module_property, module_kind_compiled), make_ref(lower, module_property, other_content), 0},
        {make_ref(lower, module_property, module_kind_compiled),
         make_ref(higher, module_property, module_kind_compiled), -1},
        {make_ref(higher, module_property, module_kind_compiled),
         make_ref(lower, module_property, module_kind_compiled), 1},
        {make_ref(lower, module_property, module_kind_compiled, u"file:///CFG"),
         make_ref(lower, module_property, module_kind_compiled, u"file:///cfg"), 0},
        {make_ref(lower, lower, module_kind_compiled), make_ref(lower, higher, module_kind_compiled), -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].left->compare(cases[i].right.get()), cases[i].expected) << "case " << i;
        // Equality through the value interface has to agree with compare: true exactly where
        // compare gives 0.
        auto left = query_interface<IValue>(cases[i].left.get());
        auto right = query_interface<IValue>(cases[i].right.get());
        EXPECT_EQ(left->isEqual(right.get()), cases[i].expected == 0) << "case " << i;
    }
    auto ref = make_ref(lower, module_property, module_kind_compiled);
    // A null is simply unequal, not an error.
    EXPECT_FALSE(query_interface<IValue>(ref.get())->isEqual(nullptr));
}

// The saved form is {URL, object id, property id, content id}; a longer list loads the same.
TEST(ModuleRefTest, LoadsBackEqualAlsoWithExtraItems) {
    auto process = host::start_process();
    module_object().registerAll(process.get());
    auto original = make_ref(object_a, module_property, other_content);
    // Saves the reference into a memory file and reads the raw text back. The storage is closed
    // before the file is measured, so that the text is complete.
    const std::string saved = [&] {
        InterfacePtr<IFile> file = create_memory_file();
        auto out = open_out_persistence_storage(file.get());
        query_interface<ISerializableObject>(original.get())->save(out.get());
        close_persistence_storage(out.get());
        // Seeking to the end returns the file's length, which sizes the buffer; without the seek
        // back to the beginning the read would start at the end and get nothing.
        std::string text(static_cast<size_t>(file->seek(0, seek_end)), '\0');
        file->seek(0, seek_begin);
        file->read(text.data(), static_cast<uint32_t>(text.size()));
        return text;
    }();
    std::string extra = saved;
    // The new items go in before the last closing brace, so {a,b} becomes {a,b,7,{"later"}}: a
    // number and a nested list that the loader has to pass over.
    extra.insert(extra.rfind('}'), ",7,{\"later\"}");
    for (const std::string& text : {saved, extra}) {
        InterfacePtr<IFile> file = create_memory_file();
        file->write(text.data(), static_cast<uint32_t>(text.size()));
        file->seek(0, seek_begin);
        auto in = open_in_persistence_storage(file.get());
        auto loaded = make_object<ModuleRef, IModuleRef>();
        query_interface<ISerializableObject>(loaded.get())->load(in.get());
        EXPECT_EQ(loaded->compare(original.get()), 0) << text;
        // compare ignores the content id and the letter case of the URL, so both are checked on
        // their own.
        EXPECT_EQ(loaded->getContentId(), other_content) << text;
        EXPECT_EQ(loaded->getURL().text(), original->getURL().text()) << text;
    }
    module_object().revokeAll(process.get());
    host::stop_process(*process);
}

// --- the registry ---

// A module reference is made by class id; it is in no category, so no stored text can name it.
TEST_F(ModuleRegistryTest, AModuleReferenceIsInNoCategory) {
    const SCOM_ClassRecord* record = process_->classRecord(CLSID_ModuleRef);
    ASSERT_NE(nullptr, record);
    // A record can carry a category directly or through the function categoryMap. The function has
    // to be there, but it must give null, just as the direct pointer must be null.
    EXPECT_EQ(nullptr, record->category);
    ASSERT_NE(nullptr, record->categoryMap);
    EXPECT_EQ(nullptr, record->categoryMap());
    EXPECT_FALSE(is_value_class(*process_, CLSID_ModuleRef));
    EXPECT_TRUE(process_->createObject<IModuleRef>(CLSID_ModuleRef));
}

TEST_F(ModuleRegistryTest, OneReferencePerObjectPropertyAndConfiguration) {
    IModuleRef* first = refOf(a_.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(refOf(a_.get(), other_content), first) << "the content id is not part of the key";
    EXPECT_EQ(first->getContentId(), module_kind_compiled) << "the first request's content id stays";
    EXPECT_EQ(first->getObjectId(), object_a);
    EXPECT_EQ(first->getPropertyId(), module_property);
    EXPECT_NE(refOf(otherA_.get()), first) << "another configuration root";
    EXPECT_NE(refOf(b_.get()), first);
    const GUID otherProperty = client_application_module_property;
    EXPECT_NE(registry_->getModuleRef(a_.get(), &otherProperty, &module_kind_compiled), first);

    // The counted pointer keeps the old reference alive through the forget. Without it the new
    // reference could be allocated at the same address, and the check that they differ could fail
    // by chance.
    InterfacePtr<IModuleRef> kept(first);
    registry_->forgetConfiguration(root_.get());
    IModuleRef* again = refOf(a_.get());
    EXPECT_NE(again, first) << "a forgotten configuration's objects get new references";
    EXPECT_EQ(again->compare(kept.get()), 0);
    // A null object gives a null reference instead of an exception.
    EXPECT_EQ(registry_->getModuleRef(nullptr, &module_property, &module_kind_compiled), nullptr);
}

// A long-running host reads configurations again and again: references handed out counted go
// with their last holder once their configuration is forgotten, and those handed out bare with the
// forget itself, so the living objects stay flat over 20,000 forgotten configurations.
TEST_F(ModuleRegistryTest, ReferencesOfForgottenConfigurationsGoWithTheirLastHolder) {
    // A second interface of the same registry service: holdModuleRef hands out a counted reference
    // where getModuleRef gives a bare pointer.
    InterfacePtr<IModuleRefHolds> holds;
    ASSERT_EQ(process_->queryService(IModuleRegistry::iid, IModuleRefHolds::iid, holds.putVoid()), S_OK);
    constexpr int resets = 20000;
    constexpr int modulesEach = 2;
    auto cycle = [&](int reset) {
        InterfacePtr<FakeMDRoot> root(new FakeMDRoot());
        root->tree->id_ = make_guid("{4D100000-0000-0000-0000-000000000001}");
        // The reset number makes each root's id distinct; 20,000 fits into the 16 bits of Data2,
        // whose limit is 65,535.
        root->tree->id_.Data2 = static_cast<uint16_t>(reset);
        FakeMDNavigator::roots.push_back(root.get());
        std::vector<InterfacePtr<IModuleRef>> held;
        for (int m = 0; m < modulesEach; ++m) {
            GUID id = object_a;
            // Keeps the ids within one root distinct: module 0 has object_a itself, module 1 the
            // id whose first field is one higher.
            id.Data1 += static_cast<uint32_t>(m);
            auto node = addModule(root, id, u"Procedure P() EndProcedure");
            held.push_back(holds->holdModuleRef(node.get(), &module_property, &module_kind_compiled));
            EXPECT_EQ(refOf(node.get()), held.back().get()) << "the same reference, handed out bare";
        }
        registry_->forgetConfiguration(root.get());
        FakeMDNavigator::roots.pop_back();
        // Reading through the pointer after the forget shows that the held object is still alive;
        // the references go when held leaves scope at the end of the cycle.
        for (const auto& ref : held) EXPECT_EQ(ref->getPropertyId(), module_property) << "a holder's reference stays";
    };
    // Counted only: nothing of a forgotten configuration stays once its holders let go.
    auto countedCycle = [&](int reset) {
        InterfacePtr<FakeMDRoot> root(new FakeMDRoot());
        // Another id prefix than in cycle, so that the roots of the two kinds of cycle never share
        // an id.
        root->tree->id_ = make_guid("{4D200000-0000-0000-0000-000000000001}");
        root->tree->id_.Data2 = static_cast<uint16_t>(reset);
        FakeMDNavigator::roots.push_back(root.get());
        std::vector<InterfacePtr<IModuleRef>> held;
        for (int m = 0; m < modulesEach; ++m) {
            GUID id = object_a;
            id.Data1 += static_cast<uint32_t>(m);
            auto node = addModule(root, id, u"Procedure P() EndProcedure");
            held.push_back(holds->holdModuleRef(node.get(), &module_property, &module_kind_compiled));
            EXPECT_EQ(holds->holdModuleRef(node.get(), &module_property, &other_content), held.back())
                << "one reference per object, property and configuration";
            // Only the first node has the same object id as a_, which lies under root_, so only
            // there does the comparison test the configuration part of the key.
            if (m == 0) {
                EXPECT_NE(holds->holdModuleRef(a_.get(), &module_property, &module_kind_compiled), held.back())
                    << "another configuration's object of the same id";
            }
        }
        registry_->forgetConfiguration(root.get());
        FakeMDNavigator::roots.pop_back();
        for (const auto& ref : held)
            EXPECT_EQ(ref->getObjectId().Data2, object_a.Data2) << "a holder's reference stays";
    };
    // One cycle runs before the baseline is taken, so that objects made once and then kept do not
    // count as growth.
    countedCycle(0);
    const int32_t living = living_object_count();
    for (int reset = 1; reset <= resets; ++reset) countedCycle(reset);
    EXPECT_EQ(living_object_count(), living) << "references of forgotten configurations were kept";
    // Handed out bare as well: the forget lets them go.
    for (int reset = 1; reset <= resets; ++reset) cycle(reset);
    EXPECT_EQ(living_object_count(), living) << "references handed out bare outlived their configuration";
}

// A reference asked for a configuration root just after another thread made the registry forget
// it (a storage reset) leaves nothing behind once the root is let go: neither the reference nor
// the root it was keyed by stays for the process's life. Rows: asked counted or bare after the
// forget; and one thread loading modules beside 20,000 resets on another.
// A configuration ends with its rights catalogue, whose lock comes before the registry's: a root
// whose last reference the registry holds when the registry itself goes (with its process) ends
// after the registry's lock, never under it (the debug build's lock-order check stops the process
// otherwise).
class CatalogueRoot final : public FakeMDRoot {
public:
    ~CatalogueRoot() override {
        // The mutex is local and nobody else can hold it; only its rank matters. Taking it while
        // this thread held the registry's lock would break the lock order.
        core::RankedMutex catalogue(core::LockRank::rights_catalogue);
        const std::lock_guard taken(catalogue);
        ++ended;
    }
    // Static, so the count can still be read after the object it describes is gone.
    static inline int ended = 0;
};

TEST_F(ModuleRegistryTest, ARootTheRegistryHoldsLastEndsOutsideItsLockWhenTheRegistryGoes) {
    // The counter lives as long as the program, so a repeated run of the test has to start it from
    // zero again.
    CatalogueRoot::ended = 0;
    // A registry of its own, apart from the process service: setting the pointer to null below
    // destroys it at once, while the fixture's registry lives on.
    auto registry = make_object<korvane::ModuleRegistry, IModuleRegistry>();
    {
        InterfacePtr<FakeMDRoot> root(new CatalogueRoot());
        root->tree->id_ = make_guid("{4D300000-0000-0000-0000-0000000000CA}");
        // The root is passed as the object itself, being its own configuration. The bare result is
        // not kept, so whatever still holds the root after this block is the registry.
        ASSERT_TRUE(registry->getModuleRef(root.get(), &module_property, &module_kind_compiled));
    }
    ASSERT_EQ(CatalogueRoot::ended, 0) << "the registry keeps the root of the reference it made";
    registry = nullptr;
    EXPECT_EQ(CatalogueRoot::ended, 1);
}

TEST_F(ModuleRegistryTest, ReferencesAskedForAForgottenRootDoNotStay) {
    InterfacePtr<IModuleRefHolds> holds;
    ASSERT_EQ(process_->queryService(IModuleRegistry::iid, IModuleRefHolds::iid, holds.putVoid()), S_OK);
    // The runs number their roots from 0 to 20,000, so the 0xFFFF that settle uses never matches
    // one of theirs.
    auto newRoot = [](uint16_t n) {
        InterfacePtr<FakeMDRoot> root(new FakeMDRoot());
        root->tree->id_ = make_guid("{4D300000-0000-0000-0000-000000000001}");
        root->tree->id_.Data2 = n;
        return root;
    };
    // A root's own module property is asked for (the root is its own configuration), so no
    // navigator list is shared between the threads.
    auto load = [&](IMDObject* root, bool bare) {
        // Either way the reference is counted while getModuleInfo works with it; the rows differ
        // only in which registry call handed it out.
        InterfacePtr<IModuleRef> ref = bare ? InterfacePtr<IModuleRef>(refOf(root))
                                            : holds->holdModuleRef(root, &module_property, &module_kind_compiled);
        host::ModuleInfo info;
        registry_->getModuleInfo(info, ref.get(), u"M");
    };
    // After a run, the next forget of any root lets every let-go configuration's entries go.
    auto settle = [&] {
        InterfacePtr<FakeMDRoot> other = newRoot(0xFFFF);
        registry_->forgetConfiguration(other.get());
    };
    // Settling once before counting puts whatever a settle itself leaves behind into the baseline.
    settle();
    const int32_t living = living_object_count();
    struct Row {
        const char* name;
        bool bare;
        bool threads;
    };
    for (const Row& row : {Row{"counted, after the forget", false, false}, Row{"bare, after the forget", true, false},
                           Row{"one thread loading beside 20,000 resets", false, true}}) {
        SCOPED_TRACE(row.name);
        constexpr int resets = 20000;
        if (!row.threads) {
            for (int reset = 0; reset < resets; ++reset) {
                InterfacePtr<FakeMDRoot> root = newRoot(static_cast<uint16_t>(reset));
                load(root.get(), row.bare);
                registry_->forgetConfiguration(root.get());
                // The registry has just dropped this root's entries, so this call makes it build
                // new ones for a root that goes at the end of the loop pass.
                load(root.get(), row.bare);  // asked again just after the reset
            }
        } else {
            // Guards current alone. Neither thread calls the registry while holding it, so it
            // cannot affect the locking under test.
            std::mutex currentLock;
            InterfacePtr<FakeMDRoot> current = newRoot(0);
            std::atomic<bool> done{false};
            std::atomic<int> loads{0};
            std::thread resetter([&] {
                for (int reset = 1; reset <= resets; ++reset) {
                    // The loader meets the resets all along, however the threads are scheduled.
                    if (reset % 1000 == 1) {
                        // At resets 1, 1001, 2001 and so on, 20 times in all, the resetter waits
                        // until the loader finishes one more load. It holds no lock here and done
                        // is still false, so the loader can always get there.
                        const int seen = loads.load();
                        while (loads.load() == seen) std::this_thread::yield();
                    }
                    // Declared outside the locked block, so the replaced root lives through the
                    // forget and is released after currentLock is free.
                    InterfacePtr<FakeMDRoot> old;
                    {
                        const std::lock_guard hold(currentLock);
                        old = std::exchange(current, newRoot(static_cast<uint16_t>(reset)));
                    }
                    // The loader may still hold a copy of this root and ask for its reference only
                    // after this call; that late request is the case under test.
                    registry_->forgetConfiguration(old.get());
                }
                done = true;
            });
            std::thread loader([&] {
                while (!done) {
                    // A counted copy taken under the lock keeps the root alive through the load,
                    // even when the resetter replaces it meanwhile.
                    InterfacePtr<FakeMDRoot> root;
                    {
                        const std::lock_guard hold(currentLock);
                        root = current;
                    }
                    load(root.get(), false);
                    ++loads;
                }
            });
            // The resetter is joined first, since the loader loops until the resetter sets done.
            resetter.join();
            loader.join();
            EXPECT_GT(loads.load(), 0);
            // The resetter forgets each root it replaces, which leaves the last one, number
            // 20,000, to be forgotten here.
            registry_->forgetConfiguration(current.get());
        }
        settle();
        EXPECT_EQ(living_object_count(), living) << "objects of forgotten configurations stayed";
    }
}

TEST_F(ModuleRegistryTest, ModuleNames) {
    FakeMDService::properties = std::vector<MDPropertyInfo>(1);  // records are neither copied nor moved
    // The language number indexes names: 0 gives the first name and 1 the second.
    FakeMDService::properties.back().id = module_property;
    FakeMDService::properties.back().names[0] = u"Module";
    FakeMDService::properties.back().names[1] = u"Модуль";
    struct Case {
        GUID property;
        int32_t language;
        std::string name;
    };
    // Only module_property is registered with the fake service, so the names of the application
    // and external connection modules have to come from the registry itself.
    const Case cases[] = {
        {client_application_module_property, 1, "МодульПриложения"},
        {client_application_module_property, 0, "ApplicationModule"},
        {external_connection_module_property, 0, "ExternalConnectionModule"},
        {external_connection_module_property, 1, "МодульВнешнегоСоединения"},
        // The navigator of this test names no object: the property's registered name.
        {module_property, 0, "Module"},
        {module_property, 1, "Модуль"},
    };
    for (const Case& c : cases) {
        // Old text in the result shows whether the name replaces it; an append would give
        // previousModule.
        wstring out = u"previous";
        EXPECT_EQ(to_utf8(registry_->getModuleName(out, a_.get(), &c.property, c.language)), c.name);
    }
}

TEST_F(ModuleRegistryTest, ModuleInfoOfEachKindOfContent) {
    // Carries the same object and property ids as the registry's reference for a_, so the failed
    // lookup shows that equal ids are not enough.
    auto unknown = make_ref(object_a, module_property, module_kind_compiled);  // not made by the registry
    struct Case {
        const char* label;
        IModuleRef* module;
        bool found;
        std::string text;
        bool image;
    };
    // An empty text alone does not mean a missing module: the second row is found and empty, while
    // the last three leave info.module null.
    const Case cases[] = {
        {"text", refOf(a_.get()), true, "Procedure A() EndProcedure", false},
        {"no item: an empty module", refOf(object(object_empty)), true, "", false},
        {"picture: the image", refOf(object(object_picture)), true, "", true},
        {"no content", refOf(object(object_plain)), false, "", false},
        {"not the registry's", unknown.get(), false, "", false},
        {"null", nullptr, false, "", false},
    };
    for (const Case& c : cases) {
        host::ModuleInfo info;
        // The rows expect this text to be gone even when the module is not found.
        info.text = u"stale";
        registry_->getModuleInfo(info, c.module, u"Name");
        // The name is filled in for every row, the null module included, so a caller can use it in
        // an error message.
        EXPECT_EQ(info.name, u"Name") << c.label;
        EXPECT_EQ(info.module.get(), c.found ? static_cast<IUnknown*>(c.module) : nullptr) << c.label;
        EXPECT_EQ(to_utf8(info.text), c.text) << c.label;
        EXPECT_EQ(static_cast<bool>(info.image), c.image) << c.label;
    }
}

// A module text read on one thread while another thread, holding the configuration storage's lock
// (as its reload and release do), makes the registry forget the configuration: the registry
// reads the text outside its own lock, so neither waits for the other for ever.
TEST_F(ModuleRegistryTest, AModuleReadBesideAForgettingStorageEndsBoth) {
    std::recursive_mutex storageLock;
    std::promise<void> reading, storageHeld;
    std::shared_future<void> readingSeen = reading.get_future().share();
    std::shared_future<void> storageHeldSeen = storageHeld.get_future().share();
    auto* content = static_cast<ModuleNode*>(a_.get())->content.get();
    content->onRead = [&] {
        // The two promises fix the order: the resetter takes the storage lock, the reader enters
        // the read, and only then does the resetter call the registry. If the registry read under
        // its own lock, the reader would hold that lock and wait for the storage, while the
        // resetter held the storage and waited for the registry.
        storageHeldSeen.wait();
        // A promise can be set only once, so the hook works for a single read; a second one would
        // throw.
        reading.set_value();
        const std::lock_guard lock(storageLock);  // the storage reads the entry under its lock
    };
    // Fetched before either thread starts, so the reader's only work is reading the text.
    IModuleRef* module = refOf(a_.get());
    std::string text;
    // The async policy forces a real thread; a deferred task would run only inside get, and the
    // two would never overlap.
    auto reader = std::async(std::launch::async, [&] {
        host::ModuleInfo info;
        registry_->getModuleInfo(info, module, u"Name");
        text = to_utf8(info.text);
    });
    auto resetter = std::async(std::launch::async, [&] {
        const std::lock_guard lock(storageLock);  // the storage's reload holds its lock ...
        storageHeld.set_value();
        readingSeen.wait();
        registry_->forgetConfiguration(root_.get());  // ... and makes the registry forget the root
    });
    for (auto* work : {&reader, &resetter}) {
        if (!test_support::wait_while_progressing(*work, std::chrono::seconds(60))) {
            ADD_FAILURE() << "the module read and the storage's reset wait for each other";
            // Threads that wait for each other cannot be joined, and the destructor of a future
            // from async would block for ever, so the program is stopped here.
            std::abort();
        }
        // Rethrows on the test's thread whatever the task threw.
        work->get();
    }
    // The hook captures locals of this test by reference, while the content lives on until the
    // fixture is torn down.
    content->onRead = nullptr;
    EXPECT_EQ(text, "Procedure A() EndProcedure");
}

TEST_F(ModuleRegistryTest, MadeOnlyAsThePartOfAnOuterObject) {
    // A non-null start value shows that the refused call also sets the result to null.
    void* out = reinterpret_cast<void*>(1);
    const std::vector<const SCOM_ClassRecord*> records = module_object().records();
    auto record = std::find_if(records.begin(), records.end(),
                               [](const SCOM_ClassRecord* r) { return *r->classId == CLSID_ModuleRegistry; });
    ASSERT_NE(record, records.end());
    EXPECT_EQ((*record)->createInstance(nullptr, IModuleRegistry::iid, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    // With both the outer object and the result pointer null, the answer is E_POINTER, so the
    // result pointer is checked first.
    EXPECT_EQ((*record)->createInstance(nullptr, IModuleRegistry::iid, nullptr), E_POINTER);
}

// --- the loader ---

TEST_F(ModuleRegistryTest, TheCacheCompilesOncePerReference) {
    struct Case {
        bool useCache;
        size_t compiles;
    };
    // With the cache, two loads give one compile and the same object; without it, two compiles and
    // two objects.
    for (const Case& c : {Case{true, 1}, Case{false, 2}}) {
        host::clear_recorded_calls();
        loader_->clearModuleCache();
        auto first = loaded_module(*loader_, refOf(a_.get()), u"A", engine_.get(), {}, c.useCache);
        auto second = loaded_module(*loader_, refOf(a_.get()), u"A", engine_.get(), {}, c.useCache);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(engineCalls("engine.compileModule"), c.compiles) << "cache " << c.useCache;
        EXPECT_EQ(first.get() == second.get(), c.useCache);
        EXPECT_EQ(to_utf8(first->text()), "Procedure A() EndProcedure") << "the engine gets the module's text";
    }
    host::clear_recorded_calls();
    loader_->clearModuleCache();
    loaded_module(*loader_, refOf(a_.get()), u"A", engine_.get(), {}, true);
    EXPECT_EQ(engineCalls("engine.compileModule"), 1u) << "a cleared cache compiles again";
}

TEST_F(ModuleRegistryTest, AMissingModuleIsAnInitErrorWithItsName) {
    struct Case {
        IModuleRef* module;
        const char16_t* name;
        std::string message;
    };
    // The %s in the second name has to come out unchanged, which shows that the name is not itself
    // read as a format string.
    const Case cases[] = {
        {nullptr, u"Main", "Module Main not found"},
        {refOf(object(object_plain)), u"Odd%sName", "Module Odd%sName not found"},
    };
    for (const Case& c : cases) {
        host::clear_recorded_calls();
        EXPECT_EQ(initError([&] { loaded_module(*loader_, c.module, c.name, engine_.get(), {}, true); }), c.message);
        EXPECT_EQ(initError([&] { loaded_module_instance(*loader_, c.module, c.name, engine_.get(), {}, true); }),
                  c.message);
        // The prefix covers every engine call: a missing module is reported before the engine is
        // asked for anything.
        EXPECT_EQ(engineCalls("engine."), 0u);
    }
}

TEST_F(ModuleRegistryTest, SetsAreCachedByTheirReferencesInOrder) {
    IModuleRef* a = refOf(a_.get());
    IModuleRef* b = refOf(b_.get());
    auto first = loaded_module_set(*loader_, {a, b}, {u"A", u"B"}, engine_.get(), true);
    // The same references in the same order under other names, so this call has to come from the
    // cache.
    auto again = loaded_module_set(*loader_, {a, b}, {u"X", u"Y"}, engine_.get(), true);
    auto reversed = loaded_module_set(*loader_, {b, a}, {u"B", u"A"}, engine_.get(), true);
    ASSERT_TRUE(first && again && reversed);
    EXPECT_EQ(first.get(), again.get()) << "names are not compared";
    EXPECT_NE(first.get(), reversed.get());
    // Three loads but two compiles: one for the order a, b and one for b, a.
    EXPECT_EQ(engineCalls("engine.compileModules"), 2u);
    ASSERT_EQ(first->modules().size(), 2u);
    EXPECT_EQ(to_utf8(first->modules()[1]->text()), "Procedure B() EndProcedure");
    // The instance is started from the cached set, so the count of compiles below stays at 2.
    EXPECT_TRUE(loaded_modules_instance(*loader_, {a, b}, {u"A", u"B"}, engine_.get(), true));
    EXPECT_EQ(engineCalls("engine.compileModules"), 2u);
}

TEST_F(ModuleRegistryTest, TheFirstMissingModuleOfASetStopsItBeforeTheEngine) {
    host::clear_recorded_calls();
    // The missing module comes last, so the first two are found, and yet no engine call may
    // follow: the whole set is looked up before anything is compiled.
    const std::vector<IModuleRef*> modules = {refOf(a_.get()), refOf(b_.get()), refOf(object(object_plain))};
    EXPECT_EQ(initError([&] {
                  loaded_module_set(*loader_, modules, {u"A", u"B", u"Third"}, engine_.get(), true);
              }),
              "Module Third not found");
    EXPECT_EQ(engineCalls("engine."), 0u);
    EXPECT_EQ(initError([&] {
                  loaded_modules_instance(*loader_, modules, {u"A", u"B", u"Third"}, engine_.get(), true);
              }),
              "Module Third not found");
    // Three modules with one name are refused; the check asks only for the general Exception.
    EXPECT_THROW(loaded_module_set(*loader_, modules, {u"A"}, engine_.get(), true), Exception) << "a name per module";
}

TEST_F(ModuleRegistryTest, EngineErrorsBecomeInitErrorsAndCacheNothing) {
    struct Case {
        bool failCompile, failInstance;
        std::string message;
    };
    const Case cases[] = {{true, false, "Compilation error"}, {false, true, "Module instance error"}};
    for (const Case& c : cases) {
        // The first row ends by compiling a_ into the cache. Left there, that module would serve
        // the second row, which then would not compile anything itself.
        loader_->clearModuleCache();
        host::stand_in_behaviour().failCompile = c.failCompile;
        host::stand_in_behaviour().failInstance = c.failInstance;
        EXPECT_EQ(initError([&] { loaded_module_instance(*loader_, refOf(a_.get()), u"A", engine_.get(), {}, true); }),
                  c.message);
        // The path for a set has to give the same message as the path for a single module.
        EXPECT_EQ(initError([&] { loaded_modules_instance(*loader_, {refOf(a_.get())}, {u"A"}, engine_.get(), true); }),
                  c.message);
        // The failures are switched off and the records emptied, so the count below covers only
        // the load that follows.
        host::stand_in_behaviour() = {};
        host::clear_recorded_calls();
        loaded_module(*loader_, refOf(a_.get()), u"A", engine_.get(), {}, true);
        // The trailing space leaves out engine.compileModules. After a failed compile the cache is
        // empty and this load compiles once; after a failed start the module is already cached and
        // it compiles 0 times.
        EXPECT_EQ(engineCalls("engine.compileModule "), c.failCompile ? 1u : 0u)
            << "a failed compile caches nothing; a failed start keeps the compiled module";
    }
}

// The exception's object is made by its kind and raises it as its own class.
TEST_F(ModuleRegistryTest, TheInitErrorIsMadeAgainByItsKind) {
    // The exception's kind id serves as the class id under which its object is created.
    auto object = process_->createObject<IExceptionObject>(BSLModuleInitException::kind_id);
    ASSERT_TRUE(object);
    auto saved = make_exception_object(BSLModuleInitException(u"Module M not found"));
    // raise has to throw the derived class, so that handlers for BSLModuleInitException, such as
    // the one in initError, still catch an error that was kept as an object.
    EXPECT_THROW(saved->raise(), BSLModuleInitException);
}

}  // namespace

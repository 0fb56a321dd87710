// The navigation service over a real configuration, the slots other folders call, the generated
// type's domain, and a configuration saved into and loaded from a real file infobase.
#include "metadata/classes/md_navigator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "globalctx/service_accessors.h"
#include "infobase/infobase_test_support.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/table_source.h"
#include "metadata/classes/configuration_main.h"
#include "metadata/classes/configuration_type_domain.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/basic_local_string.h"
#include "platform/core/class_record.h"
#include "platform/core/exception.h"
#include "platform/core/local_string.h"
#include "support/vtable_slot.h"

using namespace korvane;

namespace {

using test_support::slot_of;

// Each pair holds the slot computed from a member pointer and the number callers rely on. Adding,
// removing or moving a virtual method ahead of a listed one shifts its slot and fails here, even
// though everything still compiles.
TEST(MetadataSlots, OperationsOtherFoldersCallSitAtTheirSlots) {
    const std::pair<size_t, size_t> cases[] = {
        {slot_of(&IMDObject::getId), 5},
        {slot_of(&IMDObject::getPropertyById), 12},
        {slot_of(&IMDObject::childCount), 18},
        {slot_of(&IMDObject::findChild), 19},
        {slot_of(&IMDObject::child), 20},
        {slot_of(&IMDObject::name), 29},
        {slot_of(&IMDObject::setComment), 37},
        {slot_of(&IMDNavigator::fullName), 3},
        {slot_of(&IMDNavigator::rootOf), 6},
        {slot_of(&IMDNavigator::childPosition), 7},
        {slot_of(&IMDNavigator::objectById), 8},
        {slot_of(&IMDNavigator::createScriptObject), 11},
        {slot_of(&IMDNavigator::presentationIn), 14},
        {slot_of(&IMDService::findProperty), 4},
        {slot_of(&IMDService::findEnum), 6},
        {slot_of(&IMDService::enumIds), 10},
        {slot_of(&IMDService::hasContent), 14},
    };
    // The table carries no method names, so the printed index is the way back to the entry: case 7
    // is `IMDNavigator::fullName`. EXPECT keeps the loop going, and one run shows every slot that
    // moved.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].second, cases[i].first) << "case " << i;
}

class NavigatorTest : public metadata_test::MetadataTest {
protected:
    core::InterfacePtr<IMDNavigator> navigator() { return get_metadata_service(); }
};

// Two languages, named Язык1 and Язык2 by `addLanguage`, are enough to tell name, synonym,
// position and scope apart. Only the first gets a synonym, and only for "en".
TEST_F(NavigatorTest, NamesAndSearches) {
    auto root = newRoot();
    IMDObject* first = addLanguage(root.get());
    IMDObject* second = addLanguage(root.get());
    first->setSynonym("en", u"English");
    auto nav = navigator();
    ASSERT_TRUE(nav);
    core::wstring text;
    struct Case {
        IMDObject* object;
        bool byNames;
        const char* code;
        const char16_t* expected;
    };
    // With `byNames` set the synonym is ignored even when the code matches. Without it the synonym
    // for the code is taken, and "de", which has none, falls back to the name. A null object gives
    // empty text.
    const Case cases[] = {
        {first, true, "en", u"Язык1"},
        {first, false, "en", u"English"},
        {first, false, "de", u"Язык1"},
        {nullptr, true, "", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, nav->fullName(text, c.object, 0, c.byNames, c.code, false, false));
    // The last flag puts the class name and a dot before the object's name.
    EXPECT_EQ(u"Language.Язык1", nav->fullName(text, first, 0, true, "", false, true));
    // A zero id matches nothing and yields empty text. The same buffer served the call before, so
    // nothing of "Language.Язык1" may be carried over.
    EXPECT_EQ(u"", nav->fullNameById(text, korvane::md_object_of(root.get()), core::GUID{}, 0, true, "", false, false));
    EXPECT_EQ(u"Язык2",
              nav->fullNameById(text, korvane::md_object_of(root.get()), second->id(), 0, true, "", false, false));

    // The name is searched without regard to case: the object is Язык1, the query is язык1. The
    // class id must match as well, which is why the same query for a role finds nothing.
    EXPECT_EQ(first, nav->childByName(korvane::md_object_of(root.get()), u"язык1", CLSID_MDLanguage));
    EXPECT_EQ(nullptr, nav->childByName(korvane::md_object_of(root.get()), u"язык1", CLSID_MDRole));
    // Positions count from zero within one class, so the second language is at 1. An unknown id
    // gives -1, which can't be mistaken for the first position.
    EXPECT_EQ(1, nav->childPosition(korvane::md_object_of(root.get()), CLSID_MDLanguage, second->id()));
    EXPECT_EQ(-1, nav->childPosition(korvane::md_object_of(root.get()), CLSID_MDLanguage, core::GUID{}));
    EXPECT_EQ(static_cast<IConfiguration*>(root.get()), nav->rootOf(second));

    // The first argument bounds the search. A language finds itself but not its sibling, while the
    // root and the main part both lead to the second language.
    EXPECT_EQ(nullptr, nav->objectById(first, second->id())) << "outside the scope";
    EXPECT_EQ(second, nav->objectById(korvane::md_object_of(root.get()), second->id()));
    EXPECT_EQ(second, nav->objectById(root->findPart(CLSID_MDMainPart), second->id()));
    EXPECT_EQ(first, nav->objectById(first, first->id()));

    // The vectors are compared as they stand, so the order of insertion is part of what is
    // checked. The pointers are raw and rely on `root` staying alive.
    std::vector<IMDObject*> languages;
    nav->objectsOfClass(languages, korvane::md_object_of(root.get()), CLSID_MDLanguage);
    EXPECT_EQ((std::vector<IMDObject*>{first, second}), languages);
    EXPECT_TRUE(nav->inSubsystems(first, {}, false));

    // Codes 1 to 3 have a text, compared with the loaded message so that no wording is fixed here.
    // The neighbours 0 and 4 on either side give empty text.
    for (const auto& [code, message] : {std::pair{1, 38u}, std::pair{2, 64u}, std::pair{3, 5044u}})
        EXPECT_EQ(load_message(message), nav->kindText(text, &code));
    for (const int32_t code : {0, 4}) EXPECT_EQ(u"", nav->kindText(text, &code));

    // `script` enters the call holding the root and is queried again afterwards; `boundObject`
    // then tells that the wrapper stands for `first` and not for the root.
    core::InterfacePtr<core::IUnknown> script(core::query_interface<core::IUnknown>(root.get()));
    nav->createScriptObject(script, nullptr, first);
    auto wrapper = core::query_interface<IMDScriptObject>(script.get());
    ASSERT_TRUE(wrapper) << "the module's metadata object wrapper";
    EXPECT_EQ(first, wrapper->boundObject());
}

// One language object plays both parts: it is the object being presented and, later, the default
// language. An empty code is resolved through the main part's default language to that object's
// own code, "en", which then selects the synonym "English".
TEST_F(NavigatorTest, PresentationInTheDefaultLanguage) {
    auto root = newRoot();
    IMDObject* language = addLanguage(root.get());
    core::query_interface<ILanguageObject>(language)->setLanguageCode(u"en");
    language->setSynonym("en", u"English");
    auto nav = navigator();
    core::wstring text;
    EXPECT_EQ(u"Язык1", nav->presentationIn(text, language, u"")) << "no default language: the empty code";
    core::query_interface<IConfigurationMainObject>(root->findPart(CLSID_MDMainPart))
        ->setDefaultLanguage(language->id());
    EXPECT_EQ(u"English", nav->presentationIn(text, language, u""));
    // A code that is given is not replaced by the default: there is no "ru" synonym, so the result
    // is the name and not "English".
    EXPECT_EQ(u"Язык1", nav->presentationIn(text, language, u"ru"));
    // What a table source asks of its owner.
    auto names = core::query_interface<IMDOwnerNames>(language);
    ASSERT_TRUE(names);
    EXPECT_EQ(u"Language", names->className(0));
    EXPECT_EQ(u"Язык1", names->objectName());
    names->presentation(text, 0);
    EXPECT_EQ(u"English", text);
    EXPECT_EQ(language->id(), names->objectId());
}

// Two extension classes that record each making and each call.
std::vector<std::string>& extension_calls() {
    // One list serves the whole process and keeps its entries between tests, so a test has to
    // clear it before comparing.
    static std::vector<std::string> calls;
    return calls;
}

// The character makes each instantiation a separate class, so two records can be registered and
// still be told apart in the one log. A call without a configuration on the A variant logs "add A
// none".
template <char Name>
class Extension final : public core::Implements<ITableSourceProvider> {
public:
    // The literal is wrapped in a std::string first, because a bare literal plus a char would move
    // the pointer instead of appending the letter.
    Extension() { extension_calls().push_back(std::string("make ") + Name); }
    void tableSources(core::IUnknown*, TableSourceList&) override {}
    void compositeTypes(core::IUnknown*, std::vector<CompositeType>&) override {}
    void addReferenceTypes(core::IUnknown* configuration, core::TypeDomainPattern&) override {
        extension_calls().push_back(std::string("add ") + Name + (configuration != nullptr ? " root" : " none"));
    }
};

// The interface id serves as the category id. The map is handed on as a bare pointer without a
// length, so the closing entry of 0 and nullptr must stay last.
const core::CategoryMapEntry extension_categories[] = {{core::category_implemented, &ITableSourceProvider::iid},
                                                       {0, nullptr}};
const core::CategoryMapEntry* extension_category_map() { return extension_categories; }
constexpr core::GUID extension_a = core::make_guid("{6A1C0006-0000-4000-8000-000000000001}");
constexpr core::GUID extension_b = core::make_guid("{6A1C0007-0000-4000-8000-000000000001}");

// The expected log fixes three things: A is made and asked before B is even made, the order
// follows registration, and a second fill makes new extensions instead of reusing the earlier
// ones.
TEST(ConfigurationTypeDomain, EachExtensionOncePerFillInOrder) {
    auto process = core::SCOM_Process::create();
    core::set_current_process(process.get());
    static const core::SCOM_ClassRecord records[] = {
        core::make_class_record(extension_a, &core::create_instance<Extension<'A'>>, 0, nullptr, nullptr,
                                &extension_category_map),
        core::make_class_record(extension_b, &core::create_instance<Extension<'B'>>, 0, nullptr, nullptr,
                                &extension_category_map),
    };
    for (const core::SCOM_ClassRecord& record : records) process->registerClass(record);
    extension_calls().clear();
    core::TypeDomainPattern types;
    fillConfigurationTypeDomain(nullptr, types);
    fillConfigurationTypeDomain(nullptr, types);
    const std::vector<std::string> expected = {"make A", "add A none", "make B", "add B none",
                                               "make A", "add A none", "make B", "add B none"};
    EXPECT_EQ(expected, extension_calls());
    // The current process is global state, so it is reset while the local `process` still holds
    // the object; later tests must not find it there.
    core::set_current_process(nullptr);
}

// A domain source that is also an outer object: it keeps the inner object it aggregates.
class OuterObject final : public core::Implements<core::IClassFactory> {
public:
    // Only the object's identity as the outer unknown matters to the test, so both factory methods
    // are stubs.
    core::HRESULT createInstance(core::IUnknown*, const core::GUID&, void**) override { return core::E_NOTIMPL; }
    core::HRESULT lockServer(bool) override { return core::S_OK; }
};

TEST(ConfigurationTypeDomain, TheRegisteredFactoryMakesAFilledDomainPerRequest) {
    auto process = core::SCOM_Process::create();
    core::set_current_process(process.get());
    static const core::SCOM_ClassRecord record = core::make_class_record(
        extension_a, &core::create_instance<Extension<'A'>>, 0, nullptr, nullptr, &extension_category_map);
    process->registerClass(record);
    const core::GUID typeId = core::make_guid("{280F5F0E-9C8A-49CC-BF6D-4D296CC17A63}");
    // No process is passed here, yet `process` can create the type afterwards, so the current
    // process has to be set before this call.
    register_configuration_type_domain(nullptr, nullptr, typeId);
    extension_calls().clear();

    auto first = process->createObject<ITypeDomainSource>(typeId);
    auto second = process->createObject<ITypeDomainSource>(typeId);
    ASSERT_TRUE(first && second);
    // Both sources are held at the same time, so different addresses really mean two patterns and
    // not one block of memory used twice.
    EXPECT_NE(first->pattern(), second->pattern());
    EXPECT_EQ((std::vector<std::string>{"make A", "add A none", "make A", "add A none"}), extension_calls());

    // Aggregated: IUnknown only; anything else is refused before any filling.
    core::InterfacePtr<OuterObject> outer(new OuterObject());
    extension_calls().clear();
    // A non-null start value makes the later nullptr check meaningful: the refused call itself
    // must have reset the output.
    void* raw = reinterpret_cast<void*>(1);
    EXPECT_EQ(core::CLASS_E_NOAGGREGATION, process->createObject(typeId, outer.get(), ITypeDomainSource::iid, &raw));
    EXPECT_EQ(nullptr, raw);
    EXPECT_TRUE(extension_calls().empty());
    core::InterfacePtr<core::IUnknown> inner = process->createAggregated(typeId, outer.get());
    ASSERT_TRUE(inner);
    // `pattern` is not called on this object, so the log shows that the filling happens during
    // creation and not at first use.
    EXPECT_EQ((std::vector<std::string>{"make A", "add A none"}), extension_calls());
    EXPECT_EQ(core::E_POINTER, process->createObject(typeId, nullptr, ITypeDomainSource::iid, nullptr));
    // The created objects are released while their type is still registered and the process is
    // still current.
    inner = nullptr;
    first = second = nullptr;
    process->revokeType(typeId);
    core::set_current_process(nullptr);
}

// An extension that fails while it adds its types.
class FailingExtension final : public core::Implements<ITableSourceProvider> {
public:
    void tableSources(core::IUnknown*, TableSourceList&) override {}
    void compositeTypes(core::IUnknown*, std::vector<CompositeType>&) override {}
    // Construction succeeds and only this call throws, so the failure arises in the middle of
    // filling a domain.
    void addReferenceTypes(core::IUnknown*, core::TypeDomainPattern&) override {
        throw core::Exception(u"no types today");
    }
};

// The extension's exception must not leave `createObject`: the caller sees E_FAIL and a null
// output instead.
TEST(ConfigurationTypeDomain, AFailingExtensionFailsTheCreation) {
    auto process = core::SCOM_Process::create();
    core::set_current_process(process.get());
    static const core::SCOM_ClassRecord record = core::make_class_record(
        extension_b, &core::create_instance<FailingExtension>, 0, nullptr, nullptr, &extension_category_map);
    process->registerClass(record);
    const core::GUID typeId = core::make_guid("{280F5F0E-9C8A-49CC-BF6D-4D296CC17A63}");
    register_configuration_type_domain(nullptr, nullptr, typeId);
    void* raw = reinterpret_cast<void*>(1);
    EXPECT_EQ(core::E_FAIL, process->createObject(typeId, nullptr, ITypeDomainSource::iid, &raw));
    EXPECT_EQ(nullptr, raw);
    process->revokeType(typeId);
    core::set_current_process(nullptr);
}

// ---- a configuration in a real file infobase ----

class ConfigurationInInfoBaseTest : public metadata_test::MetadataTest {
protected:
    // The path comes from the fixture's own directory, so repeated calls within a test reach the
    // same infobase.
    core::InterfacePtr<IInfoBase> open(int32_t mode) {
        return metadata_test::connect_file_infobase(dir_.file("ib"), mode);
    }
    infobase_test::TempDir dir_;
};

TEST_F(ConfigurationInInfoBaseTest, SavedAndLoadedThroughTheConfigurationStorage) {
    // Assigning nullptr to the returned pointer drops the first connection at once, before the
    // next line connects to the same path with another mode.
    open(2) = nullptr;
    auto infoBase = open(0);
    ASSERT_TRUE(infoBase);
    infoBase->logIn(u"", u"");
    infoBase->openConfiguration();
    // A new configuration written into the infobase's "Config" by a second storage; its first
    // Language goes, so that the test's three are all.
    auto writer = process_->createObject<IConfigStorage>(CLSID_ConfigStorage);
    // Both addresses are read from the infobase's own storage, so its configuration has to be open
    // by now.
    writer->open(infoBase->configStorage()->configUrl(), 2, 0, infoBase->configStorage()->saveUrl());
    auto root = core::query_interface<IConfiguration>(writer->metadata().get());
    root->removeChild(CLSID_MDLanguage, 0);
    std::vector<core::GUID> ids;
    for (const char16_t* code : {u"en", u"ru", u"de"}) {
        IMDObject* language = addLanguage(root.get());
        core::query_interface<ILanguageObject>(language)->setLanguageCode(code);
        ids.push_back(language->id());
    }
    // The smart pointer is a temporary, so `main` is kept valid only by `root` and must not be
    // used once `root` is released.
    auto* main = core::query_interface<IConfigurationMainObject>(root->findPart(CLSID_MDMainPart)).get();
    // `ids[1]` belongs to "ru". Being neither first nor last, it can't be confused with a fallback
    // to the first language, and it is what `userLanguageCode` must report after loading.
    main->setDefaultLanguage(ids[1]);
    main->setVendor(u"Vendor");
    writer->saveAll(true);
    writer->commitNew();
    // The written objects are let go before the reopening; only the plain ids are kept for the
    // comparison.
    writer = nullptr;
    root = nullptr;

    infoBase->closeConfiguration();
    infoBase->openConfiguration();
    auto loaded = core::query_interface<IConfiguration>(infoBase->configStorage()->metadata().get());
    ASSERT_TRUE(loaded);
    // ASSERT stops the test here on a wrong count, since the loop below uses the children at 0 to
    // 2 without checking them.
    ASSERT_EQ(3, loaded->childCount(CLSID_MDLanguage));
    const char16_t* codes[] = {u"en", u"ru", u"de"};
    // Order must survive the round trip: index 0 has the first id, the name Язык1 and the code
    // "en". The search by id must return the very same object as the search by position.
    for (int32_t i = 0; i < 3; ++i) {
        core::InterfacePtr<IMDObject> language(loaded->child(CLSID_MDLanguage, i));
        EXPECT_EQ(ids[static_cast<size_t>(i)], language->id());
        EXPECT_EQ(u"Язык" + core::ascii_to_wide(std::to_string(i + 1)), language->name());
        core::wstring code;
        EXPECT_EQ(codes[i], core::query_interface<ILanguageObject>(language.get())->languageCode(code));
        EXPECT_EQ(language.get(), loaded->objectWithId(language->id()).get());
    }
    auto* loadedMain = core::query_interface<IConfigurationMainObject>(loaded->findPart(CLSID_MDMainPart)).get();
    EXPECT_EQ(ids[1], *loadedMain->defaultLanguage());
    core::wstring vendor;
    EXPECT_EQ(u"Vendor", loadedMain->vendor(vendor));
    EXPECT_EQ(loaded->findPart(CLSID_MDMainPart), loaded->ownerOfType(ConfigurationTypeId).get());
    EXPECT_EQ(u"ru", infoBase->userLanguageCode());
    EXPECT_EQ(current_metadata_registry(), core::current_service<IMDService>().get());
    // A pointer dynamic_cast gives null for any other type, so this checks the concrete class
    // behind the accessor.
    EXPECT_NE(nullptr, dynamic_cast<MDNavigator*>(get_metadata_service().get()));
}

}  // namespace

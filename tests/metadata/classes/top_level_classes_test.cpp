// The top-level metadata classes under a real configuration root: their descriptors, new objects
// with their Subsytems lists, content properties and keys, the modified-flag and attach rules that
// set the classes apart, every older class block each reads, and the blocks each writes.
#include <gtest/gtest.h>

#include <algorithm>

#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"
#include "interfaces/md_service.h"
#include "metadata/classes/role.h"
#include "metadata/classes/style_classes.h"
#include "metadata/classes/subsystem.h"
#include "metadata/classes/template_object.h"
#include "metadata/core/common_module.h"
#include "metadata/core/common_template.h"
#include "metadata/core/interface_object.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/guid_text.h"

using namespace korvane;
using korvane::testing::ref_ids;
using metadata_test::in_storage;
using metadata_test::out_storage;

namespace {

// Checks descriptors against a table of expected values, then runs the objects of the classes
// through shared case tables that state where the classes differ. Objects made with
// md_create_object stand alone, while those added below storedRoot take part in the subsystem and
// attach rules. Many checks clear the modified flag just before a step, because adding or setting
// leaves it raised and would hide what the step itself does.
class TopLevelClassesTest : public metadata_test::ValuesTest {
protected:
    // The object's Subsytems property as a list.
    static core::InterfacePtr<IMDRefList> subsystemsOf(IMDObject* object) {
        // Goes through the generic property access. The tests compare its result with that of the
        // class interface, so the two paths check each other.
        core::Value value;
        object->getPropertyById(md_property::subsystems, value);
        return value.getObject<IMDRefList>();
    }
    static core::wstring saved(IMDObject* object) {
        auto out = out_storage();
        core::query_interface<core::ISerializableObject>(object)->save(out.get());
        return out->text();
    }
    core::InterfacePtr<IMDObject> loaded(const core::GUID& classId, const core::wstring& block) {
        auto object = md_create_object(service(), classId);
        core::query_interface<core::ISerializableObject>(object.get())->load(in_storage(block).get());
        return object;
    }
};

// The expected descriptor of one class. The first three properties are common to the classes and
// are left out, so entry i of ownProperties stands at position 3 + i. The two presentations are
// message numbers and are compared through load_message.
struct DescriptorCase {
    const char* name;
    core::GUID classId;
    core::TermPair names, pluralNames;
    unsigned presentation, pluralPresentation;
    std::vector<std::pair<core::GUID, int32_t>> ownProperties;  // by position, with ordinals
    std::vector<core::GUID> childClasses;
    std::vector<core::GUID> categories;
};

// Compares counts as well as entries, so an extra property, child class or category fails just as
// a missing one does.
TEST_F(TopLevelClassesTest, DescriptorsListTheirPropertiesClassesAndCategories) {
    using namespace md_category;
    const std::vector<core::GUID> separately{stored_separately};
    // Language, Subsystem, StyleElement, Style, CommonPicture, Interface, Role, CommonTemplate,
    // Filter, CommonModule: the children of the main part, which the root forwards.
    const std::vector<core::GUID> top_level{core::make_guid("{9CD510CE-ABFC-11D4-9434-004095E12FC7}"),
                                            core::make_guid("{37F2FA9A-B276-11D4-9435-004095E12FC7}"),
                                            core::make_guid("{58848766-36EA-4076-8800-E91EB49590D7}"),
                                            core::make_guid("{3E5404AF-6EF8-4C73-AD11-91BD2DFAC4C8}"),
                                            core::make_guid("{7DCD43D9-ACA5-4926-B549-1842E6A4E8CF}"),
                                            core::make_guid("{39BDDF6A-0C3C-452B-921C-D99CFA1C2F1B}"),
                                            core::make_guid("{09736B02-9CAC-4E3F-B4F7-D3E9576AB948}"),
                                            core::make_guid("{0C89C792-16C3-11D5-B96B-0050BAE0A95D}"),
                                            core::make_guid("{3E7BFCC0-067D-11D6-A3C7-0050BAE0A776}"),
                                            core::make_guid("{0FE48980-252D-11D6-A3C7-0050BAE0A776}")};
    // The main part's own properties in their list order (from position 3): BuiltInLanguageVariant,
    // DefaultStyle, DefaultLanguage, DefaultInerface, DefaultRole, BriefInformation,
    // DetailedInformation, Logo, Splash, Vendor, Version, ParentConfigurations, ApplicationModule,
    // ExternalConnectionModule, IncludeHelpInContents, Help.
    const std::vector<core::GUID> main_properties{core::make_guid("{2B144FD9-4AB7-4F9E-A5A9-753D43A9840E}"),
                                                  core::make_guid("{AC8F7099-E6C4-4A11-AA97-26105D03CFBC}"),
                                                  core::make_guid("{15E3462B-BC9B-40CD-9D9F-DC0922F84560}"),
                                                  core::make_guid("{4C4A88C2-CE59-4124-9369-DDCACCC05740}"),
                                                  core::make_guid("{F6CDB7FB-DAB4-4699-A22E-FEAC3E4A2CAE}"),
                                                  core::make_guid("{12FCE844-EAC7-4413-8235-19256A766F21}"),
                                                  core::make_guid("{A91A4A6E-0268-4EE2-B48C-9986C8C1DBD9}"),
                                                  core::make_guid("{3035A9DB-D6B2-450E-8B22-4430577F8DAB}"),
                                                  core::make_guid("{D98A8E01-7219-41CE-9F23-DADA0860B9BF}"),
                                                  core::make_guid("{C5F8BC62-5534-499E-AC1A-D7D043DF2A9E}"),
                                                  core::make_guid("{B8C86B25-2E11-4BE1-9CD3-9A9CD6AE0F7A}"),
                                                  core::make_guid("{75C3042F-989A-47E4-A142-37A2E1B93F12}"),
                                                  core::make_guid("{A78D9CE3-4E0C-48D5-9863-AE7342EEDF94}"),
                                                  core::make_guid("{A4A9C1E2-1E54-4C7F-AF06-4CA341198FAC}"),
                                                  core::make_guid("{1F2B167A-25FE-4F47-8710-933567DFA7D9}"),
                                                  core::make_guid("{038B5C85-FB1C-4082-9C4C-E69F8928BF3A}")};
    // Pairs ids and ordinals by index and stops at the shorter list. A forgotten ordinal therefore
    // drops a property here, and the propertyCount check then fails. With 16 ids and 16 ordinals
    // the expected count is 3 + 16 = 19.
    const auto with_ordinals = [](const std::vector<core::GUID>& ids, const std::vector<int32_t>& ordinals) {
        std::vector<std::pair<core::GUID, int32_t>> out;
        for (size_t i = 0; i < ids.size() && i < ordinals.size(); ++i) out.emplace_back(ids[i], ordinals[i]);
        return out;
    };
    // Position and ordinal are separate things. CommonTemplate lists template_type at position 4
    // with ordinal 5 and document at position 5 with ordinal 4. Reordering a list here changes the
    // expected positions, not the ordinals.
    const DescriptorCase cases[] = {
        {"CommonModule",
         CLSID_MDCommonModule,
         {u"CommonModule", u"ОбщийМодуль"},
         {u"CommonModules", u"ОбщиеМодули"},
         5027,
         5028,
         {{md_property::subsystems, 3},
          {common_module_property::module, 4},
          {common_module_property::client, 5},
          {common_module_property::server, 6},
          {common_module_property::external_connection, 7}},
         {},
         separately},
        {"CommonTemplate",
         CLSID_MDCommonTemplate,
         {u"CommonTemplate", u"ОбщийМакет"},
         {u"CommonTemplates", u"ОбщиеМакеты"},
         529,
         530,
         {{md_property::subsystems, 3}, {template_property::template_type, 5}, {template_property::document, 4}},
         {},
         separately},
        {"Template",
         CLSID_MDTemplate,
         {u"Template", u"Макет"},
         {u"Templates", u"Макеты"},
         50,
         56,
         {{template_property::template_type, 4}, {template_property::document, 3}},
         {},
         separately},
        {"Interface",
         CLSID_MDInterface,
         {u"Interface", u"Интерфейс"},
         {u"Interfaces", u"Интерфейсы"},
         172,
         173,
         {{interface_property::description, 3}, {interface_property::switchable, 4}, {md_property::subsystems, 5}},
         {},
         {interface_like, rights_object, stored_separately}},
        {"StyleElement",
         CLSID_MDStyleElement,
         {u"StyleElement", u"ЭлементСтиля"},
         {u"StyleElements", u"ЭлементыСтиля"},
         39,
         58,
         {{style_property::element_type, 3}, {md_property::subsystems, 4}},
         {},
         separately},
        {"Style",
         CLSID_MDStyle,
         {u"Style", u"Стиль"},
         {u"Styles", u"Стили"},
         40,
         59,
         {{style_property::style, 3}, {md_property::subsystems, 4}},
         {},
         separately},
        {"CommonPicture",
         CLSID_MDCommonPicture,
         {u"CommonPicture", u"ОбщаяКартинка"},
         {u"CommonPictures", u"ОбщиеКартинки"},
         52,
         57,
         {{style_property::picture, 3}, {md_property::subsystems, 4}},
         {},
         separately},
        {"Role",
         CLSID_MDRole,
         {u"Role", u"Роль"},
         {u"Roles", u"Роли"},
         514,
         515,
         {{role_property::rights, 3}, {md_property::subsystems, 4}},
         {},
         separately},
        {"Subsystem",
         CLSID_MDSubsystem,
         {u"Subsystem", u"Подсистема"},
         {u"Subsystems", u"Подсистемы"},
         5,
         63,
         {{core::make_guid("{1F2B167A-25FE-4F47-8710-933567DFA7D9}"), 4},
          {core::make_guid("{038B5C85-FB1C-4082-9C4C-E69F8928BF3A}"), 3}},
         {CLSID_MDSubsystem},
         {}},
        {"Language",
         core::make_guid("{9CD510CE-ABFC-11D4-9434-004095E12FC7}"),
         {u"Language", u"Язык"},
         {u"Languages", u"Языки"},
         4,
         62,
         {{core::make_guid("{4B2A2BCF-A845-41BA-A03D-05B09A2C6C11}"), 3}},
         {},
         separately},
        // The configuration's main part: no names or presentations, its properties out of ordinal
        // order (ordinal 3, Password, has no GUID), the ten top-level classes as its children.
        {"ConfigurationMain",
         core::make_guid("{9CD510CD-ABFC-11D4-9434-004095E12FC7}"),
         {u"", u""},
         {u"", u""},
         0,
         0,
         with_ordinals(main_properties, {4, 12, 13, 14, 15, 6, 5, 7, 8, 9, 10, 11, 16, 17, 19, 18}),
         top_level,
         {core::make_guid("{C2EAB8A4-FDBD-42E9-91D9-A07174F97DE8}")}},
        // The configuration root: the main part's properties and child classes, an ordinal being
        // the property's position.
        {"Configuration",
         core::make_guid("{CF4ABEAB-37B2-11D4-940F-008048DA11F9}"),
         {u"Configuration", u"Конфигурация"},
         {u"Configurations", u"Конфигурации"},
         1,
         1,
         with_ordinals(main_properties, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}),
         top_level,
         {interface_like, rights_object, stored_separately}},
    };
    for (const DescriptorCase& c : cases) {
        SCOPED_TRACE(c.name);
        IMDClass* mdClass = service()->findClass(c.classId);
        // Fatal, since the rest of the loop calls through the pointer.
        ASSERT_NE(nullptr, mdClass);
        // Index 0 is the English term and index 1 the Russian one, for the plural names as well.
        EXPECT_EQ(c.names.english, mdClass->name(0));
        EXPECT_EQ(c.names.russian, mdClass->name(1));
        EXPECT_EQ(c.pluralNames.english, mdClass->pluralName(0));
        EXPECT_EQ(c.pluralNames.russian, mdClass->pluralName(1));
        EXPECT_EQ(load_message(c.presentation), mdClass->presentation());
        EXPECT_EQ(load_message(c.pluralPresentation), mdClass->pluralPresentation());
        // Fatal on a mismatch, so the position loop below stays within the list. CommonModule, for
        // example, has five own properties and must report 3 + 5 = 8.
        ASSERT_EQ(static_cast<int32_t>(3 + c.ownProperties.size()), mdClass->propertyCount());
        EXPECT_EQ(md_property::name, mdClass->propertyId(0));
        EXPECT_EQ(2, mdClass->propertyOrdinal(md_property::comment));
        for (size_t i = 0; i < c.ownProperties.size(); ++i) {
            EXPECT_EQ(c.ownProperties[i].first, mdClass->propertyId(static_cast<int32_t>(3 + i))) << i;
            // The ordinal is looked up by id, not by position, so this holds even where the list
            // is out of ordinal order.
            EXPECT_EQ(c.ownProperties[i].second, mdClass->propertyOrdinal(c.ownProperties[i].first)) << i;
        }
        ASSERT_EQ(static_cast<int32_t>(c.childClasses.size()), mdClass->childClassCount());
        for (size_t i = 0; i < c.childClasses.size(); ++i)
            EXPECT_EQ(c.childClasses[i], mdClass->childClassGuid(static_cast<int32_t>(i)));
        // The vector starts with one empty id on purpose. The comparison succeeds only if
        // categories replaces the content; appending to it would leave that id in front.
        std::vector<core::GUID> categories{core::GUID{}};
        mdClass->categories(categories);
        EXPECT_EQ(c.categories, categories);
        EXPECT_EQ(core::GUID{}, mdClass->secondGuid());
        // No ordinal but the listed ones has a property.
        for (int32_t ordinal = 3; ordinal <= 20; ++ordinal) {
            // The range ends at 20, one past the highest ordinal in the table (19, in the main
            // part), so gaps and the end are both covered. The main part does not list 3 and must
            // give the empty id there; CommonModule must give it from 8 on.
            const bool listed = std::any_of(c.ownProperties.begin(), c.ownProperties.end(),
                                            [&](const auto& p) { return p.second == ordinal; });
            if (!listed) {
                EXPECT_EQ(core::GUID{}, mdClass->propertyGuidByOrdinal(ordinal)) << ordinal;
            }
        }
    }
}

// The rights interface is asked of the class descriptor, not of an object, so no object is created
// here.
TEST_F(TopLevelClassesTest, OnlyInterfaceDeclaresRights) {
    const core::GUID classes[] = {CLSID_MDCommonModule, CLSID_MDCommonTemplate, CLSID_MDTemplate, CLSID_MDStyleElement,
                                  CLSID_MDStyle,        CLSID_MDCommonPicture,  CLSID_MDRole,     CLSID_MDSubsystem};
    for (const core::GUID& classId : classes)
        EXPECT_FALSE(core::query_interface<IMDRightsProvider>(service()->findClass(classId)))
            << core::to_utf8(core::to_string(classId));
    EXPECT_TRUE(core::query_interface<IMDRightsProvider>(service()->findClass(CLSID_MDInterface)));
}

// The classes with a Subsytems list, with the rules that set them apart.
struct ListedCase {
    const char* name;
    core::GUID classId;
    bool setMarksModified;  // setSubsystems marks the object modified
    bool attachFills;       // attach fills an empty list
};
// Template and Subsystem are absent because their descriptors have no such list. In these rows the
// two flags are opposites: a class that marks the object on a set does not fill the list on
// attach, and the other way round. A class added here also needs a branch in both helpers below.
const ListedCase listed_cases[] = {
    {"CommonModule", CLSID_MDCommonModule, true, false},
    {"CommonTemplate", CLSID_MDCommonTemplate, true, false},
    {"Interface", CLSID_MDInterface, true, false},
    {"StyleElement", CLSID_MDStyleElement, false, true},
    {"Style", CLSID_MDStyle, false, true},
    {"CommonPicture", CLSID_MDCommonPicture, false, true},
    {"Role", CLSID_MDRole, true, false},
};

// setSubsystems of each class interface.
void set_subsystems(IMDObject* object, IMDRefList* list) {
    // The class interfaces share no base with this method here, so each is tried in turn and the
    // first one the object answers takes the list.
    if (auto o = core::query_interface<IMDCommonModule>(object)) return o->setSubsystems(list);
    if (auto o = core::query_interface<ICommonTemplateObject>(object)) return o->setSubsystems(list);
    if (auto o = core::query_interface<IInterfaceObject>(object)) return o->setSubsystems(list);
    if (auto o = core::query_interface<IStyleElementObject>(object)) return o->setSubsystems(list);
    if (auto o = core::query_interface<IStyleObject>(object)) return o->setSubsystems(list);
    if (auto o = core::query_interface<ICommonPictureObject>(object)) return o->setSubsystems(list);
    if (auto o = core::query_interface<IRoleObject>(object)) return o->setSubsystems(list);
    // Reached when a listed class has no branch above. FAIL returns only from this helper and
    // needs it to return void; the calling test goes on, with the failure recorded.
    FAIL() << "no class interface";
}

// The reading counterpart of set_subsystems, with the same order of interfaces. An object that
// answers none of them gives null rather than a test failure.
core::InterfacePtr<IMDRefList> subsystems_of_interface(IMDObject* object) {
    MDListOut out;
    if (auto o = core::query_interface<IMDCommonModule>(object)) return o->subsystems(out);
    if (auto o = core::query_interface<ICommonTemplateObject>(object)) return o->subsystems(out);
    if (auto o = core::query_interface<IInterfaceObject>(object)) return o->subsystems(out);
    if (auto o = core::query_interface<IStyleElementObject>(object)) return o->subsystems(out);
    if (auto o = core::query_interface<IStyleObject>(object)) return o->subsystems(out);
    if (auto o = core::query_interface<ICommonPictureObject>(object)) return o->subsystems(out);
    if (auto o = core::query_interface<IRoleObject>(object)) return o->subsystems(out);
    return nullptr;
}

// Compares an object outside any tree with one added below the root: only the second gets the
// root's id in its list.
TEST_F(TopLevelClassesTest, NewObjectsGetTheRootAsTheirSubsystem) {
    auto root = storedRoot();
    for (const ListedCase& c : listed_cases) {
        SCOPED_TRACE(c.name);
        auto fresh = md_create_object(service(), c.classId);
        // A fresh object already has a list object with no entries, not a null one.
        auto empty = subsystemsOf(fresh.get());
        ASSERT_TRUE(empty);
        EXPECT_EQ(0u, empty->count());
        IMDObject* object = add(korvane::md_object_of(root.get()), c.classId);
        EXPECT_TRUE(object->isModified());
        EXPECT_EQ(std::vector<core::GUID>{root->id()}, ref_ids(subsystemsOf(object).get()));
        // Compares pointers: the property and the class interface must give the very same list,
        // not two equal ones.
        EXPECT_EQ(subsystemsOf(object).get(), subsystems_of_interface(object).get());
    }
}

// The steps share one object and build on each other: the empty list set first is what attach
// later finds, and the list that results is then replaced by one with an entry.
TEST_F(TopLevelClassesTest, SettingSubsystemsAndAttachingFollowTheClassRules) {
    auto root = storedRoot();
    for (const ListedCase& c : listed_cases) {
        SCOPED_TRACE(c.name);
        IMDObject* object = add(korvane::md_object_of(root.get()), c.classId);
        // Adding marks the object modified, so without this reset the check after the set would
        // also pass for a class that marks nothing.
        object->setModified(false);
        // Replaces the list that adding filled with the root. The pointer check below shows that
        // the object holds the given list itself.
        auto empty = make_md_ref_list({});
        set_subsystems(object, empty.get());
        EXPECT_EQ(c.setMarksModified, object->isModified());
        EXPECT_EQ(empty.get(), subsystems_of_interface(object).get());

        // A value that is no list is refused and leaves the flag.
        object->setModified(false);
        EXPECT_FALSE(object->setPropertyById(md_property::subsystems, core::Value(u"text")));
        EXPECT_FALSE(object->isModified());

        // Attach fills an empty list (without marking the object) only in some classes.
        object->detach();
        object->attach();
        EXPECT_FALSE(object->isModified());
        // For Style the list is refilled with the root's id; for CommonModule it stays empty.
        const std::vector<core::GUID> expected =
            c.attachFills ? std::vector<core::GUID>{root->id()} : std::vector<core::GUID>{};
        EXPECT_EQ(expected, ref_ids(subsystems_of_interface(object).get()));

        // A list that is not empty stays.
        core::Value other;
        // An id other than the root's, so a refill by attach could not go unnoticed.
        const core::GUID otherId = core::make_guid("{00000000-0000-0000-0000-0000000000AA}");
        make_md_ref(other, &otherId);
        auto held = make_md_ref_list({other});
        set_subsystems(object, held.get());
        object->attach();
        // Pointer equality again: even in the classes that fill empty lists, attach must neither
        // replace this list nor swap it for a copy.
        EXPECT_EQ(held.get(), subsystems_of_interface(object).get());
    }
}

// The content properties: setting one answers true, changes nothing and marks the object.
struct ContentCase {
    // Names the content property by its ordinal, which is not its position in the list:
    // CommonTemplate has 4 here, though its document stands at position 5.
    const char* name;
    core::GUID classId;
    int32_t ordinal;
};
const ContentCase content_cases[] = {
    {"CommonModule Module", CLSID_MDCommonModule, 4},
    {"CommonTemplate Template", CLSID_MDCommonTemplate, 4},
    {"Template Template", CLSID_MDTemplate, 3},
    {"Interface Interface", CLSID_MDInterface, 3},
    {"Style Style", CLSID_MDStyle, 3},
    {"Role Rights", CLSID_MDRole, 3},
    {"Subsystem Help", CLSID_MDSubsystem, 3},
    {"CommonPicture Picture", CLSID_MDCommonPicture, 3},
};

// The part is fetched once, before the id changes, and the same pointer is used to the end. This
// shows that a part handed out earlier stays attached to its object.
TEST_F(TopLevelClassesTest, ContentPropertiesKeepTheirPartAndFollowTheId) {
    for (const ContentCase& c : content_cases) {
        SCOPED_TRACE(c.name);
        auto object = md_create_object(service(), c.classId);
        core::Value before;
        object->getProperty(c.ordinal, before);
        auto part = before.getObject<IMDContent>();
        ASSERT_TRUE(part);
        object->setId(core::make_guid("{11111111-2222-3333-4444-555555555555}"));
        // The entry name is built from the object's current id. The second id starts with zeros,
        // which must stay in the name: 0000000A, not A.
        EXPECT_EQ(u"{11111111-2222-3333-4444-555555555555}.0", korvane::testing::entry_name(part->url()));
        object->setId(core::make_guid("{0000000A-2222-3333-4444-555555555555}"));
        EXPECT_EQ(u"{0000000A-2222-3333-4444-555555555555}.0", korvane::testing::entry_name(part->url()));
        if (c.classId == CLSID_MDCommonPicture) continue;  // Picture takes a part (below)
        // Two id changes have happened by now, so this also shows that setId does not mark the
        // object.
        EXPECT_FALSE(object->isModified());
        EXPECT_TRUE(object->setProperty(c.ordinal, core::Value(u"anything")));
        EXPECT_TRUE(object->isModified());
        core::Value after;
        object->getProperty(c.ordinal, after);
        // The text was accepted but not stored: the property still gives the part fetched at the
        // start.
        EXPECT_EQ(part.get(), after.getObject<IMDContent>().get());
    }
}

// Each value is reachable by ordinal, by id and through the class interface, and a change made on
// one path has to show on another.
TEST_F(TopLevelClassesTest, CommonModuleAndInterfaceFlags) {
    auto module = md_create_object(service(), CLSID_MDCommonModule);
    auto flags = core::query_interface<IMDCommonModule>(module.get());
    EXPECT_TRUE(flags->client());
    EXPECT_FALSE(flags->server());
    EXPECT_FALSE(flags->externalConnection());
    // The ordinals 5, 6 and 7 are client, server and external connection, in the same order as the
    // getters above and with the same values.
    const std::pair<int32_t, bool> properties[] = {{5, true}, {6, false}, {7, false}};
    for (const auto& [ordinal, expected] : properties) {
        core::Value value;
        module->getProperty(ordinal, value);
        EXPECT_EQ(core::Value(expected), value) << ordinal;
    }
    // Text is refused rather than converted to a flag, and a refused set leaves the object
    // unmarked.
    EXPECT_FALSE(module->setProperty(6, core::Value(u"text")));
    EXPECT_FALSE(module->isModified());
    EXPECT_TRUE(module->setPropertyById(common_module_property::server, core::Value(true)));
    EXPECT_TRUE(flags->server());
    // The accepted set above raised the flag; it is cleared so that the next check sees only the
    // interface setter.
    module->setModified(false);
    flags->setExternalConnection(true);
    EXPECT_TRUE(module->isModified());
    EXPECT_TRUE(flags->externalConnection());

    auto object = md_create_object(service(), CLSID_MDInterface);
    auto face = core::query_interface<IInterfaceObject>(object.get());
    core::Value switchable;
    object->getProperty(4, switchable);
    EXPECT_EQ(core::Value(true), switchable);
    // The property is the negation of the stored number: setting false stores 1.
    EXPECT_TRUE(object->setProperty(4, core::Value(false)));
    EXPECT_EQ(1, face->nonSwitchable());
    EXPECT_FALSE(object->setProperty(4, core::Value(u"text")));
    object->setModified(false);
    face->setNonSwitchable(5);  // stored as given
    EXPECT_EQ(5, face->nonSwitchable());
    EXPECT_TRUE(object->isModified());
    // Reading only asks whether the number is zero: 5 gives false just as 1 does, though the
    // interface returns the 5 unchanged.
    object->getProperty(4, switchable);
    EXPECT_EQ(core::Value(false), switchable);
}

// Covers the case that the content test leaves out: this property does take a new value, provided
// it is a content part.
TEST_F(TopLevelClassesTest, PictureTakesAnotherObjectsContentPart) {
    auto picture = md_create_object(service(), CLSID_MDCommonPicture);
    auto style = md_create_object(service(), CLSID_MDStyle);
    // The style gets an id of its own, so that the entry name read at the end tells whose part the
    // picture gives.
    style->setId(core::make_guid("{00000000-0000-0000-0000-0000000000B1}"));
    EXPECT_FALSE(picture->setProperty(3, core::Value(u"no part")));
    EXPECT_FALSE(picture->isModified());
    core::Value stylePart;
    style->getProperty(3, stylePart);
    EXPECT_TRUE(picture->setProperty(3, stylePart));
    EXPECT_TRUE(picture->isModified());
    core::Value now;
    picture->getProperty(3, now);
    // After the set the picture's property leads to the style's entry, not to one named after the
    // picture's own id.
    EXPECT_EQ(u"{00000000-0000-0000-0000-0000000000B1}.0",
              korvane::testing::entry_name(now.getObject<IMDContent>()->url()));
}

// The descriptors of these four classes end at ordinal 4, so 5 is the first one past them.
TEST_F(TopLevelClassesTest, OrdinalsPastTheClassAreRefused) {
    const core::GUID classes[] = {CLSID_MDStyleElement, CLSID_MDStyle, CLSID_MDCommonPicture, CLSID_MDRole};
    for (const core::GUID& classId : classes) {
        auto object = md_create_object(service(), classId);
        EXPECT_FALSE(object->setProperty(5, core::Value(true)));
        // The output is filled beforehand to show that a read of an unknown ordinal leaves it
        // untouched instead of clearing it.
        core::Value out(u"kept");
        object->getProperty(5, out);
        EXPECT_EQ(core::Value(u"kept"), out);
        EXPECT_FALSE(object->isModified());
    }
}

TEST_F(TopLevelClassesTest, EnumerationPropertiesReadTheirFirstValue) {
    // The expected enumeration of one property: the type of its values and the name at index 0 of
    // the value a new object has.
    struct Case {
        core::GUID classId;
        core::GUID propertyId;
        core::GUID typeId;
        const char16_t* value;
    };
    const Case cases[] = {
        {CLSID_MDCommonTemplate, template_property::template_type, TemplateTypeTypeId, u"LedraDocument"},
        {CLSID_MDTemplate, template_property::template_type, TemplateTypeTypeId, u"LedraDocument"},
        {CLSID_MDStyleElement, style_property::element_type, StyleElementTypeTypeId, u"Color"},
    };
    for (const Case& c : cases) {
        auto object = md_create_object(service(), c.classId);
        core::Value value;
        object->getPropertyById(c.propertyId, value);
        auto enumValue = value.getObject<IEnumValue>();
        ASSERT_TRUE(enumValue);
        // The type is checked as well as the ordinal, since 0 is a valid ordinal in more than one
        // enumeration.
        EXPECT_EQ(c.typeId, *enumValue->typeId());
        EXPECT_EQ(0, enumValue->ordinal());
        EXPECT_EQ(c.value, enumValue->valueInfo()->names[0]);
        // An ordinal out of the enumeration's range is stored as given.
        int32_t outOfRange = 7;
        core::Value seven;
        // The number is passed by address and becomes an enumeration value of the property's own
        // type, which is what the property accepts.
        create_value_by_type_id(seven, c.typeId, &outOfRange);
        EXPECT_TRUE(object->setPropertyById(c.propertyId, seven));
        core::Value read;
        object->getPropertyById(c.propertyId, read);
        EXPECT_EQ(7, read.getObject<IEnumValue>()->ordinal());
        // Cleared after the accepted set, so the last check speaks only for the refused one.
        object->setModified(false);
        // A plain number is refused even though it could serve as an ordinal: the type of the
        // value decides, not its range.
        EXPECT_FALSE(object->setPropertyById(c.propertyId, core::Value(1)));
        EXPECT_FALSE(object->isModified());
    }
    // The created object is a temporary, so from here on the reference in element is what keeps it
    // alive.
    auto element = core::query_interface<IStyleElementObject>(md_create_object(service(), CLSID_MDStyleElement).get());
    element->setElementType(2);
    EXPECT_EQ(2, element->elementType());
}

}  // namespace

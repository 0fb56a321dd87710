// Class descriptors, the metadata service and the enumeration values, in a process that started
// the real module.
#include "metadata/core/md_service.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "globalctx/shared_routines.h"
#include "metadata/classes/configuration_main.h"
#include "metadata/core/common_module.h"
#include "metadata/core/configuration_object.h"
#include "metadata/core/enum_values.h"
#include "metadata/core/md_class.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/object_value_core.h"

using namespace korvane;

namespace {

// Checks the class descriptors, the metadata service and the enumeration values against the
// service of a started module. The fixtures get that service through service(), and the tests
// compare its registered descriptors with small ones made here that share plain_class_id and
// test_category. Tests that change the service first register their own descriptors or records and
// then query it, so they count on finding nothing left by an earlier test. Reference counts and
// the living object count show who still holds a record or a half-made object.
constexpr core::GUID plain_class_id = core::make_guid("{6A1C0001-0000-4000-8000-000000000001}");
// Serves in three roles: a category of the descriptors, the id of a property record and the type
// id of an enumeration without values.
constexpr core::GUID test_category = core::make_guid("{6A1C0002-0000-4000-8000-000000000001}");

// A class of only the common properties, in the test category.
class PlainClass final : public MDClass {
public:
    // Adds no property itself. The count of three that CommonPropertiesOnly expects comes from the
    // base class.
    PlainClass() {
        info_.classId = plain_class_id;
        info_.addCategory(test_category);
    }
    // Answers with a null object through the same reference it was given, so this class can be
    // described and registered but never yields an object.
    MDObjectOut& createObject(MDObjectOut& out) override { return out = nullptr; }
};

// Each call makes a separate descriptor with the same class id, which is how the service tests get
// two competing descriptors of one class.
core::InterfacePtr<IMDClass> plain_class() { return core::InterfacePtr<IMDClass>(new PlainClass()); }

class DescriptorTest : public metadata_test::MetadataTest {};

// Walks the GUID to ordinal mapping both ways, then the answers for arguments that match nothing.
TEST_F(DescriptorTest, CommonPropertiesOnly) {
    auto descriptor = plain_class();
    EXPECT_EQ(3, descriptor->propertyCount());
    // test_category is a category of the class but not one of its properties, so its ordinal is -1
    // and the way back is skipped for it.
    const std::pair<core::GUID, int32_t> cases[] = {
        {md_property::name, 0}, {md_property::synonym, 1}, {md_property::comment, 2}, {test_category, -1}};
    for (const auto& [id, ordinal] : cases) {
        EXPECT_EQ(ordinal, descriptor->propertyOrdinal(id));
        if (ordinal >= 0) {
            EXPECT_EQ(id, descriptor->propertyGuidByOrdinal(ordinal));
        }
    }
    EXPECT_EQ(core::GUID{}, descriptor->propertyGuidByOrdinal(-1));
    // Positions and languages out of range give the null GUID and the empty text.
    EXPECT_EQ(core::GUID{}, descriptor->propertyId(3));
    EXPECT_EQ(core::GUID{}, descriptor->childClassGuid(0));
    EXPECT_EQ(u"", descriptor->name(2));
    EXPECT_FALSE(descriptor->hasCategory(core::GUID{}));
    // The vector starts with two unrelated GUIDs. The expected result holds only test_category, so
    // categories() replaces the content and does not append.
    std::vector<core::GUID> categories{md_property::name, md_property::comment};
    descriptor->categories(categories);
    EXPECT_EQ(std::vector<core::GUID>{test_category}, categories);
}

// Positions and ordinals differ in this class. Ordinals run to 19 with Password at 3, while
// propertyCount() and propertyId() leave out Password, which has no GUID. So the property at
// position 3 has ordinal 4, and the twenty ordinals 0 to 19 give a count of 19.
TEST_F(DescriptorTest, MainPartDescriptor) {
    IMDClass* main = service()->findClass(CLSID_MDMainPart);
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(19, main->propertyCount());
    EXPECT_EQ(main_property::built_in_language_variant, main->propertyId(3));
    const std::pair<core::GUID, int32_t> ordinals[] = {{main_property::built_in_language_variant, 4},
                                                       {main_property::help, 18},
                                                       {main_property::include_help_in_contents, 19},
                                                       {main_property::default_style, 12}};
    for (const auto& [id, ordinal] : ordinals) EXPECT_EQ(ordinal, main->propertyOrdinal(id));
    EXPECT_EQ(core::GUID{}, main->propertyGuidByOrdinal(3)) << "Password has no GUID";
    EXPECT_EQ(10, main->childClassCount());
    EXPECT_EQ(CLSID_MDLanguage, main->childClassGuid(0));
    EXPECT_EQ(CLSID_MDCommonModule, main->childClassGuid(9));
    EXPECT_TRUE(main->hasCategory(md_category::configuration_part));
}

// The operations that hand a GUID back through an out argument write it in every case, the null
// GUID included: the argument holds another GUID before each call.
TEST_F(DescriptorTest, OutArgumentsAreWritten) {
    // Picks the operation a row calls. ClassId and SecondId take no index, so the argument of
    // their rows is unused.
    enum class Slot { ClassId, PropertyIdByOrdinal, ChildClassId, SecondId };
    struct Case {
        const char* label;
        core::GUID descriptor;
        Slot slot;
        int32_t argument;
        core::GUID expected;
    };
    // The rows cover valid indexes, both ends just out of range, and the gap at Password. The main
    // part is asked by its own ordinals, where 3 is Password and 19 is the last property. The root
    // counts without the gap, so there 3 is already the language variant and 19 is one past the
    // end.
    const Case cases[] = {
        {"plain classId", plain_class_id, Slot::ClassId, 0, plain_class_id},
        {"plain propertyIdByOrdinal 0", plain_class_id, Slot::PropertyIdByOrdinal, 0, md_property::name},
        {"plain propertyIdByOrdinal 2", plain_class_id, Slot::PropertyIdByOrdinal, 2, md_property::comment},
        {"plain propertyIdByOrdinal -1", plain_class_id, Slot::PropertyIdByOrdinal, -1, core::GUID{}},
        {"plain propertyIdByOrdinal 3", plain_class_id, Slot::PropertyIdByOrdinal, 3, core::GUID{}},
        {"plain childClassId 0", plain_class_id, Slot::ChildClassId, 0, core::GUID{}},
        {"plain secondId", plain_class_id, Slot::SecondId, 0, core::GUID{}},
        {"main classId", CLSID_MDMainPart, Slot::ClassId, 0, CLSID_MDMainPart},
        {"main propertyIdByOrdinal 4", CLSID_MDMainPart, Slot::PropertyIdByOrdinal, 4,
         main_property::built_in_language_variant},
        {"main propertyIdByOrdinal 19", CLSID_MDMainPart, Slot::PropertyIdByOrdinal, 19,
         main_property::include_help_in_contents},
        {"main propertyIdByOrdinal 3 (Password)", CLSID_MDMainPart, Slot::PropertyIdByOrdinal, 3, core::GUID{}},
        {"main propertyIdByOrdinal -1", CLSID_MDMainPart, Slot::PropertyIdByOrdinal, -1, core::GUID{}},
        {"main childClassId 0", CLSID_MDMainPart, Slot::ChildClassId, 0, CLSID_MDLanguage},
        {"main childClassId 9", CLSID_MDMainPart, Slot::ChildClassId, 9, CLSID_MDCommonModule},
        {"main childClassId 10", CLSID_MDMainPart, Slot::ChildClassId, 10, core::GUID{}},
        {"main childClassId -1", CLSID_MDMainPart, Slot::ChildClassId, -1, core::GUID{}},
        {"main secondId", CLSID_MDMainPart, Slot::SecondId, 0, core::GUID{}},
        // The configuration's descriptor counts properties and child classes through its parts.
        {"root classId", CLSID_MDConfiguration, Slot::ClassId, 0, CLSID_MDConfiguration},
        {"root propertyIdByOrdinal 3", CLSID_MDConfiguration, Slot::PropertyIdByOrdinal, 3,
         main_property::built_in_language_variant},
        {"root propertyIdByOrdinal -1", CLSID_MDConfiguration, Slot::PropertyIdByOrdinal, -1, core::GUID{}},
        {"root propertyIdByOrdinal 19", CLSID_MDConfiguration, Slot::PropertyIdByOrdinal, 19, core::GUID{}},
        {"root childClassId 0", CLSID_MDConfiguration, Slot::ChildClassId, 0, CLSID_MDLanguage},
        {"root childClassId 9", CLSID_MDConfiguration, Slot::ChildClassId, 9, CLSID_MDCommonModule},
        {"root childClassId 10", CLSID_MDConfiguration, Slot::ChildClassId, 10, core::GUID{}},
        {"root childClassId -1", CLSID_MDConfiguration, Slot::ChildClassId, -1, core::GUID{}},
        {"root secondId", CLSID_MDConfiguration, Slot::SecondId, 0, core::GUID{}},
    };
    // A GUID that no row expects. If an operation returned without writing, this value would still
    // be in the argument and the row would fail, even where the null GUID is expected.
    constexpr core::GUID before = core::make_guid("{6A1C0003-0000-4000-8000-000000000001}");
    auto plain = plain_class();
    for (const Case& c : cases) {
        // The plain descriptor is not registered in this test, so it comes from the local pointer.
        // The others are looked up in the service.
        IMDClass* descriptor = c.descriptor == plain_class_id ? plain.get() : service()->findClass(c.descriptor);
        ASSERT_NE(nullptr, descriptor) << c.label;
        // Reset for each row, so a result of the row before cannot pass for this one.
        core::GUID out = before;
        switch (c.slot) {
            case Slot::ClassId: descriptor->classId(out); break;
            case Slot::PropertyIdByOrdinal: descriptor->propertyIdByOrdinal(out, c.argument); break;
            case Slot::ChildClassId: descriptor->childClassId(out, c.argument); break;
            case Slot::SecondId: descriptor->secondId(out); break;
        }
        EXPECT_EQ(c.expected, out) << c.label;
    }
    // These counts are the upper bounds the root rows rely on: positions 0 to 18 for properties
    // and 0 to 9 for child classes.
    EXPECT_EQ(19, service()->findClass(CLSID_MDConfiguration)->propertyCount());
    EXPECT_EQ(10, service()->findClass(CLSID_MDConfiguration)->childClassCount());
}

class ServiceTest : public metadata_test::MetadataTest {};

// Without an outer object the creation fails and the out pointer is cleared. With the out pointer
// null as well, the answer is E_POINTER and not E_FAIL.
TEST_F(ServiceTest, CreatorIsAggregateOnly) {
    // A non-null start value, so the later check for null proves that the failing call wrote to
    // the pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(core::E_FAIL, process_->createObject(CLSID_MDService, nullptr, IMDService::iid, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(core::E_POINTER, core::create_aggregate_only<MDService>(nullptr, core::IUnknown::iid, nullptr));
}

// Registers two descriptors of one class and checks which lookups see the first one only and which
// see both.
TEST_F(ServiceTest, ClassesAndCategories) {
    IMDService* md = service();
    auto first = plain_class();
    auto second = plain_class();
    md->registerClass(first.get());
    md->registerClass(second.get());
    // Registering null is accepted and leaves the lookups below unaffected.
    md->registerClass(nullptr);
    EXPECT_EQ(first.get(), md->findClass(plain_class_id));
    // Prefilled with the second descriptor to show that the list is replaced. Appending would give
    // second, first, second instead of first, second.
    std::vector<IMDClass*> listed{second.get()};
    md->classesOfCategory(test_category, listed);
    // The first descriptor stays for findClass, but the second is indexed under its categories too
    // (the index holds it), so the class is listed twice.
    EXPECT_EQ((std::vector<IMDClass*>{first.get(), second.get()}), listed);
    // The pair of calls reads the reference count without changing it. The 2 left after release()
    // are the local pointer and the category index; without the index holding it, the count would
    // be 1.
    second->addRef();
    EXPECT_EQ(2u, second->release());
    // The list still holds two entries here, so an empty result shows that an unknown category
    // clears it.
    md->classesOfCategory(core::GUID{}, listed);
    EXPECT_TRUE(listed.empty());
    // Having content is a trait of the class: the configuration and its main part have it,
    // Language and the plain class do not.
    const std::pair<core::GUID, bool> content[] = {
        {CLSID_MDConfiguration, true}, {CLSID_MDMainPart, true}, {plain_class_id, false}, {CLSID_MDLanguage, false}};
    for (const auto& [id, expected] : content) EXPECT_EQ(expected, md->hasContent(id));
    // The null GUID matches no class, property or enumeration, and creating an object of it gives
    // an empty pointer.
    EXPECT_EQ(nullptr, md->findClass(core::GUID{}));
    EXPECT_EQ(nullptr, md->findProperty(core::GUID{}));
    EXPECT_EQ(nullptr, md->findEnum(core::GUID{}));
    EXPECT_FALSE(md_create_object(md, core::GUID{}));
}

// A second descriptor of a class is looked at as the first is: its categories are indexed and a
// content property of its own puts the class among the content classes, while findClass keeps the
// first descriptor.
class ContentClass final : public MDClass {
public:
    ContentClass() {
        info_.classId = plain_class_id;
        info_.addCategory(test_category);
        // This property is the only difference from PlainClass, so a change in hasContent() after
        // registration can come only from it.
        info_.addProperty(common_module_property::module, 3);
    }
    MDObjectOut& createObject(MDObjectOut& out) override { return out = nullptr; }
};

// The check before the second registration matters: it shows that the first descriptor alone does
// not make the class a content class.
TEST_F(ServiceTest, ASecondDescriptorOfAClassIsIndexedAndLookedAtForContent) {
    IMDService* md = service();
    auto first = plain_class();
    core::InterfacePtr<IMDClass> second(new ContentClass());
    md->registerClass(first.get());
    EXPECT_FALSE(md->hasContent(plain_class_id));
    md->registerClass(second.get());
    EXPECT_EQ(first.get(), md->findClass(plain_class_id));
    EXPECT_TRUE(md->hasContent(plain_class_id));
    std::vector<IMDClass*> listed;
    md->classesOfCategory(test_category, listed);
    EXPECT_EQ((std::vector<IMDClass*>{first.get(), second.get()}), listed);
    // The plain class list follows findClass() and not the category index: it holds the first
    // descriptor once and the second not at all.
    std::vector<IMDClass*> classes;
    md->classes(classes);
    EXPECT_EQ(1, std::count(classes.begin(), classes.end(), first.get()));
    EXPECT_EQ(0, std::count(classes.begin(), classes.end(), second.get()));
}

// Registers two records with one id and expects the lookup to keep the first and the service to
// take no reference to the second.
TEST_F(ServiceTest, FirstPropertyRecordStays) {
    IMDService* md = service();
    auto* first = new MDPropertyInfo();
    first->id = test_category;
    // A new record starts without references. This one belongs to the test, so the record stays
    // readable whatever the service does with it.
    first->addRef();
    auto* second = new MDPropertyInfo();
    second->id = test_category;
    second->addRef();
    md->registerProperty(first);
    md->registerProperty(second);
    // A null record is ignored, and the lookup below still finds the first one.
    md->registerProperty(nullptr);
    EXPECT_EQ(first, md->findProperty(test_category));
    EXPECT_EQ(1, second->refCount.load()) << "the second record is not kept";
    // Gives up the test's own references. For the second record this is the last one, while the
    // service still holds the first.
    first->release();
    second->release();
}

// The main part already belongs to the configuration when the module has started. Adding it again,
// even with another second argument, must not change the root's counts, which would grow if its
// properties and child classes were listed twice.
TEST_F(ServiceTest, PartAddedTwiceIsListedOnce) {
    IMDService* md = service();
    IMDClass* root = md->findClass(CLSID_MDConfiguration);
    const int32_t properties = root->propertyCount();
    md->addConfigurationPart(CLSID_MDMainPart, 100);
    EXPECT_EQ(properties, root->propertyCount());
    EXPECT_EQ(10, root->childClassCount());
}

// Follows the counts of one property record and one enumeration record: 1 for the test, 2 while a
// service holds them, and 1 again once it is gone.
TEST_F(ServiceTest, DestroyingTheServiceReleasesItsRecords) {
    auto* property = new MDPropertyInfo();
    property->id = test_category;
    property->addRef();
    auto* info = new MDEnumInfo();
    info->typeId = test_category;
    info->addRef();
    {
        // A service of its own, apart from the one of the process, so that the end of this block
        // destroys it and nothing else.
        core::InterfacePtr<IMDService> local(new MDService());
        local->registerProperty(property);
        local->registerEnum(info);
        EXPECT_EQ(2, property->refCount.load());
        EXPECT_EQ(2, info->refCount.load());
    }
    EXPECT_EQ(1, property->refCount.load());
    EXPECT_EQ(1, info->refCount.load());
    property->release();
    info->release();
}

class RootCreatorTest : public metadata_test::MetadataTest {};

// A failing creation must clear the out pointer and leave no object behind, here because the
// requested interface is not one of the root.
TEST_F(RootCreatorTest, AggregatedWithAnInterfaceTheRootLacks) {
    // The outer object is made before the count is taken, so it is part of the baseline and only a
    // leaked root could change the number.
    core::InterfacePtr<IMDObject> outer = md_create_object(service(), CLSID_MDLanguage);
    const int32_t before = core::living_object_count();
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(core::E_NOINTERFACE,
              create_ConfigurationObject_component(outer.get(), IConfigurationMainObject::iid, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(before, core::living_object_count());
    EXPECT_EQ(core::E_POINTER, create_ConfigurationObject_component(outer.get(), IConfiguration::iid, nullptr));
}

// A part class whose objects cannot be made fails the root's final construction.
class BrokenPartClass final : public MDClass {
public:
    BrokenPartClass() { info_.classId = plain_class_id; }
    MDObjectOut& createObject(MDObjectOut& out) override { return out = nullptr; }
};

// The root makes an object for each of its parts, so a part class that answers null makes the
// whole creation fail with E_FAIL.
TEST_F(RootCreatorTest, FailingFinalConstructionDestroysTheObject) {
    // The temporary pointer ends with this statement. From then on the service's own reference
    // keeps the descriptor alive for the part lookup.
    service()->registerClass(core::InterfacePtr<IMDClass>(new BrokenPartClass()).get());
    service()->addConfigurationPart(plain_class_id, 200);
    // Taken after the broken part is registered, so its descriptor is in the baseline and the
    // comparison covers only the failed root.
    const int32_t before = core::living_object_count();
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(core::E_FAIL, create_ConfigurationObject_component(nullptr, IConfiguration::iid, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(before, core::living_object_count());
    // Creation through the class descriptor fails in the same way and gives an empty pointer.
    EXPECT_FALSE(service()->findClass(CLSID_MDConfiguration)->newObject());
}

class EnumValueTest : public metadata_test::MetadataTest {};

// Covers how a value is made from a type id and an ordinal, how its text follows the current
// language, and when two values are equal.
TEST_F(EnumValueTest, BuiltInLanguageVariantValues) {
    int32_t ordinal = 1;
    core::Value russian;
    create_value_by_type_id(russian, BuiltInLanguageVariantTypeId, &ordinal);
    auto value = russian.getObject<IEnumValue>();
    ASSERT_TRUE(value);
    ASSERT_NE(nullptr, value->valueInfo());
    EXPECT_EQ(u"Russian", value->valueInfo()->names[0]);
    EXPECT_EQ(u"Русский", value->valueInfo()->names[1]);
    // The language number is also the index into names, so language 0 shows the first name and
    // language 1 the second.
    for (const auto& [language, text] : {std::pair{0, u"Russian"}, std::pair{1, u"Русский"}}) {
        process_->setCurrentLanguage(language);
        EXPECT_EQ(text, russian.toText());
    }
    // Built separately from the first value and still equal to it: the comparison goes by
    // enumeration and ordinal, not by object identity.
    core::Value again;
    create_value_by_type_id(again, BuiltInLanguageVariantTypeId, &ordinal);
    EXPECT_TRUE(russian == again);

    // The same ordinal of another enumeration is another value.
    auto* other = new MDEnumInfo();
    // This enumeration lists no values. A value of it can still be made with ordinal 1, but its
    // valueInfo() is null.
    other->typeId = test_category;
    other->addRef();
    service()->registerEnum(other);
    // The service took its own reference in registerEnum(), so the record survives this release.
    other->release();
    core::Value foreign;
    create_value_by_type_id(foreign, test_category, &ordinal);
    ASSERT_TRUE(foreign.isObject());
    EXPECT_FALSE(russian == foreign);
    EXPECT_FALSE(foreign.getObject<IEnumValue>()->valueInfo());

    auto type = core::Type(BuiltInLanguageVariantTypeId).getIType();
    ASSERT_TRUE(type);
    // The type itself makes a value without being given an ordinal, and that value has ordinal 0.
    EXPECT_EQ(0, core::query_interface<IEnumValue>(type->createIValue().get())->ordinal());
    core::Value unknown;
    // No enumeration is registered under this id, so the value stays undefined and no object is
    // made.
    create_value_by_type_id(unknown, plain_class_id, &ordinal);
    EXPECT_TRUE(unknown.isUndefined());
}

// The types go with the service that registered them, so that the process never calls a type
// factory of a module that has stopped (the host releases the module's services before it
// unloads it); revoking the classes (mode 1) leaves them, as every registration of the start-up.
TEST_F(EnumValueTest, StoppingTheModuleRevokesTheEnumerationTypes) {
    EXPECT_TRUE(core::Type(BuiltInLanguageVariantTypeId).isResolvable());
    module_->callMain(process_.get(), 1);
    EXPECT_TRUE(core::Type(BuiltInLanguageVariantTypeId).isResolvable()) << "mode 1 undid a registration";
    process_->releaseServices();
    EXPECT_FALSE(core::Type(BuiltInLanguageVariantTypeId).isResolvable());
    // Starting the module again in the same process registers the types anew, so the revocation is
    // not final.
    module_->callMain(process_.get(), 0);
    EXPECT_TRUE(core::Type(BuiltInLanguageVariantTypeId).isResolvable());
}

// A non-null outer object is refused with CLASS_E_NOAGGREGATION. Without an outer object, a null
// out pointer gives E_POINTER.
TEST_F(EnumValueTest, TypeFactoryRefusesAggregation) {
    core::InterfacePtr<core::IClassFactory> factory(new EnumTypeFactory(BuiltInLanguageVariantTypeId));
    void* out = nullptr;
    EXPECT_EQ(core::CLASS_E_NOAGGREGATION, factory->createInstance(process_.get(), core::IUnknown::iid, &out));
    EXPECT_EQ(core::E_POINTER, factory->createInstance(nullptr, core::IUnknown::iid, nullptr));
}

}  // namespace

// Attribute, TabularPart, Filter and Form under a real configuration root: descriptors, the type
// operations of attributes and filters, the generated type ids and their owners at the root, the
// class blocks of every version, the rights a filter declares and the content keys of forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"
#include "interfaces/md_column_source.h"
#include "interfaces/md_service.h"
#include "interfaces/rights.h"
#include "metadata/classes/attribute.h"
#include "metadata/classes/configuration_main.h"
#include "metadata/classes/filter.h"
#include "metadata/classes/form.h"
#include "metadata/classes/tabular_part.h"
#include "metadata/core/interface_object.h"
#include "metadata/metadata_test_support.h"
#include "metadata/test_md_classes.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/type_description_value.h"
#include "platform/core/type_ids.h"

using namespace korvane;
using korvane::testing::ref_ids;
using metadata_test::in_storage;
using metadata_test::out_storage;

namespace {

// A String type of the given length. Length 0 stands for an unlimited string, which the operations
// below keep variable.
core::TypeDomainPattern string_type(uint32_t length, bool variable) {
    core::TypeDomainPattern type(core::type_id_string);
    type.setStringQualifiers(core::StringQualifiers(length, variable));
    return type;
}

// A Number type; digits is the total, fraction the part after the point, so (15, 2) has 13 digits
// before it. The third argument is what getAllowedSign() reports back.
core::TypeDomainPattern number_type(uint32_t digits, uint32_t fraction, bool nonNegative) {
    core::TypeDomainPattern type(core::type_id_number);
    type.setNumericQualifiers(core::NumericQualifiers(digits, fraction, nonNegative));
    return type;
}

// A Date type by its parts value: in the cases below 1 reads back as date fractions 0, 2 as 1, and
// both 3 and 0 as 2.
core::TypeDomainPattern date_type(uint32_t parts) {
    core::TypeDomainPattern type(core::type_id_date);
    type.setDateQualifiers(core::DateQualifiers(parts));
    return type;
}

// The type of a new attribute: a variable String of 10 (Number 10.0, Date of the date part).
core::TypeDomainPattern new_attribute_type() {
    core::TypeDomainPattern type = string_type(10, true);
    type.setNumericQualifiers(core::NumericQualifiers(10, 0, false));
    type.setDateQualifiers(core::DateQualifiers(core::DateQualifiers::date));
    return type;
}

// The text a type takes inside a block. The block tests build their input and expected output with
// it instead of spelling out the pattern's own format.
core::wstring pattern_text(const core::TypeDomainPattern& type) {
    core::ListOutStream out;
    type.serialize(out);
    return out.text();
}

// An id in the form the list stream writes it, as it stands in blocks.
core::wstring guid_text(const core::GUID& id) { return core::ListOutStream::guidText(id); }

// Adds to the base the owner classes that tabular parts need, and helpers that turn an object into
// its block text and back.
class TypedClassesTest : public metadata_test::ValuesTest {
protected:
    void SetUp() override {
        // The base goes first, since the registration below needs the service.
        ValuesTest::SetUp();
        metadata_test::register_tabular_owner_classes(service());
    }
    // The block of the object as text. The object must be serializable; the interface is used
    // without a check.
    static core::wstring saved(IMDObject* object) {
        auto out = out_storage();
        core::query_interface<core::ISerializableObject>(object)->save(out.get());
        return out->text();
    }
    // Reads a block into an existing object, so what the block does not contain keeps the value
    // the object had before.
    static void load(IMDObject* object, const core::wstring& block) {
        core::query_interface<core::ISerializableObject>(object)->load(in_storage(block).get());
    }
    // An object without owner or root, held by the returned pointer. add() in contrast puts the
    // new object under a parent.
    core::InterfacePtr<IMDObject> created(const core::GUID& classId) { return md_create_object(service(), classId); }
    // An owner of tabular parts under the root.
    IMDObject* addOwner(IConfiguration* root) { return add(korvane::md_object_of(root), metadata_test::owner_class); }
};

// ---- descriptors ----

TEST_F(TypedClassesTest, DescriptorsListTheirPropertiesClassesAndCategories) {
    using namespace md_category;
    struct Case {
        const char* name;
        core::GUID classId;
        core::TermPair names, pluralNames;
        // Message numbers; the expected texts are fetched with load_message, so the test does not
        // depend on their wording.
        unsigned presentation, pluralPresentation;
        // Position and ordinal are separate numberings. For Filter, position 4 is subsystems with
        // ordinal 5 and position 5 is content with ordinal 4; setProperty and getProperty go by
        // ordinal.
        std::vector<std::pair<core::GUID, int32_t>> ownProperties;  // by position, with ordinals
        std::vector<core::GUID> childClasses;
        std::vector<core::GUID> categories;
    };
    const Case cases[] = {
        {"TabularPart",
         CLSID_MDTabularPart,
         {u"TabularPart", u"ТабличнаяЧасть"},
         {u"TabularParts", u"ТабличныеЧасти"},
         2,
         60,
         {},
         {CLSID_MDAttribute},
         {}},
        {"Attribute",
         CLSID_MDAttribute,
         {u"Attribute", u"Реквизит"},
         {u"Attributes", u"Реквизиты"},
         3,
         61,
         {{attribute_property::type, 3}, {attribute_property::indexing, 4}},
         {},
         {attribute_like}},
        {"Filter",
         CLSID_MDFilterCriterion,
         {u"Filter", u"КритерийОтбора"},
         {u"Filters", u"КритерииОтбора"},
         4965,
         4966,
         {{filter_property::type, 3},
          {md_property::subsystems, 5},
          {filter_property::content, 4},
          {filter_property::default_form, 6}},
         {CLSID_MDForm},
         {interface_like, rights_object, stored_separately}},
        {"Form",
         CLSID_MDForm,
         {u"Form", u"Форма"},
         {u"Forms", u"Формы"},
         4967,
         4968,
         {{form_property::form, 3}, {main_property::include_help_in_contents, 5}, {main_property::help, 4}},
         {},
         {stored_separately}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IMDClass* mdClass = service()->findClass(c.classId);
        ASSERT_NE(nullptr, mdClass);
        // Index 0 is the English name, index 1 the Russian one; the plural names follow the same
        // order.
        EXPECT_EQ(c.names.english, mdClass->name(0));
        EXPECT_EQ(c.names.russian, mdClass->name(1));
        EXPECT_EQ(c.pluralNames.english, mdClass->pluralName(0));
        EXPECT_EQ(c.pluralNames.russian, mdClass->pluralName(1));
        EXPECT_EQ(load_message(c.presentation), mdClass->presentation());
        EXPECT_EQ(load_message(c.pluralPresentation), mdClass->pluralPresentation());
        // The first three positions belong to properties common to these classes, so own ones
        // start at 3: TabularPart has 3 properties in all, Attribute 5, Filter 7 and Form 6.
        ASSERT_EQ(static_cast<int32_t>(3 + c.ownProperties.size()), mdClass->propertyCount());
        for (size_t i = 0; i < c.ownProperties.size(); ++i) {
            EXPECT_EQ(c.ownProperties[i].first, mdClass->propertyId(static_cast<int32_t>(3 + i))) << i;
            EXPECT_EQ(c.ownProperties[i].second, mdClass->propertyOrdinal(c.ownProperties[i].first)) << i;
        }
        std::vector<core::GUID> children;
        // Collected by index and compared as a whole, so number and order of the child classes
        // both count.
        for (int32_t i = 0; i < mdClass->childClassCount(); ++i) children.push_back(mdClass->childClassGuid(i));
        EXPECT_EQ(c.childClasses, children);
        std::vector<core::GUID> categories;
        mdClass->categories(categories);
        EXPECT_EQ(c.categories, categories);
    }
}

TEST_F(TypedClassesTest, TheRegistrationListsTheClassesInTheirOrder) {
    std::vector<IMDClass*> classes;
    service()->classes(classes);
    std::vector<core::GUID> ids;
    for (IMDClass* mdClass : classes) ids.push_back(mdClass->classGuid());
    // The position of a class in the registration; an id that is not registered gives ids.size().
    const auto at = [&](const core::GUID& id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    // Subsystem only has to come somewhere before TabularPart. The pairs below must be direct
    // neighbours.
    EXPECT_LT(at(CLSID_MDSubsystem), at(CLSID_MDTabularPart));
    EXPECT_EQ(at(CLSID_MDTabularPart) + 1, at(CLSID_MDAttribute));
    EXPECT_EQ(at(CLSID_MDAttribute) + 1, at(CLSID_MDStyleElement));
    EXPECT_EQ(at(CLSID_MDCommonTemplate) + 1, at(CLSID_MDFilterCriterion));
    EXPECT_EQ(at(CLSID_MDFilterCriterion) + 1, at(CLSID_MDForm));
    EXPECT_EQ(at(CLSID_MDForm) + 1, at(CLSID_MDCommonModule));
}

// ---- the type operations, one table over Attribute and Filter ----

struct TypedCase {
    // One row: the starting type, an optional change, then the type and the answers of all getters
    // expected after it.
    const char* name;
    core::TypeDomainPattern type;                 // set first with setType (the flag is then cleared)
    std::function<void(IMDTypedObject*)> change;  // null: none
    core::TypeDomainPattern expected;
    uint32_t length;
    // 0 only for a single String of fixed length. A variable String, a Number, a Date and a
    // composite type all answer 1.
    int32_t allowedLength;
    uint32_t fractionDigits;
    bool allowedSign;
    // 0 for the date part, 1 for the time part, 2 for both; a type that is not a single Date
    // answers 0 as well.
    int32_t dateFractions;
    // Tells whether a setter acted, not whether the value differs: setAllowedLength(0) on an
    // unlimited string leaves the type equal and still marks the object.
    bool modified;
};

TEST_F(TypedClassesTest, TypeOperationsActOnlyOnOneStringNumberOrDate) {
    // Two types in one pattern. Length, fraction, sign and date fractions have no single type to
    // apply to, so their setters do nothing and their getters give the defaults.
    const core::TypeDomainPattern stringAndNumber({core::type_id_string, core::type_id_number});
    // An empty function, which tests as false below, for rows that only check the getters.
    const auto none = std::function<void(IMDTypedObject*)>();
    // Two rows show how values are normalised. setLength(0) on a fixed String 10 gives length 0
    // and turns it variable, so getAllowedLength() goes from 0 to 1. setDateFractions(5) is
    // outside 0 to 2 and stores parts 0, which reads back as 2.
    const TypedCase cases[] = {
        {"fixed String 10", string_type(10, false), none, string_type(10, false), 10, 0, 0, false, 0, false},
        {"setLength 0 makes unlimited and variable", string_type(10, false), [](IMDTypedObject* t) { t->setLength(0); },
         string_type(0, true), 0, 1, 0, false, 0, true},
        {"setAllowedLength 0 on unlimited keeps variable", string_type(0, true),
         [](IMDTypedObject* t) { t->setAllowedLength(0); }, string_type(0, true), 0, 1, 0, false, 0, true},
        {"setLength keeps the length kind", string_type(10, false), [](IMDTypedObject* t) { t->setLength(20); },
         string_type(20, false), 20, 0, 0, false, 0, true},
        {"setAllowedLength 0 fixes a limited string", string_type(10, true),
         [](IMDTypedObject* t) { t->setAllowedLength(0); }, string_type(10, false), 10, 0, 0, false, 0, true},
        {"Number setLength keeps fraction and sign", number_type(15, 2, true),
         [](IMDTypedObject* t) { t->setLength(20); }, number_type(20, 2, true), 20, 1, 2, true, 0, true},
        {"Number setFractionDigits", number_type(15, 2, false), [](IMDTypedObject* t) { t->setFractionDigits(3); },
         number_type(15, 3, false), 15, 1, 3, false, 0, true},
        {"Number setAllowedSign", number_type(15, 2, false), [](IMDTypedObject* t) { t->setAllowedSign(true); },
         number_type(15, 2, true), 15, 1, 2, true, 0, true},
        {"Date setDateFractions 2 stores 3", date_type(1), [](IMDTypedObject* t) { t->setDateFractions(2); },
         date_type(3), 0, 1, 0, false, 2, true},
        {"Date setDateFractions 5 stores 0", date_type(1), [](IMDTypedObject* t) { t->setDateFractions(5); },
         date_type(0), 0, 1, 0, false, 2, true},
        {"Date of the time part", date_type(2), none, date_type(2), 0, 1, 0, false, 1, false},
        {"String setters leave a Number", number_type(15, 2, false),
         [](IMDTypedObject* t) {
             // Neither call fits a Number, so both the type and the modified flag must stay as
             // they were.
             t->setAllowedLength(0);
             t->setDateFractions(1);
         },
         number_type(15, 2, false), 15, 1, 2, false, 0, false},
        {"String and Number: every setter but setType does nothing", stringAndNumber,
         [](IMDTypedObject* t) {
             t->setLength(5);
             t->setAllowedLength(0);
             t->setFractionDigits(1);
             t->setAllowedSign(true);
             t->setDateFractions(1);
         },
         stringAndNumber, 0, 1, 0, false, 0, false},
        {"setType", stringAndNumber, [](IMDTypedObject* t) { t->setType(date_type(3)); }, date_type(3), 0, 1, 0, false,
         2, true},
    };
    // Both classes answer through IMDTypedObject and must behave alike, so every row runs on each
    // of them.
    for (const core::GUID& classId : {CLSID_MDAttribute, CLSID_MDFilterCriterion}) {
        for (const TypedCase& c : cases) {
            SCOPED_TRACE(c.name);
            // A fresh object for each row, so no qualifier is carried over from the row before.
            auto object = created(classId);
            auto typed = core::query_interface<IMDTypedObject>(object.get());
            ASSERT_TRUE(typed);
            typed->setType(c.type);
            // setType above marks the object as modified; cleared here, the flag shows only what
            // the change does.
            object->setModified(false);
            if (c.change) c.change(typed.get());
            EXPECT_EQ(c.expected, typed->getType());
            EXPECT_EQ(c.length, typed->getLength());
            EXPECT_EQ(c.allowedLength, typed->getAllowedLength());
            EXPECT_EQ(c.fractionDigits, typed->getFractionDigits());
            EXPECT_EQ(c.allowedSign, typed->getAllowedSign());
            EXPECT_EQ(c.dateFractions, typed->getDateFractions());
            EXPECT_EQ(c.modified, object->isModified());
        }
    }
}

TEST_F(TypedClassesTest, ANewAttributeIsAVariableStringOfTenNotIndexed) {
    auto root = storedRoot();
    // An attribute needs a tabular part and the part needs an owner, so the whole chain is built
    // under the root.
    IMDObject* part = add(addOwner(root.get()), CLSID_MDTabularPart);
    IMDObject* attribute = add(part, CLSID_MDAttribute);
    auto typed = core::query_interface<IAttributeObject>(attribute);
    ASSERT_TRUE(typed);
    EXPECT_EQ(10u, typed->getLength());
    EXPECT_EQ(1, typed->getAllowedLength());
    EXPECT_EQ(0u, typed->getFractionDigits());
    EXPECT_EQ(0, typed->indexing());
    core::Value type, indexing;
    // Ordinal 3 is the type, 4 the indexing, as listed in the descriptor.
    attribute->getProperty(3, type);
    ASSERT_TRUE(type.getObject<core::ITypeDomainPatternValue>());
    // Compares the whole pattern, so the Number and Date qualifiers kept beside the String are
    // part of the expectation.
    EXPECT_EQ(new_attribute_type(), type.getObject<core::ITypeDomainPatternValue>()->pattern());
    attribute->getProperty(4, indexing);
    // The property gives an enumeration value whose text is the name of the variant, while
    // indexing() gives its number, here 0.
    EXPECT_EQ(u"DontIndex", indexing.toText());
    // The Russian class name followed by the number 1; this root's language has not been changed.
    EXPECT_EQ(u"Реквизит1", attribute->name());
    // Neither an attribute nor a tabular part writes a tree block; a filter does.
    EXPECT_FALSE(core::query_interface<IMDTreePersist>(attribute));
    EXPECT_FALSE(core::query_interface<IMDTreePersist>(part));
}

TEST_F(TypedClassesTest, AttributePropertiesRefuseValuesOfAnotherKind) {
    auto attribute = created(CLSID_MDAttribute);
    attribute->setModified(false);
    // The type must come as a type description value; the name of a type as text is refused.
    EXPECT_FALSE(attribute->setProperty(3, core::Value(u"String")));
    // A plain number is no indexing value: the property takes only a value of the enumeration
    // type, as made further down.
    EXPECT_FALSE(attribute->setProperty(4, core::Value(1)));
    // An attribute has no property with ordinal 5. All three refusals must also leave the modified
    // flag alone.
    EXPECT_FALSE(attribute->setProperty(5, core::Value(1)));
    EXPECT_FALSE(attribute->isModified());
    // The 7 is there to show that getProperty with an unknown ordinal does not touch the output
    // value.
    core::Value untouched(7);
    attribute->getProperty(5, untouched);
    EXPECT_EQ(core::Value(7), untouched);

    EXPECT_TRUE(attribute->setProperty(3, core::Value(core::create_type_domain_val(number_type(15, 2, false)))));
    EXPECT_TRUE(attribute->isModified());
    EXPECT_EQ(number_type(15, 2, false), core::query_interface<IMDTypedObject>(attribute.get())->getType());
    core::Value index;
    const int32_t withOrder = 2;
    // Makes an enumeration value from its type id and number; the same 2 comes back from
    // indexing().
    create_value_by_type_id(index, IndexingTypeId, &withOrder);
    EXPECT_TRUE(attribute->setProperty(4, index));
    EXPECT_EQ(2, core::query_interface<IAttributeObject>(attribute.get())->indexing());
}

// ---- blocks ----

// The common block, as it stands in the blocks.
const core::wstring common_block = u"{0,{0,0,00000000-0000-0000-0000-000000000001},\"N\",{},\"\"}";

// Each block is loaded and saved again. Whatever version was read, the written text has record
// version 2 with data block 2, so the expected text differs from the input.
TEST_F(TypedClassesTest, AttributeBlocksOfEveryVersionLoad) {
    const core::wstring defaultType = pattern_text(new_attribute_type());
    const core::wstring number = pattern_text(number_type(15, 2, false));
    struct Case {
        const char* name;
        core::wstring block;
        core::wstring written;
    };
    // For example, version 1 ends after the data block, so indexing stays 0 and a 0 is written.
    // Data block 1 carries no type: the new attribute's default stays, while the indexing 1 after
    // the block is still read. The extra 9 and "more" are gone after saving.
    const Case cases[] = {
        {"version 0 drops a Boolean", u"{{0,{2," + common_block + u"," + number + u"},true},0}",
         u"{{2,{2," + common_block + u"," + number + u"},0},0}"},
        {"version 1 has no indexing", u"{{1,{2," + common_block + u"," + number + u"}},0}",
         u"{{2,{2," + common_block + u"," + number + u"},0},0}"},
        {"data block 1 keeps the default type", u"{{2,{1," + common_block + u"},1},0}",
         u"{{2,{2," + common_block + u"," + defaultType + u"},1},0}"},
        {"later items are skipped", u"{{2,{2," + common_block + u"," + number + u",9},2,\"more\"},0}",
         u"{{2,{2," + common_block + u"," + number + u"},2},0}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto attribute = created(CLSID_MDAttribute);
        load(attribute.get(), c.block);
        EXPECT_EQ(u"N", attribute->name());
        // Reading an older version does not mark an attribute as modified, since nothing had to be
        // made up for it.
        EXPECT_FALSE(attribute->isModified());
        EXPECT_EQ(c.written, saved(attribute.get()));
    }
}

// ---- tabular parts: type ids ----

TEST_F(TypedClassesTest, ATabularPartPublishesItsFirstAndThirdTypeIds) {
    auto root = storedRoot();
    // The configuration's language English: new objects are named in English.
    core::query_interface<IConfigurationMainObject>(root->findPart(CLSID_MDMainPart))->setBuiltInLanguageVariant(0);
    IMDObject* owner = addOwner(root.get());
    IMDObject* part = add(owner, CLSID_MDTabularPart);
    EXPECT_EQ(u"TabularPart1", part->name());
    auto ids = core::query_interface<ITabularPartObject>(part);
    // Two views of the same ids: ITabularPartObject reaches all four, the type provider only those
    // that are published.
    auto provider = core::query_interface<IMDTypeProvider>(part);
    ASSERT_TRUE(ids && provider);
    // Copied by value, because the pointers show the part's current ids and regenerateTypeIds()
    // below replaces them.
    const core::GUID t[] = {*ids->typeId0(), *ids->typeId1(), *ids->typeId2(), *ids->typeId3()};
    // A set drops duplicates, so a size of 4 means that all the ids differ.
    EXPECT_EQ(4u, std::set<core::GUID>(std::begin(t), std::end(t)).size());
    for (const core::GUID& id : t) EXPECT_FALSE(core::is_null(id));

    // Starts with one unrelated id to show that typeIds() appends and does not clear the vector.
    std::vector<core::GUID> published{core::make_guid("{00000000-0000-0000-0000-0000000000AA}")};
    provider->typeIds(published);
    EXPECT_EQ((std::vector<core::GUID>{published[0], t[0], t[2]}), published);
    EXPECT_EQ(0, provider->indexOfTypeId(t[0]));
    // The provider counts published ids only: the third id has index 1, and the second, not
    // published, gives -1.
    EXPECT_EQ(1, provider->indexOfTypeId(t[2]));
    EXPECT_EQ(-1, provider->indexOfTypeId(t[1]));
    EXPECT_EQ(t[2], provider->typeIdAt(1));
    // Only indices 0 and 1 exist; one past the end and a negative one both give a null id.
    EXPECT_EQ(core::GUID{}, provider->typeIdAt(2));
    EXPECT_EQ(core::GUID{}, provider->typeIdAt(-1));

    // Attached with its owner: the root knows it as the owner of ids 0 and 2.
    EXPECT_EQ(part, root->ownerOfType(t[0]).get());
    EXPECT_EQ(part, root->ownerOfType(t[2]).get());
    // An id that is not published has no owner at the root.
    EXPECT_FALSE(root->ownerOfType(t[1]));

    part->setModified(false);
    // New ids replace the old ones at the root too: the old id loses its owner and the new one
    // finds the part. The modified flag is not set by this; a caller who needs it has to set it.
    provider->regenerateTypeIds();
    EXPECT_FALSE(part->isModified());
    EXPECT_NE(t[0], *ids->typeId0());
    EXPECT_FALSE(root->ownerOfType(t[0]));
    EXPECT_EQ(part, root->ownerOfType(*ids->typeId0()).get());
    EXPECT_EQ(part, root->ownerOfType(*ids->typeId2()).get());

    // Kept before detaching, which takes the part's ids out of the root's list of owners.
    const core::GUID now = *ids->typeId0();
    part->detach();
    EXPECT_FALSE(root->ownerOfType(now));

    // A second tabular part of the owner is named after the class with the number 2.
    EXPECT_EQ(u"TabularPart2", add(owner, CLSID_MDTabularPart)->name());
    // A tabular part has only the common properties, so there is no ordinal 3 to set.
    EXPECT_FALSE(part->setProperty(3, core::Value(1)));
}

TEST_F(TypedClassesTest, TabularPartBlocksKeepTheirIdsAndOldOnesGetNewOnes) {
    const core::GUID t[] = {core::make_guid("{00000000-0000-0000-0000-0000000000A0}"),
                            core::make_guid("{00000000-0000-0000-0000-0000000000A1}"),
                            core::make_guid("{00000000-0000-0000-0000-0000000000A2}"),
                            core::make_guid("{00000000-0000-0000-0000-0000000000A3}")};
    // The child section of the block: one child class, Attribute, with no objects in it.
    const core::wstring attributes = u"1,{" + guid_text(CLSID_MDAttribute) + u",0}";
    // The layout that is written today: version 2, the four ids in order, then the data block.
    const core::wstring current = u"{{2," + guid_text(t[0]) + u"," + guid_text(t[1]) + u"," + guid_text(t[2]) + u"," +
                                  guid_text(t[3]) + u",{0," + common_block + u"}}," + attributes + u"}";
    struct Case {
        const char* name;
        core::wstring block;
        // The ids in a block are always the first ones, so a count is enough: version 1 keeps ids
        // 0 and 1 and gets new ones for 2 and 3.
        int kept;  // how many of the ids the block keeps
        // True when ids had to be made while loading: they are not in the stored block and would
        // differ at the next load unless the part is saved.
        bool modified;
    };
    const Case cases[] = {
        {"version 0", u"{{0,{0," + common_block + u"}}," + attributes + u"}", 0, true},
        {"version 1",
         u"{{1," + guid_text(t[0]) + u"," + guid_text(t[1]) + u",{3," + common_block + u",9}}," + attributes + u"}", 2,
         true},
        {"version 2", current, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = created(CLSID_MDTabularPart);
        load(part.get(), c.block);
        auto ids = core::query_interface<ITabularPartObject>(part.get());
        const core::GUID* loaded[] = {ids->typeId0(), ids->typeId1(), ids->typeId2(), ids->typeId3()};
        for (int i = 0; i < 4; ++i) {
            // An id the block lacks must be neither null nor one of the sample ids.
            if (i < c.kept) EXPECT_EQ(t[i], *loaded[i]) << i;
            else EXPECT_TRUE(*loaded[i] != t[i] && !core::is_null(*loaded[i])) << i;
        }
        EXPECT_EQ(c.modified, part->isModified());
        EXPECT_EQ(u"N", part->name());
        // Only the block with all four ids can be compared as text; the others come out with ids
        // that are new at each run.
        if (c.kept == 4) {
            EXPECT_EQ(current, saved(part.get()));
        }
    }
}

TEST_F(TypedClassesTest, ATabularPartMakesTheColumnSourceOnlyForItsFirstTypeId) {
    auto root = storedRoot();
    IMDObject* part = add(addOwner(root.get()), CLSID_MDTabularPart);
    // Three attributes in a known order, so the columns can be told apart by position and by name.
    for (const char16_t* name : {u"A", u"B", u"common_block"}) add(part, CLSID_MDAttribute)->setName(name);
    auto ids = core::query_interface<ITabularPartObject>(part);
    auto factory = core::query_interface<IMDValueFactory>(part);
    ASSERT_TRUE(factory);
    // Starts as a non-null pointer, so the null found after a refused id shows that createValue
    // resets it.
    core::InterfacePtr<core::IUnknown> value(static_cast<IMDObject*>(part));
    // Publishing an id is not enough to make a value: the third id is published, yet it gives
    // nothing here, just as the second does.
    for (const core::GUID* id : {ids->typeId1(), ids->typeId2()}) {
        factory->createValue(value, *id);
        EXPECT_FALSE(value);
    }
    factory->createValue(value, *ids->typeId0());
    auto source = core::query_interface<IMDColumnSource>(value.get());
    ASSERT_TRUE(source);
    ASSERT_EQ(3, source->columnCount());
    // The columns follow the order of the attributes in the part, and each column id carries the
    // id of its attribute.
    for (int32_t i = 0; i < 3; ++i) {
        core::CompositeID id;
        source->columnId(id, i);
        EXPECT_EQ(part->child(CLSID_MDAttribute, i)->id(), id.guid()) << i;
    }
    MDColumnInfo info;
    core::CompositeID first;
    // Column 1 is the second attribute, B; fillColumnInfo finds it by this id, not by position.
    source->columnId(first, 1);
    ASSERT_TRUE(source->fillColumnInfo(first, info, u"ru"));
    // Only the name was set, so it serves for both names and for the title.
    EXPECT_EQ(u"B", info.names[0]);
    EXPECT_EQ(u"B", info.names[1]);
    EXPECT_EQ(u"B", info.title);
    // The column takes over the type of the attribute, here the default one.
    EXPECT_EQ(new_attribute_type(), info.type);
}

// ---- filters ----

TEST_F(TypedClassesTest, ANewFilterHasAnEmptyTypeAndContentAndTheRootAsItsSubsystem) {
    // An attached filter is needed, because the default subsystem is the root itself and the type
    // ids are looked up there.
    auto root = storedRoot();
    IMDObject* filter = add(korvane::md_object_of(root.get()), CLSID_MDFilterCriterion);
    auto object = core::query_interface<IFilterObject>(filter);
    ASSERT_TRUE(object);
    // Unlike a new attribute, a new filter has no type at all, so the getters below answer with
    // their defaults.
    EXPECT_TRUE(object->getType().isEmpty());
    EXPECT_EQ(0u, object->getLength());
    EXPECT_EQ(1, object->getAllowedLength());
    EXPECT_EQ(0, object->getDateFractions());
    EXPECT_EQ(0, object->contentList()->count());
    EXPECT_EQ(core::GUID{}, *object->defaultForm());
    MDListOut list;
    EXPECT_EQ(std::vector<core::GUID>{root->id()}, ref_ids(object->subsystems(list).get()));
    EXPECT_EQ(u"КритерийОтбора1", filter->name());
    EXPECT_TRUE(filter->isModified());

    // The type ids: ids 0 and 2 published and owned at the root; all four answered.
    auto provider = core::query_interface<IMDTypeProvider>(filter);
    std::vector<core::GUID> published;
    provider->typeIds(published);
    EXPECT_EQ((std::vector<core::GUID>{*object->typeId0(), *object->typeId2()}), published);
    // The index is the number of the id itself, 0 to 3, also for ids that are not published. In a
    // tabular part the index counts published ids, so the two must not be mixed up.
    EXPECT_EQ(3, provider->indexOfTypeId(*object->typeId3()));
    EXPECT_EQ(-1, provider->indexOfTypeId(core::make_guid("{00000000-0000-0000-0000-0000000000AA}")));
    EXPECT_EQ(*object->typeId1(), provider->typeIdAt(1));
    // Index 4 is the first one past the four ids; it gives a null id, as -1 does.
    EXPECT_EQ(core::GUID{}, provider->typeIdAt(4));
    EXPECT_EQ(core::GUID{}, provider->typeIdAt(-1));
    EXPECT_EQ(filter, root->ownerOfType(*object->typeId2()).get());
    // Copied first, so that the lookup after detaching does not depend on what the filter still
    // holds.
    const core::GUID id0 = *object->typeId0();
    filter->detach();
    EXPECT_FALSE(root->ownerOfType(id0));
}

TEST_F(TypedClassesTest, FilterPropertiesTakeOnlyValuesOfTheirKind) {
    auto filter = created(CLSID_MDFilterCriterion);
    auto object = core::query_interface<IFilterObject>(filter.get());
    filter->setModified(false);
    // All four own properties: type, content, subsystems and default form. Text fits none of them,
    // and a refusal leaves the filter unmodified.
    for (int32_t ordinal : {3, 4, 5, 6}) EXPECT_FALSE(filter->setProperty(ordinal, core::Value(u"text"))) << ordinal;
    EXPECT_FALSE(filter->isModified());

    const core::GUID form = core::make_guid("{00000000-0000-0000-0000-0000000000F1}");
    core::Value reference;
    make_md_ref(reference, &form);
    EXPECT_TRUE(filter->setProperty(6, reference));  // any id, also of no form of the filter
    EXPECT_EQ(form, *object->defaultForm());
    core::Value back;
    // The default form comes back as a reference value, so the id is read through IMDContentItem.
    filter->getProperty(6, back);
    EXPECT_EQ(form, back.getObject<IMDContentItem>()->attributeId());

    // The content property takes a list value built from references; one reference gives a list of
    // one id.
    auto list = make_md_ref_list({reference});
    EXPECT_TRUE(filter->setProperty(4, core::Value(list)));
    EXPECT_EQ(std::vector<core::GUID>{form}, ref_ids(object->contentList().get()));
    EXPECT_TRUE(filter->setProperty(3, core::Value(core::create_type_domain_val(string_type(10, true)))));
    // The length comes from the type set through the property, so setProperty and the type
    // operations work on the same type.
    EXPECT_EQ(10u, object->getLength());
}

TEST_F(TypedClassesTest, FilterBlocksOfEveryVersionLoad) {
    const core::GUID t[] = {core::make_guid("{00000000-0000-0000-0000-0000000000A0}"),
                            core::make_guid("{00000000-0000-0000-0000-0000000000A1}"),
                            core::make_guid("{00000000-0000-0000-0000-0000000000A2}"),
                            core::make_guid("{00000000-0000-0000-0000-0000000000A3}")};
    const core::wstring ids =
        guid_text(t[0]) + u"," + guid_text(t[1]) + u"," + guid_text(t[2]) + u"," + guid_text(t[3]);
    const core::GUID refId = core::make_guid("{00000000-0000-0000-0000-000000000002}");
    core::Value reference;
    make_md_ref(reference, &refId);
    // A list of one reference is saved on its own to get its text, which then stands in the blocks
    // both for the content and for the subsystems.
    auto out = out_storage();
    core::query_interface<core::ISerializableObject>(make_md_ref_list({reference}).get())->save(out.get());
    const core::wstring L = out->text();
    const core::wstring type = pattern_text(string_type(10, true));
    // The child section: one child class, Form, with no forms.
    const core::wstring forms = u"1,{" + guid_text(CLSID_MDForm) + u",0}";
    // What the default form 7 of version 2 becomes when saved: 7 fills the first group of the id
    // and the rest is zero.
    const core::wstring formId = u"00000007-0000-0000-0000-000000000000";

    // Version 2 reads the default form as a number into its first 32 bits.
    auto filter = created(CLSID_MDFilterCriterion);
    load(filter.get(),
         u"{{2," + ids + u",{2," + common_block + u"," + type + u"}," + L + u"," + L + u",7}," + forms + u"}");
    auto object = core::query_interface<IFilterObject>(filter.get());
    EXPECT_EQ(t[3], *object->typeId3());
    EXPECT_EQ(core::make_guid("{00000007-0000-0000-0000-000000000000}"), *object->defaultForm());
    // All four ids were in the block, so nothing had to be made and the flag stays clear.
    EXPECT_FALSE(filter->isModified());
    EXPECT_EQ(std::vector<core::GUID>{refId}, ref_ids(object->contentList().get()));
    // Saved as record version 3, which has the default form as a full id in place of the number.
    EXPECT_EQ(u"{{3," + ids + u",{2," + common_block + u"," + type + u"}," + L + u"," + L + u"," + formId + u"}," +
                  forms + u"}",
              saved(filter.get()));

    // Version 1: fresh ids at every load, the filter then modified; a record of version 1 keeps
    // the type.
    core::GUID first{};
    // The same block is loaded into two filters. The first round compares with a null id, the
    // second with the id of the first round, so equal ids would fail.
    for (int round = 0; round < 2; ++round) {
        auto old = created(CLSID_MDFilterCriterion);
        // A type other than the default is set before loading; a record of version 1 contains
        // none, so it must still be there afterwards.
        core::query_interface<IMDTypedObject>(old.get())->setType(string_type(5, false));
        // setType has marked the filter; without this the check after loading would prove nothing.
        old->setModified(false);
        load(old.get(), u"{{1,{1," + common_block + u"}," + L + u"," + L + u",0,\"more\"}," + forms + u"}");
        auto loaded = core::query_interface<IFilterObject>(old.get());
        EXPECT_TRUE(old->isModified());
        EXPECT_EQ(string_type(5, false), loaded->getType());
        EXPECT_FALSE(core::is_null(*loaded->typeId0()));
        EXPECT_NE(first, *loaded->typeId0());
        first = *loaded->typeId0();
    }
}

TEST_F(TypedClassesTest, TheTreeBlockOfAFilterListsItsFormsByIdOnly) {
    auto root = storedRoot();
    IMDObject* filter = add(korvane::md_object_of(root.get()), CLSID_MDFilterCriterion);
    IMDObject* one = add(filter, CLSID_MDForm);
    IMDObject* two = add(filter, CLSID_MDForm);
    EXPECT_EQ(u"Форма2", two->name());
    auto out = out_storage();
    core::query_interface<IMDTreePersist>(filter)->saveTree(out.get());
    const core::wstring text = out->text();
    // The end of the tree block: one child class, the number of its forms, then their ids in order
    // of creation. The forms' own data is not included.
    const core::wstring tail =
        u",1,{" + guid_text(CLSID_MDForm) + u",2," + guid_text(one->id()) + u"," + guid_text(two->id()) + u"}}";
    // Stops the test on a shorter text, where the subtraction below would wrap round to a huge
    // position.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
    // rfind with position 0 can match only at the beginning, so this checks that the text starts
    // with that prefix.
    EXPECT_EQ(0u, text.rfind(u"{1,{3,", 0));
}

TEST_F(TypedClassesTest, FilterDeclaresOnlyViewAndItsObjectsEnterTheCatalogue) {
    auto root = storedRoot();
    IRightsCatalogue* catalogue = root->rightsTable();
    ASSERT_NE(nullptr, catalogue);
    // The class itself is a node in the catalogue, and its graph holds the rights declared for all
    // filters.
    auto classNode = catalogue->node(CLSID_MDFilterCriterion);
    ASSERT_TRUE(classNode);
    std::vector<core::GUID> rights;
    classNode->graph()->items(rights);
    EXPECT_EQ(std::vector<core::GUID>{right_ids::view}, rights);
    EXPECT_EQ(CLSID_MDConfiguration, catalogue->parentNode(CLSID_MDFilterCriterion));

    IMDObject* filter = add(korvane::md_object_of(root.get()), CLSID_MDFilterCriterion);
    std::vector<core::GUID> children;
    catalogue->childNodes(CLSID_MDFilterCriterion, children);
    // The new filter is entered under its class node as soon as it is added to the root.
    EXPECT_EQ(std::vector<core::GUID>{filter->id()}, children);
}

// ---- forms ----

TEST_F(TypedClassesTest, FormRecordsOfEveryVersionLoad) {
    struct Case {
        const char* name;
        core::wstring block;
        // The flag expected after loading. Version 2 has no place for it, so it stays false.
        bool include;
    };
    const Case cases[] = {
        {"version 2", u"{{0,{2,{7}," + common_block + u",5,{8}}},0}", false},
        {"version 3", u"{{0,{3,{7}," + common_block + u",5,{8},true}},0}", true},
        {"version 4", u"{{9,{4,{}," + common_block + u",{},true}},0}", true},
        {"version 5", u"{{0,{5," + common_block + u",true,\"more\"}},0}", true},
    };
    // Every version is saved as version 5, which holds only the common block and the flag; the
    // other items of the older records are not written back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = created(CLSID_MDForm);
        load(form.get(), c.block);
        core::Value include;
        // Ordinal 5 is the flag for including help in the contents.
        form->getProperty(5, include);
        EXPECT_EQ(core::Value(c.include), include);
        EXPECT_EQ(u"{{0,{5," + common_block + u"," + (c.include ? u"true" : u"false") + u"}},0}", saved(form.get()));
    }
}

TEST_F(TypedClassesTest, AFormKeepsItsDocumentsUnderTwoKeys) {
    auto root = storedRoot();
    IMDObject* filter = add(korvane::md_object_of(root.get()), CLSID_MDFilterCriterion);
    IMDObject* form = add(filter, CLSID_MDForm);
    // Starts as true, so the false read below must have been written by getProperty.
    core::Value include(true);
    form->getProperty(5, include);
    EXPECT_EQ(core::Value(false), include);
    form->setModified(false);
    // Even a plain number is accepted for the form document and marks the form as modified, unlike
    // the typed properties of attributes and filters.
    EXPECT_TRUE(form->setProperty(3, core::Value(1)));
    EXPECT_TRUE(form->isModified());

    core::Value document, help;
    form->getProperty(3, document);
    form->getProperty(4, help);
    const core::wstring id = core::to_string(form->id());
    // Takes the entry name out of the content's address, which is the part the store uses as its
    // key.
    auto key = [](const core::Value& value) {
        return korvane::testing::entry_name(value.getObject<IMDContent>()->url());
    };
    // Both documents are filed under the form's own id; the suffix keeps them apart, 0 for the
    // form and 1 for its help.
    EXPECT_EQ(id + u".0", key(document));
    EXPECT_EQ(id + u".1", key(help));
    MDContentOut formDocument;
    // Loads the form document in the class the caller asks for; that class shows up in the store's
    // log after the key.
    core::query_interface<IFormObject>(form)->loadContent(formDocument, CLSID_TextContent, nullptr);
    // back() on an empty vector is undefined, so the test stops here if nothing was recorded.
    ASSERT_FALSE(store().calls.empty());
    EXPECT_EQ("load " + core::to_utf8(id) + ".0 " + core::to_utf8(core::to_string(CLSID_TextContent)),
              store().calls.back());
}

}  // namespace

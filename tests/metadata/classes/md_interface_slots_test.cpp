// The operation tables of the metadata interfaces that outside components implement or call: each
// row names an interface, an operation and the slot it holds (3 is the first after the three of
// IUnknown), computed from the member pointer; the out arguments and pointer results the tables
// give are held by the types below.
#include <gtest/gtest.h>

#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "interfaces/content_object.h"
#include "interfaces/md_object.h"
#include "interfaces/md_service.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/serializable_object.h"
#include "platform/core/uuid.h"
#include "platform/core/value_table_interfaces.h"
#include "support/vtable_slot.h"

using namespace korvane;
using test_support::slot_of;

namespace {

// `slot` is computed from the member pointer, `expected` is written out in the row. Both are kept,
// with the names, so that a failure can say which operation moved and from where to where.
struct SlotRow {
    const char* interface;
    const char* operation;
    size_t slot;
    size_t expected;
};

// The printed names and the member pointer come from the same two words, so they cannot drift
// apart: ROW(IEnumValue, ordinal, 4) becomes SlotRow{"IEnumValue", "ordinal",
// slot_of(&IEnumValue::ordinal), 4}. An inherited operation may be named through the derived
// interface, as setComment is for IMDCommonModule; an overloaded one would leave &I::op ambiguous.
#define ROW(I, op, expected) \
    SlotRow { #I, #op, slot_of(&I::op), expected }

// Separately built callers reach an operation by its position in the table, not by its name, so
// reordering or inserting a virtual breaks them though this code still compiles. Some slots have
// no row, yet a later row guards them: an operation inserted between IConfiguration's getId (5)
// and initNew (9) would move initNew to 10 and fail there.
TEST(MetadataInterfaceSlots, EveryOperationSitsAtItsSlot) {
    // An interface's own operations start after the inherited ones: IMDObject's 35 fill slots 3 to
    // 37, so a class's own begin at 38. For the filter, the twelve typed operations take 38 to 49
    // and its own ten take 50 to 59. ICommonTemplateObject goes on at 42, after the template's 38
    // to 41. An operation added to IMDObject would therefore shift the own rows of the interfaces
    // that extend it.
    const SlotRow rows[] = {
        // The persistence interface of every persistent object.
        ROW(core::ISerializableObject, classId, 3),
        ROW(core::ISerializableObject, save, 4),
        ROW(core::ISerializableObject, load, 5),
        // The metadata service and enumeration values.
        ROW(IMDService, createObject, 11),
        ROW(IEnumValue, typeId, 3),
        ROW(IEnumValue, ordinal, 4),
        ROW(IEnumValue, valueInfo, 5),
        ROW(IMDObjectRefValue, getId, 3),
        ROW(IMDTypeProvider, typeIds, 3),
        ROW(IMDTypeProvider, indexOfTypeId, 4),
        ROW(IMDTypeProvider, typeId, 5),
        ROW(IMDTypeProvider, regenerateTypeIds, 6),
        // The configuration root: IMDObject's operations to setModified, then its own.
        ROW(IConfiguration, getClass, 3),
        ROW(IConfiguration, getNumber, 4),
        ROW(IConfiguration, getId, 5),
        ROW(IConfiguration, initNew, 9),
        ROW(IConfiguration, getPropertyById, 12),
        ROW(IConfiguration, childCount, 18),
        ROW(IConfiguration, insertChild, 26),
        ROW(IConfiguration, isModified, 27),
        ROW(IConfiguration, setModified, 28),
        ROW(IConfiguration, registerObject, 29),
        ROW(IConfiguration, unregisterObject, 30),
        ROW(IConfiguration, findObject, 31),
        ROW(IConfiguration, registerTypeOwner, 32),
        ROW(IConfiguration, unregisterTypeOwner, 33),
        ROW(IConfiguration, typeOwner, 34),
        ROW(IConfiguration, partCount, 35),
        ROW(IConfiguration, part, 36),
        ROW(IConfiguration, findPart, 37),
        ROW(IConfiguration, contentStorage, 38),
        ROW(IConfiguration, setContentStorage, 39),
        ROW(IConfiguration, rightsTable, 40),
        ROW(IConfiguration, rightsTableView, 41),
        ROW(IConfiguration, nextRoot, 42),
        ROW(IConfiguration, setNextRoot, 43),
        ROW(IConfiguration, builtInLanguageVariant, 44),
        ROW(IConfiguration, defaultStyleId, 45),
        ROW(IConfiguration, defaultLanguageId, 46),
        ROW(IConfiguration, findStyle, 47),
        // CommonModule: the counting operations, IMDObject's 35, then its own.
        ROW(IMDCommonModule, getClass, 3),
        ROW(IMDCommonModule, setComment, 37),
        ROW(IMDCommonModule, subsystems, 38),
        ROW(IMDCommonModule, setSubsystems, 39),
        ROW(IMDCommonModule, loadContent, 40),
        ROW(IMDCommonModule, saveContent, 41),
        ROW(IMDCommonModule, client, 42),
        ROW(IMDCommonModule, setClient, 43),
        ROW(IMDCommonModule, server, 44),
        ROW(IMDCommonModule, setServer, 45),
        ROW(IMDCommonModule, externalConnection, 46),
        ROW(IMDCommonModule, setExternalConnection, 47),
        // CommonTemplate and Template.
        ROW(IMDTemplateObject, getClass, 3),
        ROW(IMDTemplateObject, templateType, 38),
        ROW(IMDTemplateObject, loadContent, 39),
        ROW(IMDTemplateObject, loadContentUncached, 40),
        ROW(IMDTemplateObject, saveContent, 41),
        ROW(ICommonTemplateObject, subsystems, 42),
        ROW(ICommonTemplateObject, setSubsystems, 43),
        // Interface.
        ROW(IInterfaceObject, getClass, 3),
        ROW(IInterfaceObject, loadContent, 38),
        ROW(IInterfaceObject, saveContent, 39),
        ROW(IInterfaceObject, nonSwitchable, 40),
        ROW(IInterfaceObject, setNonSwitchable, 41),
        ROW(IInterfaceObject, subsystems, 42),
        ROW(IInterfaceObject, setSubsystems, 43),
        // StyleElement, Style, CommonPicture.
        ROW(IStyleElementObject, getClass, 3),
        ROW(IStyleElementObject, elementType, 38),
        ROW(IStyleElementObject, setElementType, 39),
        ROW(IStyleElementObject, subsystems, 40),
        ROW(IStyleElementObject, setSubsystems, 41),
        ROW(IStyleObject, getClass, 3),
        ROW(IStyleObject, loadContent, 38),
        ROW(IStyleObject, saveContent, 39),
        ROW(IStyleObject, loadContentUncached, 40),
        ROW(IStyleObject, subsystems, 41),
        ROW(IStyleObject, setSubsystems, 42),
        ROW(ICommonPictureObject, getClass, 3),
        ROW(ICommonPictureObject, loadContent, 38),
        ROW(ICommonPictureObject, saveContent, 39),
        ROW(ICommonPictureObject, subsystems, 40),
        ROW(ICommonPictureObject, setSubsystems, 41),
        // Role and Form.
        ROW(IRoleObject, getClass, 3),
        ROW(IRoleObject, rights, 38),
        ROW(IRoleObject, saveContent, 39),
        ROW(IRoleObject, subsystems, 40),
        ROW(IRoleObject, setSubsystems, 41),
        ROW(IFormObject, getClass, 3),
        ROW(IFormObject, loadContent, 38),
        ROW(IFormObject, saveContent, 39),
        // Filter: IMDObject's 35, the twelve typed operations, then its ten.
        ROW(IMDTypedObject, getClass, 3),
        ROW(IMDTypedObject, getLength, 38),
        ROW(IMDTypedObject, getType, 43),
        ROW(IMDTypedObject, setType, 49),
        ROW(IFilterObject, content, 50),
        ROW(IFilterObject, setContent, 51),
        ROW(IFilterObject, subsystems, 52),
        ROW(IFilterObject, setSubsystems, 53),
        ROW(IFilterObject, defaultForm, 54),
        ROW(IFilterObject, setDefaultForm, 55),
        ROW(IFilterObject, typeId0, 56),
        ROW(IFilterObject, typeId3, 59),
        // The configuration's main part.
        ROW(IConfigurationMainObject, getClass, 3),
        ROW(IConfigurationMainObject, password, 38),
        ROW(IConfigurationMainObject, builtInLanguageVariant, 39),
        ROW(IConfigurationMainObject, detailedInformation, 40),
        ROW(IConfigurationMainObject, briefInformation, 41),
        ROW(IConfigurationMainObject, logo, 42),
        ROW(IConfigurationMainObject, splash, 43),
        ROW(IConfigurationMainObject, defaultStyle, 44),
        ROW(IConfigurationMainObject, defaultLanguage, 45),
        ROW(IConfigurationMainObject, defaultInerface, 46),
        ROW(IConfigurationMainObject, defaultRole, 47),
        ROW(IConfigurationMainObject, setPassword, 48),
        ROW(IConfigurationMainObject, setBuiltInLanguageVariant, 49),
        ROW(IConfigurationMainObject, setDetailedInformation, 50),
        ROW(IConfigurationMainObject, setBriefInformation, 51),
        ROW(IConfigurationMainObject, setDefaultStyle, 52),
        ROW(IConfigurationMainObject, setDefaultLanguage, 53),
        ROW(IConfigurationMainObject, setDefaultInerface, 54),
        ROW(IConfigurationMainObject, setDefaultRole, 55),
        ROW(IConfigurationMainObject, loadApplicationModule, 56),
        ROW(IConfigurationMainObject, saveApplicationModule, 57),
        ROW(IConfigurationMainObject, loadExternalConnectionModule, 58),
        ROW(IConfigurationMainObject, saveExternalConnectionModule, 59),
        ROW(IConfigurationMainObject, vendor, 60),
        ROW(IConfigurationMainObject, setVendor, 61),
        ROW(IConfigurationMainObject, version, 62),
        ROW(IConfigurationMainObject, setVersion, 63),
        ROW(IConfigurationMainObject, loadParentConfigurations, 64),
        ROW(IConfigurationMainObject, saveParentConfigurations, 65),
        // Language and TabularPart.
        ROW(ILanguageObject, getClass, 3),
        ROW(ILanguageObject, languageCode, 38),
        ROW(ILanguageObject, setLanguageCode, 39),
        ROW(ITabularPartObject, getClass, 3),
        ROW(ITabularPartObject, typeId0, 38),
        ROW(ITabularPartObject, typeId1, 39),
        ROW(ITabularPartObject, typeId2, 40),
        ROW(ITabularPartObject, typeId3, 41),
        // Content values and the linked object of a content object.
        ROW(IMDContent, attach, 3),
        ROW(IMDContent, loadObject, 4),
        ROW(IMDContent, saveObject, 5),
        ROW(IMDContent, readObject, 6),
        ROW(IMDContent, writeObject, 7),
        ROW(IMDContent, removeEntry, 8),
        ROW(IMDContent, openEntry, 9),
        ROW(IMDContent, writeEntry, 10),
        ROW(IMDContent, entryExists, 11),
        ROW(IMDContent, entryVersion, 12),
        ROW(IMDContent, setEntryVersion, 13),
        ROW(IMDContent, url, 14),
        ROW(IContentOwner, setOwner, 3),
        ROW(IContentOwner, owner, 4),
        // The rows (one table under both row ids) and columns of a tabular part's value table.
        ROW(core::IVTRowRO, index, 3),
        ROW(core::IVTRowRO, columnCount, 4),
        ROW(core::IVTRowRO, getValue, 5),
        ROW(core::IVTRowRO, getValueAt, 6),
        ROW(core::IVTRowRO, bookmark, 7),
        ROW(core::IVTRowRO, table, 8),
        ROW(core::IVTRowRO, setValue, 9),
        ROW(core::IVTRowRO, setValueAt, 10),
        ROW(core::IVTRowRO, copyValues, 11),
        ROW(core::IValueTableRow, copyValues, 11),
        ROW(core::IVTColumnRO, id, 3),
        ROW(core::IVTColumnRO, index, 4),
        ROW(core::IVTColumnRO, name, 5),
        ROW(core::IVTColumnRO, valueType, 6),
        ROW(core::IVTColumnRO, title, 7),
        ROW(core::IVTColumnRO, width, 8),
        ROW(core::IVTColumnRO, info, 9),
        ROW(core::IVTColumnRO, table, 10),
    };
    // EXPECT and not ASSERT, so that one run lists all the rows that moved. Neighbouring rows off
    // by the same amount point to one operation added or removed before the first of them.
    for (const SlotRow& row : rows) EXPECT_EQ(row.expected, row.slot) << row.interface << "::" << row.operation;
}

#undef ROW

// Through its class interface an object answers the common operations as through IMDObject.
class ClassInterfaceTest : public metadata_test::ValuesTest {
protected:
    // The result has the static type IMDObject*, but it is the pointer obtained for Own, so calls
    // go through Own's table. The conversion compiles where Own extends IMDObject, which is also
    // what puts the common operations at the same slots. Callers assert that the result is not
    // null before using it.
    template <class Own>
    static IMDObject* asClassInterface(IMDObject* object) {
        auto own = core::query_interface<Own>(object);
        return own.get();  // the object holds it
    }
};

// Each object is reached by two pointers, one from add() and one through its class interface, and
// what is written through one is read through the other. The slot rows fix positions alone; this
// test runs the calls and shows that both tables lead to the same object and state.
TEST_F(ClassInterfaceTest, TheClassTableBeginsWithTheCommonOperations) {
    auto root = newRoot();
    // IConfiguration does not extend IMDObject, as the last assert of the file requires, so the
    // root's common operations need a pointer of their own. `top` is bare and is usable as long as
    // `root` holds the object.
    IMDObject* top = md_object_of(root.get());
    struct Case {
        core::GUID classId;
        IMDObject* (*own)(IMDObject*);
    };
    // Two class ids appear twice because their objects answer two of the interfaces: a common
    // template also answers IMDTemplateObject, a filter criterion also IMDTypedObject. Each row
    // adds an object of its own, so the eleven rows make eleven objects.
    const Case cases[] = {
        {CLSID_MDCommonModule, &asClassInterface<IMDCommonModule>},
        {CLSID_MDCommonTemplate, &asClassInterface<ICommonTemplateObject>},
        {CLSID_MDCommonTemplate, &asClassInterface<IMDTemplateObject>},
        {CLSID_MDInterface, &asClassInterface<IInterfaceObject>},
        {CLSID_MDStyleElement, &asClassInterface<IStyleElementObject>},
        {CLSID_MDStyle, &asClassInterface<IStyleObject>},
        {CLSID_MDCommonPicture, &asClassInterface<ICommonPictureObject>},
        {CLSID_MDRole, &asClassInterface<IRoleObject>},
        {CLSID_MDLanguage, &asClassInterface<ILanguageObject>},
        {CLSID_MDFilterCriterion, &asClassInterface<IFilterObject>},
        {CLSID_MDFilterCriterion, &asClassInterface<IMDTypedObject>},
    };
    // Pairs a pointer into each object with the id it must still show after the loop. This relies
    // on the objects staying in the tree of `root` until the end of the test.
    std::vector<std::pair<const core::GUID*, core::GUID>> heldIds;
    for (const Case& c : cases) {
        IMDObject* object = add(top, c.classId);
        ASSERT_NE(nullptr, object);
        IMDObject* own = c.own(object);
        ASSERT_NE(nullptr, own) << core::to_utf8(core::to_string(c.classId));
        // setComment is the last of the common operations (slot 37) and getClass the first (slot
        // 3), so this write and the next check touch both ends of the shared part of the table.
        own->setComment(u"through the class table");
        EXPECT_EQ(c.classId, own->getClass()->classGuid());
        EXPECT_EQ(object->id(), own->id());
        // getId points to the one id the object holds: both tables give the same place, a new
        // id shows through a pointer taken before it, and the pointer keeps reading this
        // object's id while other objects are asked for theirs (checked after the cases).
        const core::GUID* held = own->getId();
        EXPECT_EQ(object->getId(), held);
        const core::GUID renumbered = core::create_UUID();
        // The id is changed through `object`, while `held` came from `own`: the new id shows
        // through it if it points to the stored id itself and not to a copy made at the call.
        object->setId(renumbered);
        EXPECT_EQ(renumbered, *held);
        heldIds.emplace_back(held, renumbered);
        EXPECT_EQ(object->name(), own->name());
        EXPECT_EQ(u"through the class table", object->comment());
        EXPECT_EQ(object->childCount(c.classId), own->childCount(c.classId));
    }
    // If getId() handed out one place shared by all objects, the pointers would now read the same
    // id, and at most one of the eleven pairs would match.
    for (const auto& [held, id] : heldIds) EXPECT_EQ(id, *held);
    IMDObject* main = root->findPart(CLSID_MDMainPart);
    // The main part is found, not added, since a new root already has one; it gets the same
    // comparison outside the table of cases.
    IMDObject* mainOwn = asClassInterface<IConfigurationMainObject>(main);
    ASSERT_NE(nullptr, mainOwn);
    EXPECT_EQ(main->name(), mainOwn->name());
    // The root's own table answers its own operations where the others have the texts.
    EXPECT_EQ(root->id(), top->id());
    EXPECT_EQ(root->getId(), top->getId());
    // The root's pointer, too, keeps reading its own id while another root is asked for its.
    const core::GUID* rootId = root->getId();
    // Copied by value before the second root exists, because `*rootId` read later has to be
    // compared with something that cannot change with it. The EXPECT_NE makes sure that the two
    // roots' ids differ; with equal ids the last check would prove nothing.
    const core::GUID rootIdValue = *rootId;
    auto other = newRoot();
    EXPECT_NE(rootIdValue, *other->getId());
    EXPECT_EQ(rootIdValue, *rootId);
    // The root can be looked up by its own id like the objects below it, and the lookup gives the
    // same IMDObject pointer as md_object_of().
    EXPECT_EQ(top, root->objectWithId(root->id()).get());
    EXPECT_EQ(main->name(), top->name());
}

// Class ids and other ids come back as pointers to what the object holds; objects, lists and type
// ids through out arguments, the out argument being the result where the table says so.
template <class Member, class Expected>
constexpr bool shaped = std::is_same_v<Member, Expected>;

// These checks cover what the slot rows cannot: a changed result or parameter type leaves an
// operation at its position but breaks callers built for the old signature. A GUID returned by
// value, for one, is handed back differently from a pointer to it. A mismatch stops the build.
static_assert(
    shaped<decltype(&core::ISerializableObject::classId), const core::GUID* (core::ISerializableObject::*)()>);
static_assert(shaped<decltype(&IEnumValue::typeId), const core::GUID* (IEnumValue::*)()>);
static_assert(shaped<decltype(&IMDObjectRefValue::getId), const core::GUID* (IMDObjectRefValue::*)()>);
// The new object comes back through the first argument and nothing is returned, unlike the
// operations below that also return their out argument.
static_assert(shaped<decltype(&IMDService::createObject),
                     void (IMDService::*)(core::InterfacePtr<IMDObject>&, const core::GUID&)>);
static_assert(shaped<decltype(&IMDTypeProvider::typeId), core::GUID& (IMDTypeProvider::*)(core::GUID&, int32_t)>);
static_assert(
    shaped<decltype(&IConfigurationMainObject::defaultRole), const core::GUID* (IConfigurationMainObject::*)()>);
static_assert(
    shaped<decltype(&IConfigurationMainObject::logo), MDContentOut& (IConfigurationMainObject::*)(MDContentOut&)>);
static_assert(shaped<decltype(&IFilterObject::content), MDListOut& (IFilterObject::*)(MDListOut&)>);
static_assert(shaped<decltype(&IStyleObject::loadContent),
                     MDContentOut& (IStyleObject::*)(MDContentOut&, const core::GUID&, bool*)>);
// The type of &IMDCommonModule::subsystems names the class that declares the operation, not the
// one written before the `::`. Were it inherited from IMDObject, the type would be a member
// pointer of IMDObject, so both forms are accepted; argument and result are the same in each.
static_assert(shaped<decltype(&IMDCommonModule::subsystems), MDListOut& (IMDObject::*)(MDListOut&)> ||
              shaped<decltype(&IMDCommonModule::subsystems), MDListOut& (IMDCommonModule::*)(MDListOut&)>);
static_assert(shaped<decltype(&IMDContent::openEntry),
                     core::InterfacePtr<core::IFile>& (IMDContent::*)(core::InterfacePtr<core::IFile>&)>);
static_assert(shaped<decltype(&IContentOwner::owner), core::IUnknown* (IContentOwner::*)()>);
// findObject() and typeOwner() have the same signature, so these asserts would not notice the two
// changing places; their slot rows, 31 and 34, would.
static_assert(
    shaped<decltype(&IConfiguration::findObject), MDObjectOut& (IConfiguration::*)(MDObjectOut&, const core::GUID&)>);
static_assert(
    shaped<decltype(&IConfiguration::typeOwner), MDObjectOut& (IConfiguration::*)(MDObjectOut&, const core::GUID&)>);
static_assert(
    shaped<decltype(&IConfiguration::findStyle), MDContentOut& (IConfiguration::*)(MDContentOut&, const core::GUID&)>);
// The class interfaces must extend IMDObject for the common slots to line up and for
// asClassInterface() to convert. IConfiguration must not: it repeats the operations up to
// setModified (28) and puts registerObject at 29, while IMDObject runs on to 37. Deriving from it
// would push the root's own operations to 38 and beyond.
static_assert(std::is_base_of_v<IMDObject, IMDCommonModule> && std::is_base_of_v<IMDObject, IRoleObject> &&
              std::is_base_of_v<IMDObject, IFilterObject> && !std::is_base_of_v<IMDObject, IConfiguration>);

}  // namespace

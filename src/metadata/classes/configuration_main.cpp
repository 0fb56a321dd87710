// The configuration's main part. Its class block is read in the versions 0 to 14 and written in
// version 14. The password is kept and written only as a hash.
#include "metadata/classes/configuration_main.h"

#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"
#include "interfaces/md_service.h"
#include "interfaces/table_source.h"
#include "metadata/classes/generated_type_ids.h"
#include "metadata/core/md_naming.h"
#include "platform/core/password_hash.h"
#include "platform/core/scom_process.h"
#include "platform/core/text.h"

namespace korvane {

namespace {

// The property list by position, with the ordinals: the common three, then the part's own.
struct PropertyPlace {
    const core::GUID* id;
    // The number that getClassProperty, setClassProperty and contentPart switch on. It is
    // independent of the position in the list: ordinals 12 to 15 stand before 6.
    int32_t ordinal;
};
// The ordinals 4 to 19 each occur once. Ordinal 3, the password, is answered by the property
// methods but is not in this list.
const PropertyPlace own_properties[] = {
    {&main_property::built_in_language_variant, 4},
    {&main_property::default_style, 12},
    {&main_property::default_language, 13},
    {&main_property::default_inerface, 14},
    {&main_property::default_role, 15},
    {&main_property::brief_information, 6},
    {&main_property::detailed_information, 5},
    {&main_property::logo, 7},
    {&main_property::splash, 8},
    {&main_property::vendor, 9},
    {&main_property::version, 10},
    {&main_property::parent_configurations, 11},
    {&main_property::application_module, 16},
    {&main_property::external_connection_module, 17},
    {&main_property::include_help_in_contents, 19},
    {&main_property::help, 18},
};

// The constructor of the class registers these in the order given.
const core::GUID* const child_classes[] = {
    &CLSID_MDLanguage,  &CLSID_MDSubsystem, &CLSID_MDStyleElement,   &CLSID_MDStyle,           &CLSID_MDCommonPicture,
    &CLSID_MDInterface, &CLSID_MDRole,      &CLSID_MDCommonTemplate, &CLSID_MDFilterCriterion, &CLSID_MDCommonModule,
};

// A change to what saveClassBlock writes needs a higher number here and a matching condition in
// loadClassBlock, which still has to read the older layouts.
constexpr int32_t current_block_version = 14;

// Each byte becomes one wide character, which is right for ASCII only. Other encodings would need
// a real conversion.
core::wstring widen_ascii(const std::string& text) { return core::wstring(text.begin(), text.end()); }

// A stored id: a GUID, or in old blocks a 32-bit number that replaces the first 32 bits.
void read_stored_id(core::ListInStream& in, int32_t version, core::GUID& id) {
    // Only Data1 is overwritten, so the remaining 96 bits stay as they were in the id passed in.
    // For old blocks the member's previous value is therefore part of the result.
    if (version < 10) id.Data1 = static_cast<uint32_t>(in.getLong());
    else id = in.getGUID();
}

core::InterfacePtr<core::ILocalString> load_local_string(core::IInPersistenceStorage* storage) {
    // Loading fills an existing object, so an empty string object is made first and then read
    // into.
    core::InterfacePtr<core::ILocalString> text = core::create_local_str_val(core::BasicLocalString());
    core::query_interface<core::ISerializableObject>(text.get())->load(storage);
    return text;
}

void save_local_string(core::ILocalString* text, core::IOutPersistenceStorage* storage) {
    auto persist = core::query_interface<core::ISerializableObject>(text);
    if (persist) {
        persist->save(storage);
        return;
    }
    // An empty list stands in for a text that cannot be saved, so that the items after it keep
    // their positions in the block.
    storage->stream().putBeginOfList();
    storage->stream().putEndOfList();
}

}  // namespace

ConfigurationMainClass::ConfigurationMainClass() {
    info_.classId = CLSID_MDMainPart;
    // The ids are held by address in the table and passed on by reference here.
    for (const PropertyPlace& place : own_properties) info_.addProperty(*place.id, place.ordinal);
    for (const core::GUID* childClass : child_classes) info_.addChildClass(*childClass);
    info_.addCategory(md_category::configuration_part);
}

MDObjectOut& ConfigurationMainClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new ConfigurationMainObject())->asMDObject());
    return out;
}

ConfigurationMainObject::ConfigurationMainObject()
    : MDObjectWith(CLSID_MDMainPart, CLSID_ConfigurationMainObjectClass) {
    // Both texts begin as empty string objects, so the properties have an object to return before
    // anything is loaded or set.
    detailedInformation_ = core::create_local_str_val(core::BasicLocalString());
    briefInformation_ = core::create_local_str_val(core::BasicLocalString());
    // The argument is the part's sub-index, not its property ordinal: the logo has sub-index 1 but
    // ordinal 7. The sub-indices 0 to 5 are each used once, and two parts must not share one.
    applicationModulePart_ = makePart(0);
    externalConnectionModulePart_ = makePart(5);
    logoPart_ = makePart(1);
    splashPart_ = makePart(2);
    parentConfigurationsPart_ = makePart(4);
    helpPart_ = makePart(3);
}

ConfigurationMainObject::~ConfigurationMainObject() {
    // The parts are counted and may outlive this object in other hands, so each link made by
    // makePart is withdrawn here. An entry is null if its part could not be made.
    for (IMDContent* part : {applicationModulePart_.get(), externalConnectionModulePart_.get(), logoPart_.get(),
                             splashPart_.get(), parentConfigurationsPart_.get(), helpPart_.get()})
        detach_content_part(part, asMDObject());
}

core::InterfacePtr<IMDContent> ConfigurationMainObject::makePart(uint32_t subIndex) {
    core::SCOM_Process* process = core::current_process();
    // Without a process, or if the creation fails, the part stays null. The load and save helpers
    // further down therefore test for it.
    if (process == nullptr) return nullptr;
    auto part = process->createObject<IMDContent>(CLSID_MDContent);
    // The part is told which object it belongs to and which sub-index it serves; the destructor
    // undoes this link.
    if (part) part->attach(asMDObject(), subIndex);
    return part;
}

void* ConfigurationMainObject::findInterface(const core::GUID& riid) {
    // The casts matter: each interface is a separate base with its own address, and the caller
    // receives an untyped pointer.
    if (riid == IConfigurationMainObject::iid) return static_cast<IConfigurationMainObject*>(this);
    if (riid == IMDTypeProvider::iid) return static_cast<IMDTypeProvider*>(this);
    return MDObject::findInterface(riid);
}

// ---- new, attach, detach ----

void ConfigurationMainObject::initNew() {
    // The common data is initialised first, so that the default name set next is the one that
    // remains.
    initNewData();
    data_.name = core::term_string(core::TermPair{u"Configuration", u"Конфигурация"}, 1);
}

void ConfigurationMainObject::attach() {
    MDObject::attach();
    // The object registers as a type owner only after the base class has attached it. In detach()
    // the base class also goes first, and the registration is withdrawn after it.
    register_type_owner(asMDObject(), this);
}

void ConfigurationMainObject::detach() {
    MDObject::detach();
    unregister_type_owner(asMDObject(), this);
}

void ConfigurationMainObject::regenerateTypeIds() {
    // Withdrawn before it is made again, so that the old registration does not remain beside the
    // new one.
    unregister_type_owner(asMDObject(), this);
    register_type_owner(asMDObject(), this);
}

// ---- the owner link of the children ----

IMDObject* ConfigurationMainObject::ownerSeenByChildren() {
    IMDOwner* link = getOwner();
    IMDObject* root = link != nullptr ? link->owner() : nullptr;
    // Children see the object that owns this part as their owner. Only while the part has no owner
    // link, or the link leads to nothing, do they see the part itself.
    return root != nullptr ? root : asMDObject();
}

bool ConfigurationMainObject::validateChildProperty(IMDObject* child, const core::GUID& propertyId, core::Value& value,
                                                    core::wstring& message, bool allowFix) {
    // Only the language code has a rule here; everything else goes to the base class. The two null
    // tests also protect the class lookup in the call below.
    if (!(propertyId == md_property::language_code) || child == nullptr || child->getClass() == nullptr)
        return MDObject::validateChildProperty(child, propertyId, value, message, allowFix);
    // The code must differ from those of the other children of the same class, and the function
    // passed last reads the code of each object compared.
    return validate_unique_text(child, childList(child->getClass()->classGuid()), value, message, allowFix, 708,
                                [](IMDObject* object) {
                                    core::Value code;
                                    object->getPropertyById(md_property::language_code, code);
                                    return code.toText();
                                });
}

// ---- properties ----

IMDContent* ConfigurationMainObject::contentPart(int32_t ordinal) {
    // These six ordinals are also grouped in getClassProperty and setClassProperty, so a new
    // content part has to be added in all three places.
    switch (ordinal) {
        case 7: return logoPart_.get();
        case 8: return splashPart_.get();
        case 11: return parentConfigurationsPart_.get();
        case 16: return applicationModulePart_.get();
        case 17: return externalConnectionModulePart_.get();
        case 18: return helpPart_.get();
        default: return nullptr;
    }
}

bool ConfigurationMainObject::getClassProperty(int32_t ordinal, core::Value& out) {
    switch (ordinal) {
        // This returns the stored hash, or an empty string if no password is set.
        case 3: out = core::Value(password_); return true;
        case 4: create_value_by_type_id(out, BuiltInLanguageVariantTypeId, &builtInLanguageVariant_); return true;
        case 5: out = core::Value(detailedInformation_); return true;
        case 6: out = core::Value(briefInformation_); return true;
        case 7:
        case 8:
        case 11:
        case 16:
        case 17:
        // The value is the part object itself, not its loaded content.
        case 18: out = core::Value(contentPart(ordinal)); return true;
        case 9: out = core::Value(vendor_); return true;
        case 10: out = core::Value(version_); return true;
        // The member holds only an id; the reference is built from it on each read, here and for
        // the next three ordinals.
        case 12: make_md_ref(out, &defaultStyle_); return true;
        case 13: make_md_ref(out, &defaultLanguage_); return true;
        case 14: make_md_ref(out, &defaultInerface_); return true;
        case 15: make_md_ref(out, &defaultRole_); return true;
        case 19: out = core::Value(includeHelpInContents_); return true;
        default: return false;
    }
}

bool ConfigurationMainObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    // Cleared first, so that the early returns below mean a known property whose value was
    // refused. The stored value then stays unchanged.
    accepted = false;
    switch (ordinal) {
        case 3: {
            // Ordinal 3 reads the stored form, so a stored form written back is kept as it is (as
            // the class block reads it); any other text is a password and is hashed.
            const core::wstring text = value.toText();
            if (core::is_password_hash(core::narrow(text))) password_ = text;
            else storePassword(text);
            break;
        }
        case 4: {
            // A value without the enumeration interface has no ordinal to store.
            auto enumValue = value.getObject<IEnumValue>();
            if (!enumValue) return true;
            builtInLanguageVariant_ = enumValue->ordinal();
            break;
        }
        case 5:
        case 6: {
            auto text = value.getObject<core::ILocalString>();
            // A plain string is refused here, because only a local string object can be kept.
            if (!text) return true;
            (ordinal == 5 ? detailedInformation_ : briefInformation_) = text;
            break;
        }
        case 7:
        case 8:
        case 11:
        case 16:
        case 17:
        case 18: break;  // content changes through its part
        case 9: vendor_ = value.toText(); break;
        case 10: version_ = value.toText(); break;
        case 12:
        case 13:
        case 14:
        case 15: {
            auto reference = value.getObject<IMDContentItem>();
            if (!reference) return true;
            // The order of this array has to follow the ordinals 12 to 15. Ordinal 14, for
            // example, gives index 2 and so defaultInerface_.
            core::GUID* ids[] = {&defaultStyle_, &defaultLanguage_, &defaultInerface_, &defaultRole_};
            *ids[ordinal - 12] = reference->attributeId();
            break;
        }
        case 19: includeHelpInContents_ = value.toBool(); break;
        default: return false;
    }
    // Reached by each case that ends in a break, including the content ordinals, which are
    // accepted although nothing is stored.
    accepted = true;
    return true;
}

void ConfigurationMainObject::storePassword(const core::wstring& text) {
    // An empty text is kept empty and not hashed, so an empty member means that there is no
    // password. loadClassBlock makes the same distinction.
    password_ = text.empty() ? core::wstring() : widen_ascii(core::hash_password(text));
}

void ConfigurationMainObject::setPassword(const core::wstring& text) {
    // storePassword leaves the modified flag alone because loading uses it too; an explicit change
    // sets the flag here.
    storePassword(text);
    data_.modified = true;
}

void ConfigurationMainObject::setBuiltInLanguageVariant(int32_t ordinal) {
    builtInLanguageVariant_ = ordinal;
    data_.modified = true;
}

void ConfigurationMainObject::setDetailedInformation(core::ILocalString* text) {
    // The given object itself is kept, not a copy of its text, so a later change to that object
    // shows here as well.
    detailedInformation_ = core::InterfacePtr<core::ILocalString>(text);
    data_.modified = true;
}

void ConfigurationMainObject::setBriefInformation(core::ILocalString* text) {
    briefInformation_ = core::InterfacePtr<core::ILocalString>(text);
    data_.modified = true;
}

void ConfigurationMainObject::setDefaultStyle(const core::GUID& id) {
    // Only the id is stored; getClassProperty turns it into a reference when it is read.
    defaultStyle_ = id;
    data_.modified = true;
}

void ConfigurationMainObject::setDefaultLanguage(const core::GUID& id) {
    defaultLanguage_ = id;
    data_.modified = true;
}

void ConfigurationMainObject::setDefaultInerface(const core::GUID& id) {
    defaultInerface_ = id;
    data_.modified = true;
}

void ConfigurationMainObject::setDefaultRole(const core::GUID& id) {
    defaultRole_ = id;
    data_.modified = true;
}

void ConfigurationMainObject::setVendor(const core::wstring& text) {
    vendor_ = text;
    data_.modified = true;
}

void ConfigurationMainObject::setVersion(const core::wstring& text) {
    version_ = text;
    data_.modified = true;
}

namespace {
// The assignment replaces whatever out held and returns it, which lets the accessors below be
// single expressions.
MDContentOut& base_of(MDContentOut& out, IMDContent* part) { return out = core::query_interface<core::IUnknown>(part); }
MDContentOut& load_part(MDContentOut& out, IMDContent* part, const core::GUID& classId, bool* loaded) {
    // The flag is optional, and it is cleared before the null test so that a missing part is
    // reported as not loaded.
    if (loaded != nullptr) *loaded = false;
    if (part == nullptr) return out = nullptr;
    return part->loadObject(out, classId, loaded);
}
// A missing part has nothing to save and counts as success.
bool save_part(IMDContent* part) { return part == nullptr || part->saveObject(); }
}  // namespace

// The logo and the splash are handed out as the bare part, without loading; the load methods below
// ask the part for an object of a given class.
MDContentOut& ConfigurationMainObject::logo(MDContentOut& out) { return base_of(out, logoPart_.get()); }
MDContentOut& ConfigurationMainObject::splash(MDContentOut& out) { return base_of(out, splashPart_.get()); }

MDContentOut& ConfigurationMainObject::loadApplicationModule(MDContentOut& out, const core::GUID& classId,
                                                             bool* loaded) {
    return load_part(out, applicationModulePart_.get(), classId, loaded);
}
bool ConfigurationMainObject::saveApplicationModule() { return save_part(applicationModulePart_.get()); }

MDContentOut& ConfigurationMainObject::loadExternalConnectionModule(MDContentOut& out, const core::GUID& classId,
                                                                    bool* loaded) {
    return load_part(out, externalConnectionModulePart_.get(), classId, loaded);
}
bool ConfigurationMainObject::saveExternalConnectionModule() { return save_part(externalConnectionModulePart_.get()); }

MDContentOut& ConfigurationMainObject::loadParentConfigurations(MDContentOut& out, const core::GUID& classId,
                                                                bool* loaded) {
    return load_part(out, parentConfigurationsPart_.get(), classId, loaded);
}
bool ConfigurationMainObject::saveParentConfigurations() { return save_part(parentConfigurationsPart_.get()); }

// ---- the class block ----

void ConfigurationMainObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    out.put(current_block_version);
    out.putBeginOfList();
    // The number of the inner list. loadClassBlock reads it and does not use it.
    out.put(0);
    saveCommonBlock(storage);
    out.putEndOfList();
    // Already a hash or empty, since storePassword and loadClassBlock keep no plain text in this
    // member.
    out.put(password_);
    out.put(static_cast<long>(builtInLanguageVariant_));
    save_local_string(detailedInformation_.get(), storage);
    save_local_string(briefInformation_.get(), storage);
    // The order style, language, interface, role is fixed by the reader, which takes the four ids
    // by position alone.
    out.put(defaultStyle_);
    out.put(defaultLanguage_);
    out.put(defaultInerface_);
    out.put(defaultRole_);
    out.put(includeHelpInContents_);
    out.put(vendor_);
    out.put(version_);
    out.putEndOfList();
}

void ConfigurationMainObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    // Every condition below depends on this number, and items are told apart only by position. For
    // version 14 no skipping branch applies, and the reads match saveClassBlock one for one.
    // Version 12 also has the number after the language variant, two items before the style, two
    // after the language, one after the role and one after the version text.
    const int32_t v = in.getInt();
    in.getBeginOfList();
    in.getInt();
    loadCommonBlock(storage);
    in.getEndOfList();
    password_ = in.getString();
    // A block written before passwords were hashed holds the text: it is hashed at once.
    if (!password_.empty() && !core::is_password_hash(core::narrow(password_))) storePassword(password_);
    builtInLanguageVariant_ = static_cast<int32_t>(in.getLong());
    // Values that are no longer used are still read, because the stream can only be followed item
    // by item.
    if (v < 14) in.getLong();
    if (v < 9) in.getBool();
    if (v >= 1) {
        detailedInformation_ = load_local_string(storage);
        briefInformation_ = load_local_string(storage);
    } else {
        // Version 0 stores two plain strings here. They are dropped, and both texts stay as they
        // were.
        in.getString();
        in.getString();
    }
    // Versions 0 to 3 hold two strings at this place, versions 4 to 12 two items of any shape, and
    // later ones nothing.
    if (v < 4) {
        in.getString();
        in.getString();
    } else if (v <= 12) {
        in.skipItem();
        in.skipItem();
    }
    // From version 10 on the ids are whole GUIDs; before that each is a single number.
    read_stored_id(in, v, defaultStyle_);
    read_stored_id(in, v, defaultLanguage_);
    // Versions 2 to 11 have one item here and version 12 has two, as both conditions hold for it.
    if (v >= 2 && v <= 12) in.skipItem();
    if (v == 12) in.skipItem();
    // In versions 0 to 2 these ids are absent and the members keep their values. The same goes for
    // the help flag before version 8 and for the vendor and version texts before version 11.
    if (v >= 3) {
        read_stored_id(in, v, defaultInerface_);
        read_stored_id(in, v, defaultRole_);
    }
    if (v == 5) in.getUnsigned();
    if (v >= 7 && v <= 12) in.skipItem();
    if (v >= 8) includeHelpInContents_ = in.getBool();
    if (v >= 11) {
        vendor_ = in.getString();
        version_ = in.getString();
    }
    if (v == 11 || v == 12) in.skipItem();
    // Unlike the attribute's loader, this one does not pass over leftover items first, so the
    // branches above must consume exactly what each version wrote.
    in.getEndOfList();
}

// ---- the generated type's domain ----

void fillConfigurationTypeDomain(IConfigurationMainObject* part, core::TypeDomainPattern& types) {
    auto object = core::query_interface<IMDObject>(part);
    // The root is found from the part, and each extension receives it to decide which types it
    // adds.
    core::InterfacePtr<IConfiguration> root(md_root_of(object.get()));
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return;
    // The interface id doubles as the category under which the classes are found, so a newly
    // registered class takes part without a change here.
    for (const core::GUID& classId : process->classesOfCategory(ITableSourceProvider::iid)) {
        // A class that cannot be made or lacks the interface is passed over.
        auto extension = process->createObject<ITableSourceProvider>(classId);
        // Each extension adds to the same pattern, so types already in it on entry are not cleared
        // here.
        if (extension) extension->addReferenceTypes(root.get(), types);
    }
}

}  // namespace korvane

// The metadata object base: properties, children, the owner link and attaching to the root.
// Objects take no lock: a configuration tree is used by one thread at a time.
#include "metadata/core/md_object.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"
#include "interfaces/rights.h"
#include "metadata/core/md_naming.h"
#include "platform/core/basic_local_string.h"
#include "platform/core/cloneable.h"
#include "platform/core/exception.h"
#include "platform/core/guid_text.h"
#include "platform/core/messages.h"
#include "platform/core/scom_process.h"
#include "platform/core/uuid.h"
#include "platform/core/wstring.h"

namespace korvane {

namespace {
// "The id %s is held by another object of the configuration"
constexpr unsigned message_id_held = 611;
constexpr unsigned message_below_itself = 751;
constexpr unsigned message_tree_too_deep = 752;
}  // namespace

bool MDOwner::validateChildProperty(IMDObject* child, const core::GUID& propertyId, core::Value& value,
                                    core::wstring& message, bool allowFix) {
    // Without a host the value is refused and the message stays as the caller passed it.
    if (host_ == nullptr) return false;
    return host_->validateChildProperty(child, propertyId, value, message, allowFix);
}

// Climbs the owner links until one is missing or points back to the object itself. Longer cycles
// are not detected here; checkNewChild keeps them from forming. The result is null when the
// topmost object does not answer IConfiguration, and the methods below take that as "not in a
// configuration".
IConfiguration* md_root_of(IMDObject* object) {
    if (object == nullptr) return nullptr;
    IMDObject* top = object;
    for (;;) {
        IMDOwner* link = top->getOwner();
        IMDObject* parent = link != nullptr ? link->owner() : nullptr;
        if (parent == nullptr || parent == top) break;
        top = parent;
    }
    // The root answers IConfiguration; the pointer stays valid while the tree holds it.
    return core::query_interface<IConfiguration>(top).get();
}

namespace {

// An object that is its own owner counts as the top, as in md_root_of, so that loops climbing with
// this function end there.
IMDObject* owner_of(IMDObject* object) {
    IMDOwner* link = object->getOwner();
    IMDObject* parent = link != nullptr ? link->owner() : nullptr;
    return parent == object ? nullptr : parent;
}

// The levels below the object: 0 for an object without children. Walked with a stack of its own,
// so that a tree too deep for the limit is measured without recursing; the walk stops once
// `limit` is passed.
int32_t levels_below(IMDObject* object, int32_t limit) {
    struct Pending {
        core::InterfacePtr<IMDObject> object;
        int32_t level;
    };
    // Each entry holds a reference, so an object waiting in the stack stays alive until it has
    // been visited.
    std::vector<Pending> pending{{core::InterfacePtr<IMDObject>(object), 0}};
    int32_t deepest = 0;
    while (!pending.empty()) {
        Pending next = std::move(pending.back());
        pending.pop_back();
        deepest = std::max(deepest, next.level);
        // Children are only pushed for objects within the limit, so the result never exceeds limit
        // + 1. That is enough for a caller that only asks whether the limit is passed.
        if (deepest > limit) break;
        IMDClass* mdClass = next.object->getClass();
        if (mdClass == nullptr) continue;
        for (int32_t c = 0; c < mdClass->childClassCount(); ++c) {
            const core::GUID classId = mdClass->childClassGuid(c);
            const int32_t count = next.object->childCount(classId);
            for (int32_t i = 0; i < count; ++i)
                if (IMDObject* child = next.object->child(classId, i))
                    pending.push_back({core::InterfacePtr<IMDObject>(child), next.level + 1});
        }
    }
    return deepest;
}

}  // namespace

// Gives 0 for null and for the top object; with a root holding A and A holding B, B gives 2. The
// count stops at the limit + 1, so a longer chain is not measured exactly.
int32_t md_levels_above(IMDObject* object) {
    int32_t levels = 0;
    for (IMDObject* up = object != nullptr ? owner_of(object) : nullptr; up != nullptr && levels <= md_tree_depth_limit;
         up = owner_of(up))
        ++levels;
    return levels;
}

void detach_content_part(IMDContent* part, IMDObject* owner) {
    if (auto binding = core::query_interface<IMDContentBinding>(part)) binding->ownerGone(owner);
}

// Property values pass through here on the way in and out, so that a caller changing an object
// value does not change the one held by the metadata object. Plain values need no copy, and an
// object that cannot be cloned is shared.
core::Value md_cloned_value(const core::Value& value) {
    if (!value.isObject()) return value;
    core::InterfacePtr<core::IUnknown> copy = core::clone_object(value.object().get());
    return copy ? core::Value(copy) : value;
}

// ---- construction ----

MDObject::MDObject(const core::GUID& mdClassId, const core::GUID& componentClassId)
    : componentClassId_(componentClassId) {
    // Children are given this link rather than the object itself, so the destructor can cut it in
    // one place even when some children live on.
    data_.ownOwner = core::InterfacePtr<MDOwner>(new MDOwner(this));
    data_.synonym = core::create_local_str_val(core::BasicLocalString());
    // The class stays null without a registry. The object then has no child lists, and addChild
    // and insertChild do nothing on it.
    if (IMDService* service = current_metadata_registry()) data_.mdClass = service->findClass(mdClassId);
    data_.children.reserve(100);
    if (data_.mdClass == nullptr) return;
    for (int32_t i = 0; i < data_.mdClass->childClassCount(); ++i) {
        const core::GUID childClass = data_.mdClass->childClassGuid(i);
        // A class id that is listed twice gets one list and one entry. childClasses keeps the
        // order of the class description, and the walks over the children follow it; each id in it
        // has a list, so they dereference the lookup without a test.
        if (data_.children.emplace(childClass, std::make_shared<MDChildren>()).second)
            data_.childClasses.push_back(childClass);
    }
}

MDObject::~MDObject() {
    // Cut before the children are released: a child that is held elsewhere keeps the link and must
    // not reach this object through it any more.
    data_.ownOwner->clear();
    releaseChildren();
}

void MDObject::releaseChildren() {
    // A child whose last holder is this object would free its own children in its destructor, one
    // level of the stack per level of the tree. Its children are taken into a list of this loop
    // first, so that every object goes with its lists already empty: a chain as deep as the loader
    // accepts is freed on a small thread stack. Lists or children held elsewhere are left as
    // they are.
    std::vector<core::InterfacePtr<IMDObject>> pending;
    const auto take = [&pending](MDObjectData& data) {
        for (auto& entry : data.children) {
            // A use count above 1 means someone else shares the list, so its children are not
            // taken.
            if (!entry.second || entry.second.use_count() != 1) continue;
            for (auto& child : *entry.second) pending.push_back(std::move(child));
            entry.second->clear();
        }
    };
    take(data_);
    while (!pending.empty()) {
        core::InterfacePtr<IMDObject> child = std::move(pending.back());
        pending.pop_back();
        auto* object = dynamic_cast<MDObject*>(child.get());
        if (object == nullptr || !child) continue;
        // The pair reads the reference count: with `child` as the only holder, addRef makes it 2
        // and release returns 1. Only then are the object's own lists emptied, and it is freed
        // when `child` leaves scope at the end of this turn.
        child->addRef();
        const bool last = child->release() == 1;
        if (last) take(object->data_);
    }
}

void* MDObject::findInterface(const core::GUID& riid) {
    // The cast fixes which base the untyped pointer refers to; a caller reads it back as that
    // interface, and a plain `this` could have another address.
    if (riid == IID_IMDItem) return static_cast<IMDObject*>(this);
    return Implements::findInterface(riid);
}

// ---- new objects, attaching ----

void MDObject::initNewData() {
    // The whole subtree becomes new, as each child runs its own initNew and gets a new id and a
    // default name. A prepared tree passed to addChild therefore loses its ids and names;
    // insertChild keeps them.
    data_.id = core::create_UUID();
    // Walks a copy of each list, so that a change to the list during a call does not break the
    // iteration.
    for (const core::GUID& classId : data_.childClasses)
        for (const auto& child : MDChildren(*data_.children[classId])) child->initNew();
    data_.modified = true;
}

void MDObject::assignDefaultName() {
    IConfiguration* root = md_root_of(this);
    // Without a root the configuration's language is not known: the Russian names, as the
    // configuration's default language variant.
    const int32_t language = root != nullptr ? root->builtInLanguageVariant() : 1;
    const core::wstring base = data_.mdClass != nullptr ? data_.mdClass->name(language) : core::wstring();
    std::vector<core::wstring> names;
    if (IMDObject* parent = ownerObject().get()) {
        const int32_t count = parent->childCount(classOfThis());
        for (int32_t i = 0; i < count; ++i)
            if (IMDObject* sibling = parent->child(classOfThis(), i); sibling && sibling != this)
                names.push_back(sibling->name());
    }
    // If the class name is "Task" and the siblings are "Task1" and "Task3", the new name is
    // "Task4". Only siblings of the same class were collected, so equal names in different classes
    // do not affect the number.
    data_.name = next_numbered_text(base, names);
}

// Null without a root, because the only item of the list is a reference to the root's id.
core::InterfacePtr<IMDRefList> MDObject::defaultSubsystems() {
    IConfiguration* root = md_root_of(this);
    if (root == nullptr) return nullptr;
    const core::GUID rootId = root->id();
    core::Value reference;
    make_md_ref(reference, &rootId);
    return make_md_ref_list({reference});
}

void MDObject::initSubsystems() {
    if (data_.mdClass == nullptr) return;
    // Found by property id, since the position differs between classes; a class without the
    // property gives a negative ordinal and is left as it is.
    const int32_t ordinal = data_.mdClass->propertyOrdinal(md_property::subsystems);
    if (ordinal < 0) return;
    if (core::InterfacePtr<IMDRefList> list = defaultSubsystems()) setProperty(ordinal, core::Value(list));
}

// The owner link must be set before this call: the default name looks at the siblings through it,
// and the default list needs the root at its end.
void MDObject::initNew() {
    initNewData();
    assignDefaultName();
    initSubsystems();
    data_.modified = true;
}

void MDObject::attach() {
    // Without a root nothing is registered and only the children are walked. A tree built while
    // detached is registered later, when its top object is added under a root and this method runs
    // down through it.
    if (IConfiguration* root = md_root_of(this)) {
        // One id, one object, as setId keeps it: an id that another object holds (given while
        // detached) is refused before anything is registered, so that no object is left without
        // the rights node that went with the other one.
        if (const core::GUID held = first_repeated_id(this, root, false); !core::is_null(held))
            throw core::Exception(core::format_message(message_id_held, {core::to_string(held)}));
        root->registerObject(this);
        if (data_.mdClass != nullptr && data_.mdClass->hasCategory(md_category::rights_object))
            if (IRightsCatalogue* table = root->rightsTable()) {
                const core::GUID classId = data_.mdClass->classGuid();
                // The node is stored under the object's id, so setId and detach have to remove it
                // while data_.id still has that value.
                table->addNode(data_.id, classId, classId);
            }
    }
    for (const core::GUID& classId : data_.childClasses)
        for (const auto& child : MDChildren(*data_.children[classId])) child->attach();
}

void MDObject::setId(const core::GUID& id) {
    if (id == data_.id) return;
    // While attached the root finds the object and its rights node by the id: both move with it,
    // so that no check finds the object without the node it has (and answers as unrestricted).
    IConfiguration* root = md_root_of(this);
    // Besides a detached object, this covers one whose present id is registered to another object.
    // Neither has an entry of its own to move, so the field alone changes.
    if (root == nullptr || root->objectWithId(data_.id).get() != static_cast<IMDObject*>(this)) {
        data_.id = id;
        return;
    }
    // One id, one object: the catalogue keeps one node per id, and the node would go with the
    // other object, leaving this one without its rights.
    if (auto holder = root->objectWithId(id); holder && holder.get() != static_cast<IMDObject*>(this))
        throw core::Exception(core::format_message(message_id_held, {core::to_string(id)}));
    IRightsCatalogue* table = nullptr;
    if (data_.mdClass != nullptr && data_.mdClass->hasCategory(md_category::rights_object)) table = root->rightsTable();
    // The old node and entry are removed while data_.id is still the old id, and the new ones are
    // added after the change. The check for another holder comes before all of this, so a refused
    // id leaves the object and its registration as they were.
    if (table != nullptr) table->removeNode(data_.id);
    root->unregisterObject(this);
    data_.id = id;
    root->registerObject(this);
    if (table != nullptr) {
        const core::GUID classId = data_.mdClass->classGuid();
        table->addNode(data_.id, classId, classId);
    }
}

// Children go first, and the owner links must still be in place, because each object finds the
// root by climbing them. dropChild and removeAllChildren therefore cut the link only after this
// call.
void MDObject::detach() {
    for (const core::GUID& classId : data_.childClasses)
        for (const auto& child : MDChildren(*data_.children[classId])) child->detach();
    IConfiguration* root = md_root_of(this);
    if (root == nullptr) return;
    // An object that shares its id with the registered one leaves that one's node and entry.
    if (auto holder = root->objectWithId(data_.id); holder && holder.get() != static_cast<IMDObject*>(this)) return;
    if (data_.mdClass != nullptr && data_.mdClass->hasCategory(md_category::rights_object))
        if (IRightsCatalogue* table = root->rightsTable()) table->removeNode(data_.id);
    root->unregisterObject(this);
}

// ---- properties ----

namespace {
int32_t ordinal_of(IMDClass* mdClass, const core::GUID& propertyId) {
    return mdClass != nullptr ? mdClass->propertyOrdinal(propertyId) : -1;
}
}  // namespace

void MDObject::getPropertyById(const core::GUID& propertyId, core::Value& out) {
    // An id that is not in the class becomes ordinal -1; unless the derived class answers it,
    // getProperty then leaves `out` untouched.
    getProperty(ordinal_of(data_.mdClass, propertyId), out);
}

bool MDObject::setPropertyById(const core::GUID& propertyId, const core::Value& value) {
    const int32_t ordinal = ordinal_of(data_.mdClass, propertyId);
    return ordinal >= 0 && setProperty(ordinal, value);
}

bool MDObject::checkPropertyById(const core::GUID& propertyId, core::Value& value, core::wstring& message,
                                 bool allowFix) {
    // A GUID the class does not have is ordinal -1: only the checks that apply to every property run.
    const int32_t ordinal = ordinal_of(data_.mdClass, propertyId);
    // The checks may rewrite the value, so they work on a copy and an object the caller shares
    // with others is not altered.
    value = md_cloned_value(value);
    return checkProperty(ordinal, value, message, allowFix);
}

// False from the first two means "not handled here" and sends the caller on to the common ordinals
// 0 to 2; true from the check means no objection. A derived class is asked first, so it can also
// take over a common ordinal.
bool MDObject::getClassProperty(int32_t, core::Value&) { return false; }
bool MDObject::setClassProperty(int32_t, const core::Value&, bool&) { return false; }
bool MDObject::checkClassProperty(int32_t, core::Value&, core::wstring&, bool) { return true; }

void MDObject::getProperty(int32_t ordinal, core::Value& out) {
    core::Value value;
    if (!getClassProperty(ordinal, value)) {
        switch (ordinal) {
            case 0: value = core::Value(data_.name); break;
            case 1: value = core::Value(data_.synonym); break;
            case 2: value = core::Value(data_.comment); break;
            // An ordinal that nobody answers leaves `out` as the caller passed it.
            default: return;
        }
    }
    out = md_cloned_value(value);
}

bool MDObject::setProperty(int32_t ordinal, const core::Value& given) {
    const core::Value value = md_cloned_value(given);
    bool accepted = false;
    // The return value and `accepted` are separate answers: true with `accepted` false means that
    // the class knows the property but refuses the value. The common ordinals are then not tried
    // and the object is not marked modified.
    if (!setClassProperty(ordinal, value, accepted)) {
        switch (ordinal) {
            case 0:
                // Neither the form of the name nor its uniqueness is tested here; checkProperty
                // does that in a call of its own.
                data_.name = value.toText();
                accepted = true;
                break;
            case 1:
                // A value that is not a local string is refused and the old synonym stays, while
                // name and comment take the text of whatever value is given.
                if (auto text = value.getObject<core::ILocalString>()) {
                    data_.synonym = text;
                    accepted = true;
                }
                break;
            case 2:
                data_.comment = value.toText();
                accepted = true;
                break;
            default: break;
        }
    }
    if (accepted) data_.modified = true;
    return accepted;
}

bool MDObject::checkProperty(int32_t ordinal, core::Value& value, core::wstring& message, bool allowFix) {
    // The order runs from the object outwards: the rules of its class, then the form of the name,
    // then the owner's view of the siblings. The owner may replace the value when `allowFix` is
    // set, so it comes last and starts from a name that has passed the other checks.
    if (!checkClassProperty(ordinal, value, message, allowFix)) return false;
    if (ordinal == 0 && !check_name_value(value, message)) return false;
    IMDOwner* link = data_.owner.get();
    // An object without an owner has no siblings to collide with.
    if (link == nullptr) return true;
    const core::GUID propertyId =
        data_.mdClass != nullptr ? data_.mdClass->propertyGuidByOrdinal(ordinal) : core::GUID{};
    return link->validateChildProperty(this, propertyId, value, message, allowFix);
}

bool MDObject::validateChildProperty(IMDObject* child, const core::GUID& propertyId, core::Value& value,
                                     core::wstring& message, bool allowFix) {
    // Only the name is compared among siblings; other properties pass. The comparison stays within
    // the child's class, so children of different classes may share a name.
    if (!(propertyId == md_property::name) || child == nullptr || child->getClass() == nullptr) return true;
    return validate_unique_text(child, childList(child->getClass()->classGuid()), value, message, allowFix, 5044,
                                [](IMDObject* object) { return object->name(); });
}

// ---- children ----

std::shared_ptr<MDChildren> MDObject::childrenOf(const core::GUID& classId) const {
    // Null means that this object does not take children of the class, while an allowed class
    // without children gives an empty list. addChild and insertChild rely on the difference.
    auto found = data_.children.find(classId);
    return found == data_.children.end() ? nullptr : found->second;
}

// The pointers carry no references and are valid only while the lists hold the children.
std::vector<IMDObject*> MDObject::childList(const core::GUID& classId) const {
    std::vector<IMDObject*> list;
    if (auto children = childrenOf(classId))
        for (const auto& child : *children) list.push_back(child.get());
    return list;
}

int32_t MDObject::childCount(const core::GUID& classId) {
    auto children = childrenOf(classId);
    return children ? static_cast<int32_t>(children->size()) : 0;
}

IMDObject* MDObject::findChild(const core::GUID& classId, const core::GUID& id) {
    if (auto children = childrenOf(classId))
        for (const auto& held : *children)
            if (held->id() == id) return held.get();
    return nullptr;
}

IMDObject* MDObject::child(const core::GUID& classId, int32_t position) {
    auto children = childrenOf(classId);
    if (!children || position < 0 || static_cast<size_t>(position) >= children->size()) return nullptr;
    return (*children)[static_cast<size_t>(position)].get();
}

core::GUID md_class_id_of(IMDObject* object) {
    IMDClass* mdClass = object != nullptr ? object->getClass() : nullptr;
    return mdClass != nullptr ? mdClass->classGuid() : core::GUID{};
}

core::GUID MDObject::classOfThis() { return md_class_id_of(this); }

void MDObject::checkNewChild(IMDObject* child) {
    if (child == static_cast<IMDObject*>(this)) throw core::Exception(core::format_message(message_below_itself, {}));
    // The child's level: the objects from the one its owner link shows up to the top.
    int32_t level = 0;
    // Climbs from the future owner to the top, counting levels and looking for the child among its
    // own future ancestors; finding it there would close a cycle.
    for (IMDObject* up = ownerSeenByChildren(); up != nullptr && level <= md_tree_depth_limit;
         up = owner_of(up), ++level)
        if (up == child) throw core::Exception(core::format_message(message_below_itself, {}));
    // The depth of the child's own subtree counts too: a child landing at level 3 with two levels
    // below it reaches level 5, and that is compared with the limit.
    if (level + levels_below(child, md_tree_depth_limit) > md_tree_depth_limit)
        throw core::Exception(core::format_message(message_tree_too_deep, {md_tree_depth_limit}));
}

void MDObject::addChild(IMDObject* child) {
    auto children = childrenOf(md_class_id_of(child));
    // A null child or one of a class not allowed here is ignored without an error.
    if (!children) return;
    checkNewChild(child);
    // The steps depend on each other: initNew needs the owner link for the name and the default
    // list, and attach registers the id that initNew has just made.
    children->emplace_back(child);
    child->setOwner(data_.ownOwner.get());
    child->initNew();
    attachNewChild(*children, child);
    // Not reached when attaching throws, so a refused child does not mark this object modified.
    data_.modified = true;
}

void MDObject::attachNewChild(MDChildren& list, IMDObject* child) {
    try {
        child->attach();
    } catch (...) {
        // A child that cannot be attached is not one.
        if (auto at = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == child; });
            at != list.end())
            list.erase(at);
        child->setOwner(nullptr);
        throw;
    }
}

// Unlike addChild, keeps the child's id, name and content and leaves the modified mark alone. The
// id may therefore already be in use, in which case attach throws.
void MDObject::insertChild(int32_t position, IMDObject* child) {
    auto children = childrenOf(md_class_id_of(child));
    if (!children) return;
    checkNewChild(child);
    // A negative position or one past the end appends: in a list of three, -1 and 9 both become 3,
    // while 1 stays 1.
    const size_t at = position < 0 ? children->size() : std::min(static_cast<size_t>(position), children->size());
    children->insert(children->begin() + static_cast<std::ptrdiff_t>(at), core::InterfacePtr<IMDObject>(child));
    child->setOwner(data_.ownOwner.get());
    attachNewChild(*children, child);
}

void MDObject::moveChild(const core::GUID& classId, int32_t from, int32_t to) {
    auto children = childrenOf(classId);
    if (!children || from < 0 || to < 0) return;
    const size_t count = children->size();
    if (static_cast<size_t>(from) >= count || static_cast<size_t>(to) >= count) return;
    core::InterfacePtr<IMDObject> moved = (*children)[static_cast<size_t>(from)];
    children->erase(children->begin() + from);
    // `to` is the final index, counted after the removal: moving 0 to 2 in A, B, C, D first leaves
    // B, C, D and then gives B, C, A, D. Both indexes were checked against the full count, so `to`
    // is at most the end of the shortened list.
    children->insert(children->begin() + to, moved);
    data_.modified = true;
}

void MDObject::dropChild(MDChildren& list, size_t position, bool markModified) {
    // Holds the child through the erase below, which may drop the last other reference. The
    // position is not checked here; the callers pass one that is inside the list.
    core::InterfacePtr<IMDObject> child = list[position];
    child->detach();
    child->setOwner(nullptr);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
    if (markModified) data_.modified = true;
}

void MDObject::removeChildById(const core::GUID& classId, const core::GUID& id) {
    auto children = childrenOf(classId);
    if (!children) return;
    // Stops at the first match, because the list has changed by then.
    for (size_t i = 0; i < children->size(); ++i)
        if ((*children)[i]->id() == id) return dropChild(*children, i, true);
}

void MDObject::removeChild(const core::GUID& classId, int32_t position) {
    auto children = childrenOf(classId);
    if (!children || position < 0 || static_cast<size_t>(position) >= children->size()) return;
    dropChild(*children, static_cast<size_t>(position), true);
}

void MDObject::extractChild(MDObjectOut& out, const core::GUID& classId, const core::GUID& id) {
    out = nullptr;
    auto children = childrenOf(classId);
    if (!children) return;
    for (size_t i = 0; i < children->size(); ++i) {
        if (!((*children)[i]->id() == id)) continue;
        // The list's reference goes to the caller.
        core::InterfacePtr<IMDObject> taken = (*children)[i];
        // Taking a child out does not mark this object modified, unlike the two remove methods.
        dropChild(*children, i, false);
        out = std::move(taken);
        return;
    }
}

void MDObject::removeAllChildren() {
    for (const core::GUID& classId : data_.childClasses) {
        auto& children = *data_.children[classId];
        // Iterates over a copy that also keeps the children alive while each is unregistered and
        // then unlinked. The emptied lists stay in place, so children can be added again, and the
        // modified mark is not set.
        for (const auto& child : MDChildren(children)) {
            child->detach();
            child->setOwner(nullptr);
        }
        children.clear();
    }
}

// ---- texts ----

void MDObject::synonym(core::wstring& out, std::string_view languageCode) {
    out.clear();
    if (data_.synonym) data_.synonym->synonym(out, languageCode);
}

void MDObject::presentation(core::wstring& out, std::string_view languageCode) {
    synonym(out, languageCode);
    if (is_blank(out)) out = data_.name;
}

void MDObject::setName(const core::wstring& name) {
    data_.name = name;
    data_.modified = true;
}

void MDObject::setSynonym(std::string_view languageCode, const core::wstring& text) {
    // Edits a copy and stores it as a new object, so whoever still holds the former synonym object
    // keeps its old texts.
    core::BasicLocalString texts = data_.synonym ? data_.synonym->localString() : core::BasicLocalString();
    texts.setString(languageCode, text);
    data_.synonym = core::create_local_str_val(texts);
    data_.modified = true;
}

void MDObject::setSynonymObject(core::ILocalString* synonym) {
    // Held as given, without the copy that setProperty makes, so later changes to that object show
    // here. Null is accepted, and the synonym then reads as empty.
    data_.synonym = core::InterfacePtr<core::ILocalString>(synonym);
    data_.modified = true;
}

void MDObject::setComment(const core::wstring& comment) {
    data_.comment = comment;
    data_.modified = true;
}

core::wstring MDObject::className(int32_t language) {
    return data_.mdClass != nullptr ? data_.mdClass->name(language) : core::wstring();
}

void MDObject::presentation(core::wstring& out, int32_t /*language*/) {
    out.clear();
    core::InterfacePtr<IMDNavigator> navigator = get_metadata_service();
    if (navigator) {
        navigator->presentationIn(out, this, core::wstring());
        return;
    }
    // Without the navigator the synonym for an empty language code is used, or the name if that is
    // blank. The explicit string_view selects the other overload instead of calling this one
    // again.
    presentation(out, std::string_view());
}

// ---- reference values ----

core::Value& make_md_ref(core::Value& out, const core::GUID* id) {
    // Reset first, so that each early return leaves an empty value and not what the caller had in
    // it.
    out = core::Value();
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return out;
    auto factory = process->createObject<IMDObjectRefFactory>(CLSID_MDObjectRefFactory);
    if (!factory) return out;
    core::InterfacePtr<IMDObjectRefValue> reference;
    // A null pointer for the id still makes a reference, one to the null id.
    factory->create(reference, id != nullptr ? *id : core::null_guid);
    out = core::Value(reference.query<core::IValue>());
    return out;
}

// Null means that there is no process or no factory; an empty `items` still goes to the factory.
// Callers have to test the pointer before using the list.
core::InterfacePtr<IMDRefList> make_md_ref_list(const std::vector<core::Value>& items) {
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return nullptr;
    auto factory = process->createObject<IMDObjectRefListFactory>(CLSID_MDObjectRefListFactory);
    if (!factory) return nullptr;
    core::InterfacePtr<IMDRefList> list;
    factory->create(list, std::vector<core::GenericValue>(items.begin(), items.end()));
    return list;
}

}  // namespace korvane

// The navigation service. Searches are walks: children in the order of their classes and within a
// class; the root's registry answers lookups by id.
#include "metadata/classes/md_navigator.h"

#include "globalctx/service_accessors.h"
#include "metadata/core/md_naming.h"
#include "metadata/core/md_object.h"
#include "platform/core/case_fold.h"
#include "platform/core/local_string.h"
#include "platform/core/scom_process.h"
#include "platform/core/text.h"

namespace korvane {

namespace {

// Visits the object, then its children class by class, recursively.
template <class Visit>
void walk_subtree(IMDObject* object, const Visit& visit) {
    // The object is visited even when it has no class, but then its children cannot be listed and
    // the walk ends there. Parents come before their children, and a child is held by a reference
    // until its subtree is done.
    visit(object);
    IMDClass* mdClass = object->getClass();
    if (mdClass == nullptr) return;
    for (int32_t i = 0; i < mdClass->childClassCount(); ++i) {
        const core::GUID classId = mdClass->childClassGuid(i);
        const int32_t count = object->childCount(classId);
        for (int32_t j = 0; j < count; ++j)
            if (core::InterfacePtr<IMDObject> child{object->child(classId, j)}) walk_subtree(child.get(), visit);
    }
}

IMDObject* find_in_subtree(IMDObject* object, const core::GUID& id) {
    IMDObject* found = nullptr;
    // The walk has no early stop, so the test on found keeps the first match in walk order and
    // passes over later ones. The starting object can itself be the answer.
    walk_subtree(object, [&](IMDObject* visited) {
        if (found == nullptr && visited->id() == id) found = visited;
    });
    return found;
}

bool has_name_property(IMDObject* object) {
    IMDClass* mdClass = object->getClass();
    return mdClass != nullptr && mdClass->propertyOrdinal(md_property::name) >= 0;
}

}  // namespace

// Builds the path from the top down, joined by dots. For an attribute Price of a catalog Goods,
// byNames with withKind gives the form Catalog.Goods.Attribute.Price, and without withKind
// Goods.Price. Without byNames each link is a synonym, after the class presentation and a space if
// withKind is set; plural and language then have no effect.
core::wstring& MDNavigator::fullName(core::wstring& out, IMDObject* object, int32_t language, bool byNames,
                                     std::string_view languageCode, bool plural, bool withKind) {
    out.clear();
    if (object == nullptr) return out;
    std::vector<IMDObject*> chain;
    for (IMDObject* link = object; link != nullptr; link = md_parent_of(link)) chain.push_back(link);
    const size_t n = chain.size();
    // chain[0] is the object and chain[n - 1] its topmost parent, so k counts down to start at the
    // top.
    for (size_t k = n; k-- > 0;) {
        IMDObject* item = chain[k];
        // The topmost link is left out of a longer path but kept when it is the object asked for:
        // n is 1 then, and the path is its own name.
        if ((n > 1 && k == n - 1) || !has_name_property(item)) continue;
        if (!out.empty()) out += u'.';
        IMDClass* mdClass = item->getClass();
        if (byNames) {
            if (withKind) {
                out += plural ? mdClass->pluralName(language) : mdClass->name(language);
                out += u'.';
            }
            core::Value name;
            item->getPropertyById(md_property::name, name);
            out += name.toText();
            continue;
        }
        if (withKind) {
            out += mdClass->presentation();
            out += u' ';
        }
        core::wstring text;
        item->synonym(text, languageCode);
        // An empty synonym falls back to the name, so the link still shows in the path.
        out += text.empty() ? item->name() : text;
    }
    return out;
}

core::wstring& MDNavigator::fullNameById(core::wstring& out, IMDObject* scope, const core::GUID& id, int32_t language,
                                         bool byNames, std::string_view languageCode, bool plural, bool withKind) {
    out.clear();
    if (core::is_null(id)) return out;
    IMDObject* object = find_metadata_object(scope, &id);
    if (object == nullptr) return out;
    return fullName(out, object, language, byNames, languageCode, plural, withKind);
}

// Compares names without regard to case and gives the first match in child order. A missing child,
// or one without IMDItem, ends the search with null instead of being passed over. The result
// carries no reference.
IMDObject* MDNavigator::childByName(IMDObject* object, const core::wstring& name, const core::GUID& classId) {
    if (object == nullptr) return nullptr;
    const int32_t count = object->childCount(classId);
    for (int32_t i = 0; i < count; ++i) {
        core::InterfacePtr<IMDObject> child(object->child(classId, i));
        IMDObject* item = nullptr;
        if (!child || child->queryInterface(IID_IMDItem, reinterpret_cast<void**>(&item)) != core::S_OK) return nullptr;
        const bool match = core::compare_nocase(item->name(), name) == 0;
        item->release();
        if (match) return child.get();
    }
    return nullptr;
}

IConfiguration* MDNavigator::rootOf(IMDObject* object) { return md_root_of(object); }

// The position counts only children of classId, so objects of two classes can both have position
// 0. A null child cannot match but keeps its place in the count.
int32_t MDNavigator::childPosition(IMDObject* object, const core::GUID& classId, const core::GUID& id) {
    if (object == nullptr) return -1;
    const int32_t count = object->childCount(classId);
    for (int32_t i = 0; i < count; ++i)
        if (core::InterfacePtr<IMDObject> child(object->child(classId, i)); child && child->id() == id) return i;
    return -1;
}

// Without a root the search stays inside the subtree of scope. Otherwise the roots are asked in
// turn along nextRoot, and the first one that knows the id settles the answer: if its object lies
// outside scope, the result is null and later roots are not asked.
IMDObject* MDNavigator::objectById(IMDObject* scope, const core::GUID& id) {
    if (core::is_null(id) || scope == nullptr) return nullptr;
    IConfiguration* root = get_metadata_root(scope);
    if (root == nullptr) return find_in_subtree(scope, id);
    for (IConfiguration* current = root; current != nullptr; current = current->nextRoot()) {
        core::InterfacePtr<IMDObject> found = current->objectWithId(id);
        if (!found) continue;
        // The tree keeps the object; the answer carries no reference.
        if (core::query_interface<IConfiguration>(scope)) return found.get();
        IMDObject* s = scope;
        IMDClass* scopeClass = scope->getClass();
        // For a scope of the configuration_part category the parent becomes the bound, so objects
        // beside the part are found too.
        if (scopeClass != nullptr && scopeClass->hasCategory(md_category::configuration_part))
            if (IMDObject* parent = md_parent_of(scope)) s = parent;
        // Goes up from the found object, itself included, so scope can be found by its own id.
        for (IMDObject* link = found.get(); link != nullptr; link = md_parent_of(link))
            if (link == s) return found.get();
        return nullptr;
    }
    return nullptr;
}

// An empty set means no filter. For an object listing A and B and a set of A alone, the answer is
// true without all, settled at A, and false with all, settled at B. When no entry settles it, all
// itself is returned, so an empty list passes only with all.
bool MDNavigator::inSubsystems(IMDObject* object, const std::set<core::GUID>& subsystems, bool all) {
    if (subsystems.empty()) return true;
    IConfiguration* root = get_metadata_root(object);
    if (root == nullptr || object == nullptr) return false;
    const core::GUID rootId = root->id();
    IMDClass* mdClass = object->getClass();
    // An object whose class has no subsystems property is judged by its place: a direct child of
    // the root belongs when the set holds the root's id, while a deeper object or one without a
    // parent passes.
    if (mdClass == nullptr || mdClass->propertyOrdinal(md_property::subsystems) < 0) {
        IMDObject* parent = md_parent_of(object);
        if (parent != nullptr && parent->id() == rootId) return subsystems.count(rootId) != 0;
        return true;
    }
    core::Value value;
    object->getPropertyById(md_property::subsystems, value);
    auto list = value.getObject<IMDRefList>();
    const int32_t count = list ? list->count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        auto reference = list->itemAt(i).getObject<IMDContentItem>();
        const bool member = reference && subsystems.count(reference->attributeId()) != 0;
        if (all && !member) return false;
        if (!all && member) return true;
    }
    return all;
}

// properties maps a class id to the property ids to look at, each holding either a list of
// references or a single one. Children are searched even when the object's own class has no entry.
// out is not cleared, so results of several calls add up, and several matches in one object leave
// one id.
void MDNavigator::collectReferrers(IMDObject* object, std::set<core::GUID>& out, const core::GUID& target,
                                   const std::map<core::GUID, std::vector<core::GUID>>& properties) {
    if (object == nullptr) return;
    IMDClass* mdClass = object->getClass();
    if (mdClass == nullptr) return;
    auto listed = properties.find(mdClass->classGuid());
    if (listed != properties.end())
        for (const core::GUID& propertyId : listed->second) {
            core::Value value;
            object->getPropertyById(propertyId, value);
            if (auto list = value.getObject<IMDRefList>()) {
                for (uint32_t i = 0; i < list->count(); ++i)
                    if (auto reference = list->itemAt(i).getObject<IMDContentItem>();
                        reference && reference->attributeId() == target)
                        out.insert(object->id());
            } else if (auto reference = value.getObject<IMDContentItem>();
                       reference && reference->attributeId() == target) {
                out.insert(object->id());
            }
        }
    for (int32_t i = 0; i < mdClass->childClassCount(); ++i) {
        const core::GUID classId = mdClass->childClassGuid(i);
        const int32_t count = object->childCount(classId);
        for (int32_t j = 0; j < count; ++j)
            if (core::InterfacePtr<IMDObject> child{object->child(classId, j)})
                collectReferrers(child.get(), out, target, properties);
    }
}

core::InterfacePtr<core::IUnknown>& MDNavigator::createScriptObject(core::InterfacePtr<core::IUnknown>& out,
                                                                    core::IUnknown* context, IMDObject* object) {
    out = nullptr;
    // The metadata class may name its own script class through secondGuid; a null id there, or no
    // object, leads to the generic one.
    core::GUID classId =
        object != nullptr && object->getClass() != nullptr ? object->getClass()->secondGuid() : core::GUID{};
    if (core::is_null(classId)) classId = CLSID_MDScriptObject;
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return out;
    auto created = process->createObject<core::IUnknown>(classId);
    auto bind = core::query_interface<IMDScriptObjectBind>(created.get());
    if (!bind) return out;  // a class that cannot be made or bound gives no script object
    bind->bind(context, object);
    return out = created;
}

core::wstring& MDNavigator::kindText(core::wstring& out, const int32_t* code) {
    out = code != nullptr ? name_check_text(*code) : core::wstring();
    return out;
}

void MDNavigator::objectsOfClass(std::vector<IMDObject*>& out, IMDObject* object, const core::GUID& classId) {
    out.clear();
    if (object == nullptr) return;
    // The starting object is included when its class matches. The pointers put in out carry no
    // references, so they are valid only while the tree keeps the objects.
    walk_subtree(object, [&](IMDObject* visited) {
        IMDClass* mdClass = visited->getClass();
        if (mdClass != nullptr && mdClass->classGuid() == classId) out.push_back(visited);
    });
}

core::wstring& MDNavigator::presentationIn(core::wstring& out, IMDObject* object, const core::wstring& languageCode) {
    out.clear();
    if (object == nullptr) return out;
    std::string code = core::narrow(languageCode);
    // Only an empty languageCode asks for the configuration's default language; a given code is
    // used without checking that such a language exists.
    if (languageCode.empty()) {
        // Without a root or a default language the empty code stays.
        if (IConfiguration* root = get_metadata_root(object)) {
            const core::GUID languageId = root->defaultLanguageId();
            IMDObject* language = find_metadata_object(md_object_of(root), &languageId);
            core::wstring text;
            if (auto languageObject = core::query_interface<ILanguageObject>(language))
                code = core::narrow(languageObject->languageCode(text));
        }
    }
    IMDObject* item = nullptr;
    if (object->queryInterface(IID_IMDItem, reinterpret_cast<void**>(&item)) != core::S_OK) return out;
    item->presentation(out, code);
    item->release();
    return out;
}

}  // namespace korvane

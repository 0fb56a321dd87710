// The metadata link index: walks of a configuration along the BasedOn lists of the classes of the
// BasedOnHolder category, their caches, and the users of an object among the top-level objects of
// IdSetSource classes. What walks cannot resolve contributes nothing.
#include "metadata/classes/md_link_index.h"

#include "globalctx/service_accessors.h"
#include "interfaces/md_service.h"

namespace korvane {

namespace {

using Objects = MDLinkIndex::Objects;
using LinkMap = MDLinkIndex::LinkMap;
using IdSet = std::set<core::GUID>;

// Two interface pointers to one object may differ, while COM requires a query for IUnknown to give
// the same pointer each time, so these results can be compared to tell whether two pointers mean
// one object.
core::InterfacePtr<core::IUnknown> identity_of(IMDObject* object) {
    return core::query_interface<core::IUnknown>(object);
}

IMDObject* root_object_of(IMDObject* object) { return md_object_of(get_metadata_root(object)); }

// The objects the object's BasedOn names, in list order; ids that find nothing are skipped.
void resolve_based_on(IMDObject* object, IMDObject* root, IdSet& ids, Objects& out) {
    core::Value value;
    object->getPropertyById(md_property::based_on, value);
    auto list = value.getObject<IMDRefList>();
    if (!list) return;
    const int32_t count = list->count();
    // out keeps the order and repeats of the list, while ids takes an id once: a list of A, X, A
    // with X not found gives A, A in out and A in ids.
    for (int32_t i = 0; i < count; ++i) {
        auto reference = list->itemAt(i).getObject<IMDContentItem>();
        if (!reference) continue;
        const core::GUID id = reference->attributeId();
        IMDObject* found = find_metadata_object(root, &id);
        if (found == nullptr) continue;
        out.emplace_back(found);
        ids.insert(id);
    }
}

bool has_category(IMDObject* object, const core::GUID& category) {
    IMDClass* mdClass = object->getClass();
    return mdClass != nullptr && mdClass->hasCategory(category);
}

// Goes down from parent, making an entry for a holder only if it names at least one found object;
// parent itself is not tested. ids gathers the named objects, not the holders, and so serves
// rebuild as the work list for the inverse map.
void forward_scan(IMDObject* parent, IMDObject* root, IdSet& ids, LinkMap& forward) {
    IMDClass* mdClass = parent->getClass();
    if (mdClass == nullptr) return;
    const int32_t classCount = mdClass->childClassCount();
    for (int32_t c = 0; c < classCount; ++c) {
        const core::GUID classId = mdClass->childClassGuid(c);
        const int32_t count = parent->childCount(classId);
        for (int32_t i = 0; i < count; ++i) {
            core::InterfacePtr<IMDObject> child(parent->child(classId, i));
            if (!child) continue;
            if (has_category(child.get(), md_category::based_on_holder)) {
                Objects list;
                resolve_based_on(child.get(), root, ids, list);
                if (!list.empty()) forward.emplace(child->id(), std::move(list));
            }
            // Done whatever the child's category, since a holder may sit below an object that is
            // not one.
            forward_scan(child.get(), root, ids, forward);
        }
    }
}

// Turns the links round: with B naming A, and C naming A and D, a lookup of A gives B and C, and
// one of D gives C. A holder is added once even if it names id twice. The order of out follows the
// hash map, so it is unspecified.
void inverse_lookup(const core::GUID& id, IMDObject* root, const LinkMap& forward, Objects& out) {
    for (const auto& [key, list] : forward) {
        bool names = false;
        for (const auto& element : list) names = names || element->id() == id;
        if (!names) continue;
        if (IMDObject* found = find_metadata_object(root, &key)) out.emplace_back(found);
    }
}

// The cached list for the id as the out vector's new contents; untouched when there is none.
void answer_from(const LinkMap& cache, const core::GUID& id, Objects& out) {
    auto found = cache.find(id);
    if (found != cache.end()) out = found->second;
}

}  // namespace

// The callers already hold lock_, which is not recursive, so this must not take it.
bool MDLinkIndex::cachedFor(IMDObject* object) {
    if (!cachedRoot_) return false;
    IMDObject* root = root_object_of(object);
    return root != nullptr && identity_of(root) == identity_of(cachedRoot_.get());
}

void MDLinkIndex::rebuild(IMDObject* root) {
    // A root whose last reference the cache holds ends after the lock (its end takes the locks
    // of its rights catalogue and storage).
    core::InterfacePtr<IMDObject> previous;
    std::lock_guard<std::mutex> guard(lock_);
    previous = std::move(cachedRoot_);  // invalid while building
    if (root == nullptr) return;
    core::InterfacePtr<IMDObject> keep(root);
    IdSet ids;
    forward_scan(root, root, ids, forward_);
    for (const core::GUID& id : ids) {
        if (inverse_.count(id) != 0) continue;
        Objects users;
        inverse_lookup(id, root, forward_, users);
        if (!users.empty()) inverse_.emplace(id, std::move(users));
    }
    // Set last, so a build that ends in an exception leaves the cache invalid and later questions
    // are answered by walks.
    cachedRoot_ = keep;
}

void MDLinkIndex::clear() {
    // Declared before the guard so that it is destroyed after it: a last release of the root then
    // happens with lock_ free.
    core::InterfacePtr<IMDObject> previous;
    std::lock_guard<std::mutex> guard(lock_);
    inverse_.clear();
    forward_.clear();
    previous = std::move(cachedRoot_);
}

void MDLinkIndex::basedOnThis(IMDObject* object, Objects& out) {
    std::lock_guard<std::mutex> guard(lock_);
    if (object == nullptr) return;
    if (cachedFor(object)) return answer_from(inverse_, object->id(), out);
    // Without a cache the whole configuration is scanned, because the users of an object are known
    // only from their own lists. The maps are local, so the members stay as they were.
    IMDObject* root = root_object_of(object);
    if (root == nullptr) return;
    IdSet ids;
    LinkMap forward;
    forward_scan(root, root, ids, forward);
    inverse_lookup(object->id(), root, forward, out);
}

void MDLinkIndex::basedOnList(IMDObject* object, Objects& out) {
    std::lock_guard<std::mutex> guard(lock_);
    if (object == nullptr) return;
    if (cachedFor(object)) return answer_from(forward_, object->id(), out);
    IMDObject* root = root_object_of(object);
    if (root == nullptr) return;
    // Only the object's own list is needed, so there is no scan, and ids is dropped. A walk
    // appends to out while a cached answer replaces it; pass an empty vector to get the same
    // result either way.
    IdSet ids;
    resolve_based_on(object, root, ids, out);
}

void MDLinkIndex::usersOf(IMDObject* object, Objects& out) {
    std::lock_guard<std::mutex> guard(lock_);
    if (object == nullptr) return;
    IMDObject* root = root_object_of(object);
    IMDService* service = current_metadata_registry();
    if (root == nullptr || service == nullptr || root->getClass() == nullptr) return;
    const core::GUID id = object->id();
    IMDClass* rootClass = root->getClass();
    // Looks only at direct children of the root and does not use the caches. The category is
    // tested on the class first, so objects of other classes are not fetched.
    for (int32_t c = 0; c < rootClass->childClassCount(); ++c) {
        const core::GUID classId = rootClass->childClassGuid(c);
        IMDClass* childClass = service->findClass(classId);
        if (childClass == nullptr || !childClass->hasCategory(md_category::id_set_source)) continue;
        const int32_t count = root->childCount(classId);
        for (int32_t i = 0; i < count; ++i) {
            core::InterfacePtr<IMDObject> user(root->child(classId, i));
            auto source = core::query_interface<IMDIdSetSource>(user.get());
            if (!source) continue;  // a class of the category whose object gives no set
            IdSet used;
            source->collectIds(used);
            if (used.count(id) != 0) out.push_back(user);
        }
    }
}

}  // namespace korvane

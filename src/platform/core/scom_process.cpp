// The process registry: classes, names, categories, service instances and types.
#include "platform/core/scom_process.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/core/case_fold.h"
#include "platform/core/language.h"

namespace core {

namespace {

// Holds the component registry of a process: one State behind a mutex maps class ids to creators,
// names, categories and service instances, with separate tables for type objects and type names.
// Creation looks an entry up under the lock, copies out the creator or factory and calls it
// unlocked, since that call may come back into the process. A service is made on the first request
// for its category, aggregated by the process, and shared by later requests. Revoking takes the
// instance out of the tables under the lock, then either drops it after unlocking or parks it as
// retired until releaseServices().
struct ClassEntry {
    GUID classId;
    const SCOM_ClassRecord* record = nullptr;  // null for a type registered as a class
    InterfacePtr<IClassFactory> factory;
    std::vector<wstring> names;
    std::vector<GUID> categories;
};

// `inner` stays empty until the category is first asked for. `creating` is true while the
// construction runs, which lets createService tell a nested request for the same category from a
// first one.
struct ServiceEntry {
    GUID classId;
    InterfacePtr<IUnknown> inner;
    bool creating = false;
};

// The list ends at a null pointer, and empty strings in it are skipped: {u"A", u"", u"B", nullptr}
// gives two names.
std::vector<wstring> names_of(const SCOM_ClassRecord& record) {
    std::vector<wstring> names;
    if (record.className == nullptr) return names;
    const char16_t* const* list = record.className();
    for (; list != nullptr && *list != nullptr; ++list)
        if (**list != u'\0') names.emplace_back(*list);
    return names;
}

void add_unique(std::vector<GUID>& list, const GUID& id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

// The map ends at an entry of type 0, and entries of types other than category_implemented are
// passed over. The service category is added last, once, even when the map names it too.
std::vector<GUID> categories_of(const SCOM_ClassRecord& record) {
    std::vector<GUID> categories;
    if (record.categoryMap != nullptr) {
        for (const CategoryMapEntry* e = record.categoryMap(); e != nullptr && e->type != 0; ++e)
            if (e->type == category_implemented && e->category != nullptr) add_unique(categories, *e->category);
    }
    if (record.category != nullptr) add_unique(categories, *record.category);
    return categories;
}

}  // namespace

struct SCOM_Process::State {
    // Not recursive: code that holds it must not call a method that locks it again, nor run a
    // creator or a release that may do so.
    mutable std::mutex mutex;              // guards every table below
    // Taken before `mutex`, not while holding it, or two threads could block each other. It is
    // recursive because a service under construction may ask for another service on the same
    // thread.
    std::recursive_mutex serviceCreation;  // one service comes into being at a time
    // Numbers are not reused, so a class that is revoked and registered again moves to the end of
    // the registration order.
    uint64_t nextSequence = 1;
    std::map<uint64_t, ClassEntry> classes;  // by registration sequence
    std::unordered_map<GUID, uint64_t, GuidHash> sequenceOf;
    std::unordered_map<wstring, GUID, NoCaseHash, NoCaseEqual> classByName;
    std::unordered_map<GUID, ServiceEntry, GuidHash> services;  // by category
    // Lists just the categories whose entry in `services` holds an instance; both are changed
    // together, and releaseServices() relies on it when it looks each one up with at().
    std::vector<GUID> serviceOrder;                             // categories, in creation order
    std::vector<InterfacePtr<IUnknown>> retired;                // instances of retired classes, oldest first
    std::unordered_map<GUID, InterfacePtr<IClassFactory>, GuidHash> typeFactories;
    std::unordered_map<wstring, GUID, NoCaseHash, NoCaseEqual> typeByName;

    // The caller must hold `mutex`, and the pointer is good only while it does. The lookup by
    // sequence cannot miss as long as `classes` and `sequenceOf` are changed together.
    const ClassEntry* find(const GUID& classId) const {
        auto it = sequenceOf.find(classId);
        return it == sequenceOf.end() ? nullptr : &classes.at(it->second);
    }
};

SCOM_Process::SCOM_Process() : state_(std::make_unique<State>()) {}

SCOM_Process::~SCOM_Process() = default;

InterfacePtr<SCOM_Process> SCOM_Process::create() {
    SCOM_Process* process = new SCOM_Process();
    process->ownAddRef();
    return InterfacePtr<SCOM_Process>::adopt(process);
}

void SCOM_Process::finalRelease() { releaseServices(); }

HRESULT SCOM_Process::queryInterface(const GUID& riid, void** out) {
    HRESULT hr = ownQueryInterface(riid, out);
    if (hr != E_NOINTERFACE) return hr;
    // The id serves both as the category to look up and as the interface to ask for. Only
    // E_NOINTERFACE leads here, so other results of the process's own lookup are returned as they
    // are.
    return queryService(riid, riid, out);
}

// --- classes ---

HRESULT SCOM_Process::registerClass(const SCOM_ClassRecord& record) {
    if (record.classId == nullptr || record.createInstance == nullptr) return E_INVALIDARG;
    ClassEntry entry{*record.classId, &record, {}, names_of(record), categories_of(record)};
    std::lock_guard lock(state_->mutex);
    // Checked before the other tables are touched, so a refused registration leaves no names or
    // service category behind.
    if (state_->sequenceOf.count(entry.classId) != 0) return S_FALSE;
    // emplace keeps an existing entry, so a name that belongs to another class stays with that
    // class.
    for (const wstring& name : entry.names) state_->classByName.emplace(name, entry.classId);
    if (record.category != nullptr) state_->services.emplace(*record.category, ServiceEntry{entry.classId, {}, false});
    uint64_t sequence = state_->nextSequence++;
    state_->sequenceOf.emplace(entry.classId, sequence);
    // The entry is moved away here, so its id and names have to be used before this line.
    state_->classes.emplace(sequence, std::move(entry));
    return S_OK;
}

// The caller must hold the mutex. Instances are handed over in `released` instead of being let go
// here, because their destructors may call back into the process.
void SCOM_Process::dropServiceOf(const GUID& classId, std::vector<InterfacePtr<IUnknown>>& released) {
    for (auto it = state_->services.begin(); it != state_->services.end();) {
        if (!(it->second.classId == classId)) {
            ++it;
            continue;
        }
        if (it->second.inner) released.push_back(std::move(it->second.inner));
        auto& order = state_->serviceOrder;
        // Must come before the erase below, which destroys the key that `it->first` refers to.
        order.erase(std::remove(order.begin(), order.end(), it->first), order.end());
        it = state_->services.erase(it);
    }
}

HRESULT SCOM_Process::revokeClass(const GUID& classId) { return revoke(classId, false); }

HRESULT SCOM_Process::revoke(const GUID& classId, bool retireService) {
    // Service references count on the process, so letting an instance go could otherwise drop the
    // last one and destroy this object in the middle of the method.
    InterfacePtr<SCOM_Process> keepAlive(this);
    std::vector<InterfacePtr<IUnknown>> released;
    // Declared outside the locked block so that the factory, like the instances, is released after
    // the mutex is free.
    InterfacePtr<IClassFactory> factory;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->sequenceOf.find(classId);
        if (it == state_->sequenceOf.end()) return S_FALSE;
        ClassEntry& entry = state_->classes.at(it->second);
        for (const wstring& name : entry.names) {
            auto named = state_->classByName.find(name);
            // The class may have listed a name that another class already owned; comparing the id
            // keeps that owner's entry.
            if (named != state_->classByName.end() && named->second == classId) state_->classByName.erase(named);
        }
        factory = std::move(entry.factory);
        dropServiceOf(classId, released);
        if (retireService) {
            for (auto& instance : released) state_->retired.push_back(std::move(instance));
            released.clear();
        }
        // `entry` refers into this node, so it must not be used after this line, and `it` is still
        // needed here to give the sequence.
        state_->classes.erase(it->second);
        state_->sequenceOf.erase(it);
    }
    // Released outside the lock: a service's destructor may call back into the process.
    while (!released.empty()) released.pop_back();
    return S_OK;
}

HRESULT SCOM_Process::revokeClassRecord(const SCOM_ClassRecord& record) {
    if (record.classId == nullptr) return E_INVALIDARG;
    // An unknown class and a type registered as a class both give null here, which differs from
    // &record, so they end in S_FALSE as well.
    if (classRecord(*record.classId) != &record) return S_FALSE;
    return revoke(*record.classId, false);
}

HRESULT SCOM_Process::retireClassRecord(const SCOM_ClassRecord& record) {
    if (record.classId == nullptr) return E_INVALIDARG;
    if (classRecord(*record.classId) != &record) return S_FALSE;
    return revoke(*record.classId, true);
}

bool SCOM_Process::isRegistered(const GUID& classId) const {
    std::lock_guard lock(state_->mutex);
    return state_->find(classId) != nullptr;
}

const SCOM_ClassRecord* SCOM_Process::classRecord(const GUID& classId) const {
    std::lock_guard lock(state_->mutex);
    const ClassEntry* entry = state_->find(classId);
    return entry == nullptr ? nullptr : entry->record;
}

std::vector<GUID> SCOM_Process::registeredClasses() const {
    std::lock_guard lock(state_->mutex);
    std::vector<GUID> result;
    // The map is keyed by sequence, so walking it yields registration order without sorting.
    for (const auto& [sequence, entry] : state_->classes) result.push_back(entry.classId);
    return result;
}

std::vector<wstring> SCOM_Process::classNames(const GUID& classId) const {
    std::lock_guard lock(state_->mutex);
    const ClassEntry* entry = state_->find(classId);
    return entry == nullptr ? std::vector<wstring>{} : entry->names;
}

bool SCOM_Process::findClassByName(const wstring& name, GUID& classId) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->classByName.find(name);
    if (it == state_->classByName.end()) return false;
    classId = it->second;
    return true;
}

std::vector<GUID> SCOM_Process::classesOfCategory(const GUID& category) const {
    std::lock_guard lock(state_->mutex);
    std::vector<GUID> result;
    for (const auto& [sequence, entry] : state_->classes)
        if (std::find(entry.categories.begin(), entry.categories.end(), category) != entry.categories.end())
            result.push_back(entry.classId);
    return result;
}

// --- creation ---

HRESULT SCOM_Process::createObject(const GUID& classId, IUnknown* outer, const GUID& riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    InstanceCreator creator = nullptr;
    InterfacePtr<IClassFactory> factory;
    {
        std::lock_guard lock(state_->mutex);
        const ClassEntry* entry = state_->find(classId);
        if (entry == nullptr) return REGDB_E_CLASSNOTREG;
        if (entry->record != nullptr) creator = entry->record->createInstance;
        else factory = entry->factory;
    }
    // The creator runs unlocked: constructing an object may create others through the process.
    if (creator != nullptr) return creator(outer, riid, out);
    // An entry without a record comes from registerType, which refuses a null factory.
    assert(factory);
    return factory->createInstance(outer, riid, out);
}

InterfacePtr<IUnknown> SCOM_Process::createAggregated(const GUID& classId, IUnknown* outer) {
    InterfacePtr<IUnknown> inner;
    if (outer == nullptr) return inner;
    // The result code is dropped because a failure shows as an empty `inner`. An aggregated object
    // is asked for IUnknown, as COM requires, so that the outer object gets the non-delegating
    // one.
    createObject(classId, outer, IUnknown::iid, inner.putVoid());
    return inner;
}

HRESULT SCOM_Process::createObjectByName(const wstring& name, IUnknown* outer, const GUID& riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    GUID classId;
    if (!findClassByName(name, classId)) return REGDB_E_CLASSNOTREG;
    // The lock is not held between the two lookups; a class revoked in between gives
    // REGDB_E_CLASSNOTREG from here.
    return createObject(classId, outer, riid, out);
}

HRESULT SCOM_Process::getClassObject(const GUID& classId, const GUID& riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    const SCOM_ClassRecord* record = nullptr;
    InterfacePtr<IClassFactory> factory;
    {
        std::lock_guard lock(state_->mutex);
        const ClassEntry* entry = state_->find(classId);
        if (entry == nullptr) return REGDB_E_CLASSNOTREG;
        record = entry->record;
        factory = entry->factory;
    }
    // A type registered as a class already has a factory, which acts as its class object. For a
    // record, its own getClassObject is preferred and create_class_object is the fallback.
    if (record == nullptr) return factory->queryInterface(riid, out);
    ClassObjectCreator make = record->getClassObject != nullptr ? record->getClassObject : &create_class_object;
    return make(record->createInstance, riid, out);
}

// --- services ---

HRESULT SCOM_Process::createService(const GUID& category, InterfacePtr<IUnknown>& inner) {
    // A second thread asking at the same time waits here, then finds the finished instance below
    // and shares it.
    std::lock_guard creation(state_->serviceCreation);
    GUID classId;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->services.find(category);
        if (it == state_->services.end()) return E_NOINTERFACE;
        if (it->second.inner) {
            inner = it->second.inner;
            return S_OK;
        }
        // The service's own construction asked for itself: there is no instance to give yet.
        if (it->second.creating) return E_FAIL;
        it->second.creating = true;
        classId = it->second.classId;
    }
    InterfacePtr<IUnknown> created;
    // Runs without `mutex` but with `serviceCreation` held. The process is the outer object, so
    // what comes back is the inner unknown that the registry keeps.
    HRESULT hr = createObject(classId, static_cast<IUnknown*>(this), IUnknown::iid, created.putVoid());
    // Declared after `created`, so on the early returns below the mutex is unlocked before an
    // unwanted instance is released.
    std::lock_guard lock(state_->mutex);
    auto it = state_->services.find(category);
    // The category has to be looked up afresh: while the mutex was free the class may have been
    // revoked, and another class may have taken the category.
    bool stillRegistered = it != state_->services.end() && it->second.classId == classId;
    if (stillRegistered) it->second.creating = false;
    if (failed(hr)) return hr;
    if (!stillRegistered) return E_NOINTERFACE;  // revoked meanwhile; `created` goes with us
    it->second.inner = created;
    state_->serviceOrder.push_back(category);
    inner = std::move(created);
    return S_OK;
}

HRESULT SCOM_Process::queryService(const GUID& category, const GUID& riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    InterfacePtr<IUnknown> inner;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->services.find(category);
        if (it == state_->services.end()) return E_NOINTERFACE;
        // The copy holds a reference, so the instance outlives a revoke on another thread until
        // the query below is done.
        inner = it->second.inner;
    }
    if (!inner) {
        HRESULT hr = createService(category, inner);
        if (failed(hr)) return hr;
    }
    return inner->queryInterface(riid, out);
}

bool SCOM_Process::hasServiceInstance(const GUID& category) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->services.find(category);
    // Only looks; unlike queryService it does not bring the service into being.
    return it != state_->services.end() && it->second.inner;
}

void SCOM_Process::releaseServices() {
    InterfacePtr<SCOM_Process> keepAlive(this);
    std::vector<InterfacePtr<IUnknown>> released;
    {
        std::lock_guard lock(state_->mutex);
        // The retired instances go last (they were made before the living ones).
        for (auto& instance : state_->retired) released.push_back(std::move(instance));
        state_->retired.clear();
        // With one retired instance R and services A then B, `released` becomes R, A, B, and
        // popping from the back lets go of B, A, R. The entries stay in `services`, so a later
        // request creates a new instance.
        for (const GUID& category : state_->serviceOrder)
            released.push_back(std::move(state_->services.at(category).inner));
        state_->serviceOrder.clear();
    }
    while (!released.empty()) released.pop_back();
}

// --- language ---

int SCOM_Process::currentLanguage() const { return current_language(); }

void SCOM_Process::setCurrentLanguage(int language) { set_current_language(language); }

// --- types ---

HRESULT SCOM_Process::registerType(const GUID& typeId, IClassFactory* factory, bool typeObject,
                                   const std::vector<GUID>& categories) {
    if (factory == nullptr) return E_POINTER;
    InterfacePtr<IClassFactory> held(factory);
    std::lock_guard lock(state_->mutex);
    // Type objects and classes have separate tables, so one id may be registered once in each.
    if (typeObject) return state_->typeFactories.emplace(typeId, std::move(held)).second ? S_OK : S_FALSE;
    if (state_->sequenceOf.count(typeId) != 0) return S_FALSE;
    uint64_t sequence = state_->nextSequence++;
    state_->sequenceOf.emplace(typeId, sequence);
    // No names and no service entry are made, so such a class is found by id or category but not
    // by name.
    state_->classes.emplace(sequence, ClassEntry{typeId, nullptr, std::move(held), {}, categories});
    return S_OK;
}

HRESULT SCOM_Process::revokeType(const GUID& typeId) {
    // Both factories are declared outside the locked block, so their release, which may run
    // unknown code, happens after unlocking.
    InterfacePtr<IClassFactory> typeFactory;
    InterfacePtr<IClassFactory> classFactory;
    {
        std::lock_guard lock(state_->mutex);
        auto type = state_->typeFactories.find(typeId);
        if (type != state_->typeFactories.end()) {
            typeFactory = std::move(type->second);
            state_->typeFactories.erase(type);
        }
        auto it = state_->sequenceOf.find(typeId);
        // Only an entry made by registerType has a null record; a class registered with a record
        // under the same id is left alone.
        if (it != state_->sequenceOf.end() && state_->classes.at(it->second).record == nullptr) {
            classFactory = std::move(state_->classes.at(it->second).factory);
            state_->classes.erase(it->second);
            state_->sequenceOf.erase(it);
        }
    }
    return typeFactory || classFactory ? S_OK : S_FALSE;
}

HRESULT SCOM_Process::registerTypeName(const GUID& typeId, const wstring& name) {
    if (name.empty()) return E_INVALIDARG;
    std::lock_guard lock(state_->mutex);
    // The id is not checked against the type tables, so a name may be registered before its type.
    // A name already taken keeps its first id.
    return state_->typeByName.emplace(name, typeId).second ? S_OK : S_FALSE;
}

HRESULT SCOM_Process::revokeTypeName(const wstring& name) {
    std::lock_guard lock(state_->mutex);
    return state_->typeByName.erase(name) != 0 ? S_OK : S_FALSE;
}

bool SCOM_Process::findTypeByName(const wstring& name, GUID& typeId) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->typeByName.find(name);
    if (it == state_->typeByName.end()) return false;
    typeId = it->second;
    return true;
}

HRESULT SCOM_Process::createTypeObject(const GUID& typeId, const GUID& riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    InterfacePtr<IClassFactory> factory;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->typeFactories.find(typeId);
        if (it == state_->typeFactories.end()) return REGDB_E_CLASSNOTREG;
        // The copied pointer keeps the factory alive through the call below even if revokeType
        // removes it meanwhile.
        factory = it->second;
    }
    return factory->createInstance(nullptr, riid, out);
}

// --- the current process ---

namespace {
std::mutex g_current_mutex;
SCOM_Process* g_current = nullptr;
}  // namespace

SCOM_Process* current_process() {
    std::lock_guard lock(g_current_mutex);
    return g_current;
}

void set_current_process(SCOM_Process* process) {
    // Taken before the old reference is dropped, so setting the process that is already current
    // does not destroy it: the count goes up by one and back down.
    if (process != nullptr) process->addRef();
    SCOM_Process* previous;
    {
        std::lock_guard lock(g_current_mutex);
        previous = g_current;
        g_current = process;
    }
    // Done after unlocking: the last release runs the destructors of services, and one that calls
    // current_process() would block on a mutex this thread still held.
    if (previous != nullptr) previous->release();
}

}  // namespace core

// SCOM_Process: the process object of the component model, and core::current_process().
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/class_factory.h"
#include "platform/core/class_record.h"
#include "platform/core/object.h"
#include "platform/core/wstring.h"

namespace core {

// Keeps the registered classes (by class id, in registration order, and by name, compared without
// regard to case), the categories
// they take part in, the single instance of each process-wide service, the registered types, and
// answers the current language. Every operation may be called from any thread.
//
// A service is a class whose record carries a category: asking the process (queryInterface) for
// that category id creates the service once, as the inner part of an aggregate whose outer object
// is the process, and answers the service's interface of that id. References handed out that way
// count on the process. Revoking the class, releaseServices() or the end of the process release
// the instance (retiring the class leaves it to the latter two); callers must have released what
// they took from it by then.
class SCOM_Process final : public Implements<IUnknown> {
public:
    // A new process with no classes (one reference, owned by the result).
    static InterfacePtr<SCOM_Process> create();

    HRESULT queryInterface(const GUID& riid, void** out) override;

    // --- classes ---
    // S_OK; S_FALSE when the class id is taken already (the first registration stays, and so does
    // the first owner of a name or a service category); E_INVALIDARG for a record without class
    // id or creator.
    HRESULT registerClass(const SCOM_ClassRecord& record);
    // Removes the class with its names, categories and service instance; S_FALSE when unknown.
    HRESULT revokeClass(const GUID& classId);
    // Revokes only when `record` is the registration in force (a module revoking its own list).
    HRESULT revokeClassRecord(const SCOM_ClassRecord& record);
    // The same, but an instance of the class's service that exists is not released: references
    // to it count on the process and may still be held (a revoke does not end their holders'
    // use). Its category no longer answers it; it stays until releaseServices() or the end of
    // the process.
    HRESULT retireClassRecord(const SCOM_ClassRecord& record);

    bool isRegistered(const GUID& classId) const;
    const SCOM_ClassRecord* classRecord(const GUID& classId) const;
    std::vector<GUID> registeredClasses() const;  // in registration order
    std::vector<wstring> classNames(const GUID& classId) const;
    bool findClassByName(const wstring& name, GUID& classId) const;
    // The classes that take part in `category` (category map or service category), in
    // registration order.
    std::vector<GUID> classesOfCategory(const GUID& category) const;

    // --- creation ---
    // The creator protocol; REGDB_E_CLASSNOTREG (out null) for a class that is not registered.
    HRESULT createObject(const GUID& classId, IUnknown* outer, const GUID& riid, void** out);
    HRESULT createObject(const GUID& classId, const GUID& riid, void** out) {
        return createObject(classId, nullptr, riid, out);
    }
    template <class I>
    InterfacePtr<I> createObject(const GUID& classId) {
        InterfacePtr<I> result;
        createObject(classId, nullptr, I::iid, result.putVoid());
        return result;
    }
    // The inner (non-delegating) unknown of a new instance aggregated by `outer`; null on failure.
    InterfacePtr<IUnknown> createAggregated(const GUID& classId, IUnknown* outer);
    HRESULT createObjectByName(const wstring& name, IUnknown* outer, const GUID& riid, void** out);
    HRESULT getClassObject(const GUID& classId, const GUID& riid, void** out);

    // --- services ---
    // Same as queryInterface with a category id, without the process's own interfaces.
    HRESULT queryService(const GUID& category, const GUID& riid, void** out);
    bool hasServiceInstance(const GUID& category) const;
    // Releases every service instance, the newest first (the host does this before it lets go of
    // the process, so that services holding each other's interfaces do not keep it alive).
    void releaseServices();

    // --- language: 0 English, 1 Russian ---
    int currentLanguage() const;
    void setCurrentLanguage(int language);

    // --- types ---
    // typeObject true: `factory` makes the type object of `typeId` (createTypeObject); false: the
    // id becomes creatable as a class through `factory`, taking part in `categories` (as a class
    // record's category map would, e.g. CATID_PersistentValueClass for a value class a stored value
    // may name). S_FALSE when the id is taken already.
    HRESULT registerType(const GUID& typeId, IClassFactory* factory, bool typeObject,
                         const std::vector<GUID>& categories = {});
    HRESULT revokeType(const GUID& typeId);
    HRESULT registerTypeName(const GUID& typeId, const wstring& name);
    HRESULT revokeTypeName(const wstring& name);
    bool findTypeByName(const wstring& name, GUID& typeId) const;
    HRESULT createTypeObject(const GUID& typeId, const GUID& riid, void** out);

    SCOM_Process();
    ~SCOM_Process() override;

protected:
    void finalRelease() override;

private:
    struct State;
    HRESULT createService(const GUID& category, InterfacePtr<IUnknown>& inner);
    void dropServiceOf(const GUID& classId, std::vector<InterfacePtr<IUnknown>>& released);
    HRESULT revoke(const GUID& classId, bool retireService);

    std::unique_ptr<State> state_;
};

// The process object of this process, or null (hosts and tests set it). Not counted: the pointer
// stays valid while it is current.
SCOM_Process* current_process();
// Makes `process` current (holding one reference to it) and releases the one made current before.
void set_current_process(SCOM_Process* process);

// The current process's service of interface (and category) I, or null when there is no process
// or no such service.
template <class I>
InterfacePtr<I> current_service() {
    InterfacePtr<I> service;
    if (SCOM_Process* process = current_process()) process->queryInterface(I::iid, service.putVoid());
    return service;
}

}  // namespace core

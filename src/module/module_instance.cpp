// Component creation by class id or name for the infobase: through the current process when it has
// the class, else from the module's own class list.
#include "module/module_instance.h"

#include "module/module_object.h"
#include "platform/core/case_fold.h"
#include "platform/core/scom_process.h"

namespace korvane {

namespace {

// Creates components by class id or by name, asking the current process first and the module's own
// class records second. The three public functions differ in when they fall back: creation by id
// does so whenever the process yields no object, while the aggregate and by-name forms do so only
// when the process doesn't know the class. Failure at the end gives an empty pointer.
core::InterfacePtr<core::IUnknown> create_from_record(const core::SCOM_ClassRecord& record, core::IUnknown* outer,
                                                      const core::GUID& iid) {
    if (record.createInstance == nullptr) return {};
    core::IUnknown* raw = nullptr;
    if (record.createInstance(outer, iid, reinterpret_cast<void**>(&raw)) >= 0 && raw)
        return core::InterfacePtr<core::IUnknown>::adopt(raw);
    return {};
}

// The module's own record of a class, by id or by one of its names (letter case ignored).
const core::SCOM_ClassRecord* own_record(const core::GUID* classId, const core::wstring* name) {
    // A null argument switches its criterion off, so callers pass either an id or a name. The
    // first match in list order wins.
    for (const core::SCOM_ClassRecord* record : module_object().records()) {
        if (classId != nullptr && record->classId != nullptr && *record->classId == *classId) return record;
        if (name == nullptr || record->className == nullptr) continue;
        // The names form an array closed by a null pointer, which ends the loop below.
        const char16_t* const* names = record->className();
        for (; names != nullptr && *names != nullptr; ++names)
            if (core::compare_nocase(*names, *name) == 0) return record;
    }
    return nullptr;
}

}  // namespace

core::InterfacePtr<core::IUnknown> create_module_instance(const core::GUID& classId, const core::GUID& iid) {
    core::IUnknown* raw = nullptr;
    if (core::SCOM_Process* process = core::current_process()) {
        if (process->createObject(classId, iid, reinterpret_cast<void**>(&raw)) >= 0 && raw)
            return core::InterfacePtr<core::IUnknown>::adopt(raw);
    }
    const core::SCOM_ClassRecord* record = own_record(&classId, nullptr);
    return record ? create_from_record(*record, nullptr, iid) : nullptr;
}

core::InterfacePtr<core::IUnknown> create_module_aggregate(const core::GUID& classId, core::IUnknown* outer) {
    // Once the process has the class its answer is final, even an empty one; the own record isn't
    // tried then.
    if (core::SCOM_Process* process = core::current_process())
        if (process->isRegistered(classId)) return process->createAggregated(classId, outer);
    const core::SCOM_ClassRecord* record = own_record(&classId, nullptr);
    // Asks for IUnknown because, under COM aggregation rules, the outer object must receive the
    // inner object's own IUnknown.
    return record ? create_from_record(*record, outer, core::IUnknown::iid) : nullptr;
}

core::InterfacePtr<core::IUnknown> create_module_instance_by_name(const core::wstring& name, const core::GUID& iid) {
    core::IUnknown* raw = nullptr;
    core::GUID classId;
    if (core::SCOM_Process* process = core::current_process(); process && process->findClassByName(name, classId)) {
        if (process->createObject(classId, nullptr, iid, reinterpret_cast<void**>(&raw)) >= 0 && raw)
            return core::InterfacePtr<core::IUnknown>::adopt(raw);
        // The process knew the name but couldn't create the object, so the search ends here
        // without trying the module's record.
        return {};
    }
    const core::SCOM_ClassRecord* record = own_record(nullptr, &name);
    return record ? create_from_record(*record, nullptr, iid) : nullptr;
}

}  // namespace korvane

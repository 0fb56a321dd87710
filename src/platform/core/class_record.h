// The class record: the static description of one component class that a module registers.
#pragma once

#include <cstdint>

#include "platform/core/term_string.h"
#include "platform/core/unknown.h"

namespace core {

class SCOM_Module;

// The instance creator of a class: (outer or null, interface id, out) as told in object.h.
using InstanceCreator = HRESULT (*)(IUnknown* outer, const GUID& riid, void** out);
// Makes a class object (IClassFactory) that creates instances through `creator`.
using ClassObjectCreator = HRESULT (*)(InstanceCreator creator, const GUID& riid, void** out);
// Registry update (register true / unregister false); there is no registry here, so it is null.
using RegistryUpdater = HRESULT (*)(bool doRegister);
using DescriptionFunction = const char16_t* (*)();
using ObjectMainFunction = void (*)(bool starting);

// One category that a class takes part in; a list ends with {0, nullptr}.
struct CategoryMapEntry {
    int32_t type;  // category_implemented, or 0 at the end
    const GUID* category;
};
inline constexpr int32_t category_implemented = 1;
using CategoryMapFunction = const CategoryMapEntry* (*)();

// The class's names, English first, then Russian where there is one, ended by nullptr.
using ClassNameFunction = const char16_t* const* (*)();

// The name function of a class named by a term pair of static storage:
//   static constexpr core::TermPair query_names{u"Query", u"Запрос"};
//   ... make_class_record(id, creator, 1, nullptr, &core::class_names_of<query_names>) ...
template <const TermPair& Names>
const char16_t* const* class_names_of() {
    static const char16_t* const list[] = {term_string(Names, 0), term_string(Names, 1), nullptr};
    return list;
}

// kind: 0 and 1 are ordinary classes (kept as given); 2 marks a process-wide service.
inline constexpr int32_t class_kind_service = 2;

struct SCOM_ClassRecord {
    const GUID* classId;
    RegistryUpdater updateRegistry;
    ClassObjectCreator getClassObject;
    InstanceCreator createInstance;
    IUnknown* classObject;
    uint32_t registerCookie;
    DescriptionFunction objectDescription;
    CategoryMapFunction categoryMap;  // never null; answers null for no categories
    ObjectMainFunction objectMain;
    int32_t kind;
    ClassNameFunction className;  // never null; answers null for no name
    const GUID* category;         // non-null: a process-wide service reached by this id
    SCOM_ClassRecord* next;
};

// Makes the class object of a record: keeps `creator` and answers IClassFactory. A null out gives
// E_POINTER, allocation failure E_OUTOFMEMORY, a failed query destroys it and returns the result.
HRESULT create_class_object(InstanceCreator creator, const GUID& riid, void** out);

const char16_t* no_description();
void no_object_main(bool starting);
// The name function of a class without a name and the category map of a class without
// categories: each answers null, so that a host calls every function of a record as it finds it.
const char16_t* const* no_class_names();
const CategoryMapEntry* no_categories();

// A record with the defaults every module class uses; the GUIDs must outlive the record. No name
// function (nullptr) is no_class_names, no category map no_categories.
constexpr SCOM_ClassRecord make_class_record(const GUID& classId, InstanceCreator creator, int32_t kind = 0,
                                             const GUID* category = nullptr, ClassNameFunction names = nullptr,
                                             CategoryMapFunction categories = nullptr) {
    return SCOM_ClassRecord{&classId,
                            nullptr,
                            &create_class_object,
                            creator,
                            nullptr,
                            0,
                            &no_description,
                            categories != nullptr ? categories : &no_categories,
                            &no_object_main,
                            kind,
                            names != nullptr ? names : &no_class_names,
                            category,
                            nullptr};
}

// The record keeps the class id's address: a temporary GUID would not outlive it.
SCOM_ClassRecord make_class_record(const GUID&& classId, InstanceCreator creator, int32_t kind = 0,
                                   const GUID* category = nullptr, ClassNameFunction names = nullptr,
                                   CategoryMapFunction categories = nullptr) = delete;

// Appends `record` at the tail of the module's class list (the registrar's call). A record that
// is already in a list is left where it is.
void register_class_record(SCOM_Module& module, SCOM_ClassRecord& record);

}  // namespace core

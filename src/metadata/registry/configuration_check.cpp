// The configuration check's driver and walk. Errors of the configuration are data in the error
// list; a checker class that cannot be made or does not answer its category is left out.
#include "metadata/registry/configuration_check.h"

#include <vector>

#include "globalctx/service_accessors.h"
#include "metadata/registry/md_object_names.h"
#include "platform/core/scom_process.h"

namespace korvane {

namespace {

constexpr unsigned msg_duplicate_sibling_name = 700;

// The interface id serves twice: as the category to search and as the interface asked of each new
// object. A class that throws or yields null is skipped, so the result holds no null pointers.
template <class Checker>
std::vector<core::InterfacePtr<Checker>> create_checkers(core::SCOM_Process& process) {
    std::vector<core::InterfacePtr<Checker>> checkers;
    for (const core::GUID& classId : process.classesOfCategory(Checker::iid)) {
        core::InterfacePtr<Checker> checker;
        try {
            checker = process.createObject<Checker>(classId);
        } catch (const core::Exception&) {
            continue;  // a class that cannot be made takes no part
        }
        if (checker) checkers.push_back(std::move(checker));
    }
    return checkers;
}

}  // namespace

void CheckWalker::visit(IMDObject* object) const {
    const core::GUID id = object->id();
    // The first object met with an id is kept. The map holds a reference, so the checkers can
    // still use the object after the walk has let go of it.
    if (objects != nullptr && !objects->contains(id)) objects->emplace(id, core::InterfacePtr<IMDObject>(object));
    if (names != nullptr && !names->contains(id)) names->emplace(id, full_name(object, language));
    // The name is inserted before `errors` is tested, and the set ignores case. Siblings named A,
    // a and A give two errors, on the second and the third, while the first is not reported.
    if (siblings != nullptr && !siblings->insert(object_name(object)).second && errors != nullptr) {
        errors->push_back(CheckError{id, md_property::name, load_message(msg_duplicate_sibling_name), {}});
    }
    IMDClass* mdClass = object->getClass();
    if (mdClass == nullptr || service == nullptr) return;
    const int32_t classCount = mdClass->childClassCount();
    for (int32_t i = 0; i < classCount; ++i) {
        IMDClass* childClass = service->findClass(mdClass->childClassGuid(i));
        // Children of a class the service does not know are not visited, so they and their
        // subtrees are missing from `objects` and `names`.
        if (childClass == nullptr) continue;
        const core::GUID childClassId = childClass->classGuid();
        // A fresh set for each child class lets two children of one parent share a name when their
        // classes differ.
        NameSet childNames;
        // The copy shares the result tables but gets its own `siblings` pointer, so the names
        // being compared at this level are untouched by the recursion.
        CheckWalker childWalker = *this;
        childWalker.siblings = &childNames;
        const int32_t count = object->childCount(childClassId);
        for (int32_t j = 0; j < count; ++j) {
            core::InterfacePtr<IMDObject> child(object->child(childClassId, j));
            if (child) childWalker.visit(child.get());
        }
    }
}

bool ConfigurationCheck::check(IMDObject* configuration, ILanguageSource* languageSource) {
    // Results last until the next call: this empties the list that errors() points to and ends the
    // references fullName gave out.
    errors_.clear();
    names_.clear();
    core::InterfacePtr<IMDObject> root(configuration);
    // A null configuration returns false with an empty error list, so false alone does not prove
    // that errors were recorded.
    if (!root) return false;

    ObjectsById objects;
    CheckWalker top;
    top.service = current_metadata_registry();
    top.errors = &errors_;
    top.language = languageSource != nullptr ? languageSource->language() : 0;
    top.names = &names_;
    top.objects = &objects;
    top.visit(root.get());

    core::SCOM_Process* process = core::current_process();
    if (process != nullptr) {
        // Made before the config checkers, since those register their paths with these objects.
        const auto pathCheckers = create_checkers<IPathChecker>(*process);
        // One checker at a time: made, run, asked to register its paths, and let go before the
        // next is made.
        for (const core::GUID& classId : process->classesOfCategory(IConfigChecker::iid)) {
            core::InterfacePtr<IConfigChecker> checker;
            try {
                checker = process->createObject<IConfigChecker>(classId);
            } catch (const core::Exception&) {
                continue;  // a class that cannot be made takes no part
            }
            if (!checker) continue;
            checker->check(root.get(), &objects, &errors_);
            auto registrar = core::query_interface<IPathRegistrar>(checker.get());
            if (!registrar) continue;
            for (const auto& pathChecker : pathCheckers) {
                const core::GUID pathCheckerClass = pathChecker->classId();
                registrar->registerPaths(root.get(), pathChecker.get(), &pathCheckerClass);
            }
        }
        // Runs only after the loop above has finished, so that each path checker sees the paths of
        // all registrars. Names from two registrars under one key are then compared together.
        for (const auto& pathChecker : pathCheckers) pathChecker->check(root.get(), &objects, &errors_);
    }
    return errors_.empty();
}

const core::wstring& ConfigurationCheck::fullName(const core::GUID& id) {
    // Gives an unknown id a string that outlives the call, as the function returns a reference.
    static const core::wstring none;
    const auto found = names_.find(id);
    return found != names_.end() ? found->second : none;
}

}  // namespace korvane

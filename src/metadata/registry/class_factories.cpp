// The descriptor factories. A descriptor counts among the module's live objects from its
// construction to its destruction (the component object base does that).
#include "metadata/registry/class_factories.h"

#include <new>

#include "metadata/classes/attribute.h"
#include "metadata/classes/configuration_main.h"
#include "metadata/classes/filter.h"
#include "metadata/classes/form.h"
#include "metadata/classes/language.h"
#include "metadata/classes/role.h"
#include "metadata/classes/style_classes.h"
#include "metadata/classes/subsystem.h"
#include "metadata/classes/tabular_part.h"
#include "metadata/classes/template_object.h"
#include "metadata/core/common_module.h"
#include "metadata/core/common_template.h"
#include "metadata/core/configuration_class.h"
#include "metadata/core/interface_object.h"
#include "platform/core/scom_process.h"

namespace korvane {

namespace {

// Descriptor must have a default constructor and convert to IMDClass. The result is the caller's
// own `out`, not a new pointer, so it is valid only as long as that variable.
template <class Descriptor>
core::InterfacePtr<IMDClass>& make_descriptor(core::InterfacePtr<IMDClass>& out) {
    // With std::nothrow a failed allocation gives null instead of throwing, and `out` then becomes
    // null. An exception from the Descriptor constructor itself would still pass to the caller.
    // Whatever `out` held before is replaced in either case.
    out = core::InterfacePtr<IMDClass>(new (std::nothrow) Descriptor());
    return out;
}

// A descriptor made through the component model by its component class id.
core::InterfacePtr<IMDClass>& make_registered_descriptor(core::InterfacePtr<IMDClass>& out, const core::GUID& classId) {
    core::SCOM_Process* process = core::current_process();
    // Without a current process `out` is set to null rather than left alone, so a descriptor from
    // an earlier call cannot be mistaken for a new one. MDService::registerClass ignores a null
    // descriptor.
    out = process != nullptr ? process->createObject<IMDClass>(classId) : nullptr;
    return out;
}

}  // namespace

// MDService::addConfigurationPart looks up the descriptor of CLSID_MDConfiguration and casts it to
// ConfigurationClass. A root descriptor of another type would fail that cast, and the parts would
// be dropped without an error.
core::InterfacePtr<IMDClass>& create_ConfigurationClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<ConfigurationClass>(out);
}

core::InterfacePtr<IMDClass>& create_ConfigurationMainClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<ConfigurationMainClass>(out);
}

core::InterfacePtr<IMDClass>& create_LanguageClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<LanguageClass>(out);
}

core::InterfacePtr<IMDClass>& create_SubsystemClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<SubsystemClass>(out);
}

core::InterfacePtr<IMDClass>& create_StyleElementClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<StyleElementClass>(out);
}

core::InterfacePtr<IMDClass>& create_StyleClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<StyleClass>(out);
}

core::InterfacePtr<IMDClass>& create_TemplateClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<TemplateClass>(out);
}

core::InterfacePtr<IMDClass>& create_CommonPictureClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<CommonPictureClass>(out);
}

// InterfaceClass also has a class record of its own, but this factory constructs it directly and
// so needs neither that record nor a current process. The same holds for CommonTemplateClass and
// CommonModuleClass below.
core::InterfacePtr<IMDClass>& create_InterfaceClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<InterfaceClass>(out);
}

core::InterfacePtr<IMDClass>& create_RoleClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<RoleClass>(out);
}

core::InterfacePtr<IMDClass>& create_CommonTemplateClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<CommonTemplateClass>(out);
}

core::InterfacePtr<IMDClass>& create_CommonModuleClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<CommonModuleClass>(out);
}

core::InterfacePtr<IMDClass>& create_TabularPartClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<TabularPartClass>(out);
}

core::InterfacePtr<IMDClass>& create_AttributeClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<AttributeClass>(out);
}

// Unlike the factories above, this one depends on a current process in which
// CLSID_FilterClassClass can be created, so it must not be called before that class is registered.
core::InterfacePtr<IMDClass>& create_FilterClass(core::InterfacePtr<IMDClass>& out) {
    return make_registered_descriptor(out, CLSID_FilterClassClass);
}

// Has the same precondition as the Filter factory, here for CLSID_FormClassClass.
core::InterfacePtr<IMDClass>& create_FormClass(core::InterfacePtr<IMDClass>& out) {
    return make_registered_descriptor(out, CLSID_FormClassClass);
}

}  // namespace korvane

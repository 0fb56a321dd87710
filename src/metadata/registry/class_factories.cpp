// The descriptor factories. A descriptor counts among the module's live objects from its
// construction to its destruction (the component object base does that).
#include "metadata/registry/class_factories.h"

#include <new>

#include "metadata/classes/configuration_main.h"
#include "metadata/classes/language.h"
#include "metadata/core/configuration_class.h"

namespace korvane {

namespace {

template <class Descriptor>
core::InterfacePtr<IMDClass>& make_descriptor(core::InterfacePtr<IMDClass>& out) {
    out = core::InterfacePtr<IMDClass>(new (std::nothrow) Descriptor());
    return out;
}

}  // namespace

core::InterfacePtr<IMDClass>& create_ConfigurationClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<ConfigurationClass>(out);
}

core::InterfacePtr<IMDClass>& create_ConfigurationMainClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<ConfigurationMainClass>(out);
}

core::InterfacePtr<IMDClass>& create_LanguageClass(core::InterfacePtr<IMDClass>& out) {
    return make_descriptor<LanguageClass>(out);
}

}  // namespace korvane

// The factories of the metadata class descriptors that the start-up registration hands to the
// metadata service: each makes a new descriptor and stores it, with one reference, in `out` (null
// when it cannot be made) and returns `out`.
#pragma once

#include "interfaces/md_object.h"

namespace korvane {

using MDClassFactory = core::InterfacePtr<IMDClass>& (*)(core::InterfacePtr<IMDClass>& out);

core::InterfacePtr<IMDClass>& create_ConfigurationClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_ConfigurationMainClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_LanguageClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_SubsystemClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_StyleElementClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_StyleClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_TemplateClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_CommonPictureClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_InterfaceClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_RoleClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_CommonTemplateClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_CommonModuleClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_TabularPartClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_AttributeClass(core::InterfacePtr<IMDClass>& out);
// Filter and Form through their component classes.
core::InterfacePtr<IMDClass>& create_FilterClass(core::InterfacePtr<IMDClass>& out);
core::InterfacePtr<IMDClass>& create_FormClass(core::InterfacePtr<IMDClass>& out);

}  // namespace korvane

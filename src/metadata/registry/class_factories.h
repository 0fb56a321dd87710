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

}  // namespace korvane

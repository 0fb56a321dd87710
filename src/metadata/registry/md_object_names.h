// The names under which the configuration check reports a metadata object: its own name and its
// dotted full name from the configuration root down.
#pragma once

#include <cstdint>

#include "interfaces/md_object.h"

namespace korvane {

// The object's name: `IMDObject::name` of its named-object face, else the text of its Name property.
core::wstring object_name(IMDObject* object);
// "Class.Name" below the root, "Class.Name.Class.Name" a level deeper, the root's own name for the
// root (or for an object without owner); class names in the language (0 English, 1 Russian).
core::wstring full_name(IMDObject* object, int32_t language);

}  // namespace korvane

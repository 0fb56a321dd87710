// The plain holders of a table source.
#include "dataaccess/table_source_extra.h"

namespace korvane {

void* TableSourceExtra::findInterface(const core::GUID& riid) {
    if (riid != core::IUnknown::iid && riid != face_) return nullptr;
    if (riid == core::IUnknown::iid) return Implements::findInterface(face_);
    return Implements::findInterface(riid);
}

}  // namespace korvane

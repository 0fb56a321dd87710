// The clone helper over ICloneable.
#include "platform/core/cloneable.h"

namespace core {

InterfacePtr<IUnknown> clone_object(IUnknown* object) {
    InterfacePtr<IUnknown> copy;
    auto cloneable = query_interface<ICloneable>(object);
    if (cloneable && failed(cloneable->clone(copy.put()))) copy.reset();
    return copy;
}

}  // namespace core

// The standalone counted mutex object.
#include "platform/core/mutex.h"

#include "platform/core/object.h"

namespace core {

namespace {
class MutexObject final : public Implements<MutexPart> {};
}  // namespace

InterfacePtr<IMutex> create_mutex_object() { return make_object<MutexObject, IMutex>(); }

}  // namespace core

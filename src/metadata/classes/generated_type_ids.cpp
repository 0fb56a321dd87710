// The generated type ids and their owners at the root.
#include "metadata/classes/generated_type_ids.h"

#include "metadata/core/md_object.h"
#include "platform/core/uuid.h"

namespace korvane {

// Fills, saves and restores a half-open range of an object's four type ids, and enters or removes
// its type provider at the configuration root.
void GeneratedTypeIds::renew(int from, int to) {
    for (int i = from; i < to; ++i) ids[i] = core::create_UUID();
}

void GeneratedTypeIds::write(core::ListOutStream& out, int from, int to) const {
    for (int i = from; i < to; ++i) out.put(ids[i]);
}

// The list holds no count or positions, so read must get the same from and to that write used.
void GeneratedTypeIds::read(core::ListInStream& in, int from, int to) {
    for (int i = from; i < to; ++i) ids[i] = in.getGUID();
}

void register_type_owner(IMDObject* object, IMDTypeProvider* provider) {
    if (IConfiguration* root = md_root_of(object)) root->registerTypeOwner(provider);
}

void unregister_type_owner(IMDObject* object, IMDTypeProvider* provider) {
    if (IConfiguration* root = md_root_of(object)) root->unregisterTypeOwner(provider);
}

}  // namespace korvane

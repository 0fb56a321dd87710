// Module references: compared by object id, property id and URL text; the content id only rides
// along. Loading reads the four items and skips whatever a later form adds.
#include "globalctx/module_ref.h"

#include <cstring>

#include "module/class_registrar.h"
#include "platform/core/case_fold.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/persistence_storage.h"

namespace korvane {

namespace {

int32_t compare_bytes(const core::GUID& a, const core::GUID& b) {
    const int result = std::memcmp(&a, &b, sizeof a);  // memcmp compares unsigned bytes
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

}  // namespace

ModuleRef::ModuleRef() { setTypeId(TYPE_ModuleRef); }

void ModuleRef::init(const core::URL& url, const core::GUID& objectId, const core::GUID& propertyId,
                     const core::GUID& contentId) {
    url_ = url.normalized();
    objectId_ = objectId;
    propertyId_ = propertyId;
    contentId_ = contentId;
}

int32_t ModuleRef::compare(IModuleRef* other) {
    if (other == nullptr) return -1;
    if (int32_t result = compare_bytes(objectId_, other->getObjectId())) return result;
    if (int32_t result = compare_bytes(propertyId_, other->getPropertyId())) return result;
    const int result = core::compare_nocase(url_.text(), other->getURL().text());
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

bool ModuleRef::isEqual(core::IValue* other) {
    if (other == nullptr) return false;
    auto ref = core::query_interface<IModuleRef>(other);
    if (!ref) return false;
    return ref.get() == static_cast<IModuleRef*>(this) || compare(ref.get()) == 0;
}

void ModuleRef::save(core::IOutPersistenceStorage* storage) {
    if (storage == nullptr) throw core::Exception(u"no storage to save a module reference into");
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    url_.serialize(out);
    out.put(objectId_);
    out.put(propertyId_);
    out.put(contentId_);
    out.putEndOfList();
}

void ModuleRef::load(core::IInPersistenceStorage* storage) {
    if (storage == nullptr) throw core::Exception(u"no storage to load a module reference from");
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    core::URL url;
    url.deserialize(in);
    const core::GUID objectId = in.getGUID();
    const core::GUID propertyId = in.getGUID();
    const core::GUID contentId = in.getGUID();
    in.skipListContent();
    in.getEndOfList();
    url_ = url;
    objectId_ = objectId;
    propertyId_ = propertyId;
    contentId_ = contentId;
}

namespace {

// In no category: made by class id, never by a stored text that names it.
const ClassRegistrar module_ref_record{
    core::make_class_record(CLSID_ModuleRef, &core::create_instance<ModuleRef>, 0, nullptr, nullptr, nullptr)};

}  // namespace

}  // namespace korvane

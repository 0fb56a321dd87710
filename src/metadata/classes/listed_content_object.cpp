// The attach rule and the class block shared by StyleElement, Style and CommonPicture objects.
#include "metadata/classes/listed_content_object.h"

namespace korvane {

void ListedContentObject::attach() {
    MDObject::attach();
    fillEmptySubsystems();
}

void ListedContentObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    out.put(2u);
    saveSubsystems(storage);
    saveCommonBlock(storage);
    out.putEndOfList();
}

void ListedContentObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const unsigned version = in.getUnsigned();
    if (version < 2) skip_nested_list(in);
    loadSubsystems(storage, version != 0);
    loadCommonBlock(storage);
    in.getEndOfList();
}

}  // namespace korvane

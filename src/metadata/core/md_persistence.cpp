// Persistence of metadata objects: the id and common blocks, the inline block with every child
// (ISerializableObject) and the tree block with separately stored children as their ids. Readers
// take every earlier version and skip what follows the items they know (getEndOfList skips it).
#include <stdexcept>
#include <string>

#include "globalctx/service_accessors.h"
#include "metadata/core/md_object.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/wstring.h"

namespace korvane {

void MDObjectData::writeIdBlock(core::ListOutStream& out) const {
    out.putBeginOfList();
    out.put(0);
    out.put(static_cast<long>(number));
    out.put(id);
    out.putEndOfList();
}

void MDObjectData::readIdBlock(core::ListInStream& in) {
    in.getBeginOfList();
    in.getInt();
    number = static_cast<int32_t>(in.getLong());
    id = in.getGUID();
    in.getEndOfList();
}

void MDObject::saveCommonBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    out.put(0);
    data_.writeIdBlock(out);
    out.put(data_.name);
    auto synonym = core::query_interface<core::ISerializableObject>(data_.synonym.get());
    if (synonym) {
        synonym->save(storage);
    } else {
        out.putBeginOfList();
        out.putEndOfList();
    }
    out.put(data_.comment);
    out.putEndOfList();
}

void MDObject::loadCommonBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    in.getInt();
    data_.readIdBlock(in);
    data_.name = in.getString();
    // A new local string takes the block, so that no holder of the old one sees it change.
    core::InterfacePtr<core::ILocalString> synonym = core::create_local_str_val(core::BasicLocalString());
    core::query_interface<core::ISerializableObject>(synonym.get())->load(storage);
    data_.synonym = synonym;
    data_.comment = in.getString();
    in.getEndOfList();
}

void MDObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    out.put(0);
    saveCommonBlock(storage);
    out.putEndOfList();
}

void MDObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    in.getInt();
    loadCommonBlock(storage);
    in.getEndOfList();
}

namespace {
void save_child(IMDObject* child, core::IOutPersistenceStorage* storage) {
    auto persist = core::query_interface<core::ISerializableObject>(child);
    if (!persist) throw core::ListStreamException(u"A metadata object cannot be saved");
    persist->save(storage);
}
}  // namespace

void MDObject::save(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    saveClassBlock(storage);
    out.put(static_cast<unsigned>(data_.childClasses.size()));
    for (const core::GUID& classId : data_.childClasses) {
        const MDChildren& children = *data_.children[classId];
        out.putBeginOfList();
        out.put(classId);
        out.put(static_cast<unsigned>(children.size()));
        for (const auto& child : children) save_child(child.get(), storage);
        out.putEndOfList();
    }
    out.putEndOfList();
}

void MDObject::saveTree(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    IMDService* service = current_metadata_registry();
    out.putBeginOfList();
    out.put(1u);
    saveClassBlock(storage);
    out.put(static_cast<unsigned>(data_.childClasses.size()));
    for (const core::GUID& classId : data_.childClasses) {
        const MDChildren& children = *data_.children[classId];
        IMDClass* childClass = service != nullptr ? service->findClass(classId) : nullptr;
        const bool separately = childClass != nullptr && childClass->hasCategory(md_category::stored_separately);
        out.putBeginOfList();
        out.put(classId);
        out.put(static_cast<unsigned>(children.size()));
        for (const auto& child : children) {
            if (separately)
                out.put(child->id());
            else
                save_child(child.get(), storage);
        }
        out.putEndOfList();
    }
    out.putEndOfList();
}

// One entry {class id, m, m children}: children of a class this object holds are made and loaded
// (or their ids collected, in the tree form of a separately stored class); other entries, and
// those of a class the metadata service does not know, are skipped.
void MDObject::loadChildEntry(core::IInPersistenceStorage* storage, bool treeForm, MDStoredChildren& out) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const core::GUID classId = in.getGUID();
    IMDService* service = current_metadata_registry();
    IMDClass* childClass = service != nullptr ? service->findClass(classId) : nullptr;
    auto children = childrenOf(classId);
    if (children && childClass != nullptr) {
        const bool separately = treeForm && childClass->hasCategory(md_category::stored_separately);
        const unsigned count = in.getUnsigned();
        std::vector<core::GUID> ids;
        for (unsigned i = 0; i < count; ++i) {
            if (separately) {
                ids.push_back(in.getGUID());
                continue;
            }
            core::InterfacePtr<IMDObject> child = childClass->createObject();
            auto persist = core::query_interface<core::ISerializableObject>(child.get());
            if (!persist) throw core::ListStreamException(u"A metadata object cannot be loaded");
            children->push_back(child);
            child->setOwner(data_.ownOwner.get());
            // Checked before the child reads its own children: a chain of any length stops here.
            if (md_levels_above(child.get()) > md_tree_depth_limit)
                throw core::ListStreamException(u"The stored metadata is damaged: its objects are nested more than " +
                                                core::ascii_to_wide(std::to_string(md_tree_depth_limit)) +
                                                u" levels deep");
            persist->load(storage);
        }
        if (!ids.empty()) out.emplace_back(classId, std::move(ids));
    }
    in.getEndOfList();
}

void MDObject::load(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    loadClassBlock(storage);
    const unsigned entries = in.getUnsigned();
    MDStoredChildren unused;
    for (unsigned i = 0; i < entries; ++i) loadChildEntry(storage, false, unused);
    in.getEndOfList();
}

void MDObject::loadTree(core::IInPersistenceStorage* storage, MDStoredChildren& out) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    in.getUnsigned();
    loadClassBlock(storage);
    removeAllChildren();
    const unsigned entries = in.getUnsigned();
    for (unsigned i = 0; i < entries; ++i) loadChildEntry(storage, true, out);
    in.getEndOfList();
}

}  // namespace korvane

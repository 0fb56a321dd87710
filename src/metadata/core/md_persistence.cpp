// Persistence of metadata objects: the id and common blocks, the inline block with every child
// (ISerializableObject) and the tree block with separately stored children as their ids. Readers
// take every earlier version and skip what follows the items they know (getEndOfList skips it).
#include <stdexcept>
#include <string>

#include "globalctx/service_accessors.h"
#include "metadata/core/md_object.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/messages.h"
#include "platform/core/stack_room.h"
#include "platform/core/wstring.h"

namespace korvane {

namespace {
constexpr unsigned message_nested_too_deep = 753;
constexpr unsigned message_beyond_the_stack = 754;
}  // namespace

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
    // The synonym object the object holds takes the block: its holders read the loaded texts. An
    // object without one, or with one that cannot load, gets a new local string.
    auto held = core::query_interface<core::ISerializableObject>(data_.synonym.get());
    if (held) {
        held->load(storage);
    } else {
        core::InterfacePtr<core::ILocalString> synonym = core::create_local_str_val(core::BasicLocalString());
        core::query_interface<core::ISerializableObject>(synonym.get())->load(storage);
        data_.synonym = synonym;
    }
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
            if (separately) out.put(child->id());
            else save_child(child.get(), storage);
        }
        out.putEndOfList();
    }
    out.putEndOfList();
}

// The start of an entry {class id, m, m children}: the list of this object's children of that class
// when they are to be made and loaded (`count` of them, made by `childClass`); null when the entry
// is skipped or holds ids only (the tree form of a separately stored class: collected into `out`).
// Apart from the loading entry, so that the loading's recursion, once per level of the tree, keeps
// a small frame.
MDChildren* MDObject::beginChildEntry(core::ListInStream& in, MDStoredChildren* out, IMDClass*& childClass,
                                      unsigned& count) {
    in.getBeginOfList();
    const core::GUID classId = in.getGUID();
    IMDService* service = current_metadata_registry();
    childClass = service != nullptr ? service->findClass(classId) : nullptr;
    auto children = childrenOf(classId);
    if (!children || childClass == nullptr) return nullptr;
    count = in.getUnsigned();
    if (out == nullptr || !childClass->hasCategory(md_category::stored_separately)) return children.get();
    std::vector<core::GUID> ids;
    for (unsigned i = 0; i < count; ++i) ids.push_back(in.getGUID());
    if (!ids.empty()) out->emplace_back(classId, std::move(ids));
    return nullptr;
}

// A new child made by the class and added to `children`, checked before it reads its own children:
// a chain of any length, or one deeper than this thread's stack allows, stops here.
core::ISerializableObject* MDObject::addLoadedChild(MDChildren& children, IMDClass* childClass) {
    core::InterfacePtr<IMDObject> child = childClass->newObject();
    auto persist = core::query_interface<core::ISerializableObject>(child.get());
    if (!persist) throw core::ListStreamException(u"A metadata object cannot be loaded");
    children.push_back(child);
    child->setOwner(data_.ownOwner.get());
    const int32_t levels = md_levels_above(child.get());
    if (levels > md_tree_depth_limit)
        throw core::ListStreamException(core::format_message(message_nested_too_deep, {md_tree_depth_limit}));
    if (core::stack_short(levels)) throw core::ListStreamException(core::format_message(message_beyond_the_stack, {}));
    return persist.get();  // the list keeps the child
}

// One entry {class id, m, m children}: children of a class this object holds are made and loaded
// (or their ids collected into `out`, in the tree form of a separately stored class); other
// entries, and those of a class the metadata service does not know, are skipped.
void MDObject::loadChildEntry(core::IInPersistenceStorage* storage, MDStoredChildren* out) {
    core::ListInStream& in = storage->stream();
    IMDClass* childClass = nullptr;
    unsigned count = 0;
    if (MDChildren* children = beginChildEntry(in, out, childClass, count))
        for (unsigned i = 0; i < count; ++i) addLoadedChild(*children, childClass)->load(storage);
    in.getEndOfList();
}

void MDObject::load(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    loadClassBlock(storage);
    const unsigned entries = in.getUnsigned();
    for (unsigned i = 0; i < entries; ++i) loadChildEntry(storage, nullptr);
    in.getEndOfList();
}

void MDObject::loadTree(core::IInPersistenceStorage* storage, MDStoredChildren& out) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    in.getUnsigned();
    loadClassBlock(storage);
    removeAllChildren();
    const unsigned entries = in.getUnsigned();
    for (unsigned i = 0; i < entries; ++i) loadChildEntry(storage, &out);
    in.getEndOfList();
}

}  // namespace korvane

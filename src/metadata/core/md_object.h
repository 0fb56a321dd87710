// korvane::MDObject: the base of every metadata object but the configuration root: its common data
// (korvane::MDObjectData), properties by ordinal and by GUID, children grouped by class, the owner
// link it hands its children, attaching to the root, and persistence in brace lists.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "interfaces/md_object.h"
#include "interfaces/table_source.h"
#include "platform/core/local_string.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"

namespace korvane {

// What an owner link asks of the object that made it.
class MDOwnerHost {
public:
    // The object the children see as their parent.
    virtual IMDObject* ownerSeenByChildren() = 0;
    virtual bool validateChildProperty(IMDObject* child, const core::GUID& propertyId, core::Value& value,
                                       core::wstring& message, bool allowFix) = 0;

protected:
    ~MDOwnerHost() = default;
};

// The owner link: a plain back pointer to its host, cleared when the host goes.
class MDOwner final : public core::Implements<IMDOwner> {
public:
    explicit MDOwner(MDOwnerHost* host) : host_(host) {}
    IMDObject* owner() override { return host_ != nullptr ? host_->ownerSeenByChildren() : nullptr; }
    bool validateChildProperty(IMDObject* child, const core::GUID& propertyId, core::Value& value,
                               core::wstring& message, bool allowFix) override;
    void clear() { host_ = nullptr; }

private:
    MDOwnerHost* host_;
};

using MDChildren = std::vector<core::InterfacePtr<IMDObject>>;

// The binding of a content part (MDContent) to the object it was bound to, which does not count
// it: the owner tells the parts it bound that it goes, and a part still bound to it forgets it (it
// answers as an unowned part from then on). A part that another object holds (CommonPicture's
// Picture may take one) stays bound to its own owner.
class IMDContentBinding : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{3AF2A4F5-0A07-49D3-90AA-D481A05224A2}");
    virtual void ownerGone(IMDObject* owner) = 0;  // slot 3
};

// Tells `part` (may be null) that `owner` goes.
void detach_content_part(IMDContent* part, IMDObject* owner);

// The common data of a metadata object.
struct MDObjectData {
    int32_t number = 0;
    core::GUID id{};
    core::InterfacePtr<IMDOwner> owner;
    core::InterfacePtr<MDOwner> ownOwner;
    IMDClass* mdClass = nullptr;  // from the metadata service; no reference
    // One shared vector per child class of the descriptor; `childClasses` keeps their order.
    std::unordered_map<core::GUID, std::shared_ptr<MDChildren>, core::GuidHash> children;
    std::vector<core::GUID> childClasses;
    bool modified = false;
    core::wstring name;
    core::InterfacePtr<core::ILocalString> synonym;
    core::wstring comment;

    void writeIdBlock(core::ListOutStream& out) const;
    void readIdBlock(core::ListInStream& in);
};

// Levels a metadata tree may have below its top object (a subsystem under a subsystem under ...):
// every walk of a tree (load, save, attach, detach, destruction) recurses once per level, so a
// tree stays far from the end of a thread's stack. A stored tree deeper than this is refused as
// damaged (core::ListStreamException), and adding or inserting a child where the tree would grow
// deeper, or under itself, throws core::Exception and changes nothing.
constexpr int32_t md_tree_depth_limit = 1000;

// The number of owners above the object (0 for a top object), counted up to limit + 1.
int32_t md_levels_above(IMDObject* object);

// The root above an object: the topmost object of its owner chain as IConfiguration; null when
// that object is no configuration root.
IConfiguration* md_root_of(IMDObject* object);

// The class id of an object's descriptor; null without one.
core::GUID md_class_id_of(IMDObject* object);

// A copy of a value whose object answers ICloneable; other values as they are.
core::Value md_cloned_value(const core::Value& value);

class MDObject : public core::Implements<IMDObject, core::ISerializableObject, IMDTreePersist, IMDOwnerNames>,
                 protected MDOwnerHost {
public:
    IMDClass* getClass() override { return data_.mdClass; }
    int32_t getNumber() override { return data_.number; }
    const core::GUID* getId() override { return &data_.id; }
    // An attached object takes its registration and its rights node along to the new id.
    void setId(const core::GUID& id) override;
    void setOwner(IMDOwner* owner) override { data_.owner = core::InterfacePtr<IMDOwner>(owner); }
    IMDOwner* getOwner() override { return data_.owner.get(); }
    void initNew() override;
    void attach() override;
    void detach() override;
    void getPropertyById(const core::GUID& propertyId, core::Value& out) override;
    bool setPropertyById(const core::GUID& propertyId, const core::Value& value) override;
    bool checkPropertyById(const core::GUID& propertyId, core::Value& value, core::wstring& message,
                           bool allowFix) override;
    void getProperty(int32_t ordinal, core::Value& out) override;
    bool setProperty(int32_t ordinal, const core::Value& value) override;
    bool checkProperty(int32_t ordinal, core::Value& value, core::wstring& message, bool allowFix) override;
    int32_t childCount(const core::GUID& classId) override;
    IMDObject* findChild(const core::GUID& classId, const core::GUID& id) override;
    IMDObject* child(const core::GUID& classId, int32_t position) override;
    void addChild(IMDObject* child) override;
    void moveChild(const core::GUID& classId, int32_t from, int32_t to) override;
    void removeChildById(const core::GUID& classId, const core::GUID& id) override;
    void removeChild(const core::GUID& classId, int32_t position) override;
    void extractChild(MDObjectOut& out, const core::GUID& classId, const core::GUID& id) override;
    void insertChild(int32_t position, IMDObject* child) override;
    bool isModified() override { return data_.modified; }
    void setModified(bool modified) override { data_.modified = modified; }
    core::wstring name() override { return data_.name; }
    void synonym(core::wstring& out, std::string_view languageCode) override;
    core::ILocalString* synonymObject() override { return data_.synonym.get(); }
    core::wstring comment() override { return data_.comment; }
    void presentation(core::wstring& out, std::string_view languageCode) override;
    void setName(const core::wstring& name) override;
    void setSynonym(std::string_view languageCode, const core::wstring& text) override;
    void setSynonymObject(core::ILocalString* synonym) override;
    void setComment(const core::wstring& comment) override;

    // ISerializableObject (the inline form with every child).
    const core::GUID* classId() override { return &componentClassId_; }
    void save(core::IOutPersistenceStorage* storage) override;
    void load(core::IInPersistenceStorage* storage) override;
    // IMDTreePersist.
    void saveTree(core::IOutPersistenceStorage* storage) override;
    void loadTree(core::IInPersistenceStorage* storage, MDStoredChildren& out) override;

    // IMDOwnerNames, what a table source asks of its owner.
    core::wstring className(int32_t language) override;
    core::wstring objectName() override { return data_.name; }
    void presentation(core::wstring& out, int32_t language) override;
    core::GUID objectId() override { return data_.id; }

    // The children vector of a class, null when the object holds no children of it.
    std::shared_ptr<MDChildren> childrenOf(const core::GUID& classId) const;
    IMDOwner* ownOwner() const { return data_.ownOwner.get(); }

protected:
    // The class is looked up in the metadata service; the component class id is what
    // ISerializableObject::classId names.
    MDObject(const core::GUID& mdClassId, const core::GUID& componentClassId);
    ~MDObject() override;

    void* findInterface(const core::GUID& riid) override;

    // A class's own properties: true when the ordinal is the class's own (get, set) or when the
    // class lets the common check go on (check).
    virtual bool getClassProperty(int32_t ordinal, core::Value& out);
    virtual bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted);
    virtual bool checkClassProperty(int32_t ordinal, core::Value& value, core::wstring& message, bool allowFix);
    // The class block: {0, common block} unless a class writes more.
    virtual void saveClassBlock(core::IOutPersistenceStorage* storage);
    virtual void loadClassBlock(core::IInPersistenceStorage* storage);
    void saveCommonBlock(core::IOutPersistenceStorage* storage);
    void loadCommonBlock(core::IInPersistenceStorage* storage);

    // The steps of initNew: a fresh id, the children's initNew and the modified flag; the default
    // name; the Subsytems list.
    void initNewData();
    void assignDefaultName();
    void initSubsystems();
    // The default Subsytems list: one reference, to the id of the root above the object; null
    // without a root (or without the reference factories).
    core::InterfacePtr<IMDRefList> defaultSubsystems();

    // MDOwnerHost: an ordinary parent shows itself and keeps names unique among its children.
    IMDObject* ownerSeenByChildren() override { return this; }
    bool validateChildProperty(IMDObject* child, const core::GUID& propertyId, core::Value& value,
                               core::wstring& message, bool allowFix) override;

    core::GUID classOfThis();
    // The children of the class as plain pointers, in order.
    std::vector<IMDObject*> childList(const core::GUID& classId) const;

    MDObjectData data_;

private:
    // Throws core::Exception unless `child` may join this object's children: not this object nor
    // one above it, and the tree no deeper than md_tree_depth_limit afterwards.
    void checkNewChild(IMDObject* child);
    // Attaches a child just put into `list`; one that is refused leaves the list again.
    void attachNewChild(MDChildren& list, IMDObject* child);
    void removeAllChildren();
    // Frees the children that go with this object without recursing once per level.
    void releaseChildren();
    // One child entry of a saved object; `out` (tree form) takes the ids of separately stored
    // children. The loading recurses here once per level: the other steps keep their locals in
    // frames of their own.
    void loadChildEntry(core::IInPersistenceStorage* storage, MDStoredChildren* out);
    [[gnu::noinline]] MDChildren* beginChildEntry(core::ListInStream& in, MDStoredChildren* out, IMDClass*& childClass,
                                                  unsigned& count);
    [[gnu::noinline]] core::ISerializableObject* addLoadedChild(MDChildren& children, IMDClass* childClass);
    void dropChild(MDChildren& list, size_t position, bool markModified);

    core::GUID componentClassId_;
};

// The IUnknown operations of an object class that derives from MDObject and from a class interface
// of its own: both bases answer with the object's one reference count and interface map.
#define KORVANE_MD_OBJECT_UNKNOWN                                               \
    core::HRESULT queryInterface(const core::GUID& riid, void** out) override { \
        return MDObject::queryInterface(riid, out);                             \
    }                                                                           \
    uint32_t addRef() override { return MDObject::addRef(); }                   \
    uint32_t release() override { return MDObject::release(); }

// The object class of a metadata class whose class interface `Own` begins with IMDObject's
// operations: the class interface's table answers them as the object's IMDObject does (through
// `Base`, MDObject or a class derived from it), so it is one table of the counting operations,
// IMDObject's 35 and the class's own. A class overrides any of them as it would on MDObject.
template <class Base, class Own>
class MDObjectWith : public Base, public Own {
public:
    core::HRESULT queryInterface(const core::GUID& riid, void** out) override {
        return Base::queryInterface(riid, out);
    }
    uint32_t addRef() override { return Base::addRef(); }
    uint32_t release() override { return Base::release(); }
    IMDClass* getClass() override { return Base::getClass(); }
    int32_t getNumber() override { return Base::getNumber(); }
    const core::GUID* getId() override { return Base::getId(); }
    // Both bases carry the by-value convenience: this one answers for the class.
    core::GUID id() { return *getId(); }
    void setId(const core::GUID& id) override { Base::setId(id); }
    void setOwner(IMDOwner* owner) override { Base::setOwner(owner); }
    IMDOwner* getOwner() override { return Base::getOwner(); }
    void initNew() override { Base::initNew(); }
    void attach() override { Base::attach(); }
    void detach() override { Base::detach(); }
    void getPropertyById(const core::GUID& propertyId, core::Value& out) override {
        Base::getPropertyById(propertyId, out);
    }
    bool setPropertyById(const core::GUID& propertyId, const core::Value& value) override {
        return Base::setPropertyById(propertyId, value);
    }
    bool checkPropertyById(const core::GUID& propertyId, core::Value& value, core::wstring& message,
                           bool allowFix) override {
        return Base::checkPropertyById(propertyId, value, message, allowFix);
    }
    void getProperty(int32_t ordinal, core::Value& out) override { Base::getProperty(ordinal, out); }
    bool setProperty(int32_t ordinal, const core::Value& value) override { return Base::setProperty(ordinal, value); }
    bool checkProperty(int32_t ordinal, core::Value& value, core::wstring& message, bool allowFix) override {
        return Base::checkProperty(ordinal, value, message, allowFix);
    }
    int32_t childCount(const core::GUID& classId) override { return Base::childCount(classId); }
    IMDObject* findChild(const core::GUID& classId, const core::GUID& id) override {
        return Base::findChild(classId, id);
    }
    IMDObject* child(const core::GUID& classId, int32_t position) override { return Base::child(classId, position); }
    void addChild(IMDObject* child) override { Base::addChild(child); }
    void moveChild(const core::GUID& classId, int32_t from, int32_t to) override { Base::moveChild(classId, from, to); }
    void removeChildById(const core::GUID& classId, const core::GUID& id) override {
        Base::removeChildById(classId, id);
    }
    void removeChild(const core::GUID& classId, int32_t position) override { Base::removeChild(classId, position); }
    void extractChild(MDObjectOut& out, const core::GUID& classId, const core::GUID& id) override {
        Base::extractChild(out, classId, id);
    }
    void insertChild(int32_t position, IMDObject* child) override { Base::insertChild(position, child); }
    bool isModified() override { return Base::isModified(); }
    void setModified(bool modified) override { Base::setModified(modified); }
    core::wstring name() override { return Base::name(); }
    void synonym(core::wstring& out, std::string_view languageCode) override { Base::synonym(out, languageCode); }
    core::ILocalString* synonymObject() override { return Base::synonymObject(); }
    core::wstring comment() override { return Base::comment(); }
    void presentation(core::wstring& out, std::string_view languageCode) override {
        Base::presentation(out, languageCode);
    }
    void setName(const core::wstring& name) override { Base::setName(name); }
    void setSynonym(std::string_view languageCode, const core::wstring& text) override {
        Base::setSynonym(languageCode, text);
    }
    void setSynonymObject(core::ILocalString* synonym) override { Base::setSynonymObject(synonym); }
    void setComment(const core::wstring& comment) override { Base::setComment(comment); }
    using Base::presentation;

    // The object as IMDObject: the table of its MDObject base.
    IMDObject* asMDObject() { return static_cast<MDObject*>(this); }

protected:
    using Base::Base;
    // The class interface answers its own id and those it begins with (IMDObject's ids stay with
    // the MDObject base).
    void* findInterface(const core::GUID& riid) override {
        if (answersOwn(riid)) return static_cast<Own*>(this);
        return Base::findInterface(riid);
    }

private:
    static bool answersOwn(const core::GUID& riid) {
        if constexpr (requires { Own::also_answers(riid); }) return riid == Own::iid || Own::also_answers(riid);
        else return riid == Own::iid;
    }
};

// A reference value to the object with that id (null when the reference factory cannot be made).
core::Value& make_md_ref(core::Value& out, const core::GUID* id);
// A reference list of those values, in order (null when the list factory cannot be made).
core::InterfacePtr<IMDRefList> make_md_ref_list(const std::vector<core::Value>& items);

}  // namespace korvane

// The script view of metadata. Every property value and every item is made anew on each request
// from the current state of the tree; wrappers are not cached, so two wrappers of one object are
// equal but distinct. Lookups that find nothing answer undefined, never an error.
#include "metadata/registry/md_script_objects.h"

#include "globalctx/service_accessors.h"
#include "interfaces/infobase.h"
#include "interfaces/md_service.h"
#include "metadata/registry/object_identity.h"
#include "platform/core/enumerator.h"
#include "platform/core/generic_value.h"
#include "platform/core/local_string.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/script_args.h"
#include "platform/core/text.h"
#include "platform/core/type_ids.h"

namespace korvane {

namespace {

// Message numbers that the type objects at the end pass to load_message for their own text.
constexpr unsigned msg_collection_type = 5097;
constexpr unsigned msg_object_type = 5099;
constexpr unsigned msg_property_value_collection_type = 5098;

// Never readable by scripts: the stored form of the configuration's password.
constexpr core::GUID property_password = core::make_guid("{B06A28C6-99A5-45A2-8DC2-60CDC9713281}");

// The values are row positions in wrapper_methods, and call() switches on them, so a new row needs
// its enumerator at the same place.
enum WrapperMethod : int32_t { method_parent, method_presentation };
const core::ContextMethodDef wrapper_methods[] = {
    {{u"Parent", u"Родитель"}, 0, true},
    {{u"Presentation", u"Представление"}, 0, true},
};
// The last number is the row count of the method table and has to change together with the rows.
const core::ContextTables wrapper_tables{nullptr, 0, wrapper_methods, 2};

enum CollectionMethod : int32_t { method_count, method_index_of, method_find, method_get };
const core::ContextMethodDef collection_methods[] = {
    {{u"Count", u"Количество"}, 0, true},
    {{u"IndexOf", u"Индекс"}, 1, true},
    {{u"Find", u"Найти"}, 1, true},
    {{u"Get", u"Получить"}, 1, true},
};
const core::ContextTables collection_tables{nullptr, 0, collection_methods, 4};

// Numbered apart from CollectionMethod: position 1 is Contains here but IndexOf there, so each
// call() must switch on its own enumeration.
enum PropertyValueCollectionMethod : int32_t { method_values_count, method_contains };
const core::ContextMethodDef property_value_collection_methods[] = {
    {{u"Count", u"Количество"}, 0, true},
    {{u"Contains", u"Содержит"}, 1, true},
};
const core::ContextTables property_value_collection_tables{nullptr, 0, property_value_collection_methods, 2};

// The object that `id` names in the tree of `owner`; null for the null id or a deleted object.
IMDObject* referenced_object(IMDObject* owner, const core::GUID& id) {
    if (core::is_null(id) || owner == nullptr) return nullptr;
    // The search starts at the configuration root, since a reference may point outside the owner's
    // own subtree. Without a root it is limited to what can be found from the owner.
    IMDObject* root = md_object_of(get_metadata_root(owner));
    return find_metadata_object(root != nullptr ? root : owner, &id);
}

// A value that holds no content item gives the null GUID, which referenced_object turns into null
// and scriptObject into undefined. Callers need no check of their own.
core::GUID reference_id(const core::Value& value) {
    auto reference = value.getObject<IMDContentItem>();
    return reference ? reference->attributeId() : core::GUID{};
}

// The object's named-object face (every object but the root answers it).
core::InterfacePtr<IMDObject> named_face(IMDObject* object) {
    core::InterfacePtr<IMDObject> named;
    // The result code is not tested here; callers test the returned pointer, which is empty for a
    // null object or one without this face.
    if (object != nullptr) object->queryInterface(IID_IMDItem, named.putVoid());
    return named;
}

// What is made here is not bound to anything: until bind() runs, a wrapper has no properties and a
// collection counts 0.
template <class T>
core::InterfacePtr<core::IValue> new_script_object_value() {
    return core::make_object<T, core::IValue>();
}

}  // namespace

// ---- the shared context ----

core::wstring MDScriptContext::languageCode() const {
    // A context that is not an infobase gives an empty language code, and the synonym and
    // presentation lookups are then made with that empty code.
    auto infoBase = core::query_interface<IInfoBase>(context_.get());
    return infoBase ? infoBase->userLanguageCode() : core::wstring();
}

// Parents, reference properties and the items of both collections are all wrapped here, with the
// context passed along. A null object, a missing metadata service and a creation that yields
// nothing each end as undefined.
core::Value MDScriptContext::scriptObject(IMDObject* object) const {
    if (object == nullptr) return {};
    core::InterfacePtr<IMDNavigator> navigator = get_metadata_service();
    if (!navigator) return {};
    core::InterfacePtr<core::IUnknown> created;
    navigator->createScriptObject(created, context_.get(), object);
    return created ? core::Value(created) : core::Value();
}

// ---- MetadataObject ----

MetadataObjectWrapper::MetadataObjectWrapper() {
    setTypeId(TYPE_MetadataObject);
    setTables(&wrapper_tables);
}

void MetadataObjectWrapper::bind(core::IUnknown* context, IMDObject* object) {
    context_.set(context);
    object_ = core::InterfacePtr<IMDObject>(object);
    // The class is kept beside the object because property counts and names come from the class
    // alone. Binding null empties both, and the wrapper then has no properties.
    class_ = core::InterfacePtr<IMDClass>(object != nullptr ? object->getClass() : nullptr);
}

// Property numbers run through the class's own properties first and then through one collection
// per child class. With 5 properties and 3 child classes, 0 to 4 are properties, 5 to 7 are
// collections and 8 is refused. getPropName and getPropVal must keep this same split.
int32_t MetadataObjectWrapper::getNProps() { return class_ ? class_->propertyCount() + class_->childClassCount() : 0; }

const char16_t* MetadataObjectWrapper::getPropName(int32_t prop, int32_t lang) {
    // `lang` indexes the pair of names directly, so only 0 and 1 may pass.
    if (!class_ || lang < 0 || lang > 1 || prop < 0) return nullptr;
    const int32_t properties = class_->propertyCount();
    if (prop < properties) {
        IMDService* service = current_metadata_registry();
        const MDPropertyInfo* info = service != nullptr ? service->findProperty(class_->propertyId(prop)) : nullptr;
        return info != nullptr ? info->names[lang].c_str() : nullptr;
    }
    if (prop - properties >= class_->childClassCount()) return nullptr;
    IMDService* service = current_metadata_registry();
    IMDClass* childClass = service != nullptr ? service->findClass(class_->childClassGuid(prop - properties)) : nullptr;
    return childClass != nullptr ? childClass->pluralName(lang).c_str() : nullptr;
}

bool MetadataObjectWrapper::getPropVal(int32_t prop, core::GenericValue& out) {
    if (!class_ || !object_ || prop < 0) return false;
    const int32_t properties = class_->propertyCount();
    if (prop >= properties) {
        if (prop - properties >= class_->childClassCount()) return false;
        // The collection is made even when the object has no children of that class; the script
        // then gets an empty collection, not undefined.
        auto collection = core::make_object<MetadataObjectCollectionValue, core::IValue>();
        static_cast<MetadataObjectCollectionValue*>(collection.get())
            ->bind(context_.get(), object_.get(), class_->childClassGuid(prop - properties));
        out = core::Value(collection);
        return true;
    }
    core::Value value;
    readProperty(class_->propertyId(prop), value);
    out = value;
    return true;
}

// Reads the stored value first and then replaces it according to the registered type, so that
// scripts see wrappers, collections and plain text in place of the internal reference, list and
// local string objects.
void MetadataObjectWrapper::readProperty(const core::GUID& propertyId, core::Value& out) {
    out = core::Value();
    // This return stands before the read, so the stored value never enters `out`. The property
    // still exists for the script and reads as undefined.
    if (propertyId == property_password) return;
    object_->getPropertyById(propertyId, out);
    IMDService* service = current_metadata_registry();
    const MDPropertyInfo* info = service != nullptr ? service->findProperty(propertyId) : nullptr;
    if (info == nullptr) return;  // an unregistered property shows what it stores
    const core::GUID typeId = info->type.getTypeID();
    // Lists are handled before the single-value branches because a list of references has the same
    // type id as one reference and would otherwise be read as a single one.
    if (info->listValued) {
        // A list of another element type is handed out as stored.
        if (!(typeId == TYPE_MDObjectRef)) return;
        // If the stored value is not a reference list this pointer is null, and the collection
        // bound to it counts 0.
        auto references = out.getObject<IMDRefList>();
        auto collection = core::make_object<MetadataObjectPropertyValueCollectionValue, core::IValue>();
        static_cast<MetadataObjectPropertyValueCollectionValue*>(collection.get())
            ->bind(context_.get(), object_.get(), references.get());
        out = core::Value(collection);
        return;
    }
    // The content value itself is not handed to scripts; the property reads as undefined.
    if (typeId == MDContentTypeId) {
        out = core::Value();
    } else if (typeId == TYPE_MDObjectRef) {
        // The stored item gives an id, the id is looked up in the tree, and the object found is
        // wrapped. If the target has been deleted the lookup gives null and the property reads as
        // undefined.
        out = context_.scriptObject(referenced_object(object_.get(), reference_id(out)));
    } else if (typeId == core::type_id_local_string) {
        // A value without a local string gives an empty string here, not undefined, so a synonym
        // property always reads as text.
        auto text = out.getObject<core::ILocalString>();
        core::wstring synonym;
        if (text) text->synonym(synonym, core::narrow(context_.languageCode()));
        out = core::Value(synonym);
    }
}

bool MetadataObjectWrapper::call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>&) {
    switch (method) {
        case method_parent: {
            // The topmost object has no parent, so Parent() answers undefined there.
            IMDObject* parent = object_ ? md_parent_of(object_.get()) : nullptr;
            core::set_script_result(result, context_.scriptObject(parent));
            return true;
        }
        case method_presentation: core::set_script_result(result, core::Value(presentation())); return true;
        default: return false;
    }
}

core::wstring MetadataObjectWrapper::presentation() {
    core::wstring out;
    if (!object_) return out;
    // An object without the named face, such as the configuration root, presents itself as an
    // empty text.
    if (!named_face(object_.get())) return out;
    const core::wstring code = context_.languageCode();
    core::InterfacePtr<IMDNavigator> navigator = get_metadata_service();
    if (navigator) navigator->presentationIn(out, object_.get(), code);
    return out;
}

bool MetadataObjectWrapper::getString(core::wstring& out) {
    out = presentation();
    return true;
}

// Compares the bound objects, not the wrappers. IndexOf and Contains depend on this, because they
// compare against wrappers made during the search, whose addresses never match the script's. An
// unbound wrapper is equal to nothing, itself included.
bool MetadataObjectWrapper::isEqual(core::IValue* other) {
    auto wrapper = core::query_interface<IMDScriptObject>(other);
    if (!wrapper || !object_) return false;
    IMDObject* otherObject = wrapper->boundObject();
    return same_object(otherObject, object_.get());
}

// ---- MetadataObjectCollection ----

MetadataObjectCollectionValue::MetadataObjectCollectionValue() {
    setTypeId(TYPE_MetadataObjectCollection);
    setTables(&collection_tables);
}

void MetadataObjectCollectionValue::bind(core::IUnknown* context, IMDObject* owner, const core::GUID& childClassId) {
    context_.set(context);
    owner_ = core::InterfacePtr<IMDObject>(owner);
    childClassId_ = childClassId;
}

// Asked of the owner on each call, so children added or removed after bind() are seen at once.
int32_t MetadataObjectCollectionValue::count() { return owner_ ? owner_->childCount(childClassId_) : 0; }

// Children are offered as properties named after them, under language 0 only; language 1 answers
// null for every position.
const char16_t* MetadataObjectCollectionValue::getPropName(int32_t prop, int32_t lang) {
    if (lang != 0 || prop < 0 || prop >= count()) return nullptr;
    core::InterfacePtr<IMDObject> child(owner_->child(childClassId_, prop));
    auto item = named_face(child.get());
    if (!item) return nullptr;
    // The text is kept in names_ because the returned pointer must outlive this call. The cache
    // grows on demand: asking first for position 3 makes 4 entries, with 0 to 2 still empty. The
    // pointer is good until the next call here, which may rewrite or move the strings.
    if (names_.size() <= static_cast<size_t>(prop)) names_.resize(static_cast<size_t>(prop) + 1);
    names_[static_cast<size_t>(prop)] = item->name();
    return names_[static_cast<size_t>(prop)].c_str();
}

bool MetadataObjectCollectionValue::getPropVal(int32_t prop, core::GenericValue& out) {
    core::Value value;
    if (!item(value, prop)) return false;
    out = value;
    return true;
}

// The result reports whether the index was in range, not whether a wrapper was made: a valid index
// can return true with an undefined value.
bool MetadataObjectCollectionValue::item(core::Value& out, int32_t index) {
    out = core::Value();
    if (index < 0 || index >= count()) return false;
    core::InterfacePtr<IMDObject> child(owner_->child(childClassId_, index));
    out = context_.scriptObject(child.get());
    return true;
}

core::InterfacePtr<core::IValueIterator> MetadataObjectCollectionValue::createEnumerator() {
    return core::make_enumerator(static_cast<core::IIndexedValues*>(this));
}

bool MetadataObjectCollectionValue::call(int32_t method, core::GenericValue* result,
                                         std::vector<core::GenericValue*>& params) {
    switch (method) {
        case method_count: core::set_script_result(result, core::Value(count())); return true;
        case method_index_of: {
            const core::Value& wanted = core::script_arg(params, 0);
            int32_t found = -1;
            const int32_t total = count();
            // A linear search that wraps each child in turn and stops at the first equal one; -1
            // remains when none matches.
            for (int32_t i = 0; i < total && found < 0; ++i) {
                core::Value value;
                item(value, i);
                if (value == wanted) found = i;
            }
            core::set_script_result(result, core::Value(found));
            return true;
        }
        case method_find: {
            const std::optional<core::wstring> name = core::script_arg(params, 0).getString();
            // `*name` is read right after this, so the code relies on the report not returning.
            if (!name) core::parameter_type_mismatch(0, u"");
            const int32_t index = findProp(*name);
            core::Value value;
            // findProp gives a negative index for an unknown name, and the value then stays
            // undefined. Get, in contrast, raises an error for a bad index.
            if (index >= 0) item(value, index);
            core::set_script_result(result, value);
            return true;
        }
        case method_get: {
            const std::optional<core::Numeric> number = core::script_arg(params, 0).getNumeric();
            if (!number) core::parameter_type_mismatch(0, u"");
            const std::optional<int32_t> index = number->tryToInt32();
            core::Value value;
            // The order of the tests matters, since `*index` may be read only when the number
            // fitted into 32 bits. With 3 children, 0 to 2 are returned, while -1, 3 and numbers
            // too large for the type all raise the bad index error.
            if (!index || !item(value, *index)) core::raise_bad_index();
            core::set_script_result(result, value);
            return true;
        }
        default: return false;
    }
}

// ---- MetadataObjectPropertyValueCollection ----

MetadataObjectPropertyValueCollectionValue::MetadataObjectPropertyValueCollectionValue() {
    setTypeId(TYPE_MetadataObjectPropertyValueCollection);
    setTables(&property_value_collection_tables);
}

// `references` may be null, which makes an empty collection. The owner is kept because the list
// holds only ids, and item() needs a place in the tree from which to look them up.
void MetadataObjectPropertyValueCollectionValue::bind(core::IUnknown* context, IMDObject* owner,
                                                      IMDRefList* references) {
    context_.set(context);
    owner_ = core::InterfacePtr<IMDObject>(owner);
    references_ = core::InterfacePtr<IMDRefList>(references);
}

int32_t MetadataObjectPropertyValueCollectionValue::count() {
    // Without a context the count is 0 even if references are present. item(), Contains and the
    // iterator all take their limit from here, so they agree that such a collection is empty.
    return context_.get() != nullptr && references_ ? static_cast<int32_t>(references_->count()) : 0;
}

// An index out of range answers undefined and raises nothing. A reference whose object was deleted
// keeps its position and its share in count(), and also reads as undefined.
core::Value MetadataObjectPropertyValueCollectionValue::item(int32_t index) {
    if (index < 0 || index >= count()) return {};
    return context_.scriptObject(
        referenced_object(owner_.get(), reference_id(references_->itemAt(static_cast<uint32_t>(index)))));
}

bool MetadataObjectPropertyValueCollectionValue::call(int32_t method, core::GenericValue* result,
                                                      std::vector<core::GenericValue*>& params) {
    switch (method) {
        case method_values_count: core::set_script_result(result, core::Value(count())); return true;
        case method_contains: {
            const core::Value& wanted = core::script_arg(params, 0);
            // Only a metadata script object can be looked for; any other argument is reported as a
            // type mismatch, not answered with false.
            if (!wanted.getObject<IMDScriptObject>()) core::parameter_type_mismatch(0, u"");
            bool found = false;
            const int32_t total = count();
            for (int32_t i = 0; i < total && !found; ++i) found = item(i) == wanted;
            core::set_script_result(result, core::Value(found));
            return true;
        }
        default: return false;
    }
}

core::InterfacePtr<core::IValueIterator> MetadataObjectPropertyValueCollectionValue::createEnumerator() {
    auto iterator = core::make_object<CollectionIterator, core::IValueIterator>();
    static_cast<CollectionIterator*>(iterator.get())->start(this, 0);
    return iterator;
}

// ---- the iterator ----

void CollectionIterator::start(MetadataObjectPropertyValueCollectionValue* collection, int32_t position) {
    // holder_ keeps the collection alive while the iterator exists; collection_ is the same object
    // as a plain pointer, used to reach count() and item(). Both must be set together.
    holder_ = core::InterfacePtr<core::IValueEnumerable>(collection);
    collection_ = collection;
    position_ = position;
}

core::HRESULT CollectionIterator::clone(core::IValueIterator** out) {
    if (out == nullptr) return core::E_POINTER;
    auto copy = core::make_object<CollectionIterator, core::IValueIterator>();
    // The copy starts at the current position and then moves independently of this iterator.
    static_cast<CollectionIterator*>(copy.get())->start(collection_, static_cast<int32_t>(position_));
    // A non-null `*out` is taken as a reference the caller owns and is released, so the caller
    // must pass null or a valid pointer, never an uninitialised one.
    if (*out != nullptr) (*out)->release();
    *out = copy.detach();
    return core::S_OK;
}

bool CollectionIterator::next(core::Value& out) {
    // The count is read again at each step, so the walk ends early if the list has shrunk. At the
    // end `out` is left untouched.
    if (collection_ == nullptr || position_ < 0 || position_ >= collection_->count()) return false;
    out = collection_->item(static_cast<int32_t>(position_));
    ++position_;
    return true;
}

bool CollectionIterator::reset() {
    position_ = 0;
    return true;
}

// True means that the new position holds an item. With 5 items and position 1, skip(3) lands on 4
// and returns true, while skip(4) lands on 5, past the last item, and returns false.
bool CollectionIterator::skip(int32_t count) {
    const int64_t total = collection_ != nullptr ? collection_->count() : 0;
    position_ += count;
    if (position_ >= 0 && position_ < total) return true;
    // A move that falls outside in either direction parks at the end. From position 1, skip(-2)
    // would give -1, so the position becomes the total and next() yields nothing until the
    // position is moved back, for instance by reset().
    position_ = total;
    return false;
}

// ---- the type objects ----

MetadataScriptType::MetadataScriptType(const core::GUID& typeId, const core::TermPair& names,
                                       unsigned presentationMessage)
    : presentationMessage_(presentationMessage) {
    setType(typeId, names);
}

bool MetadataScriptType::getString(core::wstring& out) {
    // The text is loaded on each request, so only the message number is kept in the type object.
    out = load_message(presentationMessage_);
    return true;
}

MetadataObjectCollectionType::MetadataObjectCollectionType()
    : MetadataScriptType(TYPE_MetadataObjectCollection, metadata_collection_type_names, msg_collection_type) {}
core::InterfacePtr<core::IValue> MetadataObjectCollectionType::createIValue() {
    return new_script_object_value<MetadataObjectCollectionValue>();
}

MetadataObjectType::MetadataObjectType()
    : MetadataScriptType(TYPE_MetadataObject, metadata_object_type_names, msg_object_type) {}
core::InterfacePtr<core::IValue> MetadataObjectType::createIValue() {
    return new_script_object_value<MetadataObjectWrapper>();
}

MetadataObjectPropertyValueCollectionType::MetadataObjectPropertyValueCollectionType() {
    setType(TYPE_MetadataObjectPropertyValueCollection, metadata_property_values_type_names);
    // The type object carries the same method table as the values it creates, so a change to that
    // table affects both.
    setTables(&property_value_collection_tables);
}
bool MetadataObjectPropertyValueCollectionType::getString(core::wstring& out) {
    out = load_message(msg_property_value_collection_type);
    return true;
}
core::InterfacePtr<core::IValue> MetadataObjectPropertyValueCollectionType::createIValue() {
    // The collection comes without context or references, so it counts 0 and Contains finds
    // nothing in it.
    return new_script_object_value<MetadataObjectPropertyValueCollectionValue>();
}

}  // namespace korvane

// The script view of metadata: the wrapper of one metadata object (its class's properties, then one
// collection per child class; Parent and Presentation), the collection of an object's children of
// one class, the collection that shows a list of metadata references as the objects, its iterator,
// and the type objects of the three script types. Nothing here changes metadata.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/md_object.h"
#include "interfaces/md_script_object.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/context_core.h"
#include "platform/core/context_def_core.h"
#include "platform/core/object.h"
#include "platform/core/object_type_core.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

// The names of the three script types (English, Russian).
inline constexpr core::TermPair metadata_collection_type_names{u"MetadataObjectCollection",
                                                               u"КоллекцияОбъектовМетаданных"};
inline constexpr core::TermPair metadata_object_type_names{u"MetadataObject", u"ОбъектМетаданных"};
inline constexpr core::TermPair metadata_property_values_type_names{u"MetadataObjectPropertyValueCollection",
                                                                    u"КоллекцияЗначенийСвойстваОбъектаМетаданных"};

// The context every wrapper of one tree shares (the infobase, which gives the language code);
// held counted, so that no wrapper can reach a released infobase.
class MDScriptContext {
public:
    void set(core::IUnknown* context) { context_ = core::InterfacePtr<core::IUnknown>(context); }
    core::IUnknown* get() const { return context_.get(); }
    // The infobase's current language code (its failure passes on); empty without an infobase.
    core::wstring languageCode() const;
    // The wrapper the navigator makes for the object in this context; undefined when none is made.
    core::Value scriptObject(IMDObject* object) const;

private:
    core::InterfacePtr<core::IUnknown> context_;
};

class MetadataObjectWrapper final : public core::Implements<core::ValueImplBase, core::ContextCore, IMDScriptObject> {
public:
    MetadataObjectWrapper();

    bool getString(core::wstring& out) override;
    bool isEqual(core::IValue* other) override;

    int32_t getNProps() override;
    const char16_t* getPropName(int32_t prop, int32_t lang) override;
    bool isPropReadable(int32_t prop) override { return prop >= 0 && prop < getNProps(); }
    bool isPropWritable(int32_t) override { return false; }
    bool getPropVal(int32_t prop, core::GenericValue& out) override;
    bool setPropVal(int32_t, const core::GenericValue&) override { return false; }
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override;

    void bind(core::IUnknown* context, IMDObject* object) override;
    IMDObject* boundObject() override { return object_.get(); }

private:
    core::wstring presentation();
    void readProperty(const core::GUID& propertyId, core::Value& out);

    MDScriptContext context_;
    core::InterfacePtr<IMDObject> object_;
    core::InterfacePtr<IMDClass> class_;
};

// The children of one class under one object: properties by the children's names (English only,
// so a name is found whatever the script's language), by number and by iteration.
class MetadataObjectCollectionValue final
    : public core::Implements<core::ValueImplBase, core::ContextCore, core::IIndexedValues, core::IValueEnumerable> {
public:
    MetadataObjectCollectionValue();
    void bind(core::IUnknown* context, IMDObject* owner, const core::GUID& childClassId);

    int32_t getNProps() override { return count(); }
    const char16_t* getPropName(int32_t prop, int32_t lang) override;
    bool isPropReadable(int32_t prop) override { return prop >= 0 && prop < count(); }
    bool isPropWritable(int32_t) override { return false; }
    bool getPropVal(int32_t prop, core::GenericValue& out) override;
    bool setPropVal(int32_t, const core::GenericValue&) override { return false; }
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override;

    int32_t count() override;
    bool item(core::Value& out, int32_t index) override;  // undefined and false past the end
    core::InterfacePtr<core::IValueIterator> createEnumerator() override;

private:
    MDScriptContext context_;
    core::InterfacePtr<IMDObject> owner_;
    core::GUID childClassId_{};
    std::vector<core::wstring> names_;  // the names last reported, kept while the caller reads them
};

// A list of metadata references shown as the referenced objects; dangling items stay counted and
// read as undefined. Empty without a context or without a list.
class MetadataObjectPropertyValueCollectionValue final
    : public core::Implements<core::ValueImplBase, core::ContextCore, core::IValueEnumerable> {
public:
    MetadataObjectPropertyValueCollectionValue();
    void bind(core::IUnknown* context, IMDObject* owner, IMDRefList* references);

    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override;
    core::InterfacePtr<core::IValueIterator> createEnumerator() override;

    int32_t count();
    core::Value item(int32_t index);

private:
    MDScriptContext context_;
    core::InterfacePtr<IMDObject> owner_;
    core::InterfacePtr<IMDRefList> references_;
};

// Walks a property-value collection from a position.
class CollectionIterator final : public core::Implements<core::IValueIterator> {
public:
    void start(MetadataObjectPropertyValueCollectionValue* collection, int32_t position);

    core::HRESULT clone(core::IValueIterator** out) override;
    bool next(core::Value& out) override;
    bool reset() override;
    bool skip(int32_t count) override;

private:
    core::InterfacePtr<core::IValueEnumerable> holder_;  // keeps the collection alive
    MetadataObjectPropertyValueCollectionValue* collection_ = nullptr;
    int64_t position_ = 0;
};

// The type objects: names, the presentation message, unbound values; no constructor.
class MetadataScriptType : public core::Implements<core::ObjectTypeCore> {
public:
    bool getString(core::wstring& out) override;

protected:
    MetadataScriptType(const core::GUID& typeId, const core::TermPair& names, unsigned presentationMessage);

private:
    unsigned presentationMessage_;
};

class MetadataObjectCollectionType final : public MetadataScriptType {
public:
    MetadataObjectCollectionType();
    core::InterfacePtr<core::IValue> createIValue() override;
};
class MetadataObjectType final : public MetadataScriptType {
public:
    MetadataObjectType();
    core::InterfacePtr<core::IValue> createIValue() override;
};
// Also the definition of its values (Count, Contains), for tools that ask the type.
class MetadataObjectPropertyValueCollectionType final
    : public core::Implements<core::ObjectTypeCore, core::ContextDefCore> {
public:
    MetadataObjectPropertyValueCollectionType();
    core::HRESULT finalConstruct() override { return fillNameCaches(); }
    bool getString(core::wstring& out) override;
    core::InterfacePtr<core::IValue> createIValue() override;
};

}  // namespace korvane

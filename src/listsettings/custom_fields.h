// CustomFieldsObject: the available fields of filters and orders, in order and by name, as a
// script collection; every change of it or of one of its fields is told to its listeners.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "interfaces/infobase.h"
#include "interfaces/list_settings.h"
#include "listsettings/type_fields.h"
#include "platform/core/case_fold.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/connection_point.h"
#include "platform/core/context_core.h"
#include "platform/core/data_source_interfaces.h"
#include "platform/core/object.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

// The class of a field-tree node and the nameless type of its values.
inline constexpr core::GUID CLSID_FieldNode = core::make_guid("{25936D1A-F47D-4BCF-B797-B7D14CC86E8B}");
inline constexpr core::GUID CLSID_FieldNodeType = core::make_guid("{996934FC-F239-4331-B1AE-A8AC4D4BB5A3}");

class CustomFieldsObject;

// One node of the field tree (a top-level field or a sub-field built by expandNode): it hears of
// its field's changes and tells the collection; the node is its line's bookmark and a value of
// the nameless type FieldNodeType. A node made by class id or by its type is empty: no field, no
// collection.
class FieldNode final : public core::Implements<ICustomFieldSink, core::IK5Bookmark, core::ValueImplBase> {
public:
    FieldNode();
    void fieldChanged() override;
    int32_t depth() const {
        int32_t levels = 0;
        for (const FieldNode* above = parent; above != nullptr; above = above->parent) ++levels;
        return levels;
    }

    CustomFieldsObject* collection = nullptr;  // not counted; cleared when disconnected
    core::InterfacePtr<ICustomField> field;
    uint32_t cookie = 0;
    std::vector<core::InterfacePtr<FieldNode>> children;
    FieldNode* parent = nullptr;  // not counted
    core::wstring name;
    core::wstring presentation;
    core::TypeDomainPattern type;
    bool expanded = false;
};

class CustomFieldsObject final
    : public core::Implements<ICustomFields, core::IIndexedValues, core::IItemByKey, core::ValueImplBase,
                              core::ContextCore, core::ConnectionPointContainerPart, core::IK5DataSource> {
public:
    CustomFieldsObject();
    ~CustomFieldsObject();
    core::HRESULT finalConstruct() override { return fillNameCaches(); }

    // ICustomFields
    void insert(ICustomField* field, uint32_t position) override;
    int32_t count() override { return static_cast<int32_t>(nodes_.size()); }
    core::InterfacePtr<ICustomField> get(int32_t index) override;
    int32_t indexOf(ICustomField* field) override;
    core::InterfacePtr<ICustomField> find(core::wstring_view name) override;
    void remove(ICustomField* field) override;
    void clear() override;
    void move(ICustomField* field, int32_t offset) override;

    // IIndexedValues: the fields' script values; IItemByKey: a key-and-value pair of the name and
    // the field's script value.
    bool item(core::Value& out, int32_t index) override;
    bool item(core::Value& out, const core::Value& key) override;

    // IContext: the fields are the properties (looked up anew each time); the methods of
    // CustomFields.
    int32_t getNProps() override { return count(); }
    const char16_t* getPropName(int32_t prop, int32_t lang) override;
    bool isPropReadable(int32_t) override { return false; }
    bool isPropWritable(int32_t) override { return false; }
    int32_t findProp(core::wstring_view name) override;
    bool getPropVal(int32_t prop, core::GenericValue& out) override;
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override;
    // The methods as the CustomFields type object defines them (fetched on first use; the class's
    // own table while the type cannot be made).
    int32_t getNMethods() override;
    const char16_t* getMethodName(int32_t method, int32_t lang) override;
    int32_t getNParams(int32_t method) override;
    bool isParamIn(int32_t method, int32_t param) override;
    bool isParamOut(int32_t method, int32_t param) override;
    bool getParamDefValue(int32_t method, int32_t param, core::GenericValue* out) override;
    bool hasRetVal(int32_t method) override;
    int32_t findMethod(core::wstring_view name) override;
    core::IContextDefBase* getContextDef() override { return definition(); }

    // IK5DataSource: the field tree as lines; a node is its own bookmark, null the invisible root.
    int32_t getSourceType() override { return 1; }
    bool getLineInfo(core::IK5Bookmark* line, core::LineInfo& out) override;
    bool getCellValue(core::IK5Bookmark* line, int32_t column, core::GenericValue& out) override;
    core::InterfacePtr<core::IK5Bookmark> getLinkedBookmark(core::IK5Bookmark* line, core::LinkType link) override;
    bool setPageSize(int32_t) override { return true; }

    // Builds the sub-fields of a node once, from the field sources of its type.
    void expandNode(FieldNode& node);
    // Tells the listeners of a change.
    void notify();
    // The type fields used to expand nodes (tests give their own).
    void setTypeFields(IQueryContext* context) { typeFields_ = TypeFields(context); }
    // The locale code that sub-field presentations are asked for: the language code of the
    // infobase the collection fetched from the infobase service on first use (and keeps), as 8-bit
    // text; empty without an infobase or when the infobase refuses it.
    std::string localeCode();

private:
    struct NameLess {
        bool operator()(const core::wstring& a, const core::wstring& b) const { return core::compare_nocase(a, b) < 0; }
    };

    core::IContextDefBase* definition();
    void disconnect(FieldNode& node);
    core::InterfacePtr<FieldNode> connect(ICustomField* field);
    FieldNode* findNode(core::IK5Bookmark* line);
    // Adds a sub-field below `node` named `name` with the presentation and type given.
    void addSubField(FieldNode& node, const core::wstring& name, const core::wstring& presentation,
                     const core::TypeDomainPattern& type);

    std::vector<core::InterfacePtr<FieldNode>> nodes_;
    std::map<core::wstring, core::InterfacePtr<ICustomField>, NameLess> names_;
    core::wstring lastName_;
    TypeFields typeFields_;
    core::InterfacePtr<core::IContextDefBase> definition_;
    core::InterfacePtr<IInfoBase> infobase_;
};

}  // namespace korvane

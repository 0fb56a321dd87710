// The custom fields collection: nodes connected to their fields, the name map, the script methods.
#include "listsettings/custom_fields.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "globalctx/module_errors.h"
#include "interfaces/infobase_service.h"
#include "listsettings/custom_field.h"
#include "listsettings/list_settings_functions.h"
#include "listsettings/list_settings_support.h"
#include "listsettings/list_settings_types.h"
#include "listsettings/list_settings_vocabulary.h"
#include "platform/core/generic_value.h"
#include "platform/core/parameter_reports.h"
#include "platform/core/scom_process.h"
#include "platform/core/script_args.h"
#include "platform/core/text.h"
#include "platform/core/type.h"
#include "platform/core/type_description_value.h"

namespace korvane {

// Keeps an ordered list of fields, each held by a node that listens to its field and passes
// changes on to the collection's own sinks. Nodes are made by connect and let go by disconnect,
// which insert, remove, clear and the destructor rely on; a name map beside the list serves find.
// Scripts reach these operations through call and see the fields as properties, while method
// signatures come from the type's definition. The collection is also a tree data source:
// expandNode builds the sub-fields of a line, one level at a time, from the table sources of its
// type.
FieldNode::FieldNode() { setTypeId(CLSID_FieldNodeType); }

// After disconnect the collection pointer is null, so a node that somebody still holds ignores
// late events. Nodes of sub-fields report here too, so a change deep in the tree reaches the same
// sinks as one at the top.
void FieldNode::fieldChanged() {
    if (collection != nullptr) collection->notify();
}

namespace {

// These are the method numbers that call receives, so they must agree with the order in which the
// type's tables list the methods.
enum CustomFieldsMethod : int32_t {
    fields_add = 0,
    fields_delete = 1,
    fields_clear = 2,
    fields_count = 3,
    fields_index_of = 4,
    fields_find = 5,
    fields_move = 6,
    fields_insert = 7,
    fields_get = 8,
};

// Gives null when the field has no connection points or none for this sink; both callers test for
// that.
core::InterfacePtr<core::IConnectionPoint> sink_point(ICustomField* field) {
    core::InterfacePtr<core::IConnectionPointContainer> container =
        core::query_interface<core::IConnectionPointContainer>(field);
    core::InterfacePtr<core::IConnectionPoint> point;
    if (container) container->findConnectionPoint(ICustomFieldSink::iid, point.put());
    return point;
}

// A custom field script value argument, or the type mismatch report for parameter `index`.
core::InterfacePtr<ICustomField> field_arg(std::vector<core::GenericValue*>& params, size_t index) {
    core::InterfacePtr<core::IValue> object = core::script_arg(params, index).valueObject();
    core::InterfacePtr<ICustomFieldValue> value = object ? object.query<ICustomFieldValue>() : nullptr;
    // The report must not return, because value is dereferenced on the next line. A wrapper that
    // holds no field passes this check and yields null, which indexOf never finds, as insert lets
    // no null field into the list.
    if (!value) core::parameter_type_mismatch(static_cast<int32_t>(index), u"");
    return core::InterfacePtr<ICustomField>(value->getField());
}

// Takes strings only and converts nothing: the number 5 is reported as a mismatch, not read as
// "5".
core::wstring string_arg(std::vector<core::GenericValue*>& params, size_t index) {
    const core::Value& value = core::script_arg(params, index);
    if (value.typeCode() != core::Type::String) core::parameter_type_mismatch(static_cast<int32_t>(index), u"");
    return value.toText();
}

}  // namespace

CustomFieldsObject::CustomFieldsObject() {
    setTypeId(CLSID_CustomFieldsType);
    setTables(&custom_fields_tables);
    addConnectionPoint(ICustomFieldsSink::iid);
}

// Nodes and fields can outlive the collection when a script keeps them. Disconnecting ends the
// subscriptions and clears the pointers back, so a later field change does not reach a destroyed
// object.
CustomFieldsObject::~CustomFieldsObject() {
    for (auto& node : nodes_) disconnect(*node);
}

// The infobase is looked up until one is found and then kept. With no infobase, or when it raises
// its own kind of exception, the code is empty, which language_of_locale turns into English; other
// exceptions pass through.
std::string CustomFieldsObject::localeCode() {
    if (!infobase_)
        if (core::InterfacePtr<IInfoBaseService> service = core::current_service<IInfoBaseService>())
            if (core::InterfacePtr<core::IUnknown> current = service->currentInfoBase())
                infobase_ = current.query<IInfoBase>();
    if (!infobase_) return {};
    try {
        return core::narrow(infobase_->userLanguageCode());
    } catch (const core::Exception& e) {
        if (e.kind() != infobase_exception_kind) throw;
        return {};
    }
}

// Looked up on first use and kept. While the lookup gives nothing, it is repeated on the next call
// and the methods below fall back to ContextCore.
core::IContextDefBase* CustomFieldsObject::definition() {
    if (!definition_) definition_ = list_settings_definition(CLSID_CustomFieldsType);
    return definition_.get();
}

int32_t CustomFieldsObject::getNMethods() {
    core::IContextDefBase* type = definition();
    return type != nullptr ? type->getNMethods() : ContextCore::getNMethods();
}

const char16_t* CustomFieldsObject::getMethodName(int32_t method, int32_t lang) {
    core::IContextDefBase* type = definition();
    return type != nullptr ? type->getMethodName(method, lang) : ContextCore::getMethodName(method, lang);
}

int32_t CustomFieldsObject::getNParams(int32_t method) {
    core::IContextDefBase* type = definition();
    return type != nullptr ? type->getNParams(method) : ContextCore::getNParams(method);
}

bool CustomFieldsObject::isParamIn(int32_t method, int32_t param) {
    core::IContextDefBase* type = definition();
    return type != nullptr ? type->isParamIn(method, param) : ContextCore::isParamIn(method, param);
}

bool CustomFieldsObject::isParamOut(int32_t method, int32_t param) {
    core::IContextDefBase* type = definition();
    return type != nullptr ? type->isParamOut(method, param) : ContextCore::isParamOut(method, param);
}

bool CustomFieldsObject::getParamDefValue(int32_t method, int32_t param, core::GenericValue* out) {
    core::IContextDefBase* type = definition();
    return type != nullptr ? type->getParamDefValue(method, param, out)
                           : ContextCore::getParamDefValue(method, param, out);
}

bool CustomFieldsObject::hasRetVal(int32_t method) {
    core::IContextDefBase* type = definition();
    return type != nullptr ? type->hasRetVal(method) : ContextCore::hasRetVal(method);
}

int32_t CustomFieldsObject::findMethod(core::wstring_view name) {
    core::IContextDefBase* type = definition();
    return type != nullptr ? type->findMethod(name) : ContextCore::findMethod(name);
}

void CustomFieldsObject::notify() {
    if (core::ConnectionPoint* point = connectionPoint(ICustomFieldsSink::iid))
        point->fire<ICustomFieldsSink>([](ICustomFieldsSink* sink) { sink->fieldsChanged(); });
}

// Calling this for a node already let go does no harm: its cookie is 0 and it has no children
// left.
void CustomFieldsObject::disconnect(FieldNode& top) {
    // The nodes below `top`, level by level: each one's children are taken from it before it is
    // let go, so that neither this walk nor the release of a deep tree (a tree is as deep as its
    // user expanded it) takes stack for each level.
    std::vector<core::InterfacePtr<FieldNode>> below;
    FieldNode* node = &top;
    // below is both the queue and the owner of the nodes taken off. If top has children A and B,
    // and A has A1, the queue grows from A, B to A, B, A1, and the walk ends once next equals its
    // size, 3. Growth of the vector moves only the pointers, so node stays valid.
    for (size_t next = 0;; node = below[next++].get()) {
        // The connection point is reached through the field, so this must come before the field is
        // released below.
        if (node->cookie != 0)
            if (core::InterfacePtr<core::IConnectionPoint> point = sink_point(node->field.get()))
                point->unadvise(node->cookie);
        node->cookie = 0;
        node->collection = nullptr;
        node->field = nullptr;
        for (auto& child : node->children) {
            child->parent = nullptr;  // a node a script keeps never reaches a parent that went
            below.push_back(std::move(child));
        }
        // The loop above left only emptied pointers here.
        node->children.clear();
        if (next == below.size()) break;
    }
}

// The new node belongs to no list yet; the caller places it. From here on findNode accepts it as a
// line of this collection.
core::InterfacePtr<FieldNode> CustomFieldsObject::connect(ICustomField* field) {
    core::InterfacePtr<ICustomFieldSink> made = core::make_object<FieldNode, ICustomFieldSink>();
    if (!made) return nullptr;
    core::InterfacePtr<FieldNode> node(static_cast<FieldNode*>(made.get()));
    node->collection = this;
    node->field = core::InterfacePtr<ICustomField>(field);
    // A field without the connection point still gets a node; its changes are just not reported.
    if (core::InterfacePtr<core::IConnectionPoint> point = sink_point(field))
        point->advise(static_cast<ICustomFieldSink*>(node.get()), &node->cookie);
    return node;
}

// The same field can be inserted twice, since nothing checks for it; indexOf, and with it remove
// and move, then takes the first occurrence.
void CustomFieldsObject::insert(ICustomField* field, uint32_t position) {
    if (field == nullptr) return;
    core::InterfacePtr<FieldNode> node = connect(field);
    if (!node) return;
    // With three nodes, position 3 or more appends, and so does the uint32_t value of -1 that call
    // passes for Add.
    if (position >= nodes_.size()) nodes_.push_back(node);
    else nodes_.insert(nodes_.begin() + position, node);
    for (int32_t language : {0, 1}) {
        core::wstring name = field->getName(language);
        // Script-made fields have no Russian name, so without this test they would all meet under
        // the empty key. A name already in the map passes to the newer field, while both fields
        // stay in the list.
        if (!name.empty()) names_.insert_or_assign(name, node->field);
    }
    notify();
}

// A bad index gives null here, whereas the script's Get raises an error for it.
core::InterfacePtr<ICustomField> CustomFieldsObject::get(int32_t index) {
    if (index < 0 || index >= count()) return nullptr;
    return nodes_[static_cast<size_t>(index)]->field;
}

// Compares object identity, so two fields with equal names remain distinct.
int32_t CustomFieldsObject::indexOf(ICustomField* field) {
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i]->field.get() == field) return static_cast<int32_t>(i);
    return -1;
}

// Covers the fields of the list only; addSubField puts no names into this map.
core::InterfacePtr<ICustomField> CustomFieldsObject::find(core::wstring_view name) {
    auto it = names_.find(core::wstring(name));
    return it == names_.end() ? nullptr : it->second;
}

void CustomFieldsObject::remove(ICustomField* field) {
    const int32_t index = indexOf(field);
    if (index < 0) return;
    core::InterfacePtr<FieldNode> node = nodes_[static_cast<size_t>(index)];
    // Done before disconnect, as the map and the node may hold the last references to the field:
    // the node still keeps it alive while its two names are read and erased.
    for (int32_t language : {0, 1}) names_.erase(field->getName(language));
    disconnect(*node);
    nodes_.erase(nodes_.begin() + index);
    notify();
}

void CustomFieldsObject::clear() {
    // Clearing the list alone would leave nodes held elsewhere subscribed and still pointing at
    // this collection.
    for (auto& node : nodes_) disconnect(*node);
    nodes_.clear();
    names_.clear();
    // Sent even if the list was empty already.
    notify();
}

// A positive offset moves the field towards the front: from index 3, offset 1 leads to 2 and
// offset -1 to 4. The node stays connected throughout, and a field not in the list is ignored
// without a notification.
void CustomFieldsObject::move(ICustomField* field, int32_t offset) {
    const int32_t index = indexOf(field);
    if (index < 0) return;
    // This reference keeps the node alive between the erase and the insert.
    core::InterfacePtr<FieldNode> node = nodes_[static_cast<size_t>(index)];
    nodes_.erase(nodes_.begin() + index);
    // In 64 bits: index - offset does not overflow for any 32-bit offset.
    int64_t target = static_cast<int64_t>(index) - offset;
    if (target < 0) target = 0;
    // count() no longer includes the moved node. In a list of five, index 3 with offset -5 gives
    // target 8, which is cut to 4 and puts the field last.
    if (target > count()) target = count();
    nodes_.insert(nodes_.begin() + target, node);
    notify();
}

// On a bad index out becomes Undefined and the result is false.
bool CustomFieldsObject::item(core::Value& out, int32_t index) {
    core::InterfacePtr<ICustomField> field = get(index);
    out = wrap_field(field.get());
    return static_cast<bool>(field);
}

// Gives a pair of the key and the field, not the bare field. A key that is no string or names no
// field leaves out untouched.
bool CustomFieldsObject::item(core::Value& out, const core::Value& key) {
    std::optional<core::wstring> name = key.getString();
    core::InterfacePtr<ICustomField> field = name ? find(*name) : nullptr;
    if (!field) return false;
    core::InterfacePtr<core::IKeyAndValue> pair = make_key_value_pair(key, wrap_field(field.get()));
    out = pair ? core::Value(pair.get()) : core::Value();
    return static_cast<bool>(pair);
}

// Property numbers are positions in the list, so insert, move and remove shift them. The returned
// pointer refers to lastName_ and holds only until the next call.
const char16_t* CustomFieldsObject::getPropName(int32_t prop, int32_t lang) {
    if (prop < 0 || prop >= count() || lang < 0 || lang > 1) return nullptr;
    lastName_ = nodes_[static_cast<size_t>(prop)]->field->getName(lang);
    return lastName_.empty() ? nullptr : lastName_.c_str();
}

// Walks the list instead of the name map, ignoring letter case and trying both languages; the
// first field in list order wins.
int32_t CustomFieldsObject::findProp(core::wstring_view name) {
    for (int32_t i = 0; i < count(); ++i) {
        ICustomField* field = nodes_[static_cast<size_t>(i)]->field.get();
        for (int32_t language : {0, 1})
            if (core::equals_nocase(field->getName(language), name)) return i;
    }
    return -1;
}

bool CustomFieldsObject::getPropVal(int32_t prop, core::GenericValue& out) {
    if (prop < 0 || prop >= count()) return false;
    out = wrap_field(nodes_[static_cast<size_t>(prop)]->field.get());
    return true;
}

bool CustomFieldsObject::call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) {
    switch (method) {
        case fields_add:
        case fields_insert: {
            const core::wstring name = string_arg(params, 0);
            const core::wstring presentation = string_arg(params, 1);
            core::TypeDomainPattern type;
            const core::Value& typeArg = core::script_arg(params, 2);
            // An omitted type leaves the pattern as constructed, and an omitted value list leaves
            // the field without one. Any other value of the wrong kind is reported with its
            // parameter number.
            if (!typeArg.isUndefined()) {
                core::InterfacePtr<core::IValue> object = typeArg.valueObject();
                auto pattern = object ? object.query<core::ITypeDomainPatternValue>() : nullptr;
                if (!pattern) core::parameter_type_mismatch(2, u"");
                type = pattern->pattern();
            }
            core::InterfacePtr<core::IValueList> list;
            const core::Value& listArg = core::script_arg(params, 3);
            if (!listArg.isUndefined()) {
                core::InterfacePtr<core::IValue> object = listArg.valueObject();
                list = object ? object.query<core::IValueList>() : nullptr;
                if (!list) core::parameter_type_mismatch(3, u"");
            }
            // The largest uint32_t lies beyond the size of the list, so insert appends unless a
            // valid index replaces it.
            uint32_t position = static_cast<uint32_t>(-1);
            // An index outside 0 .. count appends, however far (not cut to 32 bits first).
            if (method == fields_insert)
                if (const int64_t index = core::script_int_arg(params, 4); index >= 0 && index < count())
                    position = static_cast<uint32_t>(index);
            core::InterfacePtr<ICustomField> field = CustomFieldObject::create();
            if (!field) return false;
            // The field is filled before insert connects it, so these setters reach no sink of the
            // collection and the whole addition is announced once.
            field->setNames(name.c_str(), nullptr);
            if (list) field->setValueList(list.get());
            field->setPresentation(presentation);
            field->setValueType(type);
            field->setFlags(0);
            insert(field.get(), position);
            core::set_script_result(result, wrap_field(field.get()));
            return true;
        }
        // A value that is no custom field is reported, but a field that is not in this collection
        // is passed over silently.
        case fields_delete: remove(field_arg(params, 0).get()); return true;
        case fields_clear: clear(); return true;
        case fields_count: core::set_script_result(result, core::Value(count())); return true;
        case fields_index_of:
            core::set_script_result(result, core::Value(indexOf(field_arg(params, 0).get())));
            return true;
        // An unknown name gives Undefined, because wrap_field turns a null field into that.
        case fields_find: {
            core::InterfacePtr<ICustomField> field = find(string_arg(params, 0));
            core::set_script_result(result, wrap_field(field.get()));
            return true;
        }
        case fields_move: {
            core::InterfacePtr<ICustomField> field = field_arg(params, 0);
            // Clamped, not cut, to 32 bits: every offset beyond the count moves as far as the count.
            const int64_t offset = core::script_int_arg(params, 1);
            move(field.get(), static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX)));
            return true;
        }
        case fields_get: {
            const int64_t index = core::script_int_arg(params, 0);
            // Checked in 64 bits, so an index such as 4294967296 is refused instead of being cut
            // to 0.
            if (index < 0 || index >= count()) core::raise_bad_index();
            core::set_script_result(result, wrap_field(nodes_[static_cast<size_t>(index)]->field.get()));
            return true;
        }
        default: return false;
    }
}

// --- the field tree ---

FieldNode* CustomFieldsObject::findNode(core::IK5Bookmark* line) {
    // A node names the collection from the moment the collection connects it, when it puts it in
    // its tree, until the collection lets it go (disconnect): so a line is found without a walk of
    // the tree, whose size each call of the data source would cost.
    auto* node = dynamic_cast<FieldNode*>(line);
    // A null line, a bookmark of another class, a node of another collection and a node already
    // let go all give null.
    return node != nullptr && node->collection == this ? node : nullptr;
}

void CustomFieldsObject::addSubField(FieldNode& node, const core::wstring& name, const core::wstring& presentation,
                                     const core::TypeDomainPattern& type) {
    core::InterfacePtr<ICustomField> field = CustomFieldObject::create();
    if (!field) return;
    field->setNames(name.c_str(), nullptr);
    field->setPresentation(presentation);
    field->setValueType(type);
    if (node.field) {
        // A sub-field starts with the flags and user data of its parent, so it may be used in the
        // same places. They are copied once; later changes of the parent do not follow.
        field->setFlags(node.field->getFlags());
        field->setUserData(node.field->getUserData());
    }
    // Connected only after the setters ran, so expanding a line does not notify the collection's
    // sinks.
    core::InterfacePtr<FieldNode> child = connect(field.get());
    if (!child) return;
    child->name = name;
    child->presentation = presentation;
    child->type = type;
    child->parent = &node;
    node.children.push_back(child);
    // Links the field objects as well as the nodes; this parent link is what getPath follows to
    // build a dotted path such as "Parent.Child".
    if (node.field) node.field->addChild(field.get());
}

namespace {

// The name of a field source's attribute in the process language, else in English.
core::wstring attribute_name(IColumn& attribute) {
    core::wstring name = attribute.name(get_language());
    return name.empty() ? attribute.name(0) : name;
}

// The language (0 English, 1 Russian) an attribute's presentation is asked in for a locale code:
// Russian for a Russian locale ("ru", "RU", "ru_RU", "ru-RU", "rus"), English for any other and for
// none.
int32_t language_of_locale(std::string_view code) {
    // Without a separator find_first_of gives npos and the whole code is taken. "ru_RU.UTF-8" is
    // cut to "ru" and gives 1; "run" stays whole, matches neither spelling and gives 0.
    std::string language(code.substr(0, code.find_first_of("_-.@")));
    for (char& c : language) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return language == "ru" || language == "rus" ? 1 : 0;
}

// An attribute is offered unless it is the source's own attribute, or it stands for fields that
// have names of their own.
bool offered(IColumn& attribute, ITableSource& source) {
    if (core::InterfacePtr<IObjectClass> owner = core::query_interface<IObjectClass>(&source))
        if (owner->keyColumn() == &attribute) return false;
    // One named presentation column is enough to drop the attribute; if all of them are nameless,
    // it is still offered.
    if (core::InterfacePtr<IRefColumn> ref = core::query_interface<IRefColumn>(&attribute))
        for (const auto& entry : ref->presentationColumns())
            if (!entry->name(0).empty() || !entry->name(1).empty()) return false;
    return true;
}

}  // namespace

// Builds the children of one node once, when a line is first asked about. Going only one level
// down keeps types that refer to each other from being expanded without end.
void CustomFieldsObject::expandNode(FieldNode& node) {
    if (node.expanded) return;
    const core::TypeDomainPattern type = node.field ? node.field->valueType() : node.type;
    // Holds the sources for the whole build, while the groups below keep bare pointers to their
    // columns.
    std::vector<std::pair<core::GUID, std::vector<core::InterfacePtr<ITableNames>>>> sourcesByType;
    size_t total = 0;
    for (const core::GUID& typeId : type.types()) {
        sourcesByType.emplace_back(typeId, std::vector<core::InterfacePtr<ITableNames>>());
        typeFields_.sourcesOf(typeId, sourcesByType.back().second);
        total += sourcesByType.back().second.size();
    }
    // Presentations are asked in the language of the collection's locale code.
    const int32_t language = total > 0 ? language_of_locale(localeCode()) : 0;
    // With a single source nothing needs merging: each offered column with a name that is not
    // blank becomes a sub-field in column order, composite ones included.
    if (total == 1) {
        for (auto& [typeId, sources] : sourcesByType)
            for (auto& source : sources)
                for (const auto& attribute : source->columns()) {
                    if (!offered(*attribute, *source)) continue;
                    const core::wstring name = attribute_name(*attribute);
                    if (core::is_blank(name)) continue;
                    core::wstring presentation;
                    attribute->presentation(presentation, language);
                    addSubField(node, name, presentation, attribute->types());
                }
    } else if (total > 1) {
        // Columns are merged by name within one type only. If a type has sources with columns Code
        // and Name in one and Code in the other, it yields one Code with the types of both and one
        // Name; a Code of a second type becomes a sub-field of its own.
        for (auto& [typeId, sources] : sourcesByType) {
            // The map also sets the order: sub-fields come out sorted by NameLess, not in column
            // order.
            std::map<core::wstring, std::vector<IColumn*>, NameLess> groups;
            for (auto& source : sources)
                for (const auto& attribute : source->columns()) {
                    if (core::query_interface<ICompositeColumn>(attribute.get())) continue;
                    if (!offered(*attribute, *source)) continue;
                    const core::wstring name = attribute_name(*attribute);
                    if (!core::is_blank(name)) groups[name].push_back(attribute.get());
                }
            for (auto& [name, members] : groups) {
                core::wstring presentation;
                // The first member with a non-empty presentation supplies it; if none has one, it
                // stays empty.
                for (IColumn* member : members) {
                    member->presentation(presentation, language);
                    if (!presentation.empty()) break;
                }
                // A copy of the first member's types, so merging leaves the column's own pattern
                // as it was.
                core::TypeDomainPattern merged = members.front()->types();
                for (size_t i = 1; i < members.size(); ++i) merge_type_domain_patterns(merged, members[i]->types());
                addSubField(node, name, presentation, merged);
            }
        }
    }
    // Set even when no sub-field came out, so a type without sources is not looked up again.
    node.expanded = true;
}

bool CustomFieldsObject::getLineInfo(core::IK5Bookmark* line, core::LineInfo& out) {
    FieldNode* node = findNode(line);
    if (node == nullptr) return false;
    out.level = node->depth();
    out.parent = node->parent ? core::InterfacePtr<core::IK5Bookmark>(node->parent) : nullptr;
    out.bookmark = core::InterfacePtr<core::IK5Bookmark>(line);
    out.flags = 1;
    // Must precede the test of children below, which would otherwise find none on a line not yet
    // expanded.
    expandNode(*node);
    // Tells only whether the line has children, 1 or 0; it is not a position.
    out.index = node->children.empty() ? 0 : 1;
    return true;
}

// The column number is ignored, so each column of a line shows the same field, in a newly made
// script value.
bool CustomFieldsObject::getCellValue(core::IK5Bookmark* line, int32_t, core::GenericValue& out) {
    FieldNode* node = findNode(line);
    if (node == nullptr) return false;
    out = wrap_field(node->field.get());
    return true;
}

core::InterfacePtr<core::IK5Bookmark> CustomFieldsObject::getLinkedBookmark(core::IK5Bookmark* line,
                                                                            core::LinkType link) {
    FieldNode* node = findNode(line);
    // A null line stands for the root of the tree, so First and Last then give top-level nodes. A
    // line that is not ours must stop here, or it would be taken for the root.
    if (line != nullptr && node == nullptr) return nullptr;
    auto bookmark = [](FieldNode* n) { return core::InterfacePtr<core::IK5Bookmark>(n); };
    const std::vector<core::InterfacePtr<FieldNode>>* siblings =
        node && node->parent ? &node->parent->children : &nodes_;
    switch (link) {
        case core::LinkType::Parent: return node && node->parent ? bookmark(node->parent) : nullptr;
        case core::LinkType::First:
        case core::LinkType::Last: {
            const std::vector<core::InterfacePtr<FieldNode>>* children = &nodes_;
            if (node != nullptr) {
                // Children exist only after expansion, so stepping into a line builds its next
                // level.
                expandNode(*node);
                children = &node->children;
            }
            if (children->empty()) return nullptr;
            return bookmark(link == core::LinkType::First ? children->front().get() : children->back().get());
        }
        case core::LinkType::Previous:
        case core::LinkType::Next: {
            if (node == nullptr) return nullptr;
            // Nodes do not store their position, so it is searched for among the siblings.
            // Previous on the first node and Next on the last give null.
            for (size_t i = 0; i < siblings->size(); ++i) {
                if ((*siblings)[i].get() != node) continue;
                if (link == core::LinkType::Previous) return i > 0 ? bookmark((*siblings)[i - 1].get()) : nullptr;
                return i + 1 < siblings->size() ? bookmark((*siblings)[i + 1].get()) : nullptr;
            }
            return nullptr;
        }
        case core::LinkType::Same: return node ? bookmark(node) : nullptr;
    }
    return nullptr;
}

}  // namespace korvane

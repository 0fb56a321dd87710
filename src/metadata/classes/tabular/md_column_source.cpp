// The column source of tabular parts: columns from the owner's children of the column class, and
// the metadata-change event turned into column changes for the sinks.
#include "metadata/classes/tabular/md_column_source.h"

#include "globalctx/service_accessors.h"
#include "metadata/core/md_object.h"

namespace korvane {

namespace {

// The Type property of typed objects; a change of it retypes a column.
constexpr core::GUID type_property = core::make_guid("{B1053250-ABE6-11D4-9434-004095E12FC7}");

// These numbers are passed to the sinks as the kind argument of onColumnsChanged, so changing one
// changes what the sinks receive.
enum ColumnChange : int32_t { column_retyped = 0, column_added = 1, column_removed = 2, owner_changed = 3 };

}  // namespace

// The connection point lets sinks register, and the subscription brings the metadata events that
// onEvent translates. Events that arrive before attach are dropped there, as no owner is set yet.
MDColumnSource::MDColumnSource() {
    addConnectionPoint(IMDColumnSourceEvents::iid);
    subscribe(core::metadata_change_event);
}

// Ends the subscription made in the constructor, so that no event is sent to an object that is
// going away.
void MDColumnSource::finalRelease() { core::unsubscribe_all_events(this); }

int32_t MDColumnSource::columnCount() { return owner_ ? owner_->childCount(columnClassId_) : 0; }

// Without an owner, or when the owner has no child at the index, the result is built from a null
// GUID; callers must check for it, as no error is reported.
void MDColumnSource::columnId(core::CompositeID& out, int32_t index) {
    IMDObject* child = owner_ ? owner_->child(columnClassId_, index) : nullptr;
    out = core::CompositeID(child ? child->id() : core::GUID{});
}

// Both failure returns come before the first write to out, so a false result leaves the caller's
// structure as it was.
bool MDColumnSource::fillColumnInfo(const core::CompositeID& id, MDColumnInfo& out, const core::wstring& languageCode) {
    if (!owner_) return false;
    core::InterfacePtr<IMDObject> child(owner_->findChild(columnClassId_, id.guid()));
    auto typed = core::query_interface<IMDTypedObject>(child.get());
    if (!typed) return false;
    out.names[0] = child->name();
    // Both name slots receive the same metadata name; the language code affects only the title.
    out.names[1] = out.names[0];
    // The navigator can give the title in the requested language. Without it the child's own
    // presentation is used with an empty string, and languageCode plays no part.
    if (core::InterfacePtr<IMDNavigator> navigator = get_metadata_service())
        navigator->presentationIn(out.title, child.get(), languageCode);
    else child->presentation(out.title, std::string_view());
    out.type = typed->getType();
    return true;
}

// Owner and column class are replaced together, because every lookup uses the pair. Sinks are not
// told, and a null owner leaves a source with zero columns.
void MDColumnSource::attach(IMDObject* owner, const core::GUID& columnClassId) {
    owner_ = core::InterfacePtr<IMDObject>(owner);
    columnClassId_ = columnClassId;
}

void MDColumnSource::onEvent(const core::GUID& eventId, void* record, void*) {
    if (eventId != core::metadata_change_event || record == nullptr || !owner_) return;
    const auto& change = *static_cast<const core::MetadataChangeRecord*>(record);
    if (change.suppressed != 0) return;
    auto object = core::query_interface<IMDObject>(change.object);
    if (!object) return;
    IMDObject* owner = owner_.get();
    // A local copy, because tellSinks takes the id by address.
    const core::GUID id = object->id();
    switch (change.kind) {
        case core::MetadataChangeRecord::whole:
            // A change of the owner as a whole cannot be tied to one column, so the null id is
            // sent. The same event for another object is ignored.
            if (object.get() == owner) tellSinks(owner_changed, &core::null_guid);
            return;
        case core::MetadataChangeRecord::child_added:
        case core::MetadataChangeRecord::child_removed: {
            // The parent comes from the record, not from the object as in the property case below,
            // so a removal does not depend on the child still knowing its former parent.
            auto parent = core::query_interface<IMDObject>(change.parent);
            // Both tests are needed: the owner may have children of other classes, and other
            // owners may have children of the column class.
            if (parent.get() != owner || md_class_id_of(object.get()) != columnClassId_) return;
            tellSinks(change.kind == core::MetadataChangeRecord::child_added ? column_added : column_removed, &id);
            return;
        }
        case core::MetadataChangeRecord::property_changed:
            if (change.property == type_property && md_parent_of(object.get()) == owner) tellSinks(column_retyped, &id);
            return;
        default: return;
    }
}

// The id is passed on as a pointer, and for column changes it addresses a local of onEvent. A sink
// that needs it later must copy the GUID. Without a connection point nothing is sent.
void MDColumnSource::tellSinks(int32_t kind, const core::GUID* id) {
    if (core::ConnectionPoint* point = connectionPoint(IMDColumnSourceEvents::iid))
        point->fire<IMDColumnSourceEvents>([&](IMDColumnSourceEvents* sink) { sink->onColumnsChanged(kind, id); });
}

}  // namespace korvane

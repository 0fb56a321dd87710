// korvane::MDColumnSource: the children of one class of a metadata object (a tabular part's
// attributes) as the columns of a tabular-part value table. It listens to the metadata-change event
// and tells the sinks of its connection point (IMDColumnSourceEvents) when a column is added,
// removed or retyped, or the owner itself changed.
#pragma once

#include "interfaces/md_column_source.h"
#include "platform/core/connection_point.h"
#include "platform/core/event_recipient.h"
#include "platform/core/object.h"

namespace korvane {

class MDColumnSource final : public core::Implements<IMDColumnSourceBinding, core::EventRecipientImplBase,
                                                     core::ConnectionPointContainerPart> {
public:
    MDColumnSource();

    // Before attach: no columns, and no column described.
    int32_t columnCount() override;
    void columnId(core::CompositeID& out, int32_t index) override;
    bool fillColumnInfo(const core::CompositeID& id, MDColumnInfo& out, const core::wstring& languageCode) override;
    void attach(IMDObject* owner, const core::GUID& columnClassId) override;

    void onEvent(const core::GUID& eventId, void* record, void* extra) override;

protected:
    void finalRelease() override;

private:
    void tellSinks(int32_t kind, const core::GUID* id);

    core::InterfacePtr<IMDObject> owner_;
    core::GUID columnClassId_{};
};

}  // namespace korvane

// korvane::PresentationEntry: the small cache entry with which the object manager shows a reference
// without building its object: the class's presentation of the record's presentation columns.
#pragma once

#include "interfaces/object_cache.h"
#include "interfaces/object_manager.h"
#include "platform/core/object.h"

namespace korvane {

class LiteralFormatter;

class PresentationEntry final : public core::Implements<IPresentationEntry, ICacheEntry> {
public:
    PresentationEntry();
    ~PresentationEntry() override;

    // IPresentationEntry
    void load(IInfoBaseWork* infobase, const TableRecordRef& ref) override;
    bool found() override { return found_; }
    core::wstring text() override { return text_; }
    // ICacheEntry
    TableRecordRef reference() override { return reference_; }

    // Writes the statement that reads the presentation columns of `ref`'s record into `out`; false
    // when the infobase does not know the record's table or class.
    static bool buildStatement(LiteralFormatter& out, IInfoBaseWork* infobase, const TableRecordRef& ref,
                               IObjectClass** objectClass);

private:
    TableRecordRef reference_;
    bool found_ = false;
    core::wstring text_;
};

}  // namespace korvane

// korvane::FilterCriterionIndex: a service attached to an infobase that maps each filter criterion
// of the configuration onto the stored fields of its content, writes the statement that finds the
// records whose criterion field holds a value (one SELECT per field, joined by UNION), and runs it.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "interfaces/filter_condition.h"
#include "interfaces/infobase.h"
#include "interfaces/table_source.h"
#include "platform/core/object.h"
#include "platform/core/type_domain.h"
#include "platform/host/host_services.h"

namespace korvane {

class FilterCriterionIndex final : public core::Implements<host::IInfoBaseAttach, IFilterCriterionIndex> {
public:
    // Builds the records from the configuration of this moment; they are not refreshed later.
    void attach(core::IUnknown* infoBase) override;
    void detach(core::IUnknown* infoBase) override;

    void notify(core::IUnknown*, core::IUnknown*) override {}
    void buildQueryText(LiteralFormatter& formatter, IMDObject* criterion, const core::GenericValue& value) override;
    void findByCriterion(IMDObject* criterion, const core::GenericValue& value, core::Value& target) override;

private:
    // A field of a criterion's content: its table, the field, the part that holds it (null: the
    // table's own columns) and the field's type domain.
    struct Entry {
        core::InterfacePtr<ITableSource> table;
        core::InterfacePtr<IColumn> field;
        core::InterfacePtr<IColumn> part;
        core::TypeDomain types;
    };
    struct Record {
        std::set<core::GUID> contentIds;
        std::vector<Entry> entries;
    };
    const Record* recordOf(IMDObject* criterion);

    IInfoBase* infoBase_ = nullptr;  // the infobase owns its attached services
    core::InterfacePtr<IMDObject> root_;
    std::vector<Record> records_;
};

}  // namespace korvane

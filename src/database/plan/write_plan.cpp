// The write plan's tables and its key buffer.
#include "database/plan/write_plan.h"

#include <cassert>

namespace korvane {

SqlWritePlan::SqlWritePlan() : keys_(RecordBuffer::create()) { keys_->begin({core::wstring()}); }

void SqlWritePlan::addTables(IDBTable* target) {
    addTable(target);
    for (const auto& nested : target->tables()) addNestedTable(nested.get());
}

SqlWritePlanTable& SqlWritePlan::addTable(IDBTable* table) {
    assert(tables_.empty());
    auto planned = std::make_unique<SqlWritePlanTable>();
    planned->table = core::InterfacePtr<IDBTable>(table);
    planned->included = true;
    tables_.push_back(std::move(planned));
    return *tables_.back();
}

SqlWritePlanTable& SqlWritePlan::addNestedTable(IDBTable* table) {
    assert(!tables_.empty());
    auto planned = std::make_unique<SqlWritePlanTable>();
    planned->table = core::InterfacePtr<IDBTable>(table);
    nestedIndex_.emplace(table->name(), tables_.size());
    tables_.push_back(std::move(planned));
    return *tables_.back();
}

SqlWritePlanTable* SqlWritePlan::nestedTable(const core::wstring& name) {
    auto it = nestedIndex_.find(name);
    return it == nestedIndex_.end() ? nullptr : tables_[it->second].get();
}

}  // namespace korvane

// The description of a FROM source, read under its own lock from the source it was made for.
#include "query/compiler/query_source_view.h"

#include "query/compiler/query_translator.h"

namespace korvane::query {

SourceViewSlot::SourceViewSlot() = default;
// A copy starts without a view, because a view points back at the one source it was made for.
SourceViewSlot::SourceViewSlot(const SourceViewSlot&) {}
// Assignment keeps the slot's present view for the same reason.
SourceViewSlot& SourceViewSlot::operator=(const SourceViewSlot&) { return *this; }

SourceViewSlot::~SourceViewSlot() {
    // Others may still hold the view after the source is gone, so its back pointer must be cleared
    // here.
    if (view) view->detach();
}

core::InterfacePtr<IQuerySourceInfo> QuerySource::description() {
    // Made on the first request and kept, so later calls hand out the same view.
    if (!descriptionSlot.view) descriptionSlot.view = core::InterfacePtr<QuerySourceView>(new QuerySourceView(this));
    return core::InterfacePtr<IQuerySourceInfo>(descriptionSlot.view.get());
}

void QuerySourceView::detach() {
    // Waits for a getter that is still reading the source. The mutex is not recursive, so nothing
    // called under it may come back into the same view.
    std::lock_guard<std::mutex> lock(mutex_);
    source_ = nullptr;
}

core::wstring QuerySourceView::aliasOrName() {
    std::lock_guard<std::mutex> lock(mutex_);
    return source_ ? source_->aliasOrName() : core::wstring();
}

bool QuerySourceView::aliasGiven() {
    std::lock_guard<std::mutex> lock(mutex_);
    // False also once detached, so it does not prove that the source has no alias.
    return source_ && source_->aliasGiven;
}

core::InterfacePtr<ITableSource> QuerySourceView::table() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!source_ || !source_->table) return nullptr;
    // Removes one wrapper level only, whereas storageTable() below returns the table still
    // wrapped, and null for a subquery or a query-defined table.
    if (auto view = source_->table.query<ITableWrapper>()) return view->table();
    return source_->table;
}

core::InterfacePtr<ITableSource> QuerySourceView::storageTable() {
    std::lock_guard<std::mutex> lock(mutex_);
    return source_ ? core::InterfacePtr<ITableSource>(source_->storageTable()) : nullptr;
}

void QuerySourceView::parameterValues(std::vector<core::GenericValue>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces what the caller had in out. For a source that is a query, writeNestedText
    // overwrites these values with the bound ones, so the answer can change once the nested text
    // is written.
    out = source_ ? source_->parameterValues : std::vector<core::GenericValue>();
}

int32_t QuerySourceView::sectionId() {
    std::lock_guard<std::mutex> lock(mutex_);
    return source_ ? source_->sectionId : -1;
}

void QuerySourceView::parameterSectionTexts(std::vector<std::vector<core::wstring>>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The nested vectors are copied under the lock, so the caller's result outlives the source.
    out = source_ ? source_->parameterSectionTexts : std::vector<std::vector<core::wstring>>();
}

}  // namespace korvane::query

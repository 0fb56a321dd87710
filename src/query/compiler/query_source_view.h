// QuerySourceView: one FROM source as a query's description and its field expressions hand it out
// (IQuerySourceInfo). The source keeps it; when the source goes, the view is detached and answers
// empty.
#pragma once

#include <mutex>

#include "interfaces/query.h"
#include "platform/core/object.h"

namespace korvane::query {

class QuerySource;

class QuerySourceView final : public core::Implements<IQuerySourceInfo> {
  public:
    explicit QuerySourceView(QuerySource* source) : source_(source) {}

    core::wstring aliasOrName() override;
    bool aliasGiven() override;
    core::InterfacePtr<ITableSource> table() override;
    core::InterfacePtr<ITableSource> storageTable() override;
    // Defined with the nodes, which print the parameter expressions.
    void parameterTexts(std::vector<core::wstring>& out, int32_t language) override;
    void parameterValues(std::vector<core::GenericValue>& out) override;
    int32_t sectionId() override;
    void parameterSectionTexts(std::vector<std::vector<core::wstring>>& out) override;

    void detach();

  private:
    std::mutex mutex_;
    QuerySource* source_;  // not counted: the source keeps the view
};

}  // namespace korvane::query

// QueryResultColumnsCollection: the read-only script collection of a result's columns, which the
// result hands out anew each time its Columns property is read.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/core/collection_interfaces.h"
#include "platform/core/icontext.h"
#include "platform/core/object.h"
#include "platform/core/value_impl_base.h"

namespace korvane::query {

class QueryResultData;

class QueryResultColumns final : public core::Implements<core::ValueImplBase, core::IContext, core::IIndexedValues,
                                                         core::IItemByKey, core::IValueEnumerable> {
public:
    QueryResultColumns();
    ~QueryResultColumns() override;

    // A collection without owner (one reference); it behaves as an empty collection.
    static core::InterfacePtr<QueryResultColumns> create();
    void setOwner(QueryResultData* owner);
    QueryResultData* owner() const { return owner_.get(); }

    // IIndexedValues / IItemByKey / IValueEnumerable
    int32_t count() override;  // the visible columns
    bool item(core::Value& out, int32_t index) override;
    // A key-and-value pair of the key and the first column of that name, visible or not.
    bool item(core::Value& out, const core::Value& key) override;
    core::InterfacePtr<core::IValueIterator> createEnumerator() override;

    // IContext: one property per visible column, named in English only; Count, IndexOf, Find, Get.
    int32_t getNProps() override { return count(); }
    const char16_t* getPropName(int32_t prop, int32_t lang) override;
    bool isPropReadable(int32_t prop) override;
    bool isPropWritable(int32_t) override { return false; }
    int32_t findProp(core::wstring_view name) override;
    int32_t getNMethods() override;
    const char16_t* getMethodName(int32_t method, int32_t lang) override;
    int32_t getNParams(int32_t method) override;
    bool isParamIn(int32_t, int32_t) override { return true; }
    bool isParamOut(int32_t, int32_t) override { return false; }
    bool getParamDefValue(int32_t, int32_t, core::GenericValue*) override { return false; }
    bool hasRetVal(int32_t method) override;
    int32_t findMethod(core::wstring_view name) override;
    core::IContextDefBase* getContextDef() override { return nullptr; }
    bool getPropVal(int32_t prop, core::GenericValue& out) override;
    bool setPropVal(int32_t, const core::GenericValue&) override { return false; }
    bool call(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params) override;

    // The first column of that name (letter case ignored) in the whole list, -1 when none.
    int32_t findColumn(core::wstring_view name) const;

private:
    bool callMethod(int32_t method, core::GenericValue* result, std::vector<core::GenericValue*>& params);

    core::InterfacePtr<QueryResultData> owner_;
    std::mutex criticalSection_;  // kept for the component model; no operation takes it
};

}  // namespace korvane::query

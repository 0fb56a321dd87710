// Row and key binders of the engine that run a function: the temporary database's tables move a
// handful of values each, which a lambda over the record exchange says best.
#pragma once

#include <functional>

#include "platform/core/object.h"
#include "platform/engine/interfaces.h"

namespace korvane {

class FunctionRowBinder : public core::Implements<lodrix::IRowBinder> {
public:
    using Function = std::function<void(lodrix::IRecordExchange*, bool toRecord)>;
    explicit FunctionRowBinder(Function function) : function_(std::move(function)) {}
    void bind(lodrix::IRecordExchange* exchange, bool toRecord) override { function_(exchange, toRecord); }

private:
    Function function_;
};

class FunctionKeyBinder : public core::Implements<lodrix::IKeyBinder> {
public:
    using Function = std::function<void(lodrix::IRecordExchange*)>;
    explicit FunctionKeyBinder(Function function) : function_(std::move(function)) {}
    void bind(lodrix::IRecordExchange* exchange) override { function_(exchange); }

private:
    Function function_;
};

}  // namespace korvane

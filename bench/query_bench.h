// What the benchmarks that run queries through the module share besides their infobase
// (module_infobase.h) and their record ids (record_ids.h): the script calls made as a script
// engine makes them, and a query made through the process with its script face and translator.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "interfaces/query.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/scom_process.h"
#include "query/compiler/query_translator.h"
#include "record_ids.h"

namespace bench {

// A script call; parameters left out take their defaults.
inline core::GenericValue call(core::IContext& context, int32_t method, std::vector<core::GenericValue> params = {}) {
    for (int32_t p = static_cast<int32_t>(params.size()); p < context.getNParams(method); ++p) {
        core::GenericValue value;
        context.getParamDefValue(method, p, &value);
        params.push_back(value);
    }
    std::vector<core::GenericValue*> pointers;
    for (core::GenericValue& param : params) pointers.push_back(&param);
    core::GenericValue result;
    context.call(method, &result, pointers);
    return result;
}

inline core::InterfacePtr<core::IContext> context_of(const core::GenericValue& value) {
    auto context = core::Value(value).getObject<core::IContext>();
    if (!context) throw std::runtime_error("no script object");
    return context;
}

// A query made through the process, its script face and the translator behind it.
struct BenchQuery {
    core::InterfacePtr<korvane::IQuery> made;
    core::InterfacePtr<korvane::query::QueryTranslator> translator;
    core::InterfacePtr<core::IContext> context;
};

inline BenchQuery new_query(core::SCOM_Process& process, const core::wstring& text) {
    BenchQuery query;
    query.made = process.createObject<korvane::IQuery>(korvane::CLSID_QueryTranslator);
    query.translator = core::InterfacePtr<korvane::query::QueryTranslator>(
        static_cast<korvane::query::QueryTranslator*>(query.made.get()));
    query.context = query.made.query<core::IContext>();
    query.context->setPropVal(0, core::Value(text));
    return query;
}

}  // namespace bench

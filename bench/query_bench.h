// What the benchmarks that run queries through the module share besides their infobase
// (module_infobase.h): record ids, the script calls made as a script engine makes them, and a
// query made through the process with its script face and translator.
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

namespace bench {

// A 16-byte record id that differs for every i.
inline void make_id(int i, uint8_t (&id)[16]) {
    for (int b = 0; b < 16; ++b) id[b] = uint8_t((i >> ((b % 4) * 8)) * (b + 3));
    id[0] = uint8_t(i);
    id[1] = uint8_t(i >> 8);
    id[2] = uint8_t(i >> 16);
    id[3] = 0x5A;
}

// A script call; parameters left out take their defaults.
inline korvane::core::GenericValue call(korvane::core::IContext& context, int32_t method,
                                        std::vector<korvane::core::GenericValue> params = {}) {
    for (int32_t p = static_cast<int32_t>(params.size()); p < context.getNParams(method); ++p) {
        korvane::core::GenericValue value;
        context.getParamDefValue(method, p, &value);
        params.push_back(value);
    }
    std::vector<korvane::core::GenericValue*> pointers;
    for (korvane::core::GenericValue& param : params) pointers.push_back(&param);
    korvane::core::GenericValue result;
    context.call(method, &result, pointers);
    return result;
}

inline korvane::core::InterfacePtr<korvane::core::IContext> context_of(const korvane::core::GenericValue& value) {
    auto context = korvane::core::Value(value).getObject<korvane::core::IContext>();
    if (!context) throw std::runtime_error("no script object");
    return context;
}

// A query made through the process, its script face and the translator behind it.
struct BenchQuery {
    korvane::core::InterfacePtr<korvane::IQuery> made;
    korvane::core::InterfacePtr<korvane::query::QueryTranslator> translator;
    korvane::core::InterfacePtr<korvane::core::IContext> context;
};

inline BenchQuery new_query(korvane::core::SCOM_Process& process, const korvane::core::wstring& text) {
    BenchQuery query;
    query.made = process.createObject<korvane::IQuery>(korvane::query::CLSID_QueryTranslator);
    query.translator = korvane::core::InterfacePtr<korvane::query::QueryTranslator>(
        static_cast<korvane::query::QueryTranslator*>(query.made.get()));
    query.context = query.made.query<korvane::core::IContext>();
    query.context->setPropVal(0, korvane::core::Value(text));
    return query;
}

}  // namespace bench

// The set-up shared by the benchmarks that run queries through the module: the module loaded with
// dlopen, a file infobase in a temporary directory with tables the benchmark makes and offers to
// the query context through the test table-source provider, and the script calls made as a script
// engine makes them. The program that includes it defines KORVANE_MODULE_PATH.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/test_table_source_provider.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/query.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"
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

// Runs `fill` (make the tables, write their rows, set the provider's descriptors) on a new file
// infobase named after `name`, opens its object manager, makes it current and answers what
// `measure` answers; everything is closed and removed afterwards.
inline bool with_file_infobase(
    const char* name, const std::function<void(korvane::core::SCOM_Process&, korvane::IDataBase&)>& fill,
    const std::function<bool(korvane::core::SCOM_Process&, korvane::IInfoBase&)>& measure) {
    using namespace korvane;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    bool within = false;
    auto process = host::start_process();
    {
        host::ModuleLibrary module(KORVANE_MODULE_PATH);
        module.callMain(process.get(), 0);
        {
            testing::register_test_table_source_provider(*process);
            core::InterfacePtr<IInfoBaseService> service;
            process->queryInterface(IInfoBaseService::iid, service.putVoid());
            if (!service) throw std::runtime_error("no infobase service");
            core::InterfacePtr<core::IUnknown> opened;
            service->connect(opened, u"File=\"" + core::from_utf8((dir / "ib").string()) + u"\";Locale=\"en_US\";", 2,
                             u"bench");
            auto infoBase = opened.query<IInfoBase>();
            infoBase->logIn(u"", u"");
            infoBase->openDatabase(0);
            fill(*process, *infoBase->database());
            infoBase->openObjectManager();
            service->setCurrentInfoBase(infoBase.get());
            within = measure(*process, *infoBase);
            service->setCurrentInfoBase(nullptr);
            testing::TestTableSources::state().clear();
            infoBase->closeObjectManager();
            infoBase->closeDatabase();
        }
        module.callMain(process.get(), 1);
    }
    host::stop_process(*process);
    std::filesystem::remove_all(dir);
    return within;
}

}  // namespace bench

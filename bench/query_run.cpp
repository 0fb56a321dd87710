// The run of a query against the statement it compiles to, in one program and one run: the module
// loaded with dlopen, a file infobase with 1,000,000 rows (NUMERIC(15,2), STRING(50), DATETIME,
// REF, BOOLEAN) offered to the query context by the test table-source provider, then (timed)
// (a) Execute of a SELECT of every column through the script dispatch, Choose, and Next with Get of
// every column; (b) the engine SQL the query compiles to, run straight through the database
// component with its cursor walked and every cell converted by the object manager's columnToValue.
// After one untimed run of each side, three rounds, the side that goes first alternating; each side
// is judged by its fastest run by processor time. Prints (a)/(b) and the rows per second of (a);
// exits non-zero above the target 1.3.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/test_table_source_provider.h"
#include "interfaces/data_base.h"
#include "interfaces/db_schema.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/object_manager.h"
#include "interfaces/query.h"
#include "interfaces/record_set.h"
#include "module_infobase.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/numeric.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_ids.h"
#include "query/compiler/query_translator.h"
#include "query_bench.h"
#include "ratio_timing.h"
#include "record_ids.h"
#include "schema/record_buffer.h"

namespace {

using namespace korvane;
using bench::call;
using bench::context_of;
using bench::make_id;

constexpr int kRows = 1000000;
constexpr int kRounds = 3;
constexpr core::GUID goods_type = core::make_guid("{7C1D54E2-3B8A-4F61-9E20-5A7B3C9D1E44}");
const char16_t* const query_text = u"SELECT G.Ref, G.Name, G.Price, G.Made, G.Active FROM Goods AS G";

void fill(IDataBase& db, core::SCOM_Process& process) {
    core::InterfacePtr<IRecordReader> none;
    db.executeString(none,
                     u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(50), FIELD Price NUMERIC(15,2), "
                     u"FIELD Made DATETIME, FIELD Active BOOLEAN)");
    core::InterfacePtr<IDBSchema> schema;
    db.currentSchema(schema);
    const uint32_t goods = uint32_t(schema->tableByName(u"Goods")->tableNumber());
    auto writer = process.createObject<IRecordWriter>(CLSID_RecordBuffer);
    if (!writer) throw std::runtime_error("no record buffer");
    writer->begin({u"ID", u"Name", u"Price", u"Made", u"Active"});
    for (int i = 0; i < kRows; ++i) {
        uint8_t id[16];
        make_id(i, id);
        writer->putReference(TableRecordRef(goods, id));
        writer->putString(u"Item " + core::from_utf8(std::to_string(i)));
        writer->putNumeric(core::Numeric::fromScaled(int64_t(i) * 37 % 100000000, 2));
        writer->putDateTime(core::Date(2020, 1 + i % 12, 1 + i % 28));
        writer->putBoolean(i % 3 == 0);
        writer->endRow();
    }
    db.applyRecordSet(u"Goods", writer.query<IRecordReader>().get(), nullptr);
}

void offer_tables() {
    using korvane::testing::column_setup;
    using korvane::testing::make_data_column;
    core::TypeDomainPattern text(core::type_id_string);
    text.setStringQualifiers(core::StringQualifiers(50, false));
    core::TypeDomainPattern number(core::type_id_number);
    number.setNumericQualifiers(core::NumericQualifiers(15, 2, false));
    auto ref = make_data_column(column_setup(u"Ref", u"Ссылка", u"ID", core::TypeDomainPattern(goods_type)));
    korvane::testing::TestTableSources::state().tables = {korvane::testing::make_table_with_columns(
        u"Goods", u"Goods", goods_type,
        {ref, make_data_column(column_setup(u"Name", u"Наименование", u"Name", text)),
         make_data_column(column_setup(u"Price", u"Цена", u"Price", number)),
         make_data_column(column_setup(u"Made", u"Дата", u"Made", core::TypeDomainPattern(core::type_id_date))),
         make_data_column(
             column_setup(u"Active", u"Активен", u"Active", core::TypeDomainPattern(core::type_id_boolean)))},
        ref.get(), nullptr, u"Товары")};
}

}  // namespace

int main() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("query-run-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    bool within = false;
    bench::with_module_infobase(dir / "ib", [&](core::SCOM_Process& process, IInfoBaseService& service, IInfoBase& ib) {
        {
            auto* infoBase = &ib;
            auto db = infoBase->database();
            fill(*db, process);
            korvane::testing::register_test_table_source_provider(process);
            offer_tables();
            infoBase->openObjectManager();
            service.setCurrentInfoBase(infoBase);

            // (a) through the script dispatch.
            auto made = process.createObject<IQuery>(CLSID_QueryTranslator);
            auto translator =
                core::InterfacePtr<query::QueryTranslator>(static_cast<query::QueryTranslator*>(made.get()));
            auto queryContext = made.query<core::IContext>();
            queryContext->setPropVal(0, core::Value(query_text));
            auto objects = infoBase->objectManager();
            // (a) through the script dispatch.
            int64_t rowsA = 0;
            bench::Timing executed;
            auto runA = [&] {
                bench::Stopwatch runWatch;
                auto result = context_of(call(*queryContext, 0));
                executed = runWatch.elapsed();
                auto selection = context_of(call(*result, result->findMethod(u"Choose")));
                const int32_t next = selection->findMethod(u"Next");
                const int32_t get = selection->findMethod(u"Get");
                // The argument and answer slots are reused from call to call, as a script engine's are.
                rowsA = 0;
                std::vector<core::GenericValue*> none;
                core::GenericValue index, answer, more;
                std::vector<core::GenericValue*> getParams = {&index};
                while (selection->call(next, &more, none) && *core::Value(more).getBoolean()) {
                    for (int32_t c = 0; c < 5; ++c) {
                        index = core::Value(c);
                        selection->call(get, &answer, getParams);
                    }
                    ++rowsA;
                }
                return runWatch.elapsed();
            };
            // (b) the compiled statement straight through the database component.
            int64_t rowsB = 0;
            auto runB = [&] {
                bench::Stopwatch directWatch;
                core::InterfacePtr<IRecordReader> batch, cursor;
                db->executeStatement(batch, translator->engineSql().buffer());
                if (!batch || !batch->next() || !batch->getTable(0, cursor) || !cursor)
                    throw std::runtime_error("no rows");
                rowsB = 0;
                cursor->reset();
                while (cursor->next()) {
                    for (int32_t c = 0; c < cursor->columnCount(); ++c) {
                        core::Value value;
                        objects->columnToValue(value, cursor.get(), c);
                    }
                    ++rowsB;
                }
                return directWatch.elapsed();
            };
            // One run of each side first, untimed: the first statement after the bulk fill of a
            // million rows meets the heap that the fill left, whichever side it is. Then three
            // rounds, the side that goes first alternating (a following run meets the heap that the
            // other side's million rows left), each side judged by its fastest run by processor time.
            const bench::Timing firstA = runA();
            const bench::Timing firstB = runB();
            std::printf("untimed first runs: (a) processor %.3f s, (b) processor %.3f s\n", firstA.cpu, firstB.cpu);
            bench::Timing a, b;
            bench::alternate_rounds(
                kRounds, runA, runB,
                [&](int round, bool oursFirst, const bench::Timing& ours, const bench::Timing& floor) {
                    a = bench::faster(a, ours);
                    b = bench::faster(b, floor);
                    std::printf(
                        "round %d (%s first): (a) %.3f s (processor %.3f s; Execute %.3f s), (b) %.3f s "
                        "(processor %.3f s)\n",
                        round + 1, oursFirst ? "a" : "b", ours.wall, ours.cpu, executed.cpu, floor.wall, floor.cpu);
                });

            std::printf("rows: (a) %lld, (b) %lld; (a) %.0f rows per second\n", static_cast<long long>(rowsA),
                        static_cast<long long>(rowsB), double(rowsA) / a.wall);
            within = rowsA == rowsB &&
                     bench::report_ratio("Execute, Choose, Next, Get / statement and conversion", a, b, 1.3);
            translator = nullptr;
            made = nullptr;
            service.setCurrentInfoBase(nullptr);
            infoBase->closeObjectManager();
        }
    });
    std::filesystem::remove_all(dir);
    return within ? 0 : 1;
}

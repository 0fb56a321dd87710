// The compile of report queries against the run of the statements they compile to, in one program
// and one run: the module loaded with dlopen, a file infobase whose tables Goods and Sales hold
// 100,000 rows each (and Groups 1,000), with the movement tables of the totals benchmarks (100,000
// movement rows), offered to the query context by the test table-source provider in English and
// Russian. Twenty-three texts (eleven in English, the same eleven in Russian: joins, grouping,
// HAVING, AUTOORDER, UNION, an IN subquery, TOTALS, each reading its tables whole; and the totals
// by account hierarchy and month in both languages at once) are each compiled 1,000 times with
// their engine SQL written; each emitted statement is then run through the database component
// with its rows read. Prints compiles per second and, per text, the time
// of one compile as a fraction of one run of its statement; exits non-zero when a fraction is above
// the target 0.10 (processor time).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/test_table_source_provider.h"
#include "interfaces/data_base.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/query.h"
#include "interfaces/record_set.h"
#include "module_infobase.h"
#include "movement_rows.h"
#include "platform/core/numeric.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_ids.h"
#include "query/compiler/query_translator.h"
#include "query/results/movement_tables.h"
#include "ratio_timing.h"
#include "schema/record_buffer.h"

namespace {

using namespace korvane;

constexpr int kGoods = 100000;
constexpr int kSales = 100000;
constexpr int kGroups = 1000;
constexpr int kMovements = 100000;
constexpr int kCompiles = 1000;
constexpr int kRuns = 3;
constexpr double kTarget = 0.10;

const char16_t* const texts[] = {
    // English
    u"SELECT G.N, G.Name, G.Price FROM Catalog.Goods AS G",
    u"SELECT G.Name, Gr.Title FROM Catalog.Goods AS G LEFT JOIN Catalog.Groups AS Gr ON G.GroupN = Gr.N",
    u"SELECT S.GoodsN, SUM(S.Amount) AS Total, COUNT(S.Qty) AS Lines FROM Doc.Sales AS S GROUP BY S.GoodsN",
    u"SELECT Gr.Title, SUM(S.Amount) AS Total FROM Doc.Sales AS S INNER JOIN Catalog.Goods AS G ON S.GoodsN = G.N "
    u"INNER JOIN Catalog.Groups AS Gr ON G.GroupN = Gr.N WHERE S.Amount > &Least GROUP BY Gr.Title, Gr.N "
    u"ORDER BY Gr.N DESC AUTOORDER",
    u"SELECT G.N, G.Name FROM Catalog.Goods AS G WHERE G.GroupN IN (SELECT Gr.N FROM Catalog.Groups AS Gr "
    u"WHERE Gr.Title LIKE \"Group 1%\")",
    u"SELECT G.Name AS Name FROM Catalog.Goods AS G UNION ALL SELECT Gr.Title FROM Catalog.Groups AS Gr",
    u"SELECT S.GoodsN, MAX(S.Amount) AS Most, MIN(S.Qty) AS Least FROM Doc.Sales AS S WHERE S.Qty > 0 "
    u"GROUP BY S.GoodsN HAVING SUM(S.Amount) > 10 ORDER BY Most DESC",
    u"SELECT G.Name, S.Qty, S.Amount FROM Doc.Sales AS S INNER JOIN Catalog.Goods AS G ON S.GoodsN = G.N "
    u"ORDER BY G.Name, S.Amount DESC",
    u"SELECT DISTINCT G.GroupN FROM Catalog.Goods AS G AUTOORDER",
    u"SELECT Gr.N AS N, Gr.Title AS Title FROM Catalog.Groups AS Gr UNION SELECT G.GroupN, G.Name FROM "
    u"Catalog.Goods AS G WHERE G.Price BETWEEN 10 AND 1000",
    // Russian
    u"ВЫБРАТЬ Т.Н, Т.Наименование, Т.Цена ИЗ Справочник.Товары КАК Т",
    u"ВЫБРАТЬ Т.Наименование, Гр.Название ИЗ Справочник.Товары КАК Т ЛЕВОЕ СОЕДИНЕНИЕ Справочник.Группы КАК Гр "
    u"ПО Т.ГруппаН = Гр.Н",
    u"ВЫБРАТЬ П.ТоварН, СУММА(П.Сумма) КАК Итого, КОЛИЧЕСТВО(П.Количество) КАК Строк ИЗ Документ.Продажи КАК П "
    u"СГРУППИРОВАТЬ ПО П.ТоварН",
    u"ВЫБРАТЬ Гр.Название, СУММА(П.Сумма) КАК Итого ИЗ Документ.Продажи КАК П ВНУТРЕННЕЕ СОЕДИНЕНИЕ "
    u"Справочник.Товары КАК Т ПО П.ТоварН = Т.Н ВНУТРЕННЕЕ СОЕДИНЕНИЕ Справочник.Группы КАК Гр ПО Т.ГруппаН = Гр.Н "
    u"ГДЕ П.Сумма > &Least СГРУППИРОВАТЬ ПО Гр.Название, Гр.Н УПОРЯДОЧИТЬ ПО Гр.Н УБЫВ АВТОУПОРЯДОЧИВАНИЕ",
    u"ВЫБРАТЬ Т.Н, Т.Наименование ИЗ Справочник.Товары КАК Т ГДЕ Т.ГруппаН В (ВЫБРАТЬ Гр.Н ИЗ "
    u"Справочник.Группы КАК Гр ГДЕ Гр.Название ПОДОБНО \"Group 1%\")",
    u"ВЫБРАТЬ Т.Наименование КАК Наименование ИЗ Справочник.Товары КАК Т ОБЪЕДИНИТЬ ВСЕ ВЫБРАТЬ Гр.Название ИЗ "
    u"Справочник.Группы КАК Гр",
    u"ВЫБРАТЬ П.ТоварН, МАКСИМУМ(П.Сумма) КАК Наибольшая, МИНИМУМ(П.Количество) КАК Наименьшее ИЗ "
    u"Документ.Продажи КАК П ГДЕ П.Количество > 0 СГРУППИРОВАТЬ ПО П.ТоварН ИМЕЮЩИЕ СУММА(П.Сумма) > 10 "
    u"УПОРЯДОЧИТЬ ПО Наибольшая УБЫВ",
    u"ВЫБРАТЬ Т.Наименование, П.Количество, П.Сумма ИЗ Документ.Продажи КАК П ВНУТРЕННЕЕ СОЕДИНЕНИЕ "
    u"Справочник.Товары КАК Т ПО П.ТоварН = Т.Н УПОРЯДОЧИТЬ ПО Т.Наименование, П.Сумма УБЫВ",
    u"ВЫБРАТЬ РАЗЛИЧНЫЕ Т.ГруппаН ИЗ Справочник.Товары КАК Т АВТОУПОРЯДОЧИВАНИЕ",
    u"ВЫБРАТЬ Гр.Н КАК Н, Гр.Название КАК Название ИЗ Справочник.Группы КАК Гр ОБЪЕДИНИТЬ ВЫБРАТЬ Т.ГруппаН, "
    u"Т.Наименование ИЗ Справочник.Товары КАК Т ГДЕ Т.Цена МЕЖДУ 10 И 1000",
    // TOTALS, in both languages
    u"SELECT G.GroupN AS GroupN, SUM(G.Price) AS Price FROM Catalog.Goods AS G GROUP BY G.GroupN "
    u"TOTALS SUM(Price) BY OVERALL, GroupN",
    u"ВЫБРАТЬ Т.ГруппаН КАК ГруппаН, СУММА(Т.Цена) КАК Цена ИЗ Справочник.Товары КАК Т СГРУППИРОВАТЬ ПО Т.ГруппаН "
    u"ИТОГИ СУММА(Цена) ПО ОБЩИЕ, ГруппаН",
    // totals by hierarchy and by periods, the two languages mixed
    bench::period_totals_text,
};

void make_id(int i, int table, uint8_t (&id)[16]) {
    for (int b = 0; b < 16; ++b) id[b] = uint8_t((i >> ((b % 4) * 8)) * (b + 3) + table);
    id[0] = uint8_t(i);
    id[1] = uint8_t(i >> 8);
    id[2] = uint8_t(i >> 16);
    id[3] = uint8_t(0x50 + table);
}

core::wstring number_text(int i) { return core::from_utf8(std::to_string(i)); }

// Writes `rows` rows through the component's keyed table access; `row` puts one row's cells after
// its own reference.
template <class Row>
void fill(IDataBase& db, core::SCOM_Process& process, const core::wstring& table, int tableNumber,
          std::vector<core::wstring> columns, int rows, Row row) {
    auto writer = process.createObject<IRecordWriter>(CLSID_RecordBuffer);
    if (!writer) throw std::runtime_error("no record buffer");
    columns.insert(columns.begin(), u"ID");
    writer->begin(columns);
    for (int i = 0; i < rows; ++i) {
        uint8_t id[16];
        make_id(i, tableNumber, id);
        writer->putReference(TableRecordRef(uint32_t(tableNumber), id));
        row(*writer, i);
        writer->endRow();
    }
    db.applyRecordSet(table, writer.query<IRecordReader>().get(), nullptr);
}

void make_tables(IDataBase& db, core::SCOM_Process& process) {
    for (const char16_t* statement :
         {u"CREATE TABLE Groups (FIELD ID REF SELF, FIELD N NUMERIC(5,0), FIELD Title STRING(20) VARYING)",
          u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD N NUMERIC(10,0), FIELD Name STRING(30) VARYING, "
          u"FIELD GroupN NUMERIC(5,0), FIELD Price NUMERIC(15,2))",
          u"CREATE TABLE Sales (FIELD ID REF SELF, FIELD GoodsN NUMERIC(10,0), FIELD Qty NUMERIC(10,0), "
          u"FIELD Amount NUMERIC(15,2))"}) {
        core::InterfacePtr<IRecordReader> none;
        db.executeString(none, statement);
    }
    fill(db, process, u"Groups", 1, {u"N", u"Title"}, kGroups, [](IRecordWriter& w, int i) {
        w.putNumeric(core::Numeric(i));
        w.putString(u"Group " + number_text(i));
    });
    fill(db, process, u"Goods", 2, {u"N", u"Name", u"GroupN", u"Price"}, kGoods, [](IRecordWriter& w, int i) {
        w.putNumeric(core::Numeric(i));
        w.putString(u"Item " + number_text(i));
        w.putNumeric(core::Numeric(i % kGroups));
        w.putNumeric(core::Numeric::fromScaled(int64_t(i) * 37 % 500000, 2));
    });
    fill(db, process, u"Sales", 3, {u"GoodsN", u"Qty", u"Amount"}, kSales, [](IRecordWriter& w, int i) {
        w.putNumeric(core::Numeric((i * 7919) % kGoods));
        w.putNumeric(core::Numeric(i % 50));
        w.putNumeric(core::Numeric::fromScaled(int64_t(i) * 113 % 2000000, 2));
    });
    // The movements name the first goods of the Goods above.
    bench::fill_movement_tables(db, process, kMovements, [](int i) {
        uint8_t id[16];
        make_id(i, 2, id);
        return TableRecordRef(2, id);
    });
}

void offer_tables() {
    using korvane::testing::column_setup;
    using korvane::testing::make_data_column;
    auto text = [](uint32_t length) {
        core::TypeDomainPattern type(core::type_id_string);
        type.setStringQualifiers(core::StringQualifiers(length, false));
        return type;
    };
    auto number = [](uint32_t digits, uint32_t scale) {
        core::TypeDomainPattern type(core::type_id_number);
        type.setNumericQualifiers(core::NumericQualifiers(digits, scale, false));
        return type;
    };
    auto column = [](const char16_t* english, const char16_t* russian, const core::TypeDomainPattern& type) {
        return make_data_column(column_setup(english, russian, english, type));
    };
    korvane::testing::TestTableSources::state().tables = {
        korvane::testing::make_table_with_columns(
            u"Catalog.Groups", u"Groups", {},
            {column(u"N", u"Н", number(5, 0)), column(u"Title", u"Название", text(20))}, nullptr, nullptr,
            u"Справочник.Группы"),
        korvane::testing::make_table_with_columns(
            u"Catalog.Goods", u"Goods", {},
            {column(u"N", u"Н", number(10, 0)), column(u"Name", u"Наименование", text(30)),
             column(u"GroupN", u"ГруппаН", number(5, 0)), column(u"Price", u"Цена", number(15, 2))},
            nullptr, nullptr, u"Справочник.Товары"),
        korvane::testing::make_table_with_columns(
            u"Doc.Sales", u"Sales", {},
            {column(u"GoodsN", u"ТоварН", number(10, 0)), column(u"Qty", u"Количество", number(10, 0)),
             column(u"Amount", u"Сумма", number(15, 2))},
            nullptr, nullptr, u"Документ.Продажи")};
    // Accounts, Goods and Movements; this Goods is stored in the Goods table above, whose ID and Name
    // it reads.
    for (auto& table : korvane::testing::movement_tables(bench::account_type, bench::goods_type))
        korvane::testing::TestTableSources::state().tables.push_back(table);
}

// A translator made through the process for the current infobase.
core::InterfacePtr<query::QueryTranslator> new_query(core::SCOM_Process& process) {
    auto made = process.createObject<IQuery>(CLSID_QueryTranslator);
    if (!made) throw std::runtime_error("no query translator");
    return core::InterfacePtr<query::QueryTranslator>(static_cast<query::QueryTranslator*>(made.get()));
}

// Compiles the text and writes its engine SQL, as every Execute of a new text does.
void compile(query::QueryTranslator& query, const core::wstring& text) {
    query.setText(text);
    query.setParameter(u"Least", core::Value(core::Numeric(100)));
    query.setParameter(u"Start", core::Value(core::Date(2025, 1, 1)));
    query.setParameter(u"End", core::Value(core::Date(2026, 12, 31, 23, 59, 59)));
    query.compileText(query::CompileArgs{});
    query.buildSql();
}

// Runs the compiled statement and reads every cell of its rows; answers the row count.
int64_t run_statement(IDataBase& db, query::QueryTranslator& query) {
    core::InterfacePtr<IRecordReader> batch, rows;
    db.executeStatement(batch, query.engineSql().buffer());
    if (!batch || !batch->next() || !batch->getTable(0, rows) || !rows) throw std::runtime_error("no rows");
    int64_t count = 0;
    core::wstring text;
    core::Numeric number;
    while (rows->next()) {
        for (int32_t c = 0; c < rows->columnCount(); ++c) {
            if (rows->typeKind(c) == 5) rows->getString(c, text);
            else rows->getNumeric(c, number);
        }
        ++count;
    }
    return count;
}

bool measure(core::SCOM_Process& process, IDataBase& db) {
    bool within = true;
    double compileSeconds = 0;
    int compiles = 0;
    int number = 0;
    for (const char16_t* text : texts) {
        ++number;
        auto query = new_query(process);
        bench::Stopwatch compileWatch;
        for (int i = 0; i < kCompiles; ++i) compile(*query, text);
        const bench::Timing compileTime = compileWatch.elapsed();
        compileSeconds += compileTime.cpu;
        compiles += kCompiles;

        // The statement's best run of a few (the first also warms the file's pages).
        db.enterScope();
        double best = 0;
        int64_t rows = 0;
        for (int r = 0; r < kRuns; ++r) {
            bench::Stopwatch runWatch;
            rows = run_statement(db, *query);
            const double seconds = runWatch.elapsed().cpu;
            best = r == 0 ? seconds : std::min(best, seconds);
        }
        db.leaveScope();
        const double fraction = compileTime.cpu / kCompiles / best;
        std::printf("text %2d: %7.1f us a compile, %8.2f ms a run (%lld rows), fraction %.4f (target <= %.2f)%s\n",
                    number, compileTime.cpu / kCompiles * 1e6, best * 1e3, static_cast<long long>(rows), fraction,
                    kTarget, fraction <= kTarget ? "" : "  ABOVE TARGET");
        within = within && fraction <= kTarget;
    }
    std::printf("%d compiles with their engine SQL in %.2f s of processor time: %.0f compiles per second\n", compiles,
                compileSeconds, compiles / compileSeconds);
    return within;
}

}  // namespace

int main() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("query-compile-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    bool within = false;
    bench::with_module_infobase(dir / "ib",
                                [&](core::SCOM_Process& process, IInfoBaseService& service, IInfoBase& infoBase) {
                                    auto db = infoBase.database();
                                    make_tables(*db, process);
                                    korvane::testing::register_test_table_source_provider(process);
                                    offer_tables();
                                    infoBase.openObjectManager();
                                    service.setCurrentInfoBase(&infoBase);
                                    try {
                                        within = measure(process, *db);
                                    } catch (const core::Exception& error) {
                                        std::printf("failed: %s\n", core::to_utf8(error.text()).c_str());
                                    } catch (const std::exception& error) {
                                        std::printf("failed: %s\n", error.what());
                                    }
                                    service.setCurrentInfoBase(nullptr);
                                    infoBase.closeObjectManager();
                                });
    std::filesystem::remove_all(dir);
    return within ? 0 : 1;
}

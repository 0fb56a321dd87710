// The movement tables the totals benchmarks fill through the database component: Accounts (1,000
// in three levels: 10, nine below each of those, ten below each of the middle ones), Goods (100,
// unless the database has a Goods table already, whose first 100 rows are then named) and
// Movements, whose rows fall on the first day of one of 24 months from January 2025 and name the
// 990 accounts of the two lower levels; and the text with totals by account hierarchy and month
// that they are queried with. The descriptors that offer these tables to queries are
// `korvane::testing::movement_tables` (tests/query/results/movement_tables.h).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "interfaces/data_base.h"
#include "interfaces/db_schema.h"
#include "interfaces/record_set.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "platform/core/scom_process.h"
#include "record_ids.h"

namespace bench {

constexpr int kTopAccounts = 10;
constexpr int kMiddleAccounts = 90;   // nine below each top account
constexpr int kBottomAccounts = 900;  // ten below each middle account
constexpr int kAccounts = kTopAccounts + kMiddleAccounts + kBottomAccounts;
constexpr int kMovementGoods = 100;
constexpr int kMonths = 24;
constexpr core::GUID account_type = core::make_guid("{5E2B7C40-1D3A-4F96-8B05-7A6C9E1F3D21}");
constexpr core::GUID goods_type = core::make_guid("{5E2B7C40-1D3A-4F96-8B05-7A6C9E1F3D22}");

// Totals by account hierarchy and month over the two years, in both languages; parameters Start and
// End.
inline const char16_t* const period_totals_text =
    u"ВЫБРАТЬ M.Account КАК Account, M.Goods AS Goods, M.Date КАК Period, M.Amount AS Amount, M.Qty КАК Qty "
    u"FROM Movements КАК M ГДЕ M.Date МЕЖДУ &Start AND &End "
    u"ИТОГИ СУММА(Amount), SUM(Qty) ПО ОБЩИЕ, Account ИЕРАРХИЯ, Period PERIODS(МЕСЯЦ, &Start, &End)";

// The parent of account i (none for the top ones).
inline int account_parent(int account) {
    if (account < kTopAccounts) return -1;
    if (account < kTopAccounts + kMiddleAccounts) return (account - kTopAccounts) / 9;
    return kTopAccounts + (account - kTopAccounts - kMiddleAccounts) / 10;
}

// Movement row i: its month (0 for January 2025), its account (one of the two lower levels, the
// accounts taking the rows in runs of kMonths), its amount and its quantity.
inline int movement_month(int i) { return i % kMonths; }
inline int movement_account(int i) { return kTopAccounts + (i / kMonths) % (kAccounts - kTopAccounts); }
inline core::Date movement_date(int i) {
    const int month = movement_month(i);
    return core::Date(2025 + month / 12, 1 + month % 12, 1);
}
inline core::Numeric movement_amount(int i) { return core::Numeric::fromScaled(int64_t(i) * 37 % 10000000, 2); }
inline core::Numeric movement_qty(int i) { return core::Numeric::fromScaled(int64_t(i) * 13 % 1000000, 3); }

inline uint32_t table_number(korvane::IDataBase& db, const core::wstring& name) {
    core::InterfacePtr<korvane::IDBSchema> schema;
    db.currentSchema(schema);
    auto table = schema->tableByName(name);
    if (!table) throw std::runtime_error("no table " + core::to_utf8(name));
    return uint32_t(table->tableNumber());
}

inline korvane::TableRecordRef movement_record(uint32_t table, int i) {
    uint8_t id[16];
    make_id(i, id);
    return korvane::TableRecordRef(table, id);
}

// Creates and fills the tables; `goodsRef(i)` names the i-th of the goods when the database has its
// own Goods table (null: Goods is made here with 100 rows).
inline void fill_movement_tables(korvane::IDataBase& db, core::SCOM_Process& process, int rows,
                                 korvane::TableRecordRef (*goodsRef)(int i) = nullptr) {
    using korvane::IRecordReader;
    using korvane::IRecordWriter;
    core::InterfacePtr<IRecordReader> none;
    db.executeString(none,
                     u"CREATE TABLE Accounts (FIELD ID REF SELF, FIELD Code STRING(10) VARYING, "
                     u"FIELD Parent REF ANY NULL)");
    if (goodsRef == nullptr)
        db.executeString(none, u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(10) VARYING)");
    db.executeString(none,
                     u"CREATE TABLE Movements (FIELD ID REF SELF, FIELD Date DATETIME, FIELD Account REF(Accounts), "
                     u"FIELD Goods REF(Goods), FIELD Amount NUMERIC(15,2), FIELD Qty NUMERIC(10,3))");
    const uint32_t accounts = table_number(db, u"Accounts");
    const uint32_t goods = table_number(db, u"Goods");
    const uint32_t movements = table_number(db, u"Movements");
    auto writer = [&process](const std::vector<core::wstring>& columns) {
        auto made = process.createObject<IRecordWriter>(korvane::CLSID_RecordBuffer);
        if (!made) throw std::runtime_error("no record buffer");
        made->begin(columns);
        return made;
    };
    auto accountRows = writer({u"ID", u"Code", u"Parent"});
    for (int i = 0; i < kAccounts; ++i) {
        accountRows->putReference(movement_record(accounts, i));
        accountRows->putString(u"A" + core::from_utf8(std::to_string(i)));
        if (account_parent(i) < 0) accountRows->putNull();
        else accountRows->putReference(movement_record(accounts, account_parent(i)));
        accountRows->endRow();
    }
    db.applyRecordSet(u"Accounts", accountRows.query<IRecordReader>().get(), nullptr);
    if (goodsRef == nullptr) {
        auto goodsRows = writer({u"ID", u"Name"});
        for (int i = 0; i < kMovementGoods; ++i) {
            goodsRows->putReference(movement_record(goods, i));
            goodsRows->putString(u"G" + core::from_utf8(std::to_string(i)));
            goodsRows->endRow();
        }
        db.applyRecordSet(u"Goods", goodsRows.query<IRecordReader>().get(), nullptr);
    }
    auto movementRows = writer({u"ID", u"Date", u"Account", u"Goods", u"Amount", u"Qty"});
    for (int i = 0; i < rows; ++i) {
        movementRows->putReference(movement_record(movements, i));
        movementRows->putDateTime(movement_date(i));
        movementRows->putReference(movement_record(accounts, movement_account(i)));
        movementRows->putReference(goodsRef == nullptr ? movement_record(goods, i % kMovementGoods)
                                                       : goodsRef(i % kMovementGoods));
        movementRows->putNumeric(movement_amount(i));
        movementRows->putNumeric(movement_qty(i));
        movementRows->endRow();
    }
    db.applyRecordSet(u"Movements", movementRows.query<IRecordReader>().get(), nullptr);
}

}  // namespace bench

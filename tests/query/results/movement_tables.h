// The descriptors of the movement tables that the end-to-end tests and the benchmarks of totals
// offer through the test table-source provider: Accounts (hierarchical: its parent column is the
// main column of its field list; Code STRING(10)), Goods (Name STRING(10)) and Movements (Date,
// Account, Goods, Amount NUMERIC(15,2), Qty NUMERIC(10,3)), named in both languages and stored
// under the English names, each reference table keyed by its ID column.
#pragma once

#include "fakes/test_table_source_provider.h"
#include "platform/core/type_ids.h"

namespace korvane::testing {

inline TableSourceList movement_tables(const core::GUID& accountType, const core::GUID& goodsType) {
    core::TypeDomainPattern code(core::type_id_string);
    code.setStringQualifiers(core::StringQualifiers(10, false));
    core::TypeDomainPattern amount(core::type_id_number);
    amount.setNumericQualifiers(core::NumericQualifiers(15, 2, false));
    core::TypeDomainPattern qty(core::type_id_number);
    qty.setNumericQualifiers(core::NumericQualifiers(10, 3, false));
    auto key = make_data_column(column_setup(u"Ref", u"Ссылка", u"ID", core::TypeDomainPattern(accountType)));
    auto parent =
        make_data_column(column_setup(u"Parent", u"Родитель", u"Parent", core::TypeDomainPattern(accountType)));
    auto codeColumn = make_data_column(column_setup(u"Code", u"Код", u"Code", code));
    auto accounts = make_table_with_columns(u"Accounts", u"Accounts", accountType, {key, codeColumn, parent}, key.get(),
                                            nullptr, u"Счета");
    set_field_list(accounts.get(), parent.get(), {key, codeColumn, parent});
    auto goodsKey = make_data_column(column_setup(u"Ref", u"Ссылка", u"ID", core::TypeDomainPattern(goodsType)));
    auto goods =
        make_table_with_columns(u"Goods", u"Goods", goodsType,
                                {goodsKey, make_data_column(column_setup(u"Name", u"Наименование", u"Name", code))},
                                goodsKey.get(), nullptr, u"Товары");
    auto movements = make_table_with_columns(
        u"Movements", u"Movements", {},
        {make_data_column(column_setup(u"Date", u"Дата", u"Date", core::TypeDomainPattern(core::type_id_date))),
         make_data_column(column_setup(u"Account", u"Счет", u"Account", core::TypeDomainPattern(accountType))),
         make_data_column(column_setup(u"Goods", u"Товар", u"Goods", core::TypeDomainPattern(goodsType))),
         make_data_column(column_setup(u"Amount", u"Сумма", u"Amount", amount)),
         make_data_column(column_setup(u"Qty", u"Количество", u"Qty", qty))},
        nullptr, nullptr, u"Движения");
    return {accounts, goods, movements};
}

}  // namespace korvane::testing

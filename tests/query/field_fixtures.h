// Tables for the tests of field references, paths, column sets and name resolution, made of the
// data-access layer's descriptors: T with a reference Document to Invoice or Order, a reference
// Ref to A or B (only A has Name; B's Owner leads to C, which has no Name), a Boolean stored
// negated, a plain Qty, a two-part composite Amount in B, a nested table Items and a hierarchical
// table with its main column; and a query context that knows them by type and by name.
#pragma once

#include <map>

#include "fakes/test_table_source_provider.h"
#include "interfaces/query.h"
#include "platform/core/object.h"
#include "platform/core/type_ids.h"
#include "query/compiler/query_translator.h"

namespace korvane::query::fixtures {

// The column types in `Tables` and the `byType` keys of the context use these same ids. A
// reference column therefore finds its target only if that table was added under the id its type
// names.
inline const core::GUID invoice_type = core::make_guid("{1A000000-0000-0000-0000-000000000001}");
inline const core::GUID order_type = core::make_guid("{1A000000-0000-0000-0000-000000000002}");
inline const core::GUID a_type = core::make_guid("{1A000000-0000-0000-0000-000000000003}");
inline const core::GUID b_type = core::make_guid("{1A000000-0000-0000-0000-000000000004}");
inline const core::GUID c_type = core::make_guid("{1A000000-0000-0000-0000-000000000005}");
inline const core::GUID t_type = core::make_guid("{1A000000-0000-0000-0000-000000000006}");

// Length 0 also turns the second qualifier on: `string_type(10)` gives (10, false),
// `string_type(0)` gives (0, true).
inline core::TypeDomainPattern string_type(uint32_t length) {
    core::TypeDomainPattern type(core::type_id_string);
    type.setStringQualifiers(core::StringQualifiers(length, length == 0));
    return type;
}

// A data column of type Number named `name` in both languages.
inline core::InterfacePtr<IColumn> number_column(const core::wstring& name) {
    // The same name also goes in as the third, storage name, which the composite parts below set
    // apart (Kind is stored as AmountKind).
    return korvane::testing::make_data_column(
        korvane::testing::column_setup(name, name, name, core::TypeDomainPattern(core::type_id_number)));
}

// The tables of the type ids, and by full name.
class FakeQueryContext final : public core::Implements<IQueryContext> {
public:
    // Gives the live list, not a copy, so tables added later show up through a reference taken
    // earlier.
    const TableSourceList& classes() override { return all; }
    ITableSource* findTable(core::wstring_view name) override {
        // The scan follows the order of `add`, so of two tables with the same name the first added
        // wins. Case is ignored and no name but `name(0)` is compared.
        for (const auto& table : all)
            if (core::equals_nocase(table->name(0), name)) return table.get();
        // An unknown name gives null. A found table comes back as a bare pointer that the
        // context's list goes on owning.
        return nullptr;
    }
    // Appends to `out` without clearing it, so a caller can gather the tables of several types in
    // one list. A type without tables adds nothing.
    void tablesOfType(const core::GUID& typeId, std::vector<core::InterfacePtr<ITableNames>>& out) override {
        // Uses `find` and not `[]`, which would insert an empty entry for each unknown type asked
        // about.
        const auto found = byType.find(typeId);
        if (found == byType.end()) return;
        for (const auto& table : found->second) out.push_back(table.query<ITableNames>());
    }
    // Substitutes nothing: the pattern comes out as it went in.
    void substituteTypes(const core::TypeDomainPattern& pattern, core::TypeDomainPattern& out) override {
        out = pattern;
    }

    // Fills both indexes together, so that a table found by type is also found by name. Duplicates
    // are not checked: a second table under the same type joins the first, in order of adding.
    void add(const core::GUID& type, const core::InterfacePtr<ITableSource>& table) {
        byType[type].push_back(table);
        all.push_back(table);
    }

    TableSourceList all;
    std::map<core::GUID, TableSourceList> byType;
};

struct Tables {
    Tables() {
        using korvane::testing::column_setup;
        using korvane::testing::make_data_column;
        // Columns name their targets by type id and not by table, so the tables can be built in
        // any order, and one may refer to a table made further down or to itself.
        invoice = korvane::testing::make_table_with_columns(
            u"Invoice", u"Invoice", invoice_type,
            {make_data_column(column_setup(u"Number", u"Номер", u"Number", string_type(10)))});
        order = korvane::testing::make_table_with_columns(
            u"Order", u"Order", order_type,
            {make_data_column(column_setup(u"Number", u"Номер", u"Number", string_type(10)))});
        c = korvane::testing::make_table_with_columns(
            u"C", u"C", c_type, {make_data_column(column_setup(u"Code", u"Код", u"Code", string_type(5)))});
        // Owner of A has type A, so a path Owner.Owner can go on to any depth. Owner of B ends in
        // C, so Ref.Owner has a different type in each branch.
        a = korvane::testing::make_table_with_columns(
            u"A", u"A", a_type,
            {make_data_column(column_setup(u"Name", u"Наименование", u"Name", string_type(20))),
             make_data_column(
                 column_setup(u"Amount", u"Сумма", u"Amount", core::TypeDomainPattern(core::type_id_number))),
             make_data_column(column_setup(u"Owner", u"Владелец", u"Owner", core::TypeDomainPattern(a_type)))});
        // The parts are kept in a member as well as handed to the composite, so a test can compare
        // what a path expands to with these very columns.
        amountParts = {make_data_column(
                           column_setup(u"Kind", u"Вид", u"AmountKind", core::TypeDomainPattern(core::type_id_number))),
                       make_data_column(column_setup(u"Value", u"Значение", u"AmountValue",
                                                     core::TypeDomainPattern(core::type_id_number)))};
        b = korvane::testing::make_table_with_columns(
            u"B", u"B", b_type,
            {make_data_column(column_setup(u"Owner", u"Владелец", u"Owner", core::TypeDomainPattern(c_type))),
             korvane::testing::make_composite_value(
                 column_setup(u"Amount", u"Сумма", u"Amount", core::TypeDomainPattern(core::type_id_number)),
                 amountParts)});
        // Qty and Price repeat the names of columns of T itself, so a name has to be resolved at
        // the right level to give the nested column.
        items = korvane::testing::make_nested_table(
            column_setup(u"Items", u"Товары", u"Items", {}),
            {make_data_column(
                 column_setup(u"Qty", u"Количество", u"Qty", core::TypeDomainPattern(core::type_id_number))),
             make_data_column(
                 column_setup(u"Price", u"Цена", u"Price", core::TypeDomainPattern(core::type_id_number)))});
        flag = make_data_column(column_setup(u"Flag", u"Флаг", u"Flag", core::TypeDomainPattern(core::type_id_boolean)),
                                true);
        // Both targets have a Number of the same string type, so Document.Number exists in each
        // branch, unlike Ref.Name.
        document = make_data_column(
            column_setup(u"Document", u"Документ", u"Document", core::TypeDomainPattern({invoice_type, order_type})));
        ref = make_data_column(column_setup(u"Ref", u"Ссылка", u"Ref", core::TypeDomainPattern({a_type, b_type})));
        t = korvane::testing::make_table_with_columns(
            u"T", u"TT", t_type,
            {make_data_column(column_setup(u"Customer", u"Покупатель", u"Customer", core::TypeDomainPattern(a_type))),
             document, ref, flag,
             make_data_column(
                 column_setup(u"Qty", u"Количество", u"Qty", core::TypeDomainPattern(core::type_id_number))),
             make_data_column(column_setup(u"Price", u"Цена", u"Price", core::TypeDomainPattern(core::type_id_number))),
             items});
        // Goods has an empty type id and is not added to the context below, so `findTable` gives
        // null for it. It enters a query through `addSource`; beside T it gives a second Price,
        // while Item is its own.
        goods = korvane::testing::make_table_with_columns(
            u"Goods", u"Goods", {},
            {make_data_column(column_setup(u"Price", u"Цена", u"Price", core::TypeDomainPattern(core::type_id_number))),
             make_data_column(
                 column_setup(u"Item", u"Товар", u"Item", core::TypeDomainPattern(core::type_id_number)))});
        // The context must exist before the `add` calls, whose order becomes the order of
        // `classes()`.
        context = core::InterfacePtr<FakeQueryContext>(new FakeQueryContext());
        context->add(invoice_type, invoice);
        context->add(order_type, order);
        context->add(a_type, a);
        context->add(b_type, b);
        context->add(c_type, c);
        context->add(t_type, t);
    }

    // A translator outside any infobase over this context, with FROM sources (name, alias, table).
    core::InterfacePtr<QueryTranslator> translator() const {
        // The translator gets no sources here; a test adds them with `addSource`. The context is
        // passed as a bare pointer, so keep this `Tables` alive while the translator is in use.
        auto query = QueryTranslator::newTranslator();
        query->setContext(static_cast<IQueryContext*>(context.get()));
        return query;
    }

    static std::shared_ptr<QuerySource> addSource(QueryTranslator& query, const core::wstring& alias,
                                                  const core::InterfacePtr<ITableSource>& table,
                                                  const core::wstring& sqlAlias = u"Q_000_T_001") {
        // The last argument says whether an alias was given: an empty `alias` makes it false. Two
        // sources added with the default `sqlAlias` share Q_000_T_001, so give the second its own
        // when the SQL must tell them apart.
        auto source = std::make_shared<QuerySource>(table->name(0), alias, !alias.empty());
        source->table = table;
        source->sqlAlias = sqlAlias;
        // The list and the caller share one object, so a change made through the returned pointer
        // is seen by the translator. The order of calls is the order of the sources.
        query.sources().push_back(source);
        return source;
    }

    core::InterfacePtr<ITableSource> invoice, order, a, b, c, t, goods;
    ColumnList amountParts;
    core::InterfacePtr<IColumn> items, flag, document, ref;
    core::InterfacePtr<FakeQueryContext> context;
};

}  // namespace korvane::query::fixtures

// The fixture of the tests of the totals passes: the tables of field_fixtures.h, a hierarchical
// table G (key Ref, parent Parent), and tables whose fields carry storage traits: R (a pair
// Qty1/Qty2, a second pair Sum1/Sum2, a plain Name and a Date When), P (a one-sided Dim, a field Aux with trait 2 and a
// pair Qa1/Qa2), S (a grouped G3 with its partner G4, the group's field Group linked to Link) and S2 (a grouped H3
// whose table has no field for its group) and K (a one-sided Dim2 that names Dim as its partner). Queries are compiled
// from text in a started module, not run.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "query/field_fixtures.h"
#include "query/parser/query_model_support.h"
#include "support/started_module.h"

namespace korvane::query::testing {

class TotalsPassesTest : public test_support::StartedModuleTest {
protected:
    static constexpr core::GUID group_type = core::make_guid("{1A000000-0000-0000-0000-000000000078}");

    void SetUp() override {
        StartedModuleTest::SetUp();
        using korvane::testing::column_setup;
        using korvane::testing::make_table_with_columns;
        auto ref = fixtures::number_column(u"Ref");
        auto parent = korvane::testing::make_data_column(
            column_setup(u"Parent", u"Родитель", u"Parent", core::TypeDomainPattern(group_type)));
        auto code = fixtures::number_column(u"Code");
        auto name = fixtures::number_column(u"Name");
        auto groups = make_table_with_columns(u"G", u"G", group_type, {ref, parent, code, name}, ref.get());
        tables_.context->add(group_type, groups);
        korvane::testing::set_field_list(groups.get(), parent.get(), {code, name});

        add(u"R",
            {trait(u"Qty1", 11, 8, {{1, 12}}), trait(u"Qty2", 12, 0x10, {{1, 11}}), trait(u"Sum1", 13, 8, {{1, 14}}),
             trait(u"Sum2", 14, 0x10, {{1, 13}}), fixtures::number_column(u"Name"),
             korvane::testing::make_data_column(
                 column_setup(u"When", u"When", u"When", core::TypeDomainPattern(core::type_id_date)))});
        add(u"P", {trait(u"Dim", 51, 4, {}), trait(u"Aux", 52, 2, {}), trait(u"Qa1", 53, 8, {{1, 54}}),
                   trait(u"Qa2", 54, 0x10, {{1, 53}}), fixtures::number_column(u"Plain")});
        add(u"S", {trait(u"G3", 21, 0x20, {{2, 22}, {3, 30}}), trait(u"G4", 22, 0x40, {}),
                   trait(u"Link", 31, 1, {{5, 99}}), trait(u"Group", 30, 1, {{4, 31}})});
        add(u"S2", {trait(u"H3", 41, 0x20, {{3, 30}})});
        add(u"K", {trait(u"Dim", 61, 4, {}), trait(u"Dim2", 62, 4, {{0, 61}})});
    }
    void TearDown() override {
        QueryTranslator::setPassObserver(nullptr);
        StartedModuleTest::TearDown();
    }

    // A Number column with trait word `traits`, id `id` and the ids {index, value}.
    static core::InterfacePtr<IColumn> trait(const core::wstring& name, int32_t id, int32_t traits,
                                             std::initializer_list<std::pair<int, int32_t>> ids) {
        DataColumnIds record;
        record.flag = traits;
        for (const auto& [index, value] : ids) record.ids[index] = core::CompositeID(value);
        return korvane::testing::make_trait_column(
            korvane::testing::column_setup(name, name, name, core::TypeDomainPattern(core::type_id_number), nullptr,
                                           id),
            record);
    }
    void add(const core::wstring& name, const ColumnList& columns) {
        tables_.context->all.push_back(korvane::testing::make_table_with_columns(name, name, {}, columns));
    }

    // Compiles `text` without running it.
    core::InterfacePtr<QueryTranslator> compiled(const core::wstring& text) {
        auto query = tables_.translator();
        query->setText(text);
        query->compileText(CompileArgs{});
        return query;
    }
    std::pair<int32_t, core::wstring> compileError(const core::wstring& text) {
        auto query = tables_.translator();
        query->setText(text);
        return select_error([&] { query->compileText(CompileArgs{}); });
    }
    // Calls `look` on the root translator just before the step named `step` runs.
    static void before(std::string step, std::function<void(QueryTranslator&)> look) {
        QueryTranslator::setPassObserver([step, look](std::string_view name, QueryTranslator& query) {
            if (name == step && !query.parent()) look(query);
            return true;
        });
    }

    static const std::vector<ParsedItem>& groupings(QueryTranslator& query) { return query.totalsGroupings().at(0); }
    static std::vector<core::wstring> names(QueryTranslator& query) {
        std::vector<core::wstring> out;
        for (const ParsedItem& grouping : groupings(query)) out.push_back(grouping.name);
        return out;
    }
    static std::vector<uint32_t> storageFlags(QueryTranslator& query) {
        std::vector<uint32_t> out;
        for (const auto& item : query.selectItems()) out.push_back(item->storageFlags);
        return out;
    }
    // The printed expressions of the select items, NULL for a filler.
    static std::vector<core::wstring> columns(QueryTranslator& query) {
        std::vector<core::wstring> out;
        for (const auto& item : query.selectItems()) out.push_back(item->node->print(0, 0));
        return out;
    }

    fixtures::Tables tables_;
};

inline std::vector<std::pair<int32_t, int32_t>> pairs_of(const std::vector<ParsedItem::Column>& columns) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const ParsedItem::Column& column : columns) out.emplace_back(column.selectIndex, column.columnIndex);
    return out;
}

}  // namespace korvane::query::testing

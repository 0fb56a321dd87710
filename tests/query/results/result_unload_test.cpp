// Unloading results without groupings: value tables and value trees with the result's columns,
// rows from the record sets or from the record tree.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/scom_process.h"
#include "platform/core/text.h"
#include "platform/core/value_table_interfaces.h"
#include "platform/core/value_tree.h"
#include "query/compiler/select_exception.h"
#include "query/results/selection_fixtures.h"
#include "support/small_stack.h"
#include "support/started_module.h"

namespace korvane::query {
namespace {

using namespace korvane::testing;

class ResultUnloadTest : public test_support::StartedModuleTest {
protected:
    void SetUp() override {
        StartedModuleTest::SetUp();
        install_selection_choice();
    }

    static core::InterfacePtr<core::IUnknown> unload(QueryResultData& result, int32_t iteration) {
        core::InterfacePtr<core::IUnknown> out;
        result.unload(out, iteration);
        return out;
    }
    static std::string text(const core::Value& value) {
        return value.isNull() ? "NULL" : core::to_utf8(value.toText());
    }
    // The rows of a table as "a b", one string per row.
    static std::vector<std::string> rows(core::IValueTableBase& table) {
        std::vector<std::string> out;
        for (int32_t r = 0; r < table.rowCount(); ++r) {
            std::string line;
            for (int32_t c = 0; c < table.columnCount(); ++c) line += (c ? " " : "") + text(table.getValueAt(r, c));
            out.push_back(line);
        }
        return out;
    }
    // The rows of a tree, depth first, each as its level's indent and its first cell.
    static void tree_rows(core::IValueTreeRows& rows, const std::string& indent, std::vector<std::string>& out) {
        for (int32_t i = 0; i < rows.count(); ++i) {
            auto row = rows.row(i);
            core::Value value;
            row->getCell(0, value);
            out.push_back(indent + text(value));
            tree_rows(*row->rows(), indent + "  ", out);
        }
    }
    static std::vector<std::string> tree_rows(core::IValueTree& tree) {
        std::vector<std::string> out;
        tree_rows(*tree.rows(), "", out);
        return out;
    }
};

TEST_F(ResultUnloadTest, EmptyResultsGiveTheirColumnsAndNoRows) {
    auto result = make_result({u"Name", u"Price"}, 2, {});
    auto table = unload(*result, 0).query<core::IValueTableBase>();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->columnAt(1)->name(0), u"Price");
    EXPECT_EQ(table->columnAt(1)->title(), u"Price");
    for (int32_t iteration : {1, 2}) {
        auto tree = unload(*result, iteration).query<core::IValueTree>();
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->columnCount(), 2);
        EXPECT_EQ(tree->rows()->count(), 0);
    }
    EXPECT_FALSE(unload(*result, 3));
    EXPECT_FALSE(unload(*result, -1));
}

TEST_F(ResultUnloadTest, RowsOfTheRecordSets) {
    auto result =
        make_result({u"Name", u"Price"}, 3, {{str(u"a"), num("1.5"), str(u"x")}, {str(u"b"), num("2"), str(u"y")}});
    result->rowSets[0]->seek(1);  // wherever the readers stand, the unloading starts at the first row
    auto table = unload(*result, 0).query<core::IValueTableBase>();
    ASSERT_TRUE(table);
    EXPECT_EQ(rows(*table), (std::vector<std::string>{"a 1.5", "b 2"}));
    auto tree = unload(*result, 1).query<core::IValueTree>();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree_rows(*tree), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ResultUnloadTest, RecordTreeInTreeOrderOrNested) {
    auto result = make_result({u"Name"}, 1, {{str(u"root")}, {str(u"child")}, {str(u"grandchild")}, {str(u"other")}});
    result->totalsRows = make_tree({{0, 0, {{1, 0, {{2, 0, {}}}}}}, {3, 0, {}}});
    auto table = unload(*result, 0).query<core::IValueTableBase>();
    ASSERT_TRUE(table);
    EXPECT_EQ(rows(*table), (std::vector<std::string>{"root", "child", "grandchild", "other"}));
    auto flat = unload(*result, 1).query<core::IValueTree>();
    ASSERT_TRUE(flat);
    EXPECT_EQ(tree_rows(*flat), (std::vector<std::string>{"root", "child", "grandchild", "other"}));
    auto nested = unload(*result, 2).query<core::IValueTree>();
    ASSERT_TRUE(nested);
    EXPECT_EQ(tree_rows(*nested), (std::vector<std::string>{"root", "  child", "    grandchild", "other"}));
}

// A record tree deeper than the thread's stack can follow ends an unload into a nested value tree
// in the nesting limit's error (65), on a small stack too, never in an overflow of the stack; the
// same tree unloaded flat or in tree order is whole.
TEST_F(ResultUnloadTest, ARecordTreeDeeperThanTheStackEndsInTheNestingLimit) {
    constexpr int depth = 5000;
    auto result = make_result({u"Name"}, 1, {{str(u"x")}});
    auto root = std::make_shared<ResultTreeLevel>();
    ResultTreeLevel* level = root.get();
    for (int i = 0; i < depth; ++i) {
        ResultRowRef node;
        node.row = 0;
        if (i + 1 < depth) node.children = std::make_shared<ResultTreeLevel>();
        level->nodes.push_back(node);
        level = node.children.get();
    }
    result->totalsRows = root;
    const struct {
        const char* name;
        int32_t iteration;
        int32_t error;  // 0: the rows come whole
    } cases[] = {{"nested", 2, select_too_complex}, {"flat", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t error = -1;
        run_on_stack(256 * 1024, [&] {
            try {
                auto out = unload(*result, c.iteration);
                auto table = out.query<core::IValueTableBase>();
                ASSERT_TRUE(table);
                EXPECT_EQ(table->rowCount(), depth);
                error = 0;
            } catch (const SelectException& e) {
                error = e.code();
            }
        });
        EXPECT_EQ(error, c.error);
    }
    // The chain of levels is let go one by one: its own release must not recurse as deep.
    for (auto* at = root.get(); at != nullptr && !at->nodes.empty();) {
        auto next = std::move(at->nodes.front().children);
        at = next.get();
        root = std::move(next);
    }
}

}  // namespace
}  // namespace korvane::query

// The rights graph: items in order, edges by index, roots, children and parents.
#include "users/rights_graph.h"

#include <gtest/gtest.h>

#include "users_test_support.h"

namespace {

using core::GUID;
using korvane::RightsGraph;
using users_test::guid_of;

const GUID p = guid_of(1);
const GUID q = guid_of(2);
const GUID r = guid_of(3);

std::vector<GUID> roots_of(RightsGraph& graph) {
    std::vector<GUID> out;
    graph.roots(out);
    return out;
}

TEST(RightsGraph, RootsAreTheItemsThatAreNoItemsChild) {
    auto graph = RightsGraph::create(guid_of(99));
    EXPECT_EQ(guid_of(99), graph->key());
    graph->add(core::null_guid, p);
    graph->add(core::null_guid, q);
    graph->add(core::null_guid, r);
    EXPECT_EQ((std::vector<GUID>{p, q, r}), roots_of(*graph));  // no edges: every item

    auto tree = RightsGraph::create(guid_of(98));
    tree->add(core::null_guid, p);
    tree->add(p, q);
    tree->add(p, r);
    EXPECT_EQ(std::vector<GUID>{p}, roots_of(*tree));
    std::vector<GUID> children;
    tree->children(p, children);
    EXPECT_EQ((std::vector<GUID>{q, r}), children);
    std::vector<GUID> parents;
    tree->parents(r, parents);
    EXPECT_EQ(std::vector<GUID>{p}, parents);
}

TEST(RightsGraph, RepeatedItemsAndParentsThatAreNoItems) {
    auto graph = RightsGraph::create(guid_of(99));
    graph->add(core::null_guid, p);
    graph->add(core::null_guid, p);  // listed twice: found by its first index
    graph->add(p, q);                // edge from the last p (index 1)
    graph->add(guid_of(50), r);      // the parent is no item: edge from -1
    EXPECT_EQ(4, graph->count());
    EXPECT_EQ(0, graph->indexOf(p));
    EXPECT_EQ(-1, graph->indexOf(guid_of(50)));
    EXPECT_EQ(core::null_guid, graph->item(4));
    EXPECT_EQ(core::null_guid, graph->item(-1));

    std::vector<GUID> children;
    graph->children(p, children);  // edges leave index 1, not the first index
    EXPECT_TRUE(children.empty());
    std::vector<GUID> parents;
    graph->parents(q, parents);
    EXPECT_EQ(std::vector<GUID>{p}, parents);
    parents.clear();
    graph->parents(r, parents);  // no right to name for the -1 parent
    EXPECT_TRUE(parents.empty());
    EXPECT_EQ((std::vector<GUID>{p, p, r}), roots_of(*graph));
}

TEST(RightsGraph, ParentsAreListedOnceAndAssignReplacesEverything) {
    auto graph = RightsGraph::create(guid_of(99));
    graph->assign({p, q, r}, {{0, 2}, {0, 2}, {1, 2}});
    std::vector<GUID> parents;
    graph->parents(r, parents);
    EXPECT_EQ((std::vector<GUID>{p, q}), parents);
    std::vector<GUID> children;
    graph->children(p, children);
    EXPECT_EQ((std::vector<GUID>{r, r}), children);  // every edge, as entered

    graph->assign({q}, {});
    std::vector<GUID> items;
    graph->items(items);
    EXPECT_EQ(std::vector<GUID>{q}, items);
    EXPECT_EQ(std::vector<GUID>{q}, roots_of(*graph));
}

}  // namespace

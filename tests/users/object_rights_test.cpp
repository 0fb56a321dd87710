// Values of the rights of one object: grants reach the parents, denials the children, over the
// object's rights graph; binding to a graph; the saved block.
#include "users/object_rights.h"

#include <gtest/gtest.h>

#include "platform/core/list_stream_exception.h"
#include "users/rights_graph.h"
#include "users_test_support.h"

namespace {

using core::GUID;
using korvane::ObjectRights;
using korvane::RightsGraph;
namespace right_ids = korvane::right_ids;

// Read → View → Edit: View depends on Read, Edit on View.
core::InterfacePtr<RightsGraph> read_view_edit() {
    // The first argument of add is the right that the second one depends on, and a null id makes
    // the right a root. Granting therefore walks towards Read and denying towards Edit.
    auto graph = RightsGraph::create(users_test::guid_of(90));
    graph->add(core::null_guid, right_ids::read);
    graph->add(right_ids::read, right_ids::view);
    graph->add(right_ids::view, right_ids::edit);
    return graph;
}

// The three answers compared as one value, so a step that changes a right it should have left
// alone fails as well.
struct Values {
    int read, view, edit;
    friend bool operator==(const Values&, const Values&) = default;
};

Values values_of(ObjectRights& rights) {
    return {rights.get(right_ids::read), rights.get(right_ids::view), rights.get(right_ids::edit)};
}

// Lets a failed expectation print the three numbers instead of the raw bytes of the structure.
std::ostream& operator<<(std::ostream& out, const Values& v) {
    return out << "{" << v.read << "," << v.view << "," << v.edit << "}";
}

TEST(ObjectRights, SettingWalksTheGraph) {
    struct Step {
        GUID right;
        int value;
    };
    struct Case {
        const char* what;
        Values start;
        Step step;
        Values expected;
    };
    // Granting View from all denied gives {1,1,-1}: the walk goes up to Read and leaves Edit
    // closed. A value of 0 is read back as 1, while 2 and -2 are ignored without touching what is
    // stored.
    const Case cases[] = {
        {"grant reaches the rights it depends on", {-1, -1, -1}, {right_ids::edit, 1}, {1, 1, 1}},
        {"deny reaches the rights that depend on it", {1, 1, 1}, {right_ids::read, -1}, {-1, -1, -1}},
        {"deny in the middle", {1, 1, 1}, {right_ids::view, -1}, {1, -1, -1}},
        {"grant in the middle", {-1, -1, -1}, {right_ids::view, 1}, {1, 1, -1}},
        {"0 grants", {-1, -1, -1}, {right_ids::view, 0}, {1, 1, -1}},
        {"2 changes nothing", {-1, -1, -1}, {right_ids::edit, 2}, {-1, -1, -1}},
        {"-2 changes nothing", {1, 1, 1}, {right_ids::read, -2}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rights = ObjectRights::create();
        // The graph returned here is a temporary that ends with this statement, so the set calls
        // below can walk it only because the binding keeps its own hold on it.
        rights->bindGraph(read_view_edit().get(), nullptr);
        // One call builds the whole start: denying Read spreads to all three rights, and granting
        // Edit does the same. A start with mixed values could not be made this way.
        rights->set(c.start.read == -1 ? right_ids::read : right_ids::edit, c.start.read);
        ASSERT_EQ(c.start, values_of(*rights));
        rights->set(c.step.right, c.step.value);
        EXPECT_EQ(c.expected, values_of(*rights));
    }
}

TEST(ObjectRights, CyclicGraphEnds) {
    const GUID a = users_test::guid_of(1), b = users_test::guid_of(2), c = users_test::guid_of(3);
    auto graph = RightsGraph::create(users_test::guid_of(90));
    // The pairs are indexes into the list of rights and close a ring: a to b, b to c, c to a. A
    // walk that did not stop at rights it had already reached would never return.
    graph->assign({a, b, c}, {{0, 1}, {1, 2}, {2, 0}});
    auto rights = ObjectRights::create();
    rights->bindGraph(graph.get(), nullptr);
    rights->set(b, -1);
    EXPECT_EQ(-1, rights->get(a));
    EXPECT_EQ(-1, rights->get(b));
    EXPECT_EQ(-1, rights->get(c));
    // Absent rights read as -1 too, so it is this grant that shows the walk reaching both other
    // rights of the ring.
    rights->set(a, 1);
    EXPECT_EQ(1, rights->get(b));
    EXPECT_EQ(1, rights->get(c));
}

TEST(ObjectRights, AbsentRightsAreDeniedAndUnboundMapsStoreValuesAlone) {
    auto rights = ObjectRights::create();
    EXPECT_FALSE(rights->graph());
    EXPECT_EQ(-1, rights->get(right_ids::read));
    rights->set(right_ids::view, 1);  // no graph to walk
    EXPECT_EQ(1, rights->get(right_ids::view));
    EXPECT_EQ(-1, rights->get(right_ids::read));
    // Asking for Read above did not store an entry for it: a denial by absence stays out of the
    // map, and so out of a saved block.
    EXPECT_EQ(1u, rights->values().size());

    auto bound = ObjectRights::create();  // bound without values: still nothing granted
    bound->bindGraph(read_view_edit().get(), nullptr);
    EXPECT_EQ((Values{-1, -1, -1}), values_of(*bound));
    EXPECT_TRUE(bound->values().empty());
}

TEST(ObjectRights, BindingKeepsTheValuesOfTheGraphsRights) {
    // While no graph is bound each value is stored alone, which is how Read and View can be set
    // independently here. Binding then filters the entries but does not walk the graph for them.
    auto rights = ObjectRights::create();
    rights->set(right_ids::read, 1);
    rights->set(right_ids::view, -1);
    rights->set(right_ids::use, 1);  // not in the graph: dropped
    rights->bindGraph(read_view_edit().get(), nullptr);
    EXPECT_EQ((std::map<GUID, int32_t>{{right_ids::read, 1}, {right_ids::view, -1}}), rights->values())
        << "Edit, never stored, gets no value";
    EXPECT_EQ((Values{1, -1, -1}), values_of(*rights));

    auto copy = ObjectRights::create();  // an empty map takes the source's values
    // The second argument is the source of values. The copy has none of its own, so it answers as
    // the source does.
    copy->bindGraph(read_view_edit().get(), rights.get());
    EXPECT_EQ((Values{1, -1, -1}), values_of(*copy));
}

TEST(ObjectRights, BlockIsWrittenInRightOrderAndReadTolerantly) {
    auto rights = ObjectRights::create();
    rights->set(users_test::guid_of(2), -1);
    // Set second but written first: the block lists its pairs by right id. The leading 0 is not
    // their number, as two pairs follow it.
    rights->set(users_test::guid_of(1), 1);
    core::ListOutStream out;
    rights->saveTo(out);
    EXPECT_EQ(u"{0,10000001-1234-4567-8900-000000000001,1,10000002-1234-4567-8900-000000000002,-1}", out.text());

    auto loaded = ObjectRights::create();
    core::ListInStream in(u"{0,10000001-1234-4567-8900-000000000001,-1,10000001-1234-4567-8900-000000000001,1}");
    loaded->loadFrom(in);  // a repeated right takes its last value
    EXPECT_EQ((std::map<GUID, int32_t>{{users_test::guid_of(1), 1}}), loaded->values());

    // The three faults are a right without a value, a number where a right id belongs, and a value
    // too large for 32 bits.
    for (const char16_t* bad : {u"{0,10000001-1234-4567-8900-000000000001}", u"{0,1,1}",
                                u"{0,10000001-1234-4567-8900-000000000001,99999999999}"}) {
        core::ListInStream damaged(bad);
        EXPECT_THROW(ObjectRights::create()->loadFrom(damaged), core::ListStreamException);
    }
}

}  // namespace

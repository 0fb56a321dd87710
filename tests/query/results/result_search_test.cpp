// Searching a selection: FindNext by a value in named columns or by a structure of column values,
// and NextByFieldValue walking distinct values together with Next.
#include "query/results/result_search.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/context_exception.h"
#include "platform/core/messages.h"
#include "platform/core/scom_process.h"
#include "platform/core/structure.h"
#include "platform/core/text.h"
#include "query/results/selection_fixtures.h"
#include "support/started_module.h"

namespace korvane::query {
namespace {

using namespace korvane::testing;

class ResultSearchTest : public test_support::StartedModuleTest {
protected:
    void SetUp() override {
        StartedModuleTest::SetUp();
        install_selection_choice();
        result_ = make_typed_result(
            {{u"Group", string_pattern(10)}, {u"Name", string_pattern(10)}, {u"Qty", number_pattern(5, 0)}}, 3,
            {{str(u"A"), str(u"a1"), num("1")},
             {str(u"A"), str(u"a2"), num("2")},
             {str(u"B"), str(u"b1"), num("2")},
             {str(u"B"), str(u"b2"), num("3")}});
        core::InterfacePtr<IResultSelection> chosen;
        result_->chooseAll(chosen, 0);
        selection_ = core::InterfacePtr<ResultSelection>(static_cast<ResultSelection*>(chosen.get()));
    }
    // The Name of the current record, "-" without one.
    std::string at() {
        if (!selection_->hasCurrentRecord()) return "-";
        core::Value value;
        selection_->valueAt(1, value);
        return core::to_utf8(value.toText());
    }
    std::u16string error(const std::function<void()>& action) {
        try {
            action();
        } catch (const core::ContextException& e) {
            return e.text();
        }
        return u"no error";
    }

    core::InterfacePtr<QueryResultData> result_;
    core::InterfacePtr<ResultSelection> selection_;
};

TEST_F(ResultSearchTest, FindNextByValue) {
    const core::Value two(core::Numeric::fromAscii("2"));
    EXPECT_TRUE(find_next(*selection_, two, u"Qty"));
    EXPECT_EQ(at(), "a2");
    EXPECT_TRUE(find_next(*selection_, two, u" Qty "));  // never the current record
    EXPECT_EQ(at(), "b1");
    EXPECT_FALSE(find_next(*selection_, two, u"Qty"));
    EXPECT_EQ(at(), "b1");  // nothing found: where it was

    for (const char16_t* none : {u"", u",", u",,"}) {
        selection_->reset();
        EXPECT_TRUE(find_next(*selection_, core::Value(u"b1"), none))
            << core::to_utf8(none);  // the string columns only
        EXPECT_EQ(at(), "b1") << core::to_utf8(none);
    }
    EXPECT_TRUE(find_next(*selection_, core::Value(core::Numeric::fromAscii("3")), u"Name, Qty"));
    EXPECT_EQ(at(), "b2");

    selection_->reset();
    EXPECT_FALSE(find_next(*selection_, core::Value(true), u""));  // no column admits a Boolean
    EXPECT_EQ(at(), "-");

    EXPECT_TRUE(selection_->next());
    EXPECT_EQ(error([&] { find_next(*selection_, two, u"Qty, Nope"); }), core::load_message(4983) + u" : \"Nope\"");
    EXPECT_EQ(at(), "a1");
}

TEST_F(ResultSearchTest, BlankColumnNamesAreUnknownNames) {
    // Blank names name no column and never widen the search to all of them; commas alone hold no
    // name, as the empty text (below).
    const core::Value two(core::Numeric::fromAscii("2"));
    const struct {
        const char16_t* names;
        const char16_t* reported;
    } cases[] = {
        {u" ", u""},
        {u" , ", u""},
        {u"Qty, ", u""},
        {u" ,Qty", u""},
    };
    for (const auto& c : cases) {
        selection_->reset();
        EXPECT_TRUE(selection_->next());
        EXPECT_EQ(error([&] { find_next(*selection_, two, c.names); }),
                  core::load_message(4983) + u" : \"" + c.reported + u"\"")
            << core::to_utf8(c.names);
        EXPECT_EQ(at(), "a1") << "nothing moved";
    }
}

TEST_F(ResultSearchTest, FindNextByStructure) {
    auto values = core::current_process()->createObject<core::IStructure>(core::CLSID_Structure);
    ASSERT_TRUE(values);
    EXPECT_TRUE(find_next(*selection_, *values));  // an empty structure: the next record
    EXPECT_EQ(at(), "a1");
    values->insert(u"group", core::Value(u"B"));
    values->insert(u"Qty", core::Value(core::Numeric::fromAscii("3")));
    EXPECT_TRUE(find_next(*selection_, *values));
    EXPECT_EQ(at(), "b2");
    EXPECT_FALSE(find_next(*selection_, *values));
    EXPECT_EQ(at(), "b2");
    values->insert(u"Missing", core::Value(1.0));
    EXPECT_EQ(error([&] { find_next(*selection_, *values); }), core::load_message(4983) + u" : \"Missing\"");

    // Through the script face: FindNext(structure).
    selection_->reset();
    values->remove(u"Missing");
    EXPECT_EQ(call_method(*selection_, 6, {core::Value(values)}), core::Value(true));
    EXPECT_EQ(at(), "b2");
}

TEST_F(ResultSearchTest, NextByFieldValueWithNext) {
    std::vector<std::string> groups;
    while (next_by_field_value(*selection_, u"Group")) {
        std::string names;
        while (selection_->next()) names += at() + " ";
        groups.push_back(names);
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"a1 a2 ", "b1 b2 "}));
    EXPECT_TRUE(selection_->fieldValueStack().empty());  // the last call forgot its field
    EXPECT_EQ(at(), "b2");
}

TEST_F(ResultSearchTest, InnerFieldStopsAtTheOuterGroup) {
    EXPECT_TRUE(next_by_field_value(*selection_, u"Group"));
    EXPECT_TRUE(next_by_field_value(*selection_, u"Qty"));  // watched from here, no move
    EXPECT_EQ(at(), "a1");
    EXPECT_TRUE(next_by_field_value(*selection_, u"Qty"));
    EXPECT_EQ(at(), "a2");
    EXPECT_FALSE(next_by_field_value(*selection_, u"Qty"));  // the next Qty lies in group B
    EXPECT_EQ(at(), "a2");
    EXPECT_EQ(selection_->fieldValueStack().size(), 1u);
    EXPECT_EQ(error([&] { next_by_field_value(*selection_, u"Nope"); }), core::load_message(4988));
    EXPECT_EQ(at(), "a2");
}

}  // namespace
}  // namespace korvane::query

// The FROM list as a join tree: engine SQL, query text and the scope of ON conditions; unique
// source aliases and the aliases given to sources written without one.
#include <gtest/gtest.h>

#include "platform/core/language.h"
#include "query/compiler/query_translator.h"
#include "query/nodes/node_test_support.h"

namespace korvane::query {
namespace {

using namespace korvane::query::testing;

// These tests build a FROM list by hand as a chain of sources with joins hung on them, then have
// the translator write it as engine SQL, print it as query text, check its ON conditions or settle
// its aliases. ScopeProbe stands in for an ON condition: its name shows up in the written text,
// and its check logs the sources in scope at that moment. The sources stay in one flat list, where
// a joined source follows the one it is joined to, and the translator moves a position through
// that list.
inline constexpr core::GUID scope_probe_kind = core::make_guid("{A3C1D7E2-55B0-4F3A-9C61-2B7E0D4F8A93}");

// An ON condition that notes the sources visible when it is checked.
class ScopeProbe final : public ExprNode {
public:
    explicit ScopeProbe(core::wstring name, std::vector<core::wstring>& log) : name_(std::move(name)), log_(log) {}
    ExprNodeRef clone() const override { return ExprNodeRef(new ScopeProbe(name_, log_)); }
    const core::GUID& kindId() const override { return scope_probe_kind; }
    void check(QueryTranslator& translator, QueryScope*, int32_t) override {
        core::wstring seen = name_ + u":";
        for (const auto& source : translator.sources())
            if (in_scope(translator, source.get())) seen += u" " + source->sqlAlias;
        log_.push_back(seen);
    }
    core::wstring emitSql(int32_t, SqlSources*, bool, uint32_t) override { return u"(" + name_ + u")"; }
    core::wstring print(int32_t, uint32_t) override { return name_; }

    static bool (*in_scope)(QueryTranslator&, QuerySource*);

private:
    core::wstring name_;
    // Held by reference and shared with clones, so the log has to outlive the probes and a cloned
    // condition still reports to the same place.
    std::vector<core::wstring>& log_;
};
bool (*ScopeProbe::in_scope)(QueryTranslator&, QuerySource*) = nullptr;

class FromItemsTest : public ::testing::Test {
protected:
    std::shared_ptr<QuerySource> add(core::wstring name, core::wstring alias, bool given = true) {
        auto source = std::make_shared<QuerySource>(std::move(name), std::move(alias), given);
        source->sqlText = u"_" + source->name;
        // The number is taken before the push, so the first source becomes a1, the second a2,
        // matching their order in the list.
        source->sqlAlias = core::wstring(u"a") + core::ascii_to_wide(std::to_string(query_->sources().size() + 1));
        query_->sources().push_back(source);
        return source;
    }
    ExprNodeRef on(core::wstring name) { return ExprNodeRef(new ScopeProbe(std::move(name), log_)); }

    // JoinsNestToTheRight switches the current language to 1; putting 0 back keeps that from
    // reaching later tests.
    void TearDown() override { core::set_current_language(0); }

    core::InterfacePtr<QueryTranslator> query_ = QueryTranslator::newTranslator();
    std::vector<core::wstring> log_;
};

core::wstring all_items(QueryTranslator& query, bool sql, int32_t language = 0) {
    core::wstring out;
    // The loop has no step of its own: writing or printing an item moves position past its whole
    // join tree. Three joined sources take position from 0 to 3 in one pass, so a comma appears
    // only between separate items.
    for (size_t position = 0; position < query.sources().size();) {
        if (position > 0) out += u", ";
        if (sql) query.writeFromItem(out, position);
        else query.printFromItem(out, position, language);
    }
    return out;
}

TEST_F(FromItemsTest, JoinsNestToTheRight) {
    auto p = add(u"P", u"p"), q = add(u"Q", u"q"), r = add(u"R", u"r");
    p->addJoin(q, joinLeft, on(u"p-q").get());
    q->addJoin(r, joinInner, on(u"q-r").get());
    // The inner join is written whole, with its condition, before the outer ON, so the conditions
    // close in reverse order: q-r, then p-q.
    EXPECT_EQ(all_items(*query_, true), u"_P a1 LEFT JOIN _Q a2 INNER JOIN _R a3 ON (q-r) ON (p-q)");
    EXPECT_EQ(all_items(*query_, false), u"P p LEFT JOIN Q q INNER JOIN R r ON q-r ON p-q");
    core::set_current_language(1);
    EXPECT_EQ(all_items(*query_, false, 1), u"P p ЛЕВОЕ СОЕДИНЕНИЕ Q q ВНУТРЕННЕЕ СОЕДИНЕНИЕ R r ПО q-r ПО p-q");
}

TEST_F(FromItemsTest, SiblingJoinsAndSeparateItems) {
    auto p = add(u"P", u"p"), q = add(u"Q", u"q"), r = add(u"R", u"r"), s = add(u"Cat.S", u"", false);
    p->addJoin(q, joinRight, on(u"c1").get());
    p->addJoin(r, joinFull, on(u"c2").get());
    // Both joins hang on P, so each ON follows its own source directly. Cat.S is joined to nothing
    // and starts a new item after the comma.
    EXPECT_EQ(all_items(*query_, true), u"_P a1 RIGHT JOIN _Q a2 ON (c1) FULL JOIN _R a3 ON (c2), _Cat.S a4");
    EXPECT_EQ(all_items(*query_, false), u"P p RIGHT JOIN Q q ON c1 FULL JOIN R r ON c2, Cat.S");
}

TEST_F(FromItemsTest, OnConditionsSeeTheirOwnSides) {
    ScopeProbe::in_scope = [](QueryTranslator& translator, QuerySource* source) {
        return translator.sourceInScope(source);
    };
    auto p = add(u"P", u"p"), q = add(u"Q", u"q"), r = add(u"R", u"r");
    p->addJoin(q, joinLeft, on(u"p-q").get());
    q->addJoin(r, joinInner, on(u"q-r").get());
    size_t position = 0;
    query_->checkJoinConditions(position);
    EXPECT_EQ(position, 3u);
    // The inner join is checked first and sees only its own sides, a2 and a3; P is not part of it.
    // The outer condition then sees all three.
    EXPECT_EQ(log_, (std::vector<core::wstring>{u"q-r: a2 a3", u"p-q: a1 a2 a3"}));
}

TEST_F(FromItemsTest, SourceAliasesAreUnique) {
    add(u"Catalog.Goods", u"T");
    EXPECT_EQ(select_error([&] { query_->checkSourceAliasUnique(u"t"); }),
              std::make_pair(11, select_error_text(11, u"t")));
    // A source with a given alias is known by that alias alone, so the last part of its name is
    // still free; -1 here means no error was raised.
    EXPECT_EQ(select_error([&] { query_->checkSourceAliasUnique(u"Goods"); }).first, -1);
    // Without a given alias the full name takes the alias's place, and it too is compared without
    // regard to case.
    add(u"Catalog.Prices", u"", false);
    EXPECT_EQ(select_error([&] { query_->checkSourceAliasUnique(u"CATALOG.PRICES"); }).first, 11);
}

TEST_F(FromItemsTest, DefaultAliases) {
    add(u"Catalog.Goods", u"", false);
    add(u"Catalog.Goods.Parts", u"", false);
    add(u"Catalog.Goods", u"", false);
    add(u"Register", u"Goods3", true);
    add(u"Catalog.Goods", u"", false);
    add(u".Temp", u"", false);
    add(u"Doc.", u"", false);
    query_->assignDefaultAliases();
    std::vector<core::wstring> aliases;
    for (const auto& source : query_->sources()) {
        // Assigned aliases count as given afterwards, the same as those written in the query.
        EXPECT_TRUE(source->aliasGiven);
        aliases.push_back(source->alias);
    }
    // The leading part of the name is dropped and the rest joined: Catalog.Goods.Parts gives
    // GoodsParts. A repeated Goods takes the next free number, and the last one skips Goods3,
    // which a source already holds, to become Goods4. A name with nothing after its dot falls back
    // to Table.
    EXPECT_EQ(aliases, (std::vector<core::wstring>{u"Goods", u"GoodsParts", u"Goods2", u"Goods3", u"Goods4", u".Temp",
                                                   u"Table"}));
}

}  // namespace
}  // namespace korvane::query

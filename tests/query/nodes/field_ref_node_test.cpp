// Field references: their engine SQL (negated Boolean columns, select columns, substitutions),
// the CASE texts of reference paths, and name resolution through sources, nested tables and
// reference fields.
#include "query/nodes/field_ref_node.h"

#include <gtest/gtest.h>

#include <memory>

#include "fakes/fake_metadata.h"
#include "query/field_fixtures.h"
#include "query/nodes/column_set_node.h"
#include "query/nodes/field_paths.h"
#include "query/select_error.h"

namespace korvane::query {
namespace {

using fixtures::Tables;
using query_test::select_error;

// Checks field references from name to SQL. check() turns a dotted name into a source, a field,
// perhaps a nested table, and a path with one alternative for each table a reference can lead
// into; the SQL, text, type and components are then derived from these. The tests based on this
// fixture start from a query with the single source T. Others skip name resolution: they emit
// through a substitution, or bind a node straight to a source and column and build its path by
// hand or with the path builders.
class FieldRefTest : public ::testing::Test {
protected:
    void SetUp() override {
        query_ = tables_.translator();
        t_ = Tables::addSource(*query_, u"T", tables_.t);
    }

    // A named reference checked in the query.
    ExprNodeRef checked(const core::wstring& name, int32_t flag = 0) {
        // An error of check() passes through to the caller, which wraps the call in select_error
        // where one is expected. Flag 1 lets the name match select items first.
        ExprNodeRef node(new FieldRefNode(name));
        node->check(*query_, nullptr, flag);
        return node;
    }
    // The downcast is not checked at run time, so pass only nodes created as FieldRefNode or
    // cloned from one.
    FieldRefNode& ref(const ExprNodeRef& node) { return static_cast<FieldRefNode&>(*node); }

    Tables tables_;
    // Declared after tables_, so the fixture releases the translator before the tables it works
    // on.
    core::InterfacePtr<QueryTranslator> query_;
    std::shared_ptr<QuerySource> t_;
};

TEST_F(FieldRefTest, WritesTheColumnAfterItsSourceAlias) {
    // The SQL uses the alias of the source in the query, Q_000_T_001, and not the name T written
    // in the reference.
    EXPECT_EQ(checked(u"T.Customer")->emitSql(usageSelect, nullptr, false, 0), u"Q_000_T_001.Customer");
    struct Case {
        int32_t usage;
        uint32_t options;
        const char16_t* expected;
    };
    // The Flag column is written negated where its value counts, in a condition or a select list.
    // Ordering takes the bare column, and so does a condition when option 1 is given.
    const Case cases[] = {
        {usageCondition, 0, u"NOT(Q_000_T_001.Flag)"},
        {usageSelect, 0, u"NOT(Q_000_T_001.Flag)"},
        {usageOrder, 0, u"Q_000_T_001.Flag"},
        {usageCondition, 1, u"Q_000_T_001.Flag"},
    };
    // The bare name resolves because T is the only source. One checked node serves all rows, since
    // writing SQL does not change it.
    ExprNodeRef flag = checked(u"Flag");
    for (const Case& c : cases) EXPECT_EQ(flag->emitSql(c.usage, nullptr, false, c.options), c.expected) << c.usage;
    EXPECT_TRUE(flag->checkStorageField());
    EXPECT_TRUE(flag->checkUsage(usageCondition, *query_));
}

TEST_F(FieldRefTest, SelectColumnsArePaddedWithNulls) {
    ExprNodeRef customer = checked(u"T.Customer");
    EXPECT_EQ(customer->emitSelectColumns(query_.get(), 3, false, false), u"Q_000_T_001.Customer, NULL , NULL ");
    // With the component flag the value moves to the second column, behind a leading NULL.
    EXPECT_EQ(customer->emitSelectColumns(query_.get(), 3, true, false), u"NULL, Q_000_T_001.Customer, NULL ");
    customer->setAlias(0, u"A0");
    customer->setAlias(1, u"A1");
    customer->setAlias(2, u"A2");
    EXPECT_EQ(customer->emitSelectColumns(query_.get(), 3, true, true), u"NULL A0, Q_000_T_001.Customer A1, NULL  A2");
    // A field that is not composite has no type part, so its component column is NULL, in line
    // with the count of 0.
    EXPECT_EQ(customer->emitComponentColumn(query_.get()), u"NULL");
    EXPECT_EQ(customer->componentCount(), 0);
}

TEST_F(FieldRefTest, ASubstitutionRenamesTheColumn) {
    SqlSources substitution;
    substitution.candidates = {tables_.t->columns()[4]};  // Qty
    std::vector<core::CompositeID> ids;
    // Each emission through the substitution adds the id of the column it wrote, which is why the
    // count is later compared with the number of rows.
    substitution.idCollector = &ids;
    struct Case {
        std::vector<NameMapEntry> map;
        const char16_t* expected;
    };
    // An entry with an empty key is a prefix: T turns Qty into T.Qty. An entry that names the
    // column, in whatever case, replaces the whole text and wins on either side of the prefix.
    // With neither kind of entry the plain column name remains.
    const Case cases[] = {
        {{{u"", u"T"}}, u"T.Qty"},
        {{{u"", u"T"}, {u"QTY", u"X.Q"}}, u"X.Q"},
        {{{u"QTY", u"X.Q"}, {u"", u"T"}}, u"X.Q"},
        {{{u"Other", u"Y"}}, u"Qty"},
        {{}, u"Qty"},
    };
    // This node is never checked. The substitution's candidates supply the column, matched without
    // regard to case and written with the column's own spelling.
    FieldRefNode qty(u"qty");
    for (const Case& c : cases) {
        substitution.nameMap = c.map;
        EXPECT_EQ(qty.emitSql(usageCondition, &substitution, false, 0), c.expected);
    }
    EXPECT_EQ(ids.size(), std::size(cases));
    // Price is not among the candidates, so writing it fails with 15, the code that an unknown
    // name gives in check().
    FieldRefNode missing(u"Price");
    EXPECT_EQ(select_error([&] { missing.emitSql(usageCondition, &substitution, false, 0); }).first, 15);
    // A negated Boolean is written with a blank after NOT.
    substitution.candidates = {tables_.flag};
    // The map still holds the last row of the loop; it is cleared so that no entry can affect the
    // name of the Boolean.
    substitution.nameMap = {};
    EXPECT_EQ(FieldRefNode(u"Flag").emitSql(usageCondition, &substitution, false, 0), u"NOT (Flag)");
}

TEST_F(FieldRefTest, UsageAndFieldKinds) {
    // A column that may hold a Boolean or a number can be selected, but cannot serve as a
    // condition or in HAVING, where a plain Boolean is needed.
    auto mixed = korvane::testing::make_data_column(korvane::testing::column_setup(
        u"Mixed", u"", u"Mixed", core::TypeDomainPattern({core::type_id_boolean, core::type_id_number})));
    FieldRefNode node(t_.get(), mixed.get(), nullptr);
    EXPECT_FALSE(node.checkUsage(usageCondition, *query_));
    EXPECT_TRUE(node.checkUsage(usageSelect, *query_));
    EXPECT_FALSE(node.checkUsage(usageHaving, *query_));
    ExprNodeRef out;
    EXPECT_EQ(node.uniqueFieldOfKind(5, out), 0);
    auto kinded = korvane::testing::make_data_column(korvane::testing::column_setup(u"K", u"", u"K", {}), false, 0x8);
    ExprNodeRef kind(new FieldRefNode(t_.get(), kinded.get(), nullptr));
    // When the field is of the kind asked for, the node itself is returned as the field found.
    EXPECT_EQ(kind->uniqueFieldOfKind(1, out), 1);
    EXPECT_EQ(out.get(), kind.get());
    out.reset();
    EXPECT_EQ(kind->uniqueFieldOfKind(0, out), 0);
}

TEST_F(FieldRefTest, APathOverTwoTablesIsACase) {
    ExprNodeRef number = checked(u"T.Document.Number");
    // Document refers to Invoice and to Order, so the path has one top node for each. The tables
    // are alternatives, not successive steps.
    EXPECT_EQ(ref(number).path().size(), 2u);
    EXPECT_TRUE(ref(number).path().multiTable);
    EXPECT_EQ(number->emitSql(usageSelect, nullptr, false, 0),
              u"CASE\nWHEN Q_000_T_001.Document REFS Invoice THEN \nCAST(Q_000_T_001.Document AS REF(Invoice)).Number\n"
              u"WHEN Q_000_T_001.Document REFS Order THEN \nCAST(Q_000_T_001.Document AS REF(Order)).Number\n"
              u"ELSE NULL END\n");
    EXPECT_EQ(number->print(0, 0), u"T.Document.Number");
    // Language 1 prints the Russian names of the fields along the path, while the source name T
    // stays as it was.
    EXPECT_EQ(number->print(1, 0), u"T.Документ.Номер");
}

TEST(FieldPathLifeTest, AReferencePathKeepsTheTablesItLeadsInto) {
    auto tables = std::make_unique<Tables>();
    auto query = tables->translator();
    Tables::addSource(*query, u"T", tables->t);
    ExprNodeRef number(new FieldRefNode(u"T.Document.Number"));
    number->check(*query, nullptr, 0);
    // Written while all tables are still held elsewhere, to compare with the text after they are
    // let go.
    const core::wstring written = number->emitSql(usageSelect, nullptr, false, 0);
    // Every holder of the tables the path leads into lets go of them but the checked reference.
    tables->context->all.clear();
    tables->context->byType.clear();
    tables->invoice = nullptr;
    tables->order = nullptr;
    tables->a = nullptr;
    tables->b = nullptr;
    tables->c = nullptr;
    // The text contains the names of the tables, Invoice and Order, so the path must hold its own
    // references to them. With plain pointers this call would read freed objects.
    EXPECT_EQ(number->emitSql(usageSelect, nullptr, false, 0), written);
    EXPECT_EQ(number->print(1, 0), u"T.Документ.Номер");
}

TEST_F(FieldRefTest, APathWithOneAlternative) {
    FieldPath path;
    // A path built by hand with one table, Invoice, and its column Number as the leaf.
    path.nodes.push_back(
        std::make_shared<FieldPathNode>(tables_.invoice.get(), nullptr, tables_.invoice->columns()[0].get()));
    FieldRefNode node(t_.get(), tables_.document.get(), nullptr);
    node.setPathTree(path);
    // With a single table and multiTable unset no type test is needed, and the field is written
    // with dots.
    EXPECT_EQ(node.emitSql(usageSelect, nullptr, false, 0), u"Q_000_T_001.Document.Number");
    // The flag decides the form, not the number of nodes. One alternative can be left after others
    // were dropped, and then the CASE must still give NULL for references to the other tables.
    path.multiTable = true;
    node.setPathTree(path);
    EXPECT_EQ(node.emitSql(usageSelect, nullptr, false, 0),
              u"CASE\nWHEN Q_000_T_001.Document REFS Invoice THEN \nCAST(Q_000_T_001.Document AS REF(Invoice)).Number\n"
              u"ELSE NULL END\n");
    // The type comes from the leaf of the path, Number, and not from the Document column it starts
    // at.
    EXPECT_EQ(node.resultType(), fixtures::string_type(10));
}

TEST_F(FieldRefTest, APlainAndACompositeLeafGiveTwoComponentTexts) {
    ExprNodeRef amount = checked(u"T.Ref.Amount");
    // Amount is a plain column in A and a composite one in B. One component means two texts: the
    // first for the type part, the second for the value.
    ASSERT_EQ(amount->componentCount(), 1);
    std::vector<core::wstring> texts;
    amount->emitComponentSql(texts);
    // In the first text A gives its plain column and B its AmountKind. In the second only B has a
    // value, and the empty line after CASE is where the branch for A would be.
    const std::vector<core::wstring> expected = {
        u"CASE\nWHEN Q_000_T_001.Ref REFS A THEN \nCAST(Q_000_T_001.Ref AS REF(A)).Amount\n"
        u"WHEN Q_000_T_001.Ref REFS B THEN \nCAST(Q_000_T_001.Ref AS REF(B)).AmountKind\nELSE NULL END\n",
        u"CASE\n\nWHEN Q_000_T_001.Ref REFS B THEN \nCAST(Q_000_T_001.Ref AS REF(B)).AmountValue\nELSE NULL END\n",
    };
    EXPECT_EQ(texts, expected);
    // The type part: the plain column's own value for A, the number of the composite column for B.
    EXPECT_EQ(amount->emitComponentColumn(query_.get()),
              u"CASE\nWHEN Q_000_T_001.Ref REFS A THEN \nCAST(Q_000_T_001.Ref AS REF(A)).Amount\n"
              u"WHEN Q_000_T_001.Ref REFS B THEN \n0\nELSE NULL END\n");
    // A select list gets both parts, joined by a comma in the order of emitComponentSql.
    EXPECT_EQ(amount->emitSql(usageSelect, nullptr, false, 0), texts[0] + u", " + texts[1]);
}

TEST_F(FieldRefTest, ComponentsOfAPathAreItsCompositeLeaves) {
    IColumn* composite = tables_.b->columns()[1].get();
    FieldPath path;
    path.nodes.push_back(std::make_shared<FieldPathNode>(tables_.b.get(), nullptr, composite));
    path.nodes.push_back(std::make_shared<FieldPathNode>(tables_.a.get(), nullptr, tables_.a->columns()[1].get()));
    path.nodes.push_back(std::make_shared<FieldPathNode>(tables_.b.get(), nullptr, composite));
    // Three leaves but two components, because the plain column in the middle is not counted.
    // Index 1 is therefore the last leaf, and index 2 is past the end and gives null.
    EXPECT_EQ(field_path_component_count(path), 2);
    EXPECT_EQ(object_identity(field_path_component(path, 1).get()), object_identity(composite));
    EXPECT_FALSE(field_path_component(path, 2));
    EXPECT_FALSE(field_path_composites_agree(path)) << "a plain leaf after a composite one";
    // Taking out the plain leaf leaves the same composite column twice, and the composites then
    // agree.
    path.nodes.erase(path.nodes.begin() + 1);
    EXPECT_TRUE(field_path_composites_agree(path));
}

TEST_F(FieldRefTest, AnAlternativeWhoseRestFailsIsDropped) {
    ExprNodeRef name = checked(u"T.Ref.Owner.Name");
    const FieldPath& path = ref(name).path();
    // Ref leads into A and B, but Owner.Name can be followed only from A, so a single top node is
    // left.
    ASSERT_EQ(path.size(), 1u);
    // The flag outlives the dropped alternative. It makes the SQL test for A, so that a reference
    // to B yields NULL.
    EXPECT_TRUE(path.multiTable);
    EXPECT_EQ(name->emitSql(usageSelect, nullptr, false, 0),
              u"CASE\nWHEN Q_000_T_001.Ref REFS A THEN \nCAST(Q_000_T_001.Ref AS REF(A)).Owner.Name\nELSE NULL END\n");
    EXPECT_EQ(name->resultType(), fixtures::string_type(20));
}

TEST_F(FieldRefTest, ResolutionThroughSourcesAndNestedTables) {
    // Goods has a Price as well as T, which makes the bare name ambiguous and gives error 45.
    // Adding the qualifier settles it.
    Tables::addSource(*query_, u"Goods", tables_.goods, u"Q_000_T_002");
    auto price = select_error([&] { checked(u"Price"); });
    EXPECT_EQ(price.first, 45);
    EXPECT_NE(price.second.find(u"\"Price\""), core::wstring::npos);
    // T was added in SetUp, so Goods is the second source, at index 1.
    EXPECT_EQ(ref(checked(u"Goods.Price")).source(), query_->sources()[1].get());

    ExprNodeRef qty = checked(u"T.Items.Qty");
    EXPECT_EQ(ref(qty).source(), t_.get());
    // The step through Items is kept apart from the field: the source is still T, the nested table
    // is Items and the field is its Qty.
    EXPECT_EQ(object_identity(ref(qty).nestedTable()), object_identity(tables_.items.get()));
    EXPECT_EQ(ref(qty).field()->name(0), u"Qty");
    EXPECT_EQ(qty->emitSql(usageSelect, nullptr, false, 0), u"Q_000_T_001.Items.Qty");

    ExprNodeRef name = checked(u"T.Ref.Name");
    EXPECT_TRUE(ref(name).path().multiTable);
    // A qualifier that names a source does not help when the source has no such field; that is
    // error 15, not 45.
    EXPECT_EQ(select_error([&] { checked(u"T.Nothing"); }).first, 15);
}

TEST(FieldResolution, AQualifiedNameDoesNotFallBackToAnotherSource) {
    Tables tables;
    auto query = tables.translator();
    Tables::addSource(*query, u"Goods", tables.a);  // A has no Price
    Tables::addSource(*query, u"X", tables.goods);
    FieldRefNode node(u"Goods.Price");
    // X does have a Price, but the name says Goods. Taking the field from X would silently read
    // another table, so the check has to stop with 15.
    EXPECT_EQ(select_error([&] { node.check(*query, nullptr, 0); }).first, 15);
}

TEST_F(FieldRefTest, SelectAliasesWinWithTheFlag) {
    auto item = std::make_shared<QueryField>(ExprNodeRef(new FieldRefNode(u"T.Qty")));
    // The alias is the same as the name of a real field of T, so the flag alone decides which of
    // the two the name means.
    item->alias = u"Price";
    auto set = std::make_shared<QueryField>(ExprNodeRef(new ColumnSetNode(u"T.Items")));
    auto* columns = static_cast<ColumnSetNode*>(set->node.get());
    columns->append(new FieldRefNode(u"Qty"));
    columns->append(new FieldRefNode(u"Price"));
    // The set gives its columns names of their own, and a reference is matched against these and
    // not against Qty and Price.
    columns->setColumnName(0, u"Quantity", false);
    columns->setColumnName(1, u"Cost", false);
    query_->selectItems() = {item, set};
    ExprNodeRef byAlias = checked(u"price", 1);
    // sourceIndex is the position in the select list, and a columnIndex of -1 means the whole item
    // and not a column of a set.
    EXPECT_EQ(byAlias->sourceIndex(), 0);
    EXPECT_EQ(byAlias->columnIndex(), -1);
    ExprNodeRef byColumn = checked(u"COST", 1);
    // COST matches Cost without regard to case: the item at position 1 and the column at position
    // 1 within it.
    EXPECT_EQ(byColumn->sourceIndex(), 1);
    EXPECT_EQ(byColumn->columnIndex(), 1);
    EXPECT_EQ(ref(checked(u"price")).field()->name(0), u"Price") << "without the flag the field";
    // The select-item form answers for the item's expression.
    item->node->check(*query_, nullptr, 0);
    // The text is that of the expression behind the alias, T.Qty, and not of the field Price.
    EXPECT_EQ(byAlias->emitSql(usageSelect, nullptr, false, 0), u"Q_000_T_001.Qty");
    EXPECT_EQ(byAlias->resultType(), core::TypeDomainPattern(core::type_id_number));
}

TEST_F(FieldRefTest, TableNamesAndSuggestedNames) {
    QuerySource* source = nullptr;
    core::InterfacePtr<ITableSource> table;
    core::InterfacePtr<ICompositeColumn> nested;
    // No source is called Invoice, so the name is looked up among the tables of the context.
    ASSERT_TRUE(query_->resolveTableName(u"Invoice", source, table, nested));
    EXPECT_EQ(object_identity(table.get()), object_identity(tables_.invoice.get()));
    EXPECT_FALSE(query_->resolveTableName(u"X.Items", source, table, nested));
    ASSERT_TRUE(query_->resolveTableName(u"T", source, table, nested));
    EXPECT_EQ(source, t_.get()) << "a source named so comes first";
    // With the sources gone, T can only be the table of the context, and the rest of the name,
    // Items, is then found as a nested table in it.
    query_->sources().clear();
    ASSERT_TRUE(query_->resolveTableName(u"T.Items", source, table, nested));
    EXPECT_EQ(object_identity(table.get()), object_identity(tables_.t.get()));
    EXPECT_EQ(object_identity(nested.get()), object_identity(tables_.items.get()));

    core::wstring out;
    FieldRefNode path(u"Customer.Owner.Name");
    EXPECT_TRUE(path.suggestName(out, 0, false));
    // The last step of the path is suggested, whatever comes before it.
    EXPECT_EQ(out, u"Name");
    // Nothing follows the dot, so there is no last step to suggest.
    EXPECT_FALSE(FieldRefNode(u"T.").suggestName(out, 0, false));
    std::set<core::wstring> aliases;
    FieldRefNode(u"Qty").collectSourceAliases(aliases);
    FieldRefNode(u"T.Items.Qty").collectSourceAliases(aliases);
    // Everything before the last dot is collected. A bare Qty adds nothing, and T.Items.Qty adds
    // T.Items.
    EXPECT_EQ(aliases, std::set<core::wstring>{u"T.Items"});
}

TEST(FieldReadRight, EveryTableAPathReadsIsChecked) {
    Tables tables;
    core::InterfacePtr<korvane::testing::FakeMDNode> metadata(new korvane::testing::FakeMDNode());
    auto guarded =
        korvane::testing::make_table_with_columns(u"Guarded", u"Guarded", fixtures::b_type,
                                                  {korvane::testing::make_data_column(korvane::testing::column_setup(
                                                      u"Name", u"Наименование", u"Name", fixtures::string_type(5)))},
                                                  nullptr, metadata.get());
    // Guarded is registered under b_type, one of the types Ref refers to. A readable table among
    // the alternatives does not help: the first refused one fails the whole name.
    tables.context->add(fixtures::b_type, guarded);
    auto query = tables.translator();
    Tables::addSource(*query, u"T", tables.t);
    FieldRefNode node(u"T.Ref.Name");
    EXPECT_EQ(select_error([&] { node.check(*query, nullptr, 0); }),
              std::make_pair(41, core::wstring(u"M503 \"Guarded\"")));
}

TEST_F(FieldRefTest, CloneCopiesThePath) {
    ExprNodeRef number = checked(u"T.Document.Number");
    ExprNodeRef copy = number->clone();
    EXPECT_TRUE(ExprNode::isEqual(number.get(), copy.get(), nullptr, nullptr));
    // The path nodes are copied too, so changing the path of a clone leaves the first node alone.
    // They compare equal by content.
    EXPECT_NE(ref(copy).path().nodes[0].get(), ref(number).path().nodes[0].get());
    EXPECT_TRUE(field_paths_equal(ref(copy).path(), ref(number).path()));
    // Equal nodes can still answer false here, while Customer, which has no path, is recognised as
    // the same field in its clone.
    EXPECT_FALSE(number->refersToSameField(copy.get(), nullptr)) << "a level with alternatives";
    ExprNodeRef customer = checked(u"T.Customer");
    EXPECT_TRUE(customer->refersToSameField(customer->clone().get(), nullptr));
    EXPECT_FALSE(ExprNode::isEqual(number.get(), checked(u"T.Customer").get(), nullptr, nullptr));
}

// A hierarchical table H (key ID, Parent referring to H, Name, nested Lines) with its field list
// and main column, and a source S over a table whose Ref refers to H.
class PathBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        using korvane::testing::column_setup;
        using korvane::testing::make_data_column;
        const core::GUID h_type = core::make_guid("{1A000000-0000-0000-0000-000000000010}");
        const core::GUID s_type = core::make_guid("{1A000000-0000-0000-0000-000000000011}");
        id_ = make_data_column(column_setup(u"ID", u"", u"ID", core::TypeDomainPattern(h_type)));
        name_ = make_data_column(column_setup(u"Name", u"", u"Name", fixtures::string_type(5)));
        auto parent = make_data_column(column_setup(u"Parent", u"", u"Parent", core::TypeDomainPattern(h_type)));
        lines_ = korvane::testing::make_nested_table(column_setup(u"Lines", u"", u"Lines", {}), {name_});
        // The columns stand in the order ID, Parent, Name, Lines, and the last argument makes ID
        // the key.
        h_ = korvane::testing::make_table_with_columns(u"H", u"H", h_type, {id_, parent, name_, lines_}, id_.get());
        // The field list is ID, Name with Name as main column. Index 1 therefore means Name in
        // this list but Parent among the table's columns, which shows which of the two a path
        // builder uses.
        korvane::testing::set_field_list(h_.get(), name_.get(), {id_, name_});
        ref_ = make_data_column(column_setup(u"Ref", u"", u"Ref", core::TypeDomainPattern(h_type)));
        s_ = korvane::testing::make_table_with_columns(u"S", u"S", s_type, {ref_});
        // H is reached through references and has to be found by its type. S is used only as a
        // source and needs no such entry.
        tables_.context->add(h_type, h_);
        query_ = tables_.translator();
        hSource_ = Tables::addSource(*query_, u"H", h_, u"Q_000_T_001");
        sSource_ = Tables::addSource(*query_, u"S", s_, u"Q_000_T_002");
    }
    // Binds a node to its column without a name or check(), so the translator has to be set by
    // hand before a path builder is called. The returned reference stays good as nodes_ grows,
    // because the vector moves the holders and not the nodes.
    FieldRefNode& bound(QuerySource* source, IColumn* field) {
        nodes_.emplace_back(new FieldRefNode(source, field, nullptr));
        auto& node = static_cast<FieldRefNode&>(*nodes_.back());
        node.setTranslator(query_.get());
        return node;
    }

    Tables tables_;
    core::InterfacePtr<QueryTranslator> query_;
    core::InterfacePtr<IColumn> id_, name_, lines_, ref_;
    core::InterfacePtr<ITableSource> h_, s_;
    std::shared_ptr<QuerySource> hSource_, sSource_;
    std::vector<ExprNodeRef> nodes_;
};

TEST_F(PathBuilderTest, SubstituteAndKeyColumns) {
    FieldRefNode& whole = bound(hSource_.get(), nullptr);
    // A null field stands for the whole row of H. It is replaced by the main column of the field
    // list, Name, and the next call moves on from there to the key ID.
    ASSERT_TRUE(whole.useSubstituteColumns());
    EXPECT_EQ(object_identity(whole.field()), object_identity(name_.get()));
    ASSERT_TRUE(whole.useKeyColumnOfSubstitute());
    EXPECT_EQ(object_identity(whole.field()), object_identity(id_.get()));
    EXPECT_FALSE(bound(sSource_.get(), nullptr).useSubstituteColumns()) << "S has no field list";

    FieldRefNode& ref = bound(sSource_.get(), ref_.get());
    // The path gets a step from Ref to the key of H. Only one table is referenced, so multiTable
    // stays unset.
    ASSERT_TRUE(ref.pathToKeyColumn());
    ASSERT_EQ(ref.path().size(), 1u);
    EXPECT_EQ(object_identity(ref.path().nodes[0]->field.get()), object_identity(id_.get()));
    EXPECT_FALSE(ref.path().multiTable);
    EXPECT_TRUE(ref.pathToKeyColumn()) << "a leaf already at the key";

    FieldRefNode& column = bound(sSource_.get(), ref_.get());
    // The index counts in the field list of H, so 1 gives Name. Index 5 below lies past its two
    // entries and fails.
    ASSERT_TRUE(column.pathToColumnOfReferencedTables(1));
    EXPECT_EQ(object_identity(column.path().nodes[0]->field.get()), object_identity(name_.get()));
    EXPECT_EQ(column.emitSql(usageSelect, nullptr, false, 0), u"Q_000_T_002.Ref.Name");
    FieldRefNode& none = bound(sSource_.get(), ref_.get());
    EXPECT_FALSE(none.pathToColumnOfReferencedTables(5));
    // A path that ends at the key of its table moves to column i of that table.
    FieldRefNode& viaKey = bound(sSource_.get(), ref_.get());
    ASSERT_TRUE(viaKey.pathToKeyColumn());
    ASSERT_TRUE(viaKey.pathToColumnOfReferencedTables(1));
    EXPECT_EQ(object_identity(viaKey.path().nodes[0]->field.get()), object_identity(name_.get()));
    // The step to ID was replaced by one to Name. Had it been extended instead, Name would be a
    // child below the key.
    EXPECT_TRUE(viaKey.path().nodes[0]->children.empty());
    // The key column of the source's own table becomes column i of that table.
    FieldRefNode& key = bound(hSource_.get(), id_.get());
    ASSERT_TRUE(key.pathToColumnOfReferencedTables(1));
    EXPECT_EQ(object_identity(key.field()), object_identity(name_.get()));
    // The column belongs to the table of the source itself, so the field is exchanged directly and
    // no reference step is needed.
    EXPECT_TRUE(key.path().empty());
}

TEST_F(PathBuilderTest, LeavesExpandOverTheReferencedTablesFieldLists) {
    FieldPathNode root(nullptr, nullptr, ref_.get());
    int32_t longest = 0;
    // Each leaf that refers to a table gets a child for the column at the given index of that
    // table's field list. The list of H has two entries, which is the longest length reported, so
    // 0 and 1 succeed and 2 fails.
    ASSERT_TRUE(query_->expandPathLeaves(root, 0, longest));
    EXPECT_EQ(longest, 2);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(object_identity(root.children.nodes[0]->field.get()), object_identity(id_.get()));
    FieldPathNode second(nullptr, nullptr, ref_.get());
    ASSERT_TRUE(query_->expandPathLeaves(second, 1, longest));
    EXPECT_EQ(object_identity(second.children.nodes[0]->field.get()), object_identity(name_.get()));
    FieldPathNode past(nullptr, nullptr, ref_.get());
    EXPECT_FALSE(query_->expandPathLeaves(past, 2, longest));
}

TEST_F(PathBuilderTest, ANestedTableReachedThroughAReferenceIsCut) {
    ExprNodeRef lines(new FieldRefNode(u"S.Ref.Lines"));
    lines->check(*query_, nullptr, 0);
    ExprNodeRef cut;
    core::InterfacePtr<core::IUnknown> nested, table;
    ASSERT_TRUE(lines->collectCompositeTypes(cut, nested, table));
    EXPECT_TRUE(ExprNode::isEqual(cut.get(), lines.get(), nullptr, nullptr)) << "the name ends at the nested table";
    EXPECT_EQ(object_identity(nested.get()), object_identity(lines_.get()));
    EXPECT_EQ(object_identity(table.get()), object_identity(h_.get()));
    ExprNodeRef name(new FieldRefNode(u"S.Ref.Lines.Name"));
    name->check(*query_, nullptr, 0);
    ASSERT_TRUE(name->collectCompositeTypes(cut, nested, table));
    EXPECT_FALSE(ExprNode::isEqual(cut.get(), name.get(), nullptr, nullptr));
    // S.Ref.Lines.Name is cut back by one step, to the same path that S.Ref.Lines has.
    EXPECT_TRUE(ExprNode::isEqual(cut.get(), lines.get(), nullptr, nullptr));
    ExprNodeRef plain(new FieldRefNode(u"S.Ref"));
    plain->check(*query_, nullptr, 0);
    // The name ends at a reference, with no nested table on the way, so there is nothing to cut
    // at.
    EXPECT_FALSE(plain->collectCompositeTypes(cut, nested, table));
}

TEST_F(PathBuilderTest, DependenceOnTheKeyAndCoveringPaths) {
    FieldRefNode& name = bound(hSource_.get(), name_.get());
    FieldRefNode& key = bound(hSource_.get(), id_.get());
    // dependenceOn gives 0 when the value is determined by the other node and 2 when it is not.
    // The key fixes the name, but a name does not fix the key, and neither does a field of another
    // source.
    EXPECT_EQ(name.dependenceOn(&key), 0) << "every column depends on the row's key";
    EXPECT_EQ(key.dependenceOn(&name), 2);
    EXPECT_EQ(name.dependenceOn(&bound(sSource_.get(), ref_.get())), 2);
    FieldRefNode& toName = bound(sSource_.get(), ref_.get());
    ASSERT_TRUE(toName.pathToColumnOfReferencedTables(1));
    FieldRefNode& toKey = bound(sSource_.get(), ref_.get());
    ASSERT_TRUE(toKey.pathToKeyColumn());
    // The order of the arguments matters: a path to Name is covered by one that stops at the key
    // of the same table, since the key determines the name, but not the other way round.
    EXPECT_TRUE(field_path_covers(toName.path(), toKey.path())) << "a path that stops at the key";
    EXPECT_FALSE(field_path_covers(toKey.path(), toName.path()));
    EXPECT_TRUE(toName.sameFieldAs(toKey));
    EXPECT_EQ(toName.dependenceOn(&toKey), 0);
    // The reference itself is the value its key names, and the key is read from the reference.
    FieldRefNode& plain = bound(sSource_.get(), ref_.get());
    EXPECT_TRUE(plain.isReferenceOfKey(toKey));
    EXPECT_EQ(plain.dependenceOn(&toKey), 0);
    EXPECT_EQ(toKey.dependenceOn(&plain), 0);
    EXPECT_FALSE(plain.isReferenceOfKey(toName));
    EXPECT_EQ(plain.dependenceOn(&toName), 2) << "a path that goes on past the key reads another value";
    EXPECT_FALSE(toKey.isReferenceOfKey(toKey)) << "only the reference read without a path";
    auto wrapper = toName.asValue().query<IFieldRefExpression>();
    ASSERT_TRUE(wrapper);
    // The storage field is the column the path starts from, Ref in S, and not the leaf Name that
    // it reaches.
    EXPECT_EQ(object_identity(wrapper->storageField().get()), object_identity(ref_.get()));
    EXPECT_TRUE(wrapper->sameFieldAs(toKey.asValue().get()));
    FieldPath copy;
    wrapper->path(copy);
    EXPECT_TRUE(field_paths_equal(copy, toName.path()));
}

}  // namespace
}  // namespace korvane::query

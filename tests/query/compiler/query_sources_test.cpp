// The operations on sources: table numbers, the nested text of sources that are queries, the
// comment stripping of clause texts, brace-section numbers, the column maps and the attaching
// of child rows of a hierarchy.
#include <gtest/gtest.h>

#include "dataaccess/db_view_select_exception.h"
#include "dataaccess/query_source.h"
#include "query/compiler/query_text_helpers.h"
#include "query/compiler/query_translator.h"
#include "query/field_fixtures.h"
#include "query/select_error.h"
#include "schema/record_buffer.h"

namespace korvane::query {
namespace {

using fixtures::Tables;
using query_test::select_error;

// A nested translator passes the request up to its root, so numbers are shared by the whole tree:
// a gets 0 and keeps it when asked again, b gets 1 through the nested one, and the root then gives
// the same 1. A null table gets -1 and uses up no number.
TEST(QuerySources, TablesAreNumberedByTheRootInOrderOfFirstRequest) {
    Tables tables;
    auto root = tables.translator();
    auto nested = tables.translator();
    nested->setParent(root.get());
    EXPECT_EQ(root->tableNumber(tables.a.get()), 0);
    EXPECT_EQ(root->tableNumber(tables.a.get()), 0);
    EXPECT_EQ(nested->tableNumber(tables.b.get()), 1);
    // The pointer asked with here is another interface of the same object, so numbering that
    // compared raw pointers could give b a second number.
    EXPECT_EQ(root->tableNumber(tables.b.query<ITableNames>().get()), 1) << "by identity, whatever the face";
    EXPECT_EQ(root->tableNumber(nullptr), -1);
}

TEST(QuerySources, CommentsAreStrippedFromClauseTexts) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // A comment ends at a line break or at U+00B6, and together with the blanks around it leaves
    // one space between the words: "a // note\nb" gives "a b". Blanks at the ends of the text are
    // dropped. A single slash is kept, even as the last character, where no second one can follow.
    const Case cases[] = {
        {u"a // note\nb", u"a b"},  {u"x / 2", u"x / 2"},        {u"  x /", u"x /"},
        {u"a // to the end", u"a"}, {u"a //one\u00B6b", u"a b"}, {u"//only", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_query_comments(c.text), c.expected) << core::to_utf8(c.text);
}

// A delegate that fails as a view that cannot be selected; it is told whether every row is asked
// for.
class FailingDelegate final : public core::Implements<IQuerySourceDelegate, IQuerySourceDelegateRows> {
public:
    void sqlText(core::wstring&, const std::vector<core::GenericValue>&, const ColumnList&, core::IUnknown*,
                 std::vector<core::CompositeID>&) override {
        // Counted so that the test can show this older call is not used when the delegate also
        // offers sqlTextForRows.
        ++plainCalls;
        throw DBViewSelectException(u"no condition");
    }
    void sqlTextForRows(core::wstring&, const std::vector<core::GenericValue>&, const ColumnList& fields,
                        core::IUnknown*, std::vector<core::CompositeID>&, bool allRows) override {
        // The arguments are recorded before the throw, since the test reads them after the call
        // has failed.
        seenFields = fields.size();
        seenAllRows = allRows;
        throw DBViewSelectException(u"no condition");
    }
    int plainCalls = 0;
    void columnIds(core::IUnknown*, std::vector<core::CompositeID>&) override {}
    void columnIdsFor(core::IUnknown*, core::IUnknown*, std::vector<core::CompositeID>&) override {}
    size_t seenFields = 0;
    bool seenAllRows = false;
};

core::InterfacePtr<ITableSource> query_table(const core::wstring& text, IQuerySourceDelegate* delegate) {
    // The full name is needed: inside this namespace a plain QuerySource is the translator's
    // record of a source, not the data-access table built here.
    core::InterfacePtr<korvane::QuerySource> source(new korvane::QuerySource());
    TableSetup setup;
    setup.names[0] = u"Selection";
    source->setup(setup, text, delegate, {});
    // The cast goes through IQuerySource to reach ITableSource. The returned pointer keeps the
    // object alive after the local one is gone.
    return core::InterfacePtr<ITableSource>(static_cast<IQuerySource*>(source.get()));
}

// Covers both ways a source gets its text, from the stored query or from a delegate, with a plain
// table beside them that must be left alone.
TEST(QuerySources, ASourceThatIsAQueryTakesItsText) {
    auto query = QueryTranslator::newTranslator();
    auto source = std::make_shared<QuerySource>(u"Selection", u"S", true);
    source->table = query_table(u"SELECT ID FROM X", nullptr);
    query->sources().push_back(source);
    auto plain = std::make_shared<QuerySource>(u"Plain", u"", false);
    plain->sqlText = u"PlainTable";
    plain->table = Tables().goods;
    query->sources().push_back(plain);
    query->writeNestedSourceTexts();
    // The stored text is put in brackets so that it can stand as a table in FROM.
    EXPECT_EQ(source->sqlText, u"(SELECT ID FROM X)");
    EXPECT_EQ(plain->sqlText, u"PlainTable") << "a table that is no query keeps its text";

    core::InterfacePtr<FailingDelegate> delegate(new FailingDelegate());
    source->table = query_table(u"", delegate.get());
    // The referenced fields and the allRows flag are set on the source first, because they are
    // what it passes on to the delegate.
    source->addReferencedField(Tables().flag.get());
    source->allRows = true;
    // The delegate's exception comes out as select error 32, whose text joins the source's name
    // and the delegate's message with a colon.
    EXPECT_EQ(select_error([&] { source->writeNestedText(*query); }),
              std::make_pair(32, select_error_text(32, u"Selection:no condition")));
    EXPECT_EQ(delegate->seenFields, 1u);
    EXPECT_TRUE(delegate->seenAllRows);
    EXPECT_EQ(delegate->plainCalls, 0) << "a delegate told of the rows answers through that interface";
}

// A table object that stands for another table (ITableWrapper).
class WrappingTable final : public core::Implements<ITableSource, ITableWrapper> {
public:
    // Holds a reference to the wrapped table, so the wrapper can outlive the caller's pointer.
    // Apart from table() and name(), the members give empty answers.
    explicit WrappingTable(ITableSource* table) : table_(table) {}
    core::InterfacePtr<ITableSource> table() override { return table_; }
    core::wstring name(int32_t) override { return u"Wrapping"; }
    void presentation(core::wstring& out, int32_t) override { out.clear(); }
    core::IUnknown* owner() override { return nullptr; }
    int32_t kind() override { return 0; }
    const ColumnList& columns() override { return columns_; }
    IColumn* columnByName(core::wstring_view) override { return nullptr; }
    IColumn* columnById(const core::CompositeID&) override { return nullptr; }
    const UnknownList& extra() override { return extra_; }

private:
    core::InterfacePtr<ITableSource> table_;
    ColumnList columns_;
    UnknownList extra_;
};

TEST(QuerySources, AWrappedQueryAndANestedTableOfIt) {
    auto query = QueryTranslator::newTranslator();
    auto wrapped = query_table(u"SELECT 1", nullptr);
    QuerySource source(u"Wrapping", u"", false);
    source.table = core::InterfacePtr<ITableSource>(new WrappingTable(wrapped.get()));
    source.writeNestedText(*query);
    EXPECT_EQ(source.sqlText, u"(SELECT 1)") << "the query the wrapper stands for";
    // By default a source's table is the wrapper itself; with alternate tables switched on, the
    // same call gives the table behind it. The nested text goes through the wrapper in either
    // case.
    EXPECT_EQ(query->sourceTable(source).get(), source.table.get());
    query->setAlternateTables(true);
    EXPECT_EQ(query->sourceTable(source).get(), wrapped.get());

    // With a nested table set, its name follows the bracketed query. The text is written anew, not
    // added to the earlier one, so "(SELECT 1)" occurs once.
    source.nestedTable = Tables().items.query<ICompositeColumn>();
    source.writeNestedText(*query);
    EXPECT_EQ(source.sqlText, u"(SELECT 1).Items");
}

// The same column given through two interfaces counts as one field, and a null is ignored, which
// leaves one entry after three calls.
TEST(QuerySources, ReferencedFieldsAreKeptOnceEach) {
    Tables tables;
    QuerySource source(u"T", u"", false);
    source.addReferencedField(tables.flag.get());
    source.addReferencedField(tables.flag.query<IDataColumn>().get());
    source.addReferencedField(nullptr);
    EXPECT_EQ(source.referencedFields.size(), 1u);
    source.setAlias(u"X");
    EXPECT_TRUE(source.aliasGiven);
    EXPECT_EQ(source.aliasOrName(), u"X");
}

TEST(QuerySources, BraceSectionsAndColumnMaps) {
    auto root = QueryTranslator::newTranslator();
    auto nested = QueryTranslator::newTranslator();
    nested->setParent(root.get());
    // The argument is a key, not the result: 17 is asked for first and gets 0, 4 gets 1, 17 gets 0
    // again and 5 gets 2. The nested translator's key takes its number from the root, which is why
    // the root goes on with 2.
    EXPECT_EQ(root->braceSectionNumber(17), 0);
    EXPECT_EQ(nested->braceSectionNumber(4), 1) << "the parent's counter";
    EXPECT_EQ(root->braceSectionNumber(17), 0);
    EXPECT_EQ(root->braceSectionNumber(5), 2);

    // An index the map covers is translated, so 1 gives 4. One outside it, such as 2 or -1, comes
    // back unchanged. Part maps work alike: part 0 of column 0 gives 7, part 1 lies past that map
    // and stays 1, and column 1 has no map, so its part 0 stays 0.
    root->resultColumnMap() = {3, 4};
    root->partColumnMaps() = {{7}};
    EXPECT_EQ(root->resultColumn(1), 4);
    EXPECT_EQ(root->resultColumn(2), 2);
    EXPECT_EQ(root->resultColumn(-1), -1);
    EXPECT_EQ(root->partColumn(0, 0), 7);
    EXPECT_EQ(root->partColumn(0, 1), 1);
    EXPECT_EQ(root->partColumn(1, 0), 0);
}

// Rows of references: column 0 the row's own reference, column 1 its parent (none for row 3).
core::InterfacePtr<IRecordReader> hierarchy_rows() {
    core::InterfacePtr<RecordBuffer> buffer(new RecordBuffer());
    buffer->begin({u"Ref", u"Parent"});
    // The references differ in their last byte alone, so they sort in the order of these small
    // ids.
    const auto ref = [](uint8_t id) {
        uint8_t bytes[16] = {};
        bytes[15] = id;
        return TableRecordRef(1, bytes);
    };
    // Ids start at 1 and row indexes at 0: the row with id 2 is row 1. A parent of -1 is written
    // as NULL.
    const std::pair<uint8_t, int> rows[] = {{1, 0}, {2, 1}, {3, 1}, {4, -1}, {5, 2}};
    for (const auto& [own, parent] : rows) {
        buffer->putReference(ref(own));
        if (parent < 0) buffer->putNull();
        else buffer->putReference(ref(static_cast<uint8_t>(parent)));
        buffer->endRow();
    }
    return buffer.query<IRecordReader>();
}

TEST(QuerySources, ChildRowsAttachByTheirParentReference) {
    auto query = QueryTranslator::newTranslator();
    core::InterfacePtr<IRecordReader> rows = hierarchy_rows();
    OrderColumnSpec spec;
    spec.ownReader = rows;
    spec.parentReader = rows;
    spec.ownColumn = 0;
    spec.parentColumn = 1;
    // Candidates ordered by parent reference: the row without a parent first.
    std::vector<std::shared_ptr<ResultRowNode>> candidates;
    // By row index, the parents of 3, 1, 2 and 4 are none, 1, 1 and 2. A row added to the data
    // must be put into this list at the place its parent gives it.
    for (int32_t row : {3, 1, 2, 4}) candidates.push_back(std::make_shared<ResultRowNode>(row));
    std::vector<std::shared_ptr<ResultRowNode>> roots{std::make_shared<ResultRowNode>(0)};
    // Row 0 has id 1 and takes rows 1 and 2; row 1 has id 2 and in turn takes row 4, so attaching
    // goes down through the levels. Attached rows leave the candidates, and only row 3 remains.
    query->attachChildRowsAll(roots, candidates, spec, false);
    ASSERT_TRUE(roots[0]->children);
    ASSERT_EQ(roots[0]->children->size(), 2u);
    EXPECT_EQ((*roots[0]->children)[0]->row, 1);
    EXPECT_EQ((*roots[0]->children)[1]->row, 2);
    ASSERT_TRUE((*roots[0]->children)[0]->children);
    EXPECT_EQ((*(*roots[0]->children)[0]->children)[0]->row, 4);
    ASSERT_EQ(candidates.size(), 1u) << "the row whose parent cannot be read stays";
    EXPECT_EQ(candidates[0]->row, 3);

    // A node whose own reference cannot be read gets no children.
    std::vector<std::shared_ptr<ResultRowNode>> unreadable{std::make_shared<ResultRowNode>(9)};
    query->attachChildRowsAll(unreadable, candidates, spec, false);
    EXPECT_FALSE(unreadable[0]->children);
}

}  // namespace
}  // namespace korvane::query

// IN HIERARCHY on a real file infobase: a hierarchical table made with engine SQL, the closure
// computed inside an engine hold as a query run takes it, the rows it selects, a second build
// that sees a new row, and the closure tables gone once the hold ends; and the same through query
// text in both languages, executed through the script dispatch.
#include <gtest/gtest.h>

#include "fakes/test_table_source_provider.h"
#include "interfaces/object_manager.h"
#include "platform/core/icontext.h"
#include "platform/core/object.h"
#include "platform/core/type_ids.h"
#include "query/compiler/file_infobase_query_test.h"
#include "query/nodes/expr_list_node.h"
#include "query/nodes/field_ref_node.h"
#include "query/nodes/in_hierarchy_nodes.h"
#include "query/nodes/parameter_node.h"

namespace korvane::query {
namespace {

using korvane::testing::TestTableSources;

const core::GUID stored_group_type = core::make_guid("{6C1E2A30-4D5F-4B07-8C19-2E3F4A5B6C01}");

class StoredRef final : public core::Implements<IStoredObjectRef> {
public:
    void reservedSlot4() override {}
    void setReference(const TableRecordRef& ref) override { ref_ = ref; }
    TableRecordRef reference() override { return ref_; }

private:
    TableRecordRef ref_;
};

class InHierarchyEndToEnd : public infobase_queries::FileInfoBaseQueryTest {
protected:
    void prepareTables() override {
        run(u"CREATE TABLE G (FIELD ID REF SELF, FIELD Name STRING(10) VARYING, FIELD Parent REF ANY NULL)");
        run(u"INSERT INTO G (Name) VALUES (\"other\")");
        run(u"INSERT INTO G (Name) VALUES (\"g\")");
        addBelow(u"g", u"c1");
        addBelow(u"g", u"c2");
        addBelow(u"c1", u"d1");
        addBelow(u"d1", u"e1");
        addBelow(u"other", u"o1");
        using korvane::testing::column_setup;
        using korvane::testing::make_data_column;
        auto key = make_data_column(column_setup(u"Ref", u"Ссылка", u"ID", core::TypeDomainPattern(stored_group_type)));
        auto parent = make_data_column(
            column_setup(u"Parent", u"Родитель", u"Parent", core::TypeDomainPattern(stored_group_type)));
        core::TypeDomainPattern name_type(core::type_id_string);
        name_type.setStringQualifiers(core::StringQualifiers(10, false));
        auto name = make_data_column(column_setup(u"Name", u"Наименование", u"Name", name_type));
        groups_ =
            korvane::testing::make_table_with_columns(u"G", u"G", stored_group_type, {key, name, parent}, key.get());
        korvane::testing::set_field_list(groups_.get(), parent.get(), {key, name, parent});
        TestTableSources::state().tables = {groups_};
    }
    void releaseTables() override { groups_ = nullptr; }

    void addBelow(const core::wstring& parent, const core::wstring& name) {
        run(u"INSERT INTO G (Name, Parent) VALUES (SELECT \"" + name + u"\", X.ID FROM G X WHERE X.Name = \"" + parent +
            u"\")");
    }

    // The names of the rows of G the condition selects, in name order.
    core::wstring selectNames(const core::wstring& condition) {
        core::InterfacePtr<IRecordReader> batch =
            run(u"SELECT Q_000_T_001.Name FROM G Q_000_T_001 WHERE " + condition + u" ORDER BY Q_000_T_001.Name");
        core::InterfacePtr<IRecordReader> rows;
        if (!batch || !batch->next() || !batch->getTable(0, rows) || !rows) return u"?";
        core::wstring names;
        while (rows->next()) {
            core::wstring text;
            rows->getString(0, text);
            if (!names.empty()) names += u",";
            names += text;
        }
        return names;
    }

    core::Value groupReference() {
        core::InterfacePtr<IRecordReader> batch = run(u"SELECT X.ID FROM G X WHERE X.Name = \"g\"");
        core::InterfacePtr<IRecordReader> rows;
        TableRecordRef ref;
        if (batch && batch->next() && batch->getTable(0, rows) && rows && rows->next()) rows->getReference(0, ref);
        auto value = core::make_object<StoredRef, IStoredObjectRef>();
        value->setReference(ref);
        return core::Value(value);
    }

    // Executes the query through its script dispatch (no engine hold is left behind) and reads the
    // first column of its rows through the result's selection: "a,b", blanks at the end dropped.
    core::wstring resultNames(core::IContext& query) {
        auto result = context_of(call(query, query_execute));
        EXPECT_EQ(infobase_->database()->scopeCount(), 0);
        if (!result) return u"?";
        auto selection = context_of(call(*result, u"Choose"));
        if (!selection) return u"?";
        core::wstring names;
        while (*core::Value(call(*selection, u"Next")).getBoolean()) {
            core::wstring name = *core::Value(call(*selection, u"Get", {core::Value(0)})).getString();
            while (!name.empty() && name.back() == u' ') name.pop_back();
            if (!names.empty()) names += u",";
            names += name;
        }
        return names;
    }

    // The closure table the query's last statement reads.
    static core::wstring closureTable(QueryTranslator& query) {
        const core::wstring& text = query.statementText();
        const size_t at = text.find(u"#T");
        return at == core::wstring::npos ? core::wstring() : text.substr(at, 34);
    }

    core::InterfacePtr<ITableSource> groups_;
};

TEST_F(InHierarchyEndToEnd, TheClosureHoldsTheGroupAndEveryLevelBelowIt) {
    auto query = newQuery();
    ASSERT_TRUE(query);
    query->setParameter(u"Group", groupReference());
    auto source = std::make_shared<QuerySource>(u"G", u"T", true);
    source->table = groups_;
    source->sqlAlias = u"Q_000_T_001";
    query->sources().push_back(source);
    auto* node = new InHierarchyListNode(new FieldRefNode(u"T.Ref"));
    ExprNodeRef holder(node);
    static_cast<ExprListNode*>(node->right())->append(new ParameterNode(u"Group"));
    holder->check(*query, nullptr, 0);
    query->whereConditions().push_back(holder);

    IDataBase& database = *infobase_->database();
    database.enterScope();
    query->buildSql();
    const core::wstring firstTable = node->tempTable();
    EXPECT_EQ(selectNames(holder->emitSql(usageCondition, nullptr, false, 0)), u"c1,c2,d1,e1,g");
    EXPECT_EQ(selectNames(u"Q_000_T_001.ID IN (SELECT REFFIELD FROM " + firstTable + u")"), u"c1,c2,d1,e1,g");

    // A row added below the group is found by the next build.
    addBelow(u"e1", u"f1");
    query->buildSql();
    EXPECT_NE(node->tempTable(), firstTable);
    EXPECT_EQ(selectNames(holder->emitSql(usageCondition, nullptr, false, 0)), u"c1,c2,d1,e1,f1,g");
    const core::wstring secondTable = node->tempTable();
    database.leaveScope();

    // Outside the hold the closure tables are gone.
    for (const core::wstring& table : {firstTable, secondTable}) {
        SCOPED_TRACE(core::to_utf8(table));
        core::InterfacePtr<IRecordReader> rows;
        EXPECT_THROW(database.executeString(rows, u"SELECT REFFIELD FROM " + table), core::Exception);
    }
}

TEST_F(InHierarchyEndToEnd, AQueryTextRunsItsClosureAtEveryExecute) {
    struct Case {
        const char* language;
        core::wstring text;
        core::wstring parameter;
        core::wstring added;   // the row added below d1 after the first run (and, with "y", after the second)
        core::wstring before;  // the rows of the first run
    };
    const Case cases[] = {
        {"English", u"SELECT T.Name AS Name FROM G AS T WHERE T.Ref IN HIERARCHY (&Group) ORDER BY Name", u"Group",
         u"x1", u"c1,c2,d1,e1,g"},
        {"Russian",
         u"ВЫБРАТЬ Т.Наименование КАК Наименование ИЗ G КАК Т ГДЕ Т.Ссылка В ИЕРАРХИИ (&Группа) "
         u"УПОРЯДОЧИТЬ ПО Наименование",
         u"Группа", u"x2", u"c1,c2,d1,e1,g,x1,x1y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        auto query = newQuery();
        auto context = query.query<core::IContext>();
        ASSERT_TRUE(context->setPropVal(query_text, core::Value(c.text)));
        call(*context, query_set_parameter, {core::Value(c.parameter), core::Value(groupReference())});
        EXPECT_EQ(resultNames(*context), c.before);
        const core::wstring firstTable = closureTable(*query);
        // The same compiled query run again after a row was added below the group finds it.
        addBelow(u"d1", c.added);
        EXPECT_EQ(resultNames(*context), c.before + u"," + c.added);
        const core::wstring secondTable = closureTable(*query);
        EXPECT_NE(secondTable, firstTable);
        // And a third run, whose statement is not kept: the closure is read at every run.
        addBelow(u"d1", c.added + u"y");
        EXPECT_EQ(resultNames(*context), c.before + u"," + c.added + u"," + c.added + u"y");
        EXPECT_FALSE(query->keepsStatement());
        const core::wstring thirdTable = closureTable(*query);
        EXPECT_NE(thirdTable, secondTable);
        // Each run's closure table went with the run's hold.
        for (const core::wstring& table : {firstTable, secondTable, thirdTable}) {
            ASSERT_EQ(table.size(), 34u);
            core::InterfacePtr<IRecordReader> rows;
            EXPECT_THROW(infobase_->database()->executeString(rows, u"SELECT REFFIELD FROM " + table), core::Exception);
        }
    }
}

}  // namespace
}  // namespace korvane::query

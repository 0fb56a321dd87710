// The storage columns of an expression walked forward and backward: type columns, references to
// one or any table, integral numbers, UNDEFINED without a column, and key references of derived
// sources.
#include "stmtmodel/sql_expr_columns.h"

#include <gtest/gtest.h>

#include <string>

#include "stmtmodel/field_types.h"
#include "stmtmodel/sql_source.h"

using namespace korvane;

namespace {

// A table name is given only to references whose kind is not ref_any. Every other component gets
// an empty name.
SqlTypeComponent TypeOfT(int32_t kind, int32_t length = 0, int32_t refKind = 0, uint8_t flag = 0) {
    return SqlTypeComponent(kind, length, 0, false, flag, kind == sql_ref && refKind != ref_any ? u"T" : u"", refKind);
}

// "component:code@position", a "*" after a sub-column, one entry per visit.
std::string walk(const SqlExpr& e, bool reverse, bool refAsOneColumn = false) {
    std::string out;
    const StorageColumnVisitor visit = [&](const SqlExpr& visited, const StorageColumnVisit& c) {
        // The visitor must receive the walked expression itself, not a copy or a part of it.
        EXPECT_EQ(&visited, &e);
        if (!out.empty()) out += ' ';
        out += std::to_string(c.component) + ':' + std::to_string(c.code) + '@' + std::to_string(c.position);
        if (c.subColumn) out += '*';
    };
    const int32_t visits =
        reverse ? forEachStorageColumnReverse(e, visit) : forEachStorageColumn(e, visit, refAsOneColumn);
    // Each visit writes exactly one "@", so counting them checks the returned number of visits
    // against the calls really made.
    EXPECT_EQ(visits, static_cast<int32_t>(std::count(out.begin(), out.end(), '@')));
    return out;
}

SqlPtr<SqlExpr> column_of(const SqlType& type) {
    SqlPtr<SqlExpr> e(new SqlExpr());
    e->type = type;
    // Constants are not treated as key references, so the helper makes a non-constant and the test
    // of derived sources sets the flag again where it needs it.
    e->constant = false;
    return e;
}

TEST(SqlExprColumns, WalksOverTheTypesColumns) {
    struct Case {
        SqlType type;
        int32_t count;
        const char* forward;
        const char* joined;  // forward with a reference to any table as one column
        const char* reverse;
    };
    // A type of several components starts with an extra column, component -1 at position 0, which
    // shifts the others by one. Numeric, string and a reference to any table thus give 1 + 1 + 1 +
    // 2 = 5 columns. An undefined component adds no column of its own: in the three-component case
    // with it first, the numeric component 1 follows directly at position 1. The flagged numeric
    // is visited with code 17 forward but 3 backward.
    const Case cases[] = {
        {{TypeOfT(sql_numeric, 10)}, 1, "0:3@0", "0:3@0", "0:3@0"},
        {{TypeOfT(sql_numeric, 10, 0, 1)}, 1, "0:17@0", "0:17@0", "0:3@0"},
        {{TypeOfT(sql_ref, 0, ref_table)}, 1, "0:10@0", "0:10@0", "0:10@0"},
        {{TypeOfT(sql_ref, 0, ref_any)}, 2, "0:12@0* 0:10@1", "0:13@0", "0:10@1 0:12@0*"},
        {{TypeOfT(sql_undefined)}, 1, "-1:15@0", "-1:15@0", "-1:15@0"},
        {{TypeOfT(sql_undefined), TypeOfT(sql_numeric, 10), TypeOfT(sql_string, 5)},
         3,
         "-1:15@0 1:3@1 2:5@2",
         "-1:15@0 1:3@1 2:5@2",
         "2:5@2 1:3@1 -1:15@0"},
        {{TypeOfT(sql_numeric, 15), TypeOfT(sql_string, 10), TypeOfT(sql_ref, 0, ref_any)},
         5,
         "-1:15@0 0:3@1 1:5@2 2:12@3* 2:10@4",
         "-1:15@0 0:3@1 1:5@2 2:13@3",
         "2:10@4 2:12@3* 1:5@2 0:3@1 -1:15@0"},
        {{TypeOfT(sql_boolean), TypeOfT(sql_datetime), TypeOfT(sql_binary, 8), TypeOfT(sql_rowversion)},
         5,
         "-1:15@0 0:2@1 1:4@2 2:6@3 3:7@4",
         "-1:15@0 0:2@1 1:4@2 2:6@3 3:7@4",
         "3:7@4 2:6@3 1:4@2 0:2@1 -1:15@0"},
    };
    for (const Case& c : cases) {
        SqlPtr<SqlExpr> e = column_of(c.type);
        // The count takes a reference to any table as two columns, so it stays 5 for the mixed
        // type even though the joined walk below makes only four visits.
        EXPECT_EQ(storageColumnCount(*e), c.count) << c.forward;
        EXPECT_EQ(walk(*e, false), c.forward);
        EXPECT_EQ(walk(*e, false, true), c.joined);
        EXPECT_EQ(walk(*e, true), c.reverse);
    }
}

TEST(SqlExprColumns, KeyReferencesOfDerivedSourcesAreKeyColumns) {
    const SqlType self = {TypeOfT(sql_ref, 0, ref_self)};
    struct Case {
        int32_t sourceKind;
        bool constant;
        bool keyReference;
        bool split;
        const char* forward;
    };
    // Source kinds 0 and 1 keep the plain reference column. Kind 2 replaces it with one key
    // column, and kind 3 splits it into two, the first marked as a sub-column.
    const Case cases[] = {
        {0, false, false, false, "0:10@0"},  // a table's own key is a reference column
        {1, false, false, false, "0:10@0"},       {2, false, true, false, "0:14@0"},
        {3, false, true, true, "0:14@0* 0:14@1"}, {3, true, false, false, "0:10@0"},  // a constant is no column
    };
    for (const Case& c : cases) {
        // The binding is given a raw pointer to this leaf. The expression is declared later and
        // therefore destroyed first, so the leaf is still there while the expression exists.
        SqlPtr<SqlSource> leaf(new SqlSource(SqlSource::table_leaf));
        leaf->ref.sourceKind = c.sourceKind;
        SqlPtr<SqlExpr> e = column_of(self);
        e->constant = c.constant;
        e->addBinding(new SqlColumnBinding(leaf.get(), nullptr));
        // Starting from the opposite of the expected value proves that isKeyReference writes its
        // output in every case, also when it returns false.
        bool split = !c.split;
        EXPECT_EQ(isKeyReference(*e, &split), c.keyReference) << c.sourceKind;
        EXPECT_EQ(split, c.split) << c.sourceKind;
        EXPECT_EQ(walk(*e, false), c.forward) << c.sourceKind;
        // The backward walk reads the type alone.
        EXPECT_EQ(walk(*e, true), "0:10@0") << c.sourceKind;
    }
}

}  // namespace

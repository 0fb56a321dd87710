// Data files and the catalogue: create and open codes, tables and columns from definition texts,
// indexes, renaming, dropping, resetting, temporary tables and the locale.
#include "platform/engine/database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

#include "engine_test_support.h"
#include "platform/core/settings.h"
#include "platform/core/value.h"

namespace lodrix {
namespace {

using test::error_code;

// Gives each test its own directory and a path at which no file exists yet. Many tests create the
// database there, let it go out of scope and open it again, which separates what is stored in the
// file from what a connection merely remembers.
class DatabaseTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Built from the directory, so it has to stay declared after it: members are initialized in
    // the order of their declaration.
    std::u16string path = dir.file("Z7k5.z7d");
};

TEST_F(DatabaseTest, OpenOfAMissingFileIsCode1AndCreateOverAnExistingOneIsCode5) {
    auto db = create_database();
    EXPECT_EQ(error_code([&] { db->open(path, 4, 0); }), error_no_file);
    EXPECT_FALSE(db->isOpen());
    // An empty path is treated like a missing file and gets the same code.
    EXPECT_EQ(error_code([&] { db->open(u"", 4, 0); }), error_no_file);

    // Closing at once leaves a file that exists but is not in use, so the refusal below is about
    // its existence.
    test::create_file(path)->close();
    auto other = create_database();
    EXPECT_EQ(error_code([&] { other->create(path, core::Locale("ru_RU")); }), error_already_created);
    EXPECT_FALSE(other->isOpen());
    // The same object opens the file after its create failed, so a failure must leave it closed
    // and usable.
    other->open(path, 4, 0);
    EXPECT_TRUE(other->isOpen());
    EXPECT_EQ(other->accessLevel(), access_open);
}

TEST_F(DatabaseTest, AFileOfAnotherKindNeedsConversion) {
    std::ofstream(dir.path() / "junk.z7d") << "this is not a data file of any kind, just some text";
    // The text does not begin like an SQLite file. The engine reports that as a file needing
    // conversion, the same code the mapping test gives for SQLITE_NOTADB, and not as damage.
    EXPECT_EQ(error_code([&] { test::open_file(dir.file("junk.z7d")); }), error_needs_conversion);
}

TEST_F(DatabaseTest, OperationsOnAClosedDatabaseFailWithTheirCode) {
    auto db = create_database();
    core::InterfacePtr<ITable> table;
    EXPECT_EQ(error_code([&] { db->openTable(table, u"t"); }), error_not_open);
    EXPECT_EQ(error_code([&] { db->begin(); }), error_not_open);
    // Asking for the access level is the exception here: it answers zero on a closed database and
    // does not throw.
    EXPECT_EQ(db->accessLevel(), 0);
}

TEST_F(DatabaseTest, TheModulesDefinitionTextsMakeColumnsOfTheRightKinds) {
    auto db = test::create_file(path);
    struct Expect {
        const char16_t* table;
        const char16_t* column;
        int kind;
    };
    // The texts differ in the case of the type names and in the spacing before OPTIONS, and
    // include a NUMERIC(0,0), so the parser has to accept each of these forms.
    const char16_t* texts[] = {
        u"_Goods (_IDRRef BINARY(16), _Qty NUMERIC(10,2), _N NVARCHAR(50) NOCASE NULL) OPTIONS (RECORDLOCK ON)",
        u"ActiveUsers (ConnectID Numeric(10), UserID Binary(16), UserName NVarChar(48), UserFullName "
        u"NVarChar(96), Mode Numeric(1), ConnectedAt DateTime, HostName NVarChar(64), AppID NVarChar(64), "
        u"DBMode Numeric(1) Null) OPTIONS(RECORDLOCK ON)",
        u"OperativeTS (TS DateTime) OPTIONS(RECORDLOCK OFF)",
        u"CodeLocks (UUID Binary(16), Code NVarChar(256)) OPTIONS(RECORDLOCK ON)",
        u"Config (FileName NVarChar(128), Creation DateTime, Modified DateTime, Attributes Numeric(5), "
        u"DataSize Numeric(10), BinaryData image)",
        u"DBSchema (SerializedData image)",
        u"_Doc (_Flag LOGICAL, _Text NTEXT NOCASE, _Code NCHAR(9) NOCASE, _Var VARBINARY(20), "
        u"_Version ROWVERSION, _Num NUMERIC(0,0))",
    };
    for (const char16_t* text : texts) test::make_table(db.get(), text);
    const Expect expected[] = {
        {u"_Goods", u"_IDRRef", kind_binary},
        {u"_Goods", u"_Qty", kind_numeric},
        {u"_Goods", u"_N", kind_nvarchar},
        {u"ActiveUsers", u"ConnectedAt", kind_datetime},
        {u"ActiveUsers", u"DBMode", kind_numeric},
        {u"OperativeTS", u"TS", kind_datetime},
        {u"CodeLocks", u"Code", kind_nvarchar},
        {u"Config", u"BinaryData", kind_image},
        {u"DBSchema", u"SerializedData", kind_image},
        {u"_Doc", u"_Flag", kind_logical},
        {u"_Doc", u"_Text", kind_ntext},
        {u"_Doc", u"_Code", kind_nchar},
        {u"_Doc", u"_Var", kind_varbinary},
        {u"_Doc", u"_Version", kind_rowversion},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(core::to_utf8(e.table) + "." + core::to_utf8(e.column));
        core::InterfacePtr<ITable> table;
        // Each column is looked up through a freshly opened table, so its kind comes from the
        // catalogue and not from the object that made the table.
        db->openTable(table, e.table);
        ASSERT_TRUE(table);
        core::InterfacePtr<IColumn> column;
        table->column(column, e.column);
        ASSERT_TRUE(column);
        EXPECT_EQ(column->kind(), e.kind);
    }
    core::InterfacePtr<ITable> users;
    // Table names are found in any case.
    db->openTable(users, u"activeusers");
    ASSERT_TRUE(users);
    EXPECT_TRUE(users->isRecordLocked());
    // Columns are numbered from zero, so with nine of them number 8 is the last, DBMode, and
    // number 9 is outside.
    EXPECT_EQ(users->columnCount(), 9);
    core::InterfacePtr<IColumn> mode;
    users->column(mode, 8);
    ASSERT_TRUE(mode);
    EXPECT_TRUE(mode->isNullable());
    EXPECT_EQ(mode->length(), 1);
    // A number outside the table or an unknown name empties the pointer passed in, even when it
    // held a column before, and raises no error.
    users->column(mode, 9);
    EXPECT_FALSE(mode);
    users->column(mode, u"NoSuchColumn");
    EXPECT_FALSE(mode);
}

TEST_F(DatabaseTest, AnIndexDefinitionReadBackIsAcceptedByCreateIndex) {
    auto db = test::create_file(path);
    auto table = test::make_table(db.get(), u"CodeLocks (UUID Binary(16), Code NVarChar(256)) OPTIONS(RECORDLOCK ON)");
    core::InterfacePtr<IIndex> index;
    // Written without a space before the parenthesis; the definition read back has one, so the
    // engine builds the text anew and does not keep the one it was given.
    table->createIndex(index, u"CodeLocks(UUID, Code)");
    core::wstring definition;
    index->definition(definition);
    EXPECT_EQ(definition, u"CodeLocks (UUID, Code)");
    EXPECT_EQ(index->columnCount(), 2);

    // Resetting drops the indexes, and the definition saved beforehand is what allows them to be
    // made again.
    table->reset();
    EXPECT_EQ(table->indexCount(), 0);
    core::InterfacePtr<IIndex> again;
    table->createIndex(again, definition);
    EXPECT_EQ(table->indexCount(), 1);
    table->index(again, 0);
    ASSERT_TRUE(again);
    core::InterfacePtr<IColumn> second;
    // Positions count from zero, so 1 is the second column of the index.
    again->column(second, 1);
    ASSERT_TRUE(second);
    core::wstring name;
    second->name(name);
    EXPECT_EQ(name, u"Code");
}

TEST_F(DatabaseTest, IndexErrors) {
    auto db = test::create_file(path);
    auto table = test::make_table(db.get(), u"t (a NUMERIC(5), b IMAGE)");
    core::InterfacePtr<IIndex> index;
    EXPECT_EQ(error_code([&] { table->createIndex(index, u"i (nope)"); }), error_not_found);
    // The column exists, but an IMAGE column cannot be part of an index, so the definition itself
    // is at fault.
    EXPECT_EQ(error_code([&] { table->createIndex(index, u"i (b)"); }), error_bad_definition);
    table->createIndex(index, u"i (a)");
    EXPECT_EQ(error_code([&] { table->createIndex(index, u"I (a)"); }), error_duplicate);
    table->dropIndex(index.get());
    EXPECT_EQ(table->indexCount(), 0);
    core::wstring name;
    // The object outlives the index it stood for; asking it for its name then reports that the
    // index is gone.
    EXPECT_EQ(error_code([&] { index->name(name); }), error_not_found);
}

// Index names belong to their table: the storage's own index names come from ids, so two tables
// (or two "#" tables) may each have an index of the same name.
TEST_F(DatabaseTest, IndexNamesBelongToTheirTable) {
    {
        // The database lives in this inner scope, so it is closed before the second half opens the
        // file and reads the stored catalogue.
        auto db = test::create_file(path);
        for (const char16_t* text : {u"_Document1 (_IDRRef BINARY(16), _KeyField BINARY(4))",
                                     u"_Document2_VT3 (_IDRRef BINARY(16), _KeyField BINARY(4))"}) {
            auto table = test::make_table(db.get(), text);
            core::InterfacePtr<IIndex> index;
            // The second table makes an index of the same name, which would fail if the names were
            // shared by the whole file.
            table->createIndex(index, u"_IDRRefIDX (_IDRRef)");
            table->createIndex(index, u"_IntKeyInd (_IDRRef, _KeyField)");
        }
        for (const char16_t* text : {u"#T1 (_IDRRef BINARY(16))", u"#T2 (_IDRRef BINARY(16))"}) {
            auto table = test::make_table(db.get(), text);
            core::InterfacePtr<IIndex> index;
            table->createIndex(index, u"_IDRRefIDX (_IDRRef)");
            EXPECT_EQ(table->indexCount(), 1);
        }
        core::InterfacePtr<ITable> first;
        db->openTable(first, u"_Document1");
        // The first table goes with its two indexes. The count of 2 checked after the reopen shows
        // that the indexes of the same name on the other table were left alone.
        db->dropTable(first.get());
    }
    auto db = test::open_file(path);
    core::InterfacePtr<ITable> table;
    db->openTable(table, u"_Document2_VT3");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->indexCount(), 2);
    core::InterfacePtr<IIndex> index;
    table->index(index, u"_intkeyind");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->columnCount(), 2);
    table = test::make_table(db.get(), u"_Document1 (_IDRRef BINARY(16), _KeyField BINARY(4))");
    table->createIndex(index, u"_IntKeyInd (_IDRRef, _KeyField)");
    // Only the new index is counted: nothing of the dropped table of this name has come back with
    // it.
    EXPECT_EQ(table->indexCount(), 1);
}

// Every connection sees the catalogue as the data file holds it, whoever changed it.
TEST_F(DatabaseTest, ChangesOfTheCatalogueByAnotherConnectionAreSeen) {
    auto a = test::create_file(path);
    auto b = test::open_file(path);
    core::InterfacePtr<ITable> seen;
    // The second connection looks before the table exists, so it has an old view of the catalogue
    // that it must give up later.
    b->openTable(seen, u"Config");
    EXPECT_FALSE(seen);

    auto made = test::make_table(a.get(), u"Config (FileName NVarChar(128))");
    b->openTable(seen, u"config");
    ASSERT_TRUE(seen);
    // The check for a duplicate name also has to see tables made through the other connection.
    EXPECT_EQ(test::error_code([&] { test::make_table(b.get(), u"Config (x LOGICAL)"); }), error_duplicate);

    core::InterfacePtr<IIndex> index;
    made->createIndex(index, u"ByName (FileName)");
    // The table object opened through the second connection follows the index made and dropped
    // through the first, without being opened again.
    EXPECT_EQ(seen->indexCount(), 1);
    made->dropIndex(index.get());
    EXPECT_EQ(seen->indexCount(), 0);

    a->renameTable(made.get(), u"Config2");
    core::wstring name;
    // The object stays tied to the table and not to its name, so after the rename it answers with
    // the new one.
    seen->name(name);
    EXPECT_EQ(name, u"Config2");
    b->openTable(seen, u"Config");
    EXPECT_FALSE(seen);

    b->openTable(seen, u"Config2");
    a->dropTable(made.get());
    // Dropping the table through one connection makes the objects of the other report it as
    // missing.
    EXPECT_EQ(test::error_code([&] { seen->columnCount(); }), error_not_found);
    // The name is free again for the second connection, and the first then finds the new table:
    // one column, as made here.
    test::make_table(b.get(), u"Config2 (x LOGICAL)");
    a->openTable(made, u"Config2");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->columnCount(), 1);
}

// A connection whose checks found the file unchanged, again and again, sees a table another
// process made since and the catalogue's new version, whether it reads the file through a map or
// not.
TEST(DatabaseCatalogueCheckTest, ATableAnotherProcessMadeAfterUnchangedChecksIsSeen) {
    // With -1 the setting is not touched; with 0 the map size is set to zero, so the file is read
    // without a map.
    for (const int mapBytes : {-1, 0}) {
        SCOPED_TRACE(mapBytes);
        // Removes the setting when the round ends, even if an assertion leaves the test early. It
        // is declared before the database, so it is in force when the file is opened and is taken
        // away only after the connection has gone.
        struct Setting {
            explicit Setting(int bytes) {
                if (bytes >= 0) core::current_settings()->set(u"Engine/MapSize", core::null_guid, core::Value(bytes));
            }
            ~Setting() { core::current_settings()->remove(u"Engine/MapSize", core::null_guid); }
        } setting(mapBytes);
        test::TempDir dir;
        const std::u16string path = dir.file("Z7k5.z7d");
        auto a = test::create_file(path);
        test::make_table(a.get(), u"Config (FileName NVarChar(128))");
        const int64_t before = a->checkedCatalogueVersion();
        // Checking must not change anything itself: without a change to the file the version stays
        // the same.
        EXPECT_EQ(a->checkedCatalogueVersion(), before);
        EXPECT_EQ(a->checkedCatalogueVersion(), before);
        // The table is made in a child process, so the parent can learn of it only through the
        // file and not through memory shared by two connections.
        const pid_t child = test::run_child([&] {
            auto b = test::open_file(path);
            test::make_table(b.get(), u"Params (FileName NVarChar(128))");
            return 0;
        });
        ASSERT_EQ(test::wait_child(child), 0);
        // The check comes before the table is opened, so the new version is noticed by the check
        // alone.
        EXPECT_GT(a->checkedCatalogueVersion(), before);
        core::InterfacePtr<ITable> seen;
        a->openTable(seen, u"Params");
        EXPECT_TRUE(seen);
    }
}

TEST_F(DatabaseTest, TablesAreFoundRenamedAndDroppedByNameInAnyCase) {
    auto db = test::create_file(path);
    auto table = test::make_table(db.get(), u"Params (FileName NVarChar(128))");
    EXPECT_EQ(error_code([&] { test::make_table(db.get(), u"PARAMS (x LOGICAL)"); }), error_duplicate);
    // After the rename the old name finds nothing and the new one is found in any case.
    db->renameTable(table.get(), u"Params2");
    core::InterfacePtr<ITable> found;
    db->openTable(found, u"params");
    EXPECT_FALSE(found);
    db->openTable(found, u"PARAMS2");
    ASSERT_TRUE(found);
    core::wstring definition;
    found->definition(definition);
    // The text is rebuilt from the catalogue: it has the new table name, and the type is in
    // capitals although it was given in mixed case.
    EXPECT_EQ(definition, u"Params2 (FileName NVARCHAR(128))");
    // A name with a space could not be read back from a definition, and it is refused as a bad
    // definition.
    EXPECT_EQ(error_code([&] { db->renameTable(found.get(), u"bad name"); }), error_bad_definition);
    db->dropTable(found.get());
    db->openTable(found, u"Params2");
    EXPECT_FALSE(found);
    // This object was obtained before the rename, and the table was dropped through another one;
    // it still notices that its table is gone.
    EXPECT_EQ(error_code([&] { table->columnCount(); }), error_not_found);
}

// A statement inside a transaction undone alone takes back what it made and nothing before it; the
// transaction goes on and commits (an inner rollback would doom it).
TEST_F(DatabaseTest, AStatementUndoneAloneLeavesTheTransactionsEarlierChanges) {
    // The flag keep is passed to endStatement, and secondSeen says whether the table made inside
    // the statement must exist afterwards. The table made before the statement is expected in both
    // cases.
    struct Case {
        bool keep;
        bool secondSeen;
    };
    const Case cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        const std::u16string file = dir.file(c.keep ? "kept.z7d" : "undone.z7d");
        {
            auto db = test::create_file(file);
            // The statement calls are made on the Database class itself, so the interface pointer
            // is cast to it first.
            auto* own = dynamic_cast<Database*>(db.get());
            ASSERT_NE(own, nullptr);
            db->begin();
            test::make_table(db.get(), u"First (a NUMERIC(5))");
            own->beginStatement();
            test::make_table(db.get(), u"Second (a NUMERIC(5))");
            // With false this undoes Second only. An inner rollback would have made the commit
            // below answer false.
            own->endStatement(c.keep);
            core::InterfacePtr<ITable> found;
            db->openTable(found, u"First");
            EXPECT_TRUE(found) << c.keep;
            db->openTable(found, u"Second");
            EXPECT_EQ(static_cast<bool>(found), c.secondSeen) << c.keep;
            found = nullptr;
            EXPECT_TRUE(db->commit()) << c.keep;
        }
        // Opening the file again repeats both checks on what was really committed.
        auto db = test::open_file(file);
        core::InterfacePtr<ITable> found;
        db->openTable(found, u"First");
        EXPECT_TRUE(found) << c.keep;
        db->openTable(found, u"Second");
        EXPECT_EQ(static_cast<bool>(found), c.secondSeen) << c.keep;
    }
}

TEST_F(DatabaseTest, TheCatalogueSurvivesClosingAndOpening) {
    {
        // The inner scope closes the database, so everything compared below has to come from the
        // file.
        auto db = test::create_file(path, "ru_RU");
        auto table =
            test::make_table(db.get(), u"t (a NUMERIC(5,2), b NVARCHAR(5) NOCASE NULL) OPTIONS (RECORDLOCK ON)");
        core::InterfacePtr<IIndex> index;
        table->createIndex(index, u"ByB (b, a)");
    }
    auto db = test::open_file(path);
    core::Locale locale;
    db->locale(locale);
    EXPECT_EQ(locale.name(), "ru_RU");
    core::InterfacePtr<ITable> table;
    db->openTable(table, u"t");
    ASSERT_TRUE(table);
    core::wstring definition;
    table->definition(definition);
    // The precision, the NOCASE and NULL marks and the record lock option must all survive, since
    // the text is the whole description of the table.
    EXPECT_EQ(definition, u"t (a NUMERIC(5,2), b NVARCHAR(5) NOCASE NULL) OPTIONS (RECORDLOCK ON)");
    core::InterfacePtr<IIndex> index;
    table->index(index, u"byb");
    ASSERT_TRUE(index);
    index->definition(definition);
    // The index lists its columns in its own order, b before a, which differs from their order in
    // the table.
    EXPECT_EQ(definition, u"ByB (b, a)");
}

TEST_F(DatabaseTest, TemporaryTablesBelongToOneDatabaseObjectAndGoWithIt) {
    auto a = test::create_file(path);
    auto b = test::open_file(path);
    test::make_table(a.get(), u"#K5TmpTable1 (K BINARY(16))");
    core::InterfacePtr<ITable> seen;
    // The maker finds its temporary table in any case, while the other connection does not find it
    // at all.
    a->openTable(seen, u"#k5tmptable1");
    EXPECT_TRUE(seen);
    b->openTable(seen, u"#K5TmpTable1");
    EXPECT_FALSE(seen);
    test::make_table(b.get(), u"#K5TmpTable1 (K BINARY(16))");  // its own, of the same name
    a->close();
    // The same object is opened again on the same file, and yet its temporary table is gone: it
    // lasts as long as the open connection and not as long as the object.
    a->open(path, 4, 0);
    a->openTable(seen, u"#K5TmpTable1");
    EXPECT_FALSE(seen);
}

// The rows of a "#" table, read through a fresh cursor: its texts in record order.
std::vector<core::wstring> temporary_rows(IDatabase* db, const core::wstring& name) {
    core::InterfacePtr<ITable> table;
    db->openTable(table, name);
    std::vector<core::wstring> rows;
    // A missing table gives an empty list, so callers that expect rows fail on it just as they
    // would on an empty table.
    if (!table) return rows;
    core::InterfacePtr<ICursor> cursor;
    table->openCursor(cursor);
    core::wstring text;
    cursor->setBinder(test::row_binder([&](IRecordExchange* e, bool) { e->string(0, text, nullptr); }).get());
    for (bool more = cursor->first(); more; more = cursor->next()) rows.push_back(text);
    return rows;
}

// Adds one row through a cursor of its own. Only the text column is bound, so a ROWVERSION column
// in the table is filled by the engine.
void add_temporary_row(IDatabase* db, const core::wstring& name, const core::wstring& value) {
    core::InterfacePtr<ITable> table;
    db->openTable(table, name);
    // An assertion in a helper ends only the helper; the test goes on and fails again when it
    // compares the rows.
    ASSERT_TRUE(table);
    core::InterfacePtr<ICursor> cursor;
    table->openCursor(cursor);
    core::wstring text;
    cursor->setBinder(test::row_binder([&](IRecordExchange* e, bool) { e->string(0, text, nullptr); }).get());
    cursor->addNew();
    text = value;
    cursor->post(nullptr);
}

TEST_F(DatabaseTest, TheFirstTemporaryTableOfATransactionThatIsRolledBackGoesAndCanBeMadeAgain) {
    // A connection's first "#" table brings the catalogue of its "#" tables along: when the
    // transaction that made it is undone, both go, and the connection goes on without them.
    struct Case {
        const char* name;
        std::function<void(IDatabase*)> undo;  // ends the transaction begun before the table
        // Asks for a second begin, so that the rollback in undo is an inner one and leaves an
        // outer transaction to be ended.
        bool nested;
    };
    const Case cases[] = {
        {"rollback", [](IDatabase* db) { db->rollback(); }, false},
        {"inner rollback, outer commit",
         [](IDatabase* db) {
             db->rollback();
             // The inner rollback has doomed the transaction, so this commit closes it but answers
             // false.
             EXPECT_FALSE(db->commit());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own file, so that the table really is the first temporary one of
        // its connection.
        test::TempDir own;
        const std::u16string file = own.file("Z7k5.z7d");
        auto a = test::create_file(file);
        auto b = test::open_file(file);
        a->begin();
        if (c.nested) a->begin();
        test::make_table(a.get(), u"#T1 (S NVARCHAR(10), V ROWVERSION)");
        add_temporary_row(a.get(), u"#T1", u"undone");
        // An ordinary table is made in the same transaction, to show that the rollback treats both
        // kinds alike.
        test::make_table(a.get(), u"P1 (S NVARCHAR(10))");
        // Inside the transaction the row is visible, so its absence later is due to the rollback.
        EXPECT_EQ(temporary_rows(a.get(), u"#T1"), std::vector<core::wstring>{u"undone"});
        c.undo(a.get());
        core::InterfacePtr<ITable> seen;
        a->openTable(seen, u"#T1");
        EXPECT_FALSE(seen);
        a->openTable(seen, u"P1");
        EXPECT_FALSE(seen);

        // The same name and the same columns are used again, this time outside a transaction. This
        // fails if the connection still believes that its temporary catalogue exists.
        test::make_table(a.get(), u"#T1 (S NVARCHAR(10), V ROWVERSION)");
        add_temporary_row(a.get(), u"#T1", u"kept");
        // Now the temporary catalogue is older than the transaction, so the rollback must take
        // back only the second table and the added row, and leave the first table with its one
        // row.
        a->begin();
        test::make_table(a.get(), u"#T2 (S NVARCHAR(10))");
        add_temporary_row(a.get(), u"#T1", u"undone too");
        a->rollback();
        EXPECT_EQ(temporary_rows(a.get(), u"#T1"), std::vector<core::wstring>{u"kept"});
        a->openTable(seen, u"#T2");
        EXPECT_FALSE(seen);
        // The other connection has none of them, and makes its own.
        b->openTable(seen, u"#T1");
        EXPECT_FALSE(seen);
        // For the other connection this is again a first temporary table made inside a
        // transaction, but here it is committed and has to stay.
        b->begin();
        test::make_table(b.get(), u"#T1 (S NVARCHAR(10), V ROWVERSION)");
        add_temporary_row(b.get(), u"#T1", u"b's");
        EXPECT_TRUE(b->commit());
        EXPECT_EQ(temporary_rows(b.get(), u"#T1"), std::vector<core::wstring>{u"b's"});
        // Both tables are called #T1, and each connection still reads only its own row.
        EXPECT_EQ(temporary_rows(a.get(), u"#T1"), std::vector<core::wstring>{u"kept"});
    }
}

TEST_F(DatabaseTest, SetLocaleIsKeptAndAnswered) {
    auto db = test::create_file(path, "en_US");
    db->setLocale(core::Locale("ru_RU"));
    db->close();
    // The connection is closed and opened again, so the locale read next is the stored one and not
    // the one just set.
    db->open(path, 4, 0);
    core::Locale locale;
    db->locale(locale);
    EXPECT_EQ(locale.name(), "ru_RU");
    db->maintenance(1);
    db->maintenance(2);
    // Kinds 1 and 2 are accepted above; 3 is refused as wrong use.
    EXPECT_EQ(error_code([&] { db->maintenance(3); }), error_bad_usage);
    db->begin();
    // Neither the locale nor maintenance may be touched while a transaction is open.
    EXPECT_EQ(error_code([&] { db->setLocale(core::Locale("en_US")); }), error_bad_usage);
    EXPECT_EQ(error_code([&] { db->maintenance(1); }), error_bad_usage);
    db->rollback();
    db->locale(locale);
    // The refused change must have had no effect, so the earlier locale is still the answer.
    EXPECT_EQ(locale.name(), "ru_RU");
}

}  // namespace
}  // namespace lodrix

#include "platform/core/exception_object.h"

namespace lodrix {
namespace {

// Wraps the exception in an object and raises it from there. Catching it by its own type shows
// that the type is kept, and the checks inside compare the code, the text and the kind.
TEST(DatabaseException8Test, TravelsAsAnExceptionObjectAndKeepsItsCode) {
    DatabaseException8 e(error_record_locked, u"locked");
    core::InterfacePtr<core::IExceptionObject> object = core::make_exception_object(e);
    ASSERT_TRUE(object);
    try {
        object->raise();
    } catch (const DatabaseException8& got) {
        EXPECT_EQ(got.code(), error_record_locked);
        EXPECT_EQ(got.text(), u"locked");
        EXPECT_EQ(got.kind(), DatabaseException8::kind_id);
        return;
    }
    // Reached only when raise() returns without throwing; an exception of another type would leave
    // the test by itself.
    ADD_FAILURE() << "not raised as DatabaseException8";
}

}  // namespace
}  // namespace lodrix

#include "platform/core/file_share_lock.h"

namespace lodrix {
namespace {

// The platform's file system refuses to remove files that are in use; an open data file and its
// lock file must count as such, or a second connection could remove them under the first.
TEST(DatabaseFiles, AreInUseWhileOpen) {
    test::TempDir dir;
    std::string data = (dir.path() / "Z7k5tmp.z7d").string();
    auto db = test::create_file(core::from_utf8(data));
    EXPECT_TRUE(core::FileShareLock::inUse(data));
    // The lock file has the name of the data file with .lck added, and is held for as long as the
    // data file is.
    EXPECT_TRUE(core::FileShareLock::inUse(data + ".lck"));
    db->close();
    // Closing must release both files at once, or they could not be removed although nobody uses
    // them.
    EXPECT_FALSE(core::FileShareLock::inUse(data));
    EXPECT_FALSE(core::FileShareLock::inUse(data + ".lck"));
    db->open(core::from_utf8(data), 3, 0);
    EXPECT_TRUE(core::FileShareLock::inUse(data));
}

}  // namespace
}  // namespace lodrix

#include <sqlite3.h>

#include "platform/engine/sqlite_connection.h"

namespace lodrix {
namespace {

// Every failure SQLite reports becomes one of the engine's codes.
TEST(SqliteErrors, MapToTheEngineCodes) {
    // Pairs each SQLite result with the engine code expected for it. The last four are extended
    // codes, which keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, or 2 *
    // 256 + 5, and 5 is SQLITE_BUSY, so both have to give the same engine code.
    const std::pair<int, int> cases[] = {
        {SQLITE_ERROR, error_other},
        {SQLITE_INTERNAL, error_other},
        {SQLITE_PERM, error_write_refused},
        {SQLITE_ABORT, error_other},
        {SQLITE_BUSY, error_busy},
        {SQLITE_LOCKED, error_busy},
        {SQLITE_NOMEM, error_too_big},
        {SQLITE_READONLY, error_write_refused},
        {SQLITE_INTERRUPT, error_other},
        {SQLITE_IOERR, error_io},
        {SQLITE_CORRUPT, error_damaged},
        {SQLITE_NOTFOUND, error_other},
        {SQLITE_FULL, error_disk_full},
        {SQLITE_CANTOPEN, error_no_file},
        {SQLITE_PROTOCOL, error_other},
        {SQLITE_SCHEMA, error_other},
        {SQLITE_TOOBIG, error_too_big},
        {SQLITE_CONSTRAINT, error_bad_value},
        {SQLITE_MISMATCH, error_bad_value},
        {SQLITE_MISUSE, error_other},
        {SQLITE_NOLFS, error_other},
        {SQLITE_AUTH, error_write_refused},
        {SQLITE_RANGE, error_other},
        {SQLITE_NOTADB, error_needs_conversion},
        {SQLITE_IOERR_FSYNC, error_io},
        {SQLITE_BUSY_SNAPSHOT, error_busy},
        {SQLITE_CORRUPT_INDEX, error_damaged},
        {SQLITE_CONSTRAINT_UNIQUE, error_bad_value},
    };
    for (auto [sqlite, engine] : cases) {
        // Names the SQLite error in the failure message, since the bare numbers would say little.
        SCOPED_TRACE(sqlite3_errstr(sqlite));
        EXPECT_EQ(error_code_of(sqlite), engine);
    }
}

// A damaged data file is reported with its code and SQLite's own words.
TEST(SqliteErrors, ADamagedFileIsReportedWithSqlitesText) {
    test::TempDir dir;
    std::u16string path = dir.file("damaged.z7d");
    {
        // The database is closed at the end of this scope, before its file is overwritten from
        // outside.
        auto db = test::create_file(path);
        test::make_table(db.get(), u"t (a NUMERIC(5))");
    }
    {
        std::fstream file(dir.path() / "damaged.z7d", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096);  // the second page: the catalogue
        // The first 4096 bytes are left alone, so the file is still recognized as SQLite's and the
        // error is damage and not a need for conversion.
        std::string garbage(4096, '\xA5');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    try {
        test::open_file(path);
        ADD_FAILURE() << "a damaged file opened";
    } catch (const DatabaseException8& e) {
        EXPECT_EQ(e.code(), error_damaged);
        // The text must contain SQLite's own message for damage, whatever else the engine puts
        // around it.
        EXPECT_NE(core::to_utf8(e.text()).find(sqlite3_errstr(SQLITE_CORRUPT)), std::string::npos)
            << core::to_utf8(e.text());
    }
}

}  // namespace
}  // namespace lodrix

namespace lodrix {
namespace {

// A renamed column keeps its values and its indexes, in this connection and after a reopen; a
// name in use, a bad name or a missing column is refused and changes nothing.
TEST_F(DatabaseTest, AColumnRenamedKeepsItsValuesAndItsIndexes) {
    {
        auto db = test::create_file(path);
        auto table = test::make_table(db.get(), u"Lines (_Doc_IDRRef Binary(16), _KeyField Binary(4), Q Numeric(5,0))");
        core::InterfacePtr<IIndex> index;
        table->createIndex(index, u"_IntKeyInd (_Doc_IDRRef, _KeyField)");
        core::InterfacePtr<ITable> ignored;
        // Stores one row before the rename, so that there is a value that could be lost.
        db->execute(
            ignored,
            u"INSERT INTO Lines (_Doc_IDRRef, _KeyField, Q) VALUES (0x00000000000000000000000000000001, 0x00000001, 7)",
            {});
        db->renameColumn(table.get(), u"_Doc_IDRRef", u"_Items_IDRRef");
        // Three refusals: the new name already belongs to another column, the new name contains a
        // space, and the old name no longer exists because of the rename above. The definition
        // read after the reopen shows that none of them changed the table.
        for (auto [from, to, code] :
             {std::tuple{u"Q", u"_KeyField", error_duplicate}, std::tuple{u"Q", u"bad name", error_bad_definition},
              std::tuple{u"_Doc_IDRRef", u"X", error_not_found}}) {
            EXPECT_EQ(error_code([&] { db->renameColumn(table.get(), from, to); }), code);
        }
    }
    auto db = test::open_file(path);
    core::InterfacePtr<ITable> table;
    db->openTable(table, u"Lines");
    ASSERT_TRUE(table);
    core::wstring definition;
    table->definition(definition);
    EXPECT_EQ(definition, u"Lines (_Items_IDRRef BINARY(16), _KeyField BINARY(4), Q NUMERIC(5,0))");
    core::InterfacePtr<IIndex> index;
    table->index(index, 0);
    ASSERT_TRUE(index);
    index->definition(definition);
    // The index was made with the old column name and must now list the new one in the same
    // position.
    EXPECT_EQ(definition, u"_IntKeyInd (_Items_IDRRef, _KeyField)");
    core::InterfacePtr<ITable> result;
    // The query uses the new name to find the value stored under the old one, so it checks the
    // name and the data together.
    db->execute(result, u"SELECT Q FROM Lines WHERE _Items_IDRRef = 0x00000000000000000000000000000001", {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->recordCount(), 1);
}

}  // namespace
}  // namespace lodrix

namespace lodrix {
namespace {

// Another program switches the data file into SQLite's WAL mode while a connection is open: its
// commits no longer reach the file itself, so whatever the connection would read could be stale.
// Every operation of the open connection, inside a transaction or outside, is refused with code 10
// and a text naming the file and the mode.
TEST(ForeignJournalMode, AFileSwitchedToWalIsRefusedNamingTheFileAndTheMode) {
    using Step = std::function<void(IDatabase*)>;
    // Each step is a different way into the engine. They run one at a time on a new file, because
    // the first refusal could otherwise hide a step that lacks the check.
    const std::pair<const char*, Step> steps[] = {
        {"open a table",
         [](IDatabase* db) {
             core::InterfacePtr<ITable> t;
             db->openTable(t, u"Goods");
         }},
        {"a query",
         [](IDatabase* db) {
             core::InterfacePtr<ITable> result;
             db->execute(result, u"SELECT A FROM Goods", {});
         }},
        {"a write in a transaction",
         [](IDatabase* db) {
             db->begin();
             core::InterfacePtr<ITable> ignored;
             db->execute(ignored, u"INSERT INTO Goods (A) VALUES (2)", {});
             db->commit();
         }},
        {"the catalogue version", [](IDatabase* db) { db->checkedCatalogueVersion(); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        test::TempDir dir;
        const std::u16string path = dir.file("Z7k5.z7d");
        auto db = test::create_file(path);
        test::make_table(db.get(), u"Goods (A NUMERIC(5))");
        core::InterfacePtr<ITable> ignored;
        db->execute(ignored, u"INSERT INTO Goods (A) VALUES (1)", {});
        {
            // Opens the file through SQLite directly, beside the engine's connection, to play the
            // part of the other program.
            sqlite3* outside = nullptr;
            ASSERT_EQ(sqlite3_open(core::to_utf8(path).c_str(), &outside), SQLITE_OK);
            sqlite3_stmt* mode = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(outside, "PRAGMA journal_mode=WAL", -1, &mode, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
            EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
            sqlite3_finalize(mode);
            // A write in the new mode, so that there really is a commit which the engine's
            // connection could miss.
            ASSERT_EQ(sqlite3_exec(outside, "CREATE TABLE outside (x)", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(outside);
        }
        try {
            step(db.get());
            // Reached only if the step went through, which is the failure this test looks for.
            ADD_FAILURE() << "an operation ran on a file in WAL mode";
        } catch (const DatabaseException8& e) {
            EXPECT_EQ(e.code(), error_needs_conversion);
            const std::string text = core::to_utf8(e.text());
            EXPECT_NE(text.find("WAL"), std::string::npos) << text;
            // The path in the message lets the user tell which file is meant when several are
            // open.
            EXPECT_NE(text.find(core::to_utf8(path)), std::string::npos) << text;
        }
        // Opened again with no other connection on it, the file is set back to the engine's mode
        // and keeps its rows.
        db->close();
        auto again = test::open_file(path);
        core::InterfacePtr<ITable> result;
        again->execute(result, u"SELECT A FROM Goods", {});
        ASSERT_TRUE(result);
        // One row is the one stored before the switch. In the round with the write, it also shows
        // that the refused insert of 2 left nothing behind.
        EXPECT_EQ(result->recordCount(), 1);
    }
}

}  // namespace
}  // namespace lodrix

namespace lodrix {
namespace {

// A data file replaced under an open connection: only in exclusive use and outside a transaction;
// the new file's tables are seen at once and the connection stays exclusive, so another open is
// refused right after; a source that cannot be moved leaves the old file open and working.
TEST(ReplaceFile, TheNewFileIsOpenInExclusiveUseOrTheOldOneStays) {
    test::TempDir dir;
    const std::u16string path = dir.file("Z7k5.z7d");
    const std::u16string fresh = dir.file("fresh.z7d");
    auto db = test::create_file(path);
    test::make_table(db.get(), u"Old (A NUMERIC(5))");
    {
        // The replacement is a complete data file with a table of another name, so the two can be
        // told apart; it is closed before it is used.
        auto other = test::create_file(fresh);
        test::make_table(other.get(), u"New (A NUMERIC(5))");
    }
    ::unlink(core::to_utf8(fresh + u".lck").c_str());

    EXPECT_EQ(error_code([&] { db->replaceFile(fresh); }), error_bad_usage) << "not in exclusive use";
    // Exclusive use is taken before the next two refusals, so each of them has a single cause:
    // first the open transaction, then the missing source.
    db->setAccessLevel(access_exclusive);
    db->begin();
    EXPECT_EQ(error_code([&] { db->replaceFile(fresh); }), error_bad_usage) << "inside a transaction";
    db->rollback();
    EXPECT_EQ(error_code([&] { db->replaceFile(dir.file("missing.z7d")); }), error_no_file);
    core::InterfacePtr<ITable> table;
    // The failed replacement must leave the connection working, so a table of the old file is
    // opened through it.
    db->openTable(table, u"Old");
    EXPECT_TRUE(table) << "the old file stays open";

    db->replaceFile(fresh);
    // The source is moved and not copied: nothing remains under its old name.
    EXPECT_FALSE(std::filesystem::exists(core::to_utf8(fresh)));
    db->openTable(table, u"New");
    EXPECT_TRUE(table);
    // The old table must be gone at once, so nothing remembered from the previous catalogue may
    // still answer.
    db->openTable(table, u"Old");
    EXPECT_FALSE(table);
    EXPECT_EQ(db->accessLevel(), access_exclusive);
    auto second = create_database();
    // Exclusive use has to carry over to the new file; a lock left on the old one would let this
    // second connection in.
    EXPECT_EQ(error_code([&] { second->open(path, 4, 0); }), error_busy);
    // Giving up exclusive use is enough to let the same second object open the file, and it then
    // finds the new table at the original path.
    db->setAccessLevel(access_open);
    second->open(path, 4, 0);
    second->openTable(table, u"New");
    EXPECT_TRUE(table);
}

}  // namespace
}  // namespace lodrix

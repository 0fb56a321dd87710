// Data files and the catalogue: create and open codes, tables and columns from definition texts,
// indexes, renaming, dropping, resetting, temporary tables and the locale.
#include <gtest/gtest.h>

#include <fstream>

#include "engine_test_support.h"

namespace lodrix {
namespace {

using test::error_code;

class DatabaseTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::u16string path = dir.file("Z7k5.z7d");
};

TEST_F(DatabaseTest, OpenOfAMissingFileIsCode1AndCreateOverAnExistingOneIsCode5) {
    auto db = create_database();
    EXPECT_EQ(error_code([&] { db->open(path, 4, 0); }), error_no_file);
    EXPECT_FALSE(db->isOpen());
    EXPECT_EQ(error_code([&] { db->open(u"", 4, 0); }), error_no_file);

    test::create_file(path)->close();
    auto other = create_database();
    EXPECT_EQ(error_code([&] { other->create(path, core::Locale("ru_RU")); }), error_already_created);
    EXPECT_FALSE(other->isOpen());
    other->open(path, 4, 0);
    EXPECT_TRUE(other->isOpen());
    EXPECT_EQ(other->accessLevel(), access_open);
}

TEST_F(DatabaseTest, AFileOfAnotherKindNeedsConversion) {
    std::ofstream(dir.path() / "junk.z7d") << "this is not a data file of any kind, just some text";
    EXPECT_EQ(error_code([&] { test::open_file(dir.file("junk.z7d")); }), error_needs_conversion);
}

TEST_F(DatabaseTest, OperationsOnAClosedDatabaseFailWithTheirCode) {
    auto db = create_database();
    core::InterfacePtr<ITable> table;
    EXPECT_EQ(error_code([&] { db->openTable(table, u"t"); }), error_not_open);
    EXPECT_EQ(error_code([&] { db->begin(); }), error_not_open);
    EXPECT_EQ(db->accessLevel(), 0);
}

TEST_F(DatabaseTest, TheModulesDefinitionTextsMakeColumnsOfTheRightKinds) {
    auto db = test::create_file(path);
    struct Expect {
        const char16_t* table;
        const char16_t* column;
        int kind;
    };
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
        {u"_Goods", u"_IDRRef", kind_binary},      {u"_Goods", u"_Qty", kind_numeric},
        {u"_Goods", u"_N", kind_nvarchar},         {u"ActiveUsers", u"ConnectedAt", kind_datetime},
        {u"ActiveUsers", u"DBMode", kind_numeric}, {u"OperativeTS", u"TS", kind_datetime},
        {u"CodeLocks", u"Code", kind_nvarchar},    {u"Config", u"BinaryData", kind_image},
        {u"DBSchema", u"SerializedData", kind_image}, {u"_Doc", u"_Flag", kind_logical},
        {u"_Doc", u"_Text", kind_ntext},           {u"_Doc", u"_Code", kind_nchar},
        {u"_Doc", u"_Var", kind_varbinary},        {u"_Doc", u"_Version", kind_rowversion},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(core::to_utf8(e.table) + "." + core::to_utf8(e.column));
        core::InterfacePtr<ITable> table;
        db->openTable(table, e.table);
        ASSERT_TRUE(table);
        core::InterfacePtr<IColumn> column;
        table->column(column, e.column);
        ASSERT_TRUE(column);
        EXPECT_EQ(column->kind(), e.kind);
    }
    core::InterfacePtr<ITable> users;
    db->openTable(users, u"activeusers");
    ASSERT_TRUE(users);
    EXPECT_TRUE(users->isRecordLocked());
    EXPECT_EQ(users->columnCount(), 9);
    core::InterfacePtr<IColumn> mode;
    users->column(mode, 8);
    ASSERT_TRUE(mode);
    EXPECT_TRUE(mode->isNullable());
    EXPECT_EQ(mode->length(), 1);
    users->column(mode, 9);
    EXPECT_FALSE(mode);
    users->column(mode, u"NoSuchColumn");
    EXPECT_FALSE(mode);
}

TEST_F(DatabaseTest, AnIndexDefinitionReadBackIsAcceptedByCreateIndex) {
    auto db = test::create_file(path);
    auto table = test::make_table(db.get(), u"CodeLocks (UUID Binary(16), Code NVarChar(256)) OPTIONS(RECORDLOCK ON)");
    core::InterfacePtr<IIndex> index;
    table->createIndex(index, u"CodeLocks(UUID, Code)");
    core::wstring definition;
    index->definition(definition);
    EXPECT_EQ(definition, u"CodeLocks (UUID, Code)");
    EXPECT_EQ(index->columnCount(), 2);

    table->reset();
    EXPECT_EQ(table->indexCount(), 0);
    core::InterfacePtr<IIndex> again;
    table->createIndex(again, definition);
    EXPECT_EQ(table->indexCount(), 1);
    table->index(again, 0);
    ASSERT_TRUE(again);
    core::InterfacePtr<IColumn> second;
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
    EXPECT_EQ(error_code([&] { table->createIndex(index, u"i (b)"); }), error_bad_definition);
    table->createIndex(index, u"i (a)");
    EXPECT_EQ(error_code([&] { table->createIndex(index, u"I (a)"); }), error_duplicate);
    table->dropIndex(index.get());
    EXPECT_EQ(table->indexCount(), 0);
    core::wstring name;
    EXPECT_EQ(error_code([&] { index->name(name); }), error_not_found);
}

TEST_F(DatabaseTest, TablesAreFoundRenamedAndDroppedByNameInAnyCase) {
    auto db = test::create_file(path);
    auto table = test::make_table(db.get(), u"Params (FileName NVarChar(128))");
    EXPECT_EQ(error_code([&] { test::make_table(db.get(), u"PARAMS (x LOGICAL)"); }), error_duplicate);
    db->renameTable(table.get(), u"Params2");
    core::InterfacePtr<ITable> found;
    db->openTable(found, u"params");
    EXPECT_FALSE(found);
    db->openTable(found, u"PARAMS2");
    ASSERT_TRUE(found);
    core::wstring definition;
    found->definition(definition);
    EXPECT_EQ(definition, u"Params2 (FileName NVARCHAR(128))");
    EXPECT_EQ(error_code([&] { db->renameTable(found.get(), u"bad name"); }), error_bad_definition);
    db->dropTable(found.get());
    db->openTable(found, u"Params2");
    EXPECT_FALSE(found);
    EXPECT_EQ(error_code([&] { table->columnCount(); }), error_not_found);
}

TEST_F(DatabaseTest, TheCatalogueSurvivesClosingAndOpening) {
    {
        auto db = test::create_file(path, "ru_RU");
        auto table = test::make_table(db.get(), u"t (a NUMERIC(5,2), b NVARCHAR(5) NOCASE NULL) OPTIONS (RECORDLOCK ON)");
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
    EXPECT_EQ(definition, u"t (a NUMERIC(5,2), b NVARCHAR(5) NOCASE NULL) OPTIONS (RECORDLOCK ON)");
    core::InterfacePtr<IIndex> index;
    table->index(index, u"byb");
    ASSERT_TRUE(index);
    index->definition(definition);
    EXPECT_EQ(definition, u"ByB (b, a)");
}

TEST_F(DatabaseTest, TemporaryTablesBelongToOneDatabaseObjectAndGoWithIt) {
    auto a = test::create_file(path);
    auto b = test::open_file(path);
    test::make_table(a.get(), u"#K5TmpTable1 (K BINARY(16))");
    core::InterfacePtr<ITable> seen;
    a->openTable(seen, u"#k5tmptable1");
    EXPECT_TRUE(seen);
    b->openTable(seen, u"#K5TmpTable1");
    EXPECT_FALSE(seen);
    test::make_table(b.get(), u"#K5TmpTable1 (K BINARY(16))");  // its own, of the same name
    a->close();
    a->open(path, 4, 0);
    a->openTable(seen, u"#K5TmpTable1");
    EXPECT_FALSE(seen);
}

TEST_F(DatabaseTest, SetLocaleIsKeptAndAnswered) {
    auto db = test::create_file(path, "en_US");
    db->setLocale(core::Locale("ru_RU"));
    db->close();
    db->open(path, 4, 0);
    core::Locale locale;
    db->locale(locale);
    EXPECT_EQ(locale.name(), "ru_RU");
    db->maintenance(1);
    db->maintenance(2);
    EXPECT_EQ(error_code([&] { db->maintenance(3); }), error_bad_usage);
}

}  // namespace
}  // namespace lodrix

#include "platform/core/exception_object.h"

namespace lodrix {
namespace {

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
    EXPECT_TRUE(core::FileShareLock::inUse(data + ".lck"));
    db->close();
    EXPECT_FALSE(core::FileShareLock::inUse(data));
    EXPECT_FALSE(core::FileShareLock::inUse(data + ".lck"));
    db->open(core::from_utf8(data), 3, 0);
    EXPECT_TRUE(core::FileShareLock::inUse(data));
}

}  // namespace
}  // namespace lodrix

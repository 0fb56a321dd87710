// Two file infobases open at the same time in one process, each with its database component: each
// component works on its own data file's schema, and each data file keeps only its own tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "infobase/file_infobase.h"
#include "infobase/infobase_service.h"
#include "infobase_test_support.h"
#include "interfaces/data_base.h"
#include "interfaces/db_schema.h"
#include "platform/core/wstring.h"
#include "support/started_module.h"

using namespace korvane;

namespace {

class TwoFileInfoBases : public test_support::StartedModuleTest {
protected:
    // A new infobase in the folder `name`, logged in, with its database open.
    core::InterfacePtr<FileInfoBase> create(const std::string& name) {
        auto infoBase = InfoBaseService::connectFile(u"File=\"" + core::from_utf8(dir_.file(name)) + u"\";Locale=en_US",
                                                     2, u"Config");
        infoBase->logIn(u"", u"");
        infoBase->openDatabase(0);
        return infoBase;
    }
    // The infobase in the folder `name` opened again, logged in, with its database open.
    core::InterfacePtr<FileInfoBase> reopen(const std::string& name) {
        auto infoBase = InfoBaseService::connectFile(u"File=\"" + core::from_utf8(dir_.file(name)) + u"\";", 0, u"");
        infoBase->logIn(u"", u"");
        infoBase->openDatabase(0);
        return infoBase;
    }
    static core::InterfacePtr<IRecordReader> run(FileInfoBase& infoBase, const core::wstring& text) {
        core::InterfacePtr<IRecordReader> result;
        infoBase.database()->executeString(result, text);
        return result;
    }
    static core::InterfacePtr<IDBSchema> schemaOf(FileInfoBase& infoBase) {
        core::InterfacePtr<IDBSchema> schema;
        if (auto db = infoBase.database()) db->currentSchema(schema);
        return schema;
    }
    // The names of the schema's tables, in its order.
    static std::vector<core::wstring> tableNames(FileInfoBase& infoBase) {
        std::vector<core::wstring> names;
        auto schema = schemaOf(infoBase);
        if (!schema) return names;
        for (const auto& table : schema->tables()) names.push_back(table->name());
        return names;
    }
    // The reference literal of the row `id` of `table`, by the table's number in the schema (the
    // rows below keep such literals in a field of their own).
    static core::wstring reference(FileInfoBase& infoBase, const core::wstring& table, const core::wstring& id) {
        auto schema = schemaOf(infoBase);
        IDBTable* found = schema ? schema->tableByName(table) : nullptr;
        if (found == nullptr) return u"<no table " + table + u">";
        return core::ascii_to_wide(std::to_string(found->tableNumber())) + u":" + id;
    }
    // The single string of a one-row, one-column SELECT without the padding of its fixed length
    // ("<none>" when there is none).
    static core::wstring single(FileInfoBase& infoBase, const core::wstring& text) {
        auto batch = run(infoBase, text);
        core::InterfacePtr<IRecordReader> rows;
        if (!batch || !batch->next() || !batch->getTable(0, rows) || !rows || !rows->next()) return u"<none>";
        core::wstring value;
        if (!rows->getString(0, value)) return u"<not a string>";
        while (!value.empty() && value.back() == u' ') value.pop_back();
        return value;
    }

    infobase_test::TempDir dir_;
};

const core::wstring first_id = u"000102030405060708090A0B0C0D0E0F";
const core::wstring second_id = u"0F0E0D0C0B0A09080706050403020100";

TEST_F(TwoFileInfoBases, EachComponentWorksOnItsOwnDataFileAndStoresOnlyItsOwnTables) {
    {
        auto first = create("first");
        auto second = create("second");
        run(*first, u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20), FIELD Link REF ANY)");
        run(*second, u"CREATE TABLE Orders (FIELD ID REF SELF, FIELD Note STRING(20), FIELD Link REF ANY)");
        run(*second, u"CREATE TABLE Clients (FIELD ID REF SELF, FIELD Name STRING(20), FIELD Link REF ANY)");
        EXPECT_EQ(tableNames(*first), std::vector<core::wstring>{u"Goods"});
        EXPECT_EQ(tableNames(*second), (std::vector<core::wstring>{u"Orders", u"Clients"}));
        // Both data files number their first table alike.
        EXPECT_EQ(reference(*first, u"Goods", first_id).substr(0, 2),
                  reference(*second, u"Orders", first_id).substr(0, 2));

        const core::wstring good = reference(*first, u"Goods", first_id);
        const core::wstring order = reference(*second, u"Orders", second_id);
        const core::wstring client = reference(*second, u"Clients", first_id);
        run(*first, u"INSERT INTO Goods (Link, Name) VALUES (" + good + u", \"apple\")");
        run(*second, u"INSERT INTO Orders (Link, Note) VALUES (" + order + u", \"urgent\")");
        run(*second, u"INSERT INTO Clients (Link, Name) VALUES (" + client + u", \"Smith\")");
        EXPECT_EQ(single(*first, u"SELECT Name FROM Goods WHERE Link = " + good), u"apple");
        EXPECT_EQ(single(*second, u"SELECT Note FROM Orders WHERE Link = " + order), u"urgent");
        EXPECT_EQ(single(*second, u"SELECT Name FROM Clients WHERE Link = " + client), u"Smith");
        // A table of the other data file is not known here.
        EXPECT_ANY_THROW(run(*first, u"SELECT Note FROM Orders"));
        EXPECT_ANY_THROW(run(*second, u"SELECT Name FROM Goods"));
    }
    // Stored: each data file holds only its own tables, and its rows are still found.
    {
        auto first = reopen("first");
        EXPECT_EQ(tableNames(*first), std::vector<core::wstring>{u"Goods"});
        EXPECT_EQ(single(*first, u"SELECT Name FROM Goods WHERE Link = " + reference(*first, u"Goods", first_id)),
                  u"apple");
    }
    {
        auto second = reopen("second");
        EXPECT_EQ(tableNames(*second), (std::vector<core::wstring>{u"Orders", u"Clients"}));
        EXPECT_EQ(single(*second, u"SELECT Note FROM Orders WHERE Link = " + reference(*second, u"Orders", second_id)),
                  u"urgent");
    }
}

// The first infobase closes while the second stays open: the second keeps its own schema, and an
// infobase opened after that works on its own data file too.
TEST_F(TwoFileInfoBases, ClosingOneKeepsTheOtherOnItsOwnSchema) {
    auto second = create("second");
    {
        auto first = create("first");
        run(*first, u"CREATE TABLE Goods (FIELD ID REF SELF, FIELD Name STRING(20), FIELD Link REF ANY)");
        run(*second, u"CREATE TABLE Orders (FIELD ID REF SELF, FIELD Note STRING(20), FIELD Link REF ANY)");
        first->closeDatabase();
    }
    EXPECT_EQ(tableNames(*second), std::vector<core::wstring>{u"Orders"});
    run(*second,
        u"INSERT INTO Orders (Link, Note) VALUES (" + reference(*second, u"Orders", second_id) + u", \"late\")");
    EXPECT_EQ(single(*second, u"SELECT Note FROM Orders WHERE Link = " + reference(*second, u"Orders", second_id)),
              u"late");
    auto third = create("third");
    run(*third, u"CREATE TABLE Stock (FIELD ID REF SELF)");
    EXPECT_EQ(tableNames(*third), std::vector<core::wstring>{u"Stock"});
    EXPECT_EQ(tableNames(*second), std::vector<core::wstring>{u"Orders"});
}

}  // namespace

// A small catalogue of engine tables for the SQL translator and executor tests; with a SQLite
// connection it also keeps the "#" tables, row versions and change counts a storage keeps.
#pragma once

#include <sqlite3.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/sql_translator.h"

namespace lodrix::test {

// Answers lookups of tables from a map in memory, keyed by the upper-cased name so that ASCII case
// does not matter. The constructor registers three permanent tables there without creating them in
// SQLite; a test can take their descriptions from permanentTables for that. Temporary tables go
// into the same map and, given a connection, into the database as well. Row versions and change
// counts are counters of this object.
class TestCatalog : public SqlCatalog {
public:
    explicit TestCatalog(sqlite3* db = nullptr) : db_(db) {
        add(u"_Reference5",
            {col(u"_IDRRef", SqlType::binary(16, false)), col(u"_Code", SqlType::string(9, true)),
             col(u"_Description", SqlType::string(50, true)), col(u"_Marked", SqlType::of(SqlTypeKind::Logical)),
             col(u"_Amount", SqlType::numeric(15, 2)), col(u"_Date", SqlType::of(SqlTypeKind::DateTime)),
             col(u"_Fld7_TYPE", SqlType::binary(1, false)), col(u"_Fld7_N", SqlType::numeric(10, 0)),
             col(u"_Fld7_RTRef", SqlType::binary(4, false)), col(u"_Fld7_RRRef", SqlType::binary(16, false))});
        add(u"_Document9",
            {col(u"_IDRRef", SqlType::binary(16, false)), col(u"_Number", SqlType::string(11, false), false),
             col(u"_Date_Time", SqlType::of(SqlTypeKind::DateTime)), col(u"_Sum", SqlType::numeric(15, 2), false),
             col(u"_Posted", SqlType::of(SqlTypeKind::Logical), false), col(u"_Fld20RRef", SqlType::binary(16, false)),
             col(u"_Version", SqlType::of(SqlTypeKind::RowVersion), false)});
        add(u"_Document9_VT1",
            {col(u"_Document9_IDRRef", SqlType::binary(16, false)), col(u"_KeyField", SqlType::binary(4, false)),
             col(u"_LineNo5", SqlType::numeric(5, 0), true, true), col(u"_Qty", SqlType::numeric(20, 10))});
    }

    static SqlColumnInfo col(const char16_t* name, SqlType type, bool nullable = true, bool indexed = false) {
        SqlColumnInfo c;
        c.name = name;
        c.type = type;
        c.nullable = nullable;
        c.indexed = indexed;
        return c;
    }

    std::optional<SqlTableInfo> table(core::wstring_view name) const override {
        auto it = tables_.find(upper(name));
        if (it == tables_.end()) return std::nullopt;
        return it->second.info;
    }
    // The address of the entry's own int identifies the table. It does not keep that int alive, so
    // it holds only until the entry is dropped or replaced.
    const void* tableToken(core::wstring_view name) const override {
        auto it = tables_.find(upper(name));
        return it == tables_.end() ? nullptr : it->second.token.get();
    }
    SqlTableInfo createTemporaryTable(const core::wstring& name, const std::vector<SqlColumnInfo>& columns) override {
        // Permanent and temporary tables share the map, so a clash with either kind stops here,
        // before any SQL runs.
        if (tableToken(name)) throw std::runtime_error("the table exists");
        std::string sql = "CREATE TEMP TABLE \"" + core::to_utf8(name) + "\" (";
        for (size_t k = 0; k < columns.size(); ++k) {
            if (k) sql += ", ";
            // No type is declared, so SQLite applies no conversion to stored values; only the
            // collation is given.
            sql += "\"" + core::to_utf8(columns[k].name) + "\"" + collation(columns[k].type);
        }
        // SQL goes first: if it throws, the map does not gain a table the database lacks.
        if (db_) exec(sql + ")");
        add(name, columns, true);
        return tables_[upper(name)].info;
    }
    void dropTemporaryTable(const core::wstring& name) override {
        // The temp qualifier keeps a main table of the same name out of reach, and IF EXISTS makes
        // dropping an absent table harmless.
        if (db_) exec("DROP TABLE IF EXISTS temp.\"" + core::to_utf8(name) + "\"");
        tables_.erase(upper(name));
    }
    int64_t nextRowVersion(bool) override { return ++rowVersion_; }
    void noteChanges(core::wstring_view table, int64_t count) override { changes_[upper(table)] += count; }

    // The permanent tables, for creating them in a test database.
    std::vector<SqlTableInfo> permanentTables() const {
        // The order is that of the upper-cased keys, so _Document9 comes before _Reference5
        // although it was added later.
        std::vector<SqlTableInfo> out;
        for (const auto& [n, t] : tables_) {
            if (!t.info.temporary) out.push_back(t.info);
        }
        return out;
    }
    // SQLite has no built-in LX_ collations, so the connection needs them registered before a
    // table uses them.
    static std::string collation(const SqlType& type) {
        if (type.kind == SqlTypeKind::Numeric) return " COLLATE LX_NUMERIC";
        if (type.kind == SqlTypeKind::String) return type.nocase ? " COLLATE LX_NOCASE" : " COLLATE LX_FOLD";
        return "";
    }
    int64_t changes(core::wstring_view table) const {
        auto it = changes_.find(upper(table));
        return it == changes_.end() ? 0 : it->second;
    }

private:
    struct Entry {
        SqlTableInfo info;
        std::shared_ptr<int> token = std::make_shared<int>(0);
    };

    // Only a to z change: _Reference5 becomes _REFERENCE5, while letters outside ASCII stay
    // case-sensitive.
    static core::wstring upper(core::wstring_view s) {
        core::wstring u(s);
        for (auto& c : u) {
            if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        }
        return u;
    }
    void add(const core::wstring& name, std::vector<SqlColumnInfo> cols, bool temporary = false) {
        Entry e;
        // A temporary #T becomes "temp"."#T", a permanent _T just "_T".
        e.info.sqlName = (temporary ? "\"temp\".\"" : "\"") + core::to_utf8(name) + "\"";
        e.info.columns = std::move(cols);
        e.info.temporary = temporary;
        tables_[upper(name)] = std::move(e);
    }
    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // The message belongs to SQLite, so it is copied before being freed and thrown.
            std::string e = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(e + " in " + sql);
        }
    }

    // Borrowed: the catalogue never closes it, and null means that no SQL is run.
    sqlite3* db_;
    std::map<core::wstring, Entry> tables_;
    std::map<core::wstring, int64_t> changes_;
    int64_t rowVersion_ = 0;
};

}  // namespace lodrix::test

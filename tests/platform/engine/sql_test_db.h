// An in-memory SQLite database with the test catalogue's tables and an executor over it, and a
// text form of result rows for whole-text comparison.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "platform/engine/sql_executor.h"
#include "platform/engine/sql_functions.h"
#include "platform/engine/sql_value_codec.h"
#include "sql_test_catalog.h"

namespace lodrix::test {

// Gives a test a fresh SQLite database in memory, over which engine statements run and come back
// as one line of text. The constructor opens the connection, registers the SQL functions, creates
// the catalogue's permanent tables from its column lists, and builds the executor last. run()
// sends a statement through the executor and render() joins the cells that cell() writes by column
// type, while exec() hands plain SQLite text straight to the connection. Catalogue and executor
// share that one connection, so the destructor drops them before closing it.
class TestDatabase {
public:
    TestDatabase() {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) std::abort();
        // SQLite keeps added functions per connection, so this comes before any statement that
        // could use them.
        register_sql_functions(db_, true);
        catalog_ = std::make_unique<TestCatalog>(db_);
        for (const auto& t : catalog_->permanentTables()) {
            std::string sql = "CREATE TABLE " + t.sqlName + " (";
            for (size_t k = 0; k < t.columns.size(); ++k) {
                if (k) sql += ", ";
                // collation() text follows the quoted name directly; if it is empty, columns a and
                // b give ("a", "b").
                sql += "\"" + core::to_utf8(t.columns[k].name) + "\"" + TestCatalog::collation(t.columns[k].type);
            }
            sql += ")";
            exec(sql);
        }
        executor_ = std::make_unique<SqlExecutor>(db_, *catalog_);
    }
    ~TestDatabase() {
        // Members would otherwise be destroyed after this body, when the connection is already
        // closed.
        executor_.reset();
        catalog_.reset();
        sqlite3_close(db_);
    }

    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // The message is copied first because sqlite3_free releases the buffer it stands in.
            std::string e = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(e + " in " + sql);
        }
    }

    SqlExecutor& executor() { return *executor_; }
    TestCatalog& catalog() { return *catalog_; }
    bool hasTemp(const core::wstring& name) const { return catalog_->tableToken(name) != nullptr; }
    sqlite3* db() { return db_; }

    // Runs a statement and renders its rows: cells by the result column types, "|" between
    // cells, "; " between rows; a write gives "n rows".
    std::string run(const char16_t* text, const std::vector<SqlParam>& params = {}) {
        SqlResult r = executor_->execute(text, params);
        if (!r.isQuery) return std::to_string(r.rowsAffected) + " rows";
        return render(r);
    }

    static std::string render(const SqlResult& r) {
        std::string out;
        for (size_t i = 0; i < r.rows.size(); ++i) {
            if (i) out += "; ";
            // A result without a column list renders each row as empty text.
            for (size_t k = 0; k < (r.columns ? r.columns->size() : 0); ++k) {
                if (k) out += "|";
                out += cell(r, i, k);
            }
        }
        return out;
    }

    static std::string cell(const SqlResult& r, size_t i, size_t k) {
        // Null is settled first, as the branches below dereference the typed getters.
        if (r.rows[i][k].type == SqlValue::null) return "NULL";
        switch ((*r.columns)[k].type.kind) {
            case SqlTypeKind::Numeric: return r.numeric(i, k)->toString();
            case SqlTypeKind::String: return "'" + core::to_utf8(*r.text(i, k)) + "'";
            case SqlTypeKind::Logical: return *r.logical(i, k) ? "TRUE" : "FALSE";
            case SqlTypeKind::DateTime: {
                SqlDateParts p = date_parts(*r.dateTicks(i, k));
                char buf[32];
                std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                              p.minute, p.second);
                return buf;
            }
            case SqlTypeKind::RowVersion: return "v" + std::to_string(r.rows[i][k].number);
            default: {
                std::string b = *r.bytes(i, k);
                std::string out = "0x";
                static const char hex[] = "0123456789ABCDEF";
                // The unsigned type keeps a byte from 0x80 up from becoming a negative index; 0x1F
                // gives digits 1 and 15, "1F".
                for (unsigned char c : b) {
                    out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 15]);
                }
                return out;
            }
        }
    }

private:
    sqlite3* db_ = nullptr;
    std::unique_ptr<TestCatalog> catalog_;
    std::unique_ptr<SqlExecutor> executor_;
};

}  // namespace lodrix::test

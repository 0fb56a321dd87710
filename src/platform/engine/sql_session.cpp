// Statement execution on an open database (see sql_session.h): the engine's catalogue as the
// translator's catalogue, "#" tables made through the catalogue, writes inside a change scope so
// that a record and its row version change together, and results as read-only tables.
#include "platform/engine/sql_session.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <optional>

#include "platform/core/file.h"
#include "platform/engine/catalogue.h"
#include "platform/engine/database.h"
#include "platform/engine/database_core.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/definition.h"
#include "platform/engine/sql_error.h"
#include "platform/engine/sql_executor.h"
#include "platform/engine/sql_functions.h"
#include "platform/engine/sql_result_table.h"
#include "platform/engine/sql_value_codec.h"

namespace lodrix {

namespace {

SqlType typeOf(const ColumnDefinition& c) {
    switch (c.kind) {
        case kind_numeric: return SqlType::numeric(c.length, c.scale);
        case kind_nchar: return SqlType::string(c.length, false, c.nocase);
        case kind_nvarchar: return SqlType::string(c.length, true, c.nocase);
        case kind_ntext: return SqlType::string(0, true, c.nocase);
        case kind_binary: return SqlType::binary(c.length, false);
        case kind_varbinary: return SqlType::binary(c.length, true);
        case kind_image: return SqlType::binary(0, true);
        case kind_logical: return SqlType::of(SqlTypeKind::Logical);
        case kind_datetime: return SqlType::of(SqlTypeKind::DateTime);
        case kind_rowversion: return SqlType::of(SqlTypeKind::RowVersion);
        default: return SqlType();
    }
}

// The column of a "#" table or of a result that holds values of a type.
ColumnDefinition columnOf(const core::wstring& name, const SqlType& t) {
    ColumnDefinition c;
    c.name = name;
    c.nullable = true;
    switch (t.kind) {
        case SqlTypeKind::Numeric:
            c.kind = kind_numeric;
            c.length = t.length;
            c.scale = t.scale;
            break;
        case SqlTypeKind::String:
            // Fixed-length values arrive padded already; a varying column keeps them as they are.
            c.kind = t.length > 0 ? kind_nvarchar : kind_ntext;
            c.length = t.length;
            c.nocase = t.nocase;
            break;
        case SqlTypeKind::Logical: c.kind = kind_logical; break;
        case SqlTypeKind::DateTime: c.kind = kind_datetime; break;
        case SqlTypeKind::RowVersion: c.kind = kind_rowversion; break;
        case SqlTypeKind::Binary:
        case SqlTypeKind::Unknown:
            c.kind = t.length > 0 ? kind_varbinary : kind_image;
            c.length = t.length;
            break;
    }
    return c;
}

const void* tokenOf(const TableInfo& t) {
    // Ids are never reused, so an id stands for one table for the life of the connection. Its
    // indexes count too: a translation compares an indexed column in the index's collation (the
    // newest index id and the count change whenever an index comes or goes).
    uintptr_t token = static_cast<uintptr_t>(t.id) * 2 + (t.temporary ? 1 : 0);
    int64_t newest = 0;
    for (const IndexInfo& i : t.indexes) newest = std::max(newest, i.id);
    token = token * 1000003u + static_cast<uintptr_t>(newest) * 131u + t.indexes.size();
    return reinterpret_cast<const void*>(token);
}

}  // namespace

// The engine's catalogue as the translator sees it.
class EngineSqlCatalog : public SqlCatalog {
public:
    explicit EngineSqlCatalog(DatabaseCore& core) : core_(core) {}

    // Lookups read the catalogue as SqlSession::execute brought it up to date for the statement:
    // this file's tables and "#" tables first, then the permanent tables of the further databases
    // attached for the statement, in the order given.
    std::optional<SqlTableInfo> table(core::wstring_view name) const override {
        std::string schema;
        std::shared_ptr<const TableInfo> t = find(name, schema);
        if (!t) return std::nullopt;
        return infoOf(*t, schema);
    }

    const void* tableToken(core::wstring_view name) const override {
        std::string schema;
        std::shared_ptr<const TableInfo> t = find(name, schema);
        return t ? tokenOf(*t) : nullptr;
    }

    // The further databases for one statement, each attached under its schema name.
    struct Further {
        std::string schema;
        DatabaseCore* core;
    };
    void setFurther(std::vector<Further> further) { further_ = std::move(further); }

    // Whether a name means a table of a further database.
    bool isFurther(core::wstring_view name) const {
        std::string schema;
        return find(name, schema) && !schema.empty();
    }

    SqlTableInfo createTemporaryTable(const core::wstring& name, const std::vector<SqlColumnInfo>& columns) override {
        if (!is_valid_name(name, true) || name[0] != u'#') {
            raise(error_bad_definition, "not a valid temporary table name: " + core::to_utf8(name));
        }
        TableDefinition definition;
        definition.name = name;
        for (const auto& c : columns) {
            if (!is_valid_name(c.name, false)) {
                raise(error_bad_definition, "not a valid column name: " + core::to_utf8(c.name));
            }
            definition.columns.push_back(columnOf(c.name, c.type));
        }
        ChangeScope scope(core_);
        std::shared_ptr<const TableInfo> t = core_.catalogue().createTable(definition);
        scope.commit();
        return infoOf(*t);
    }

    void dropTemporaryTable(const core::wstring& name) override {
        std::shared_ptr<const TableInfo> t = core_.catalogue().find(name);
        if (!t || !t->temporary) return;
        ChangeScope scope(core_);
        core_.catalogue().dropTable(t->id, true);
        scope.commit();
    }

    int64_t nextRowVersion(bool temporary) override { return core_.nextRowVersion(temporary); }

    void noteChanges(core::wstring_view, int64_t count) override {
        for (int64_t i = 0; i < count; ++i) core_.notePendingChange();
    }

private:
    std::shared_ptr<const TableInfo> find(core::wstring_view name, std::string& schema) const {
        schema.clear();
        if (auto t = core_.currentCatalogue().find(name)) return t;
        if (is_temp_table_name(name)) return nullptr;
        for (const Further& f : further_) {
            // Another connection's "#" tables live in that connection only.
            auto t = f.core->currentCatalogue().find(name);
            if (!t || t->temporary) continue;
            schema = f.schema;
            return t;
        }
        return nullptr;
    }

    // `schema`: the attached name of a further database's table, empty for this file's.
    static SqlTableInfo infoOf(const TableInfo& t, const std::string& schema = {}) {
        SqlTableInfo info;
        info.sqlName = schema.empty() ? t.storageName() : "\"" + schema + "\".\"T" + std::to_string(t.id) + "\"";
        info.rowIdColumn = "rid";
        info.temporary = t.temporary;
        const auto& columns = t.definition.columns;
        for (size_t i = 0; i < columns.size(); ++i) {
            SqlColumnInfo c;
            c.name = columns[i].name;
            c.type = typeOf(columns[i]);
            c.nullable = columns[i].nullable || columns[i].kind == kind_rowversion;
            c.sqlName = "\"" + TableInfo::columnName(static_cast<int>(i)) + "\"";
            for (const IndexInfo& index : t.indexes) {
                for (int position : index.columns) c.indexed = c.indexed || position == int(i);
            }
            info.columns.push_back(std::move(c));
        }
        return info;
    }

    DatabaseCore& core_;
    std::vector<Further> further_;
};

namespace {

// A parameter of execute as a value to bind: a string as it is, a stream's whole content as
// bytes, else the two words as one 64-bit integer (first word low).
SqlParam parameterValue(const Parameter& p) {
    if (p.text) return *p.text;
    if (!p.stream) {
        return SqlDecimal::fromInt(static_cast<int64_t>((static_cast<uint64_t>(p.word2) << 32) | p.word1));
    }
    void* raw = nullptr;
    if (p.stream->queryInterface(core::IFile::iid, &raw) < 0 || !raw) {
        raise(error_bad_usage, "a stream parameter that is not a file");
    }
    auto file = core::InterfacePtr<core::IFile>::adopt(static_cast<core::IFile*>(raw));
    std::string bytes;
    file->seek(0, core::seek_begin);
    char buffer[8192];
    for (;;) {
        uint32_t n = file->read(buffer, sizeof buffer);
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    return bytes;
}

// The further databases of a call: open engine databases other than this file, in order.
std::vector<std::shared_ptr<DatabaseCore>> furtherCores(const DatabaseCore& self,
                                                        const std::vector<IDatabase*>& others) {
    std::vector<std::shared_ptr<DatabaseCore>> cores;
    for (IDatabase* other : others) {
        if (!other) continue;
        auto* database = dynamic_cast<Database*>(other);
        if (!database) raise(error_bad_usage, "a further database that is not a data file");
        const std::shared_ptr<DatabaseCore>& core = database->core();
        if (!core || !core->isOpen()) raise(error_not_open, "a further database is not open");
        // This file itself adds nothing: its own tables win every name anyway.
        if (core.get() == &self || core->path() == self.path()) continue;
        bool seen = false;
        for (const auto& c : cores) seen = seen || c->path() == core->path();
        if (!seen) cores.push_back(core);
    }
    return cores;
}

// Attaches the further databases' files to this connection for one call (the paths bound as
// parameters) and detaches them afterwards; statements translated meanwhile leave the cache.
// Inside a transaction of this database the files stay attached until it ends (SQLite cannot
// detach a file that an open transaction has read), and a later call reuses them.
class FurtherAttachment {
public:
    FurtherAttachment(DatabaseCore& self, EngineSqlCatalog& catalog, SqlExecutor& executor, const core::wstring& sql,
                      const std::vector<std::shared_ptr<DatabaseCore>>& cores)
        : connection_(self.sql()), catalog_(catalog), executor_(executor), sql_(sql) {
        const bool hold = self.inTransaction();
        std::vector<EngineSqlCatalog::Further> further;
        try {
            size_t next = 0;
            for (const auto& core : cores) {
                // The further database's catalogue as its file holds it now.
                core->catalogue();
                std::string schema = hold ? self.heldAttachment(core->path()) : std::string();
                if (schema.empty()) {
                    schema = freeName(self, next);
                    // A name left attached by a failed detach is detached first.
                    if (sqlite3_db_filename(connection_.handle(), schema.c_str()) != nullptr) {
                        connection_.exec("DETACH DATABASE \"" + schema + "\"");
                    }
                    auto attach = connection_.prepare("ATTACH DATABASE ?1 AS \"" + schema + "\"");
                    attach->bindText(1, core->path());
                    attach->run();
                    if (hold) {
                        self.holdAttachment(schema, core->path());
                    } else {
                        attached_.push_back(schema);
                    }
                }
                further.push_back({schema, core.get()});
            }
        } catch (...) {
            detach();
            throw;
        }
        catalog_.setFurther(std::move(further));
    }
    ~FurtherAttachment() { detach(); }
    FurtherAttachment(const FurtherAttachment&) = delete;
    FurtherAttachment& operator=(const FurtherAttachment&) = delete;

private:
    // The first schema name from `next` on that no file is held under.
    static std::string freeName(const DatabaseCore& self, size_t& next) {
        for (;; ++next) {
            std::string schema = "lx_further" + std::to_string(next);
            if (!self.holdsAttachmentName(schema)) {
                ++next;
                return schema;
            }
        }
    }

    void detach() noexcept {
        catalog_.setFurther({});
        executor_.forget(sql_);
        for (const std::string& schema : attached_) {
            try {
                connection_.exec("DETACH DATABASE \"" + schema + "\"");
            } catch (...) {
                // Left attached: the next call detaches it before it attaches again.
            }
        }
        attached_.clear();
    }

    SqliteConnection& connection_;
    EngineSqlCatalog& catalog_;
    SqlExecutor& executor_;
    const core::wstring& sql_;
    std::vector<std::string> attached_;  // attached for this call only
};

int32_t codeOf(const SqlError& e, sqlite3* db) {
    switch (e.errorKind()) {
        case SqlError::Kind::Syntax:
        case SqlError::Kind::Unsupported: return error_bad_definition;
        case SqlError::Kind::Semantic: return error_not_found;
        case SqlError::Kind::Limit: return error_too_complex;
        case SqlError::Kind::Runtime: break;
    }
    int32_t code = error_code_of(sqlite3_extended_errcode(db));
    // A value that does not fit its column is refused by the write functions with this text.
    return code;
}

// Outside a transaction: the text run, when it is a query, on the catalogue as last checked, in the
// one read transaction of its own statement. The result stands when the file's version that read
// saw shows no commit since the check, or when a check then finds the catalogue unchanged (its
// version only grows). Nothing when the text is no query, or when it must run again after a check
// of the catalogue (the catalogue changed, or the run failed on one that may have).
std::optional<SqlResult> query_on_checked_catalogue(DatabaseCore& core, SqlExecutor& executor, const core::wstring& sql,
                                                    const std::vector<SqlParam>& params, SqlRowStore& rows) {
    const uint64_t loads = core.currentCatalogue().loads();
    std::optional<SqlResult> query;
    try {
        query = executor.executeIfQuery(sql, params, &rows);
    } catch (const SqlError& e) {
        // A busy file is told at once: the run after a check would wait for it again.
        if (e.errorKind() == SqlError::Kind::Runtime && codeOf(e, core.sql().handle()) == error_busy) throw;
        // A table or column the catalogue may not know yet, or no longer.
        return std::nullopt;
    } catch (const SqlDecimalError&) {
        return std::nullopt;
    }
    if (!query || !core.changedSinceCheck()) return query;
    core.catalogue();
    if (core.currentCatalogue().loads() != loads) return std::nullopt;
    return query;
}

// The type of a result column whose values the translator could not type (NULL, parameters).
SqlType typeFromCells(const SqlRowStore& rows, size_t column) {
    for (size_t row = 0; row < rows.rowCount(); ++row) {
        switch (rows.typeAt(row, column)) {
            case SqlValue::integer: return SqlType::numeric(0, 0);
            case SqlValue::text: return SqlType::string(0, true, true);
            case SqlValue::blob: return SqlType::binary(0, true);
            case SqlValue::null: break;
        }
    }
    return SqlType::binary(0, true);
}

// An answer of this many bytes of rows or more lets go of the data file's pages that its statement
// read through the map.
constexpr size_t large_answer_bytes = size_t(1) << 20;

// The pages of the data file read through the map stay in the process's memory as long as they are
// mapped. After a large answer, which is whole in memory, the map is made again (its pages not yet
// read), so they are not kept beside the answer and what is made of it; a later statement reads
// them again from the system's cache. Nothing happens while a page of the map is in use, or with
// no map.
void let_go_of_mapped_pages(sqlite3* db) {
    sqlite3_int64 limit = -1;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_MMAP_SIZE, &limit) != SQLITE_OK || limit <= 0) return;
    sqlite3_int64 other = limit - 1;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_MMAP_SIZE, &other) != SQLITE_OK) return;
    sqlite3_int64 back = limit;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_MMAP_SIZE, &back);
}

}  // namespace

SqlSession::SqlSession(std::shared_ptr<DatabaseCore> core) : core_(std::move(core)) {
    assert(core_ && core_->isOpen());
    // The engine's connection has its collations; the statement functions come on top.
    register_sql_functions(core_->sql().handle(), false);
    catalog_ = std::make_unique<EngineSqlCatalog>(*core_);
    executor_ = std::make_unique<SqlExecutor>(core_->sql().handle(), *catalog_);
}

SqlSession::~SqlSession() = default;

std::shared_ptr<const TableInfo> SqlSession::queryInfo(const SqlResult& result, const SqlRowStore& rows) {
    // The columns of the statement the last description was made for (kept alive here, so an
    // equal address is the same columns): described already, all typed.
    if (lastQueryInfo_ != nullptr && result.columns != nullptr && result.columns == lastTypedColumns_)
        return lastQueryInfo_;
    static const std::vector<SqlResultColumn> none;
    const std::vector<SqlResultColumn>& columns = result.columns != nullptr ? *result.columns : none;
    bool same = lastQueryInfo_ != nullptr && lastQueryColumns_.size() == columns.size();
    bool typed = true;
    for (size_t k = 0; k < columns.size(); ++k) {
        const SqlResultColumn& column = columns[k];
        typed = typed && column.type.kind != SqlTypeKind::Unknown;
        same = same && lastQueryColumns_[k].first == column.name && lastQueryColumns_[k].second == column.type;
    }
    if (same && typed) {
        lastTypedColumns_ = result.columns;
        return lastQueryInfo_;
    }
    auto info = std::make_shared<TableInfo>();
    for (size_t k = 0; k < columns.size(); ++k) {
        SqlType t = columns[k].type;
        // A column the translator could not type takes its type from this result's cells.
        if (t.kind == SqlTypeKind::Unknown) t = typeFromCells(rows, k);
        info->definition.columns.push_back(columnOf(columns[k].name, t));
    }
    if (typed) {
        lastQueryColumns_.clear();
        for (const SqlResultColumn& column : columns) lastQueryColumns_.emplace_back(column.name, column.type);
        lastQueryInfo_ = info;
        lastTypedColumns_ = result.columns;
    }
    return info;
}

void SqlSession::execute(core::InterfacePtr<ITable>& out, const core::wstring& sql,
                         const std::vector<IDatabase*>& others, const std::vector<Parameter>& parameters) {
    out = nullptr;
    std::vector<SqlParam> params;
    params.reserve(parameters.size());
    for (const Parameter& p : parameters) params.push_back(parameterValue(p));
    SqlResult result;
    // A query's rows, kept compactly as SQLite steps through them: the result table holds them so.
    SqlRowStore rows;
    SqliteConnection& connection = core_->sql();
    // Further databases are attached for this call, or inside a transaction until it ends.
    std::vector<std::shared_ptr<DatabaseCore>> further = furtherCores(*core_, others);
    std::optional<FurtherAttachment> attachment;
    if (!further.empty()) attachment.emplace(*core_, *catalog_, *executor_, sql, further);
    // Outside a transaction a query runs first on the catalogue as last checked, its statement alone
    // in its read transaction (a point lookup pays for every lock it takes and every statement it
    // runs). Otherwise a statement reads in one read transaction of its own: the check for tables
    // another connection created, changed or dropped and the statement itself then take the file's
    // shared lock once.
    bool ownRead = connection.autocommit();
    try {
        std::optional<SqlResult> query;
        if (ownRead && !attachment) query = query_on_checked_catalogue(*core_, *executor_, sql, params, rows);
        if (query) {
            ownRead = false;
        } else {
            if (ownRead) connection.prepare("BEGIN")->run();
            core_->catalogue();
            query = executor_->executeIfQuery(sql, params, &rows);
        }
        if (query) {
            result = std::move(*query);
        } else {
            // A further database is read only: its records, row versions and locks belong to
            // its own connection.
            if (attachment) {
                core::wstring target = executor_->writtenTable(sql);
                if (catalog_->isFurther(target)) {
                    raise(error_write_refused,
                          "a table of a further database cannot be written: " + core::to_utf8(target));
                }
            }
            if (ownRead) {
                connection.prepare("COMMIT")->run();
                ownRead = false;
            }
            // Outside a transaction a write gets one of its own, so that its records, their row
            // version and a new "#" table change together or not at all.
            ChangeScope scope(*core_);
            core_->catalogue();
            result = executor_->execute(sql, params);
            scope.commit();
        }
        if (ownRead) connection.prepare("COMMIT")->run();
    } catch (...) {
        if (ownRead && !connection.autocommit()) {
            try {
                connection.exec("ROLLBACK");
            } catch (...) {
            }
        }
        try {
            throw;
        } catch (const SqlError& e) {
            const int32_t code = codeOf(e, connection.handle());
            if (code == error_busy) connection.raiseFailure(sqlite3_extended_errcode(connection.handle()), {});
            raise(code, core::to_utf8(e.text()));
        } catch (const SqlDecimalError& e) {
            raise(error_bad_value, core::to_utf8(e.text()));
        }
    }
    if (result.isQuery && rows.byteCount() >= large_answer_bytes) let_go_of_mapped_pages(connection.handle());
    std::shared_ptr<const TableInfo> info;
    if (!result.isQuery) {
        // After a write: one row, one column, the number of records changed.
        auto count = std::make_shared<TableInfo>();
        count->definition.columns.push_back(columnOf(u"", SqlType::numeric(10, 0)));
        info = std::move(count);
        rows.reset(1);
        const std::string changed = std::to_string(result.rowsAffected);
        rows.addText(changed.data(), changed.size());
        rows.endRow();
    } else {
        // The rows go to the result table as they are; counts and date parts are integers in the
        // statement, and a NUMERIC column holds text (the table reads them so).
        info = queryInfo(result, rows);
    }
    out = core::InterfacePtr<ITable>(new SqlResultTable(core_, info, std::move(rows)));
}

}  // namespace lodrix

// The catalogue tables lx_meta, lx_tables and lx_indexes hold each definition as its canonical
// text; the storage tables are named from ids, so renaming a table changes one catalogue row.
#include "platform/engine/catalogue.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/database_exception.h"
#include "platform/engine/interfaces.h"
#include "platform/engine/text_compare.h"

namespace lodrix {

namespace {

// The collation is declared on the storage column, so comparisons, sorting and indexes over it use
// it by default. These names are not built into SQLite, so the connection has to register them.
// Other kinds get no clause and compare by SQLite's default, BINARY.
const char* collation_of(const ColumnDefinition& c) {
    switch (c.kind) {
        case kind_numeric: return " COLLATE LX_NUMERIC";
        case kind_nchar:
        case kind_nvarchar:
        case kind_ntext: return c.nocase ? " COLLATE LX_NOCASE" : " COLLATE LX_FOLD";
    }
    return "";
}

const char* schema_of(bool temporary) { return temporary ? "temp" : "main"; }

std::string utf8_of(const core::wstring& s) { return core::to_utf8(s); }

}  // namespace

// Table 7 is "main"."T7", or "temp"."X7" for a temporary one. The two schemas number their tables
// separately, so the same id can occur in both; the schema and the prefix keep them apart.
std::string TableInfo::storageName() const {
    return std::string(temporary ? "\"temp\".\"X" : "\"main\".\"T") + std::to_string(id) + "\"";
}

std::string TableInfo::indexStorageName(int64_t indexId) const {
    return std::string(temporary ? "\"temp\".\"XI" : "\"main\".\"I") + std::to_string(indexId) + "\"";
}

bool TableInfo::hasRowVersion() const {
    for (const ColumnDefinition& c : definition.columns)
        if (c.kind == kind_rowversion) return true;
    return false;
}

// The pointer leads into this TableInfo's own vector, so it is valid only while the TableInfo is
// alive and its indexes are unchanged.
const IndexInfo* TableInfo::index(int64_t indexId) const {
    for (const IndexInfo& i : indexes)
        if (i.id == indexId) return &i;
    return nullptr;
}

// For a new database only: the plain CREATE TABLE statements fail when the tables are there
// already. AUTOINCREMENT keeps the id of a dropped table or index from being given out again,
// which matters because storage names are made from ids.
void Catalogue::createStorage(SqliteConnection& sql, const std::string& locale) {
    sql.exec(
        "CREATE TABLE main.lx_meta(key TEXT PRIMARY KEY, value);"
        "CREATE TABLE main.lx_tables(id INTEGER PRIMARY KEY AUTOINCREMENT, folded TEXT NOT NULL UNIQUE,"
        " definition TEXT NOT NULL);"
        "CREATE TABLE main.lx_indexes(id INTEGER PRIMARY KEY AUTOINCREMENT, table_id INTEGER NOT NULL,"
        " definition TEXT NOT NULL);"
        "INSERT INTO main.lx_meta VALUES('format', 1), ('rowversion', 0), ('catalogue', 0);");
    // The locale is bound rather than joined into the SQL, so a quote in it needs no escaping.
    auto insert = sql.prepare("INSERT INTO main.lx_meta VALUES('locale', ?)");
    insert->bindText(1, locale);
    insert->run();
}

// Called when the first temporary table is made, so a connection without any has no temporary
// catalogue. Its lx_meta gets no 'catalogue' row, because changes to temporary tables are not
// versioned.
void Catalogue::makeTemporaryStorage() {
    if (temporaryMade_) return;
    sql_.exec(
        "CREATE TEMP TABLE IF NOT EXISTS lx_meta(key TEXT PRIMARY KEY, value);"
        "CREATE TEMP TABLE IF NOT EXISTS lx_tables(id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " folded TEXT NOT NULL UNIQUE, definition TEXT NOT NULL);"
        "CREATE TEMP TABLE IF NOT EXISTS lx_indexes(id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " table_id INTEGER NOT NULL, definition TEXT NOT NULL);"
        "INSERT OR IGNORE INTO temp.lx_meta VALUES('rowversion', 0);");
    temporaryMade_ = true;
}

// Asks SQLite itself, because temporaryMade_ is plain memory and does not follow a rollback that
// takes the CREATE TEMP TABLE back. count(*) gives a row even when nothing matches.
bool Catalogue::temporaryStorageExists() {
    auto probe = sql_.prepare("SELECT count(*) FROM temp.sqlite_master WHERE name = 'lx_tables'");
    return probe->step() && probe->integer(0) != 0;
}

// Rebuilds the map from the database. TableInfo objects handed out earlier live on through their
// shared pointers but are no longer the ones in the map. The highest temporary ids are not reset
// here, since they must outlast a rollback.
void Catalogue::load() {
    ++loads_;
    tables_.clear();
    // Read before the definitions: if another connection changes them in between, the older
    // version stays noted and the next refresh loads again.
    version_ = readVersion();
    loadSchema("main", false);
    // Clearing the flag lets makeTemporaryStorage create the tables again when they are next
    // needed; loading from them now would fail.
    if (temporaryMade_ && !temporaryStorageExists()) temporaryMade_ = false;
    if (temporaryMade_) loadSchema("temp", true);
}

// Costs one small query when nothing has changed. Any difference in the number, up or down, brings
// a full load, so a rollback that takes the version back is noticed too.
void Catalogue::refresh() {
    if (readVersion() != version_) load();
}

int64_t Catalogue::readVersion() {
    auto read = sql_.prepare("SELECT value FROM main.lx_meta WHERE key = 'catalogue'");
    return read->step() ? read->integer(0) : 0;
}

void Catalogue::changed(bool temporary) {
    if (temporary) return;  // "#" tables are this connection's own
    sql_.prepare(
            "INSERT INTO main.lx_meta VALUES('catalogue', 1)"
            " ON CONFLICT(key) DO UPDATE SET value = value + 1")
        ->run();
    // Takes over the new number, so this connection's next refresh does not reload what its own
    // map is already given. If the stored version was 4, both it and version_ are now 5.
    version_ = readVersion();
}

// Two passes: the tables are read first and kept by id, then each index is attached to its table
// through that id. The lookup is local to one schema, as ids repeat between main and temp.
void Catalogue::loadSchema(const char* schema, bool temporary) {
    std::map<int64_t, std::shared_ptr<TableInfo>> byId;
    auto tables = sql_.prepare(std::string("SELECT id, definition FROM ") + schema + ".lx_tables");
    while (tables->step()) {
        auto info = std::make_shared<TableInfo>();
        info->id = tables->integer(0);
        // Raises the mark to at least the ids found, so unusedId cannot hand out one that is in
        // use.
        if (temporary) highestTableId_ = std::max(highestTableId_, info->id);
        info->temporary = temporary;
        info->definition = parse_table_definition(core::from_utf8(tables->text(1)));
        byId[info->id] = info;
        // Both maps share the one object, so the indexes added in the second pass show up in
        // tables_ as well.
        tables_[fold_case(info->definition.name)] = info;
    }
    auto indexes =
        sql_.prepare(std::string("SELECT id, table_id, definition FROM ") + schema + ".lx_indexes ORDER BY id");
    while (indexes->step()) {
        auto table = byId.find(indexes->integer(1));
        if (table == byId.end()) raise(error_damaged, "an index of a missing table in the catalogue");
        IndexInfo index;
        index.id = indexes->integer(0);
        if (temporary) highestIndexId_ = std::max(highestIndexId_, index.id);
        index.definition = parse_index_definition(core::from_utf8(indexes->text(2)));
        // Turns the column names into positions, in the order of the index: over columns A, B, C,
        // an index on C, A gets 2, 0.
        for (const core::wstring& name : index.definition.columns) {
            const auto& columns = table->second->definition.columns;
            for (size_t i = 0; i < columns.size(); ++i)
                if (same_name(columns[i].name, name)) index.columns.push_back(static_cast<int>(i));
        }
        // A name that matches no column adds no position, so the counts differ. Going on would
        // leave an index described by fewer columns than it was defined with.
        if (index.columns.size() != index.definition.columns.size())
            raise(error_damaged, "an index over missing columns in the catalogue");
        table->second->indexes.push_back(std::move(index));
    }
}

// The key is the folded name, so the case of `name` does not matter. An unknown name gives null,
// and the caller decides whether that is an error.
std::shared_ptr<const TableInfo> Catalogue::find(core::wstring_view name) const {
    auto found = tables_.find(fold_case(name));
    return found == tables_.end() ? nullptr : found->second;
}

// A scan, because the map is keyed by name. The id alone is not enough: a main and a temporary
// table may share it. The object found may also be held by others through find or byId, so the
// methods that alter a definition work on a copy and put that in the map.
std::shared_ptr<TableInfo> Catalogue::mutableTable(int64_t id, bool temporary) const {
    for (const auto& [name, table] : tables_)
        if (table->id == id && table->temporary == temporary) return table;
    return nullptr;
}

std::shared_ptr<const TableInfo> Catalogue::byId(int64_t id, bool temporary) const {
    return mutableTable(id, temporary);
}

int64_t Catalogue::unusedId(const char* table, int64_t& highest) {
    // A rollback takes SQLite's count of the ids back, so the id of a "#" table or index made in a
    // transaction that was rolled back would come again; yet the connection knows a table's kept
    // statements by its id (and its indexes' ids), which must then mean one table only (a "#"
    // table made again under its name with other columns was read by the old columns). The row
    // just inserted moves past every id the connection has handed out.
    int64_t id = sql_.lastInsertId();
    // With 5 as the highest id handed out and a rollback that set SQLite's count back to 3, the
    // new row gets 4 and is moved to 6. This must run straight after the INSERT, since
    // lastInsertId speaks of the latest one, and before the id goes into a storage name.
    if (id <= highest) {
        auto move = sql_.prepare(std::string("UPDATE temp.") + table + " SET id = ? WHERE id = ?");
        move->bindInteger(1, highest + 1);
        move->bindInteger(2, id);
        move->run();
        id = highest + 1;
    }
    highest = id;
    return id;
}

bool Catalogue::hasTemporaryTables() const {
    // The names of "#" tables, and theirs alone, begin with "#".
    auto first = tables_.lower_bound(core::wstring(u"#"));
    // The lower bound of "#" is the first key not sorting before it. With the keys "#work" and
    // "orders" that is "#work"; with "orders" alone it is "orders", and the answer is false.
    return first != tables_.end() && !first->first.empty() && first->first[0] == u'#';
}

// The catalogue row goes in first, because its id names the storage table. The map is changed
// last, so an SQL error on the way leaves it as it was.
std::shared_ptr<const TableInfo> Catalogue::createTable(const TableDefinition& definition) {
    if (find(definition.name)) raise(error_duplicate, "a table named " + utf8_of(definition.name) + " exists");
    auto info = std::make_shared<TableInfo>();
    // The first character alone decides the schema, and with it the storage name, the id source
    // and whether the change is versioned.
    info->temporary = definition.name[0] == u'#';
    info->definition = definition;
    if (info->temporary) makeTemporaryStorage();
    const char* schema = schema_of(info->temporary);
    auto insert = sql_.prepare(std::string("INSERT INTO ") + schema + ".lx_tables(folded, definition) VALUES(?, ?)");
    // The folded name is UNIQUE in the table, so the database also refuses two names that fold
    // alike, even if this connection's map does not yet know the other one.
    insert->bindText(1, utf8_of(fold_case(definition.name)));
    insert->bindText(2, utf8_of(print_table_definition(definition)));
    insert->run();
    info->id = info->temporary ? unusedId("lx_tables", highestTableId_) : sql_.lastInsertId();
    // AUTOINCREMENT keeps record ids from being reused, which bookmarks rely on. The columns get
    // no type, so SQLite applies no affinity and stores each value in the form it was bound.
    std::string ddl = "CREATE TABLE " + info->storageName() + "(rid INTEGER PRIMARY KEY AUTOINCREMENT";
    for (size_t i = 0; i < definition.columns.size(); ++i)
        ddl += ", " + TableInfo::columnName(static_cast<int>(i)) + collation_of(definition.columns[i]);
    sql_.exec(ddl + ")");
    changed(info->temporary);
    tables_[fold_case(definition.name)] = info;
    return info;
}

// DROP TABLE takes the storage indexes with it, but their catalogue rows have to be deleted here.
// Left behind, they would make the next load raise error_damaged for an index without a table.
void Catalogue::dropTable(int64_t id, bool temporary) {
    std::shared_ptr<TableInfo> table = mutableTable(id, temporary);
    if (!table) raise(error_not_found, "the table no longer exists");
    const char* schema = schema_of(temporary);
    sql_.exec("DROP TABLE " + table->storageName());
    auto indexes = sql_.prepare(std::string("DELETE FROM ") + schema + ".lx_indexes WHERE table_id = ?");
    indexes->bindInteger(1, id);
    indexes->run();
    auto tables = sql_.prepare(std::string("DELETE FROM ") + schema + ".lx_tables WHERE id = ?");
    tables->bindInteger(1, id);
    tables->run();
    changed(temporary);
    // `table` still holds the definition, so its name can be used for the erase.
    tables_.erase(fold_case(table->definition.name));
}

void Catalogue::renameTable(int64_t id, bool temporary, const core::wstring& name) {
    std::shared_ptr<TableInfo> table = mutableTable(id, temporary);
    if (!table) raise(error_not_found, "the table no longer exists");
    // The "#" must stay or stay away, since a rename only rewrites the catalogue row and cannot
    // move the storage between the main and temp schemas.
    if (!is_valid_name(name, true) || (name[0] == u'#') != temporary)
        raise(error_bad_definition, "not a valid table name: " + utf8_of(name));
    std::shared_ptr<const TableInfo> other = find(name);
    // Finding the table itself is allowed, so a name can change in case alone, as from "orders" to
    // "Orders".
    if (other && other != table) raise(error_duplicate, "a table named " + utf8_of(name) + " exists");
    // A copy, so whoever holds the old TableInfo keeps one that does not change under them. The id
    // is the same, so the storage table keeps its name and its records.
    auto renamed = std::make_shared<TableInfo>(*table);
    renamed->definition.name = name;
    auto update = sql_.prepare(std::string("UPDATE ") + schema_of(temporary) +
                               ".lx_tables SET folded = ?, definition = ? WHERE id = ?");
    update->bindText(1, utf8_of(fold_case(name)));
    update->bindText(2, utf8_of(print_table_definition(renamed->definition)));
    update->bindInteger(3, id);
    update->run();
    changed(temporary);
    // Erase before insert: when only the case changes both keys are the same, and the other order
    // would remove the new entry.
    tables_.erase(fold_case(table->definition.name));
    tables_[fold_case(name)] = renamed;
}

// Storage columns are named from their positions, so no ALTER TABLE is needed. Only the definition
// texts change: the table's own and those of the indexes that name the column.
void Catalogue::renameColumn(int64_t id, bool temporary, const core::wstring& oldName, const core::wstring& newName) {
    std::shared_ptr<TableInfo> table = mutableTable(id, temporary);
    if (!table) raise(error_not_found, "the table no longer exists");
    if (!is_valid_name(newName, false)) raise(error_bad_definition, "not a valid column name: " + utf8_of(newName));
    auto renamed = std::make_shared<TableInfo>(*table);
    auto& columns = renamed->definition.columns;
    auto column = std::find_if(columns.begin(), columns.end(),
                               [&](const ColumnDefinition& c) { return same_name(c.name, oldName); });
    if (column == columns.end())
        raise(error_not_found, "no column " + utf8_of(oldName) + " in " + utf8_of(table->definition.name));
    // The column itself is left out of the check, so its name may change in case alone.
    for (const ColumnDefinition& other : columns)
        if (&other != &*column && same_name(other.name, newName))
            raise(error_duplicate, "a column named " + utf8_of(newName) + " exists");
    column->name = newName;
    const char* schema = schema_of(temporary);
    auto update = sql_.prepare(std::string("UPDATE ") + schema + ".lx_tables SET definition = ? WHERE id = ?");
    update->bindText(1, utf8_of(print_table_definition(renamed->definition)));
    update->bindInteger(2, id);
    update->run();
    // Index definitions name their columns, so a text left with the old name would fail the column
    // check in loadSchema. The positions in index.columns stay right, because no column moves.
    for (IndexInfo& index : renamed->indexes) {
        bool covers = false;
        for (core::wstring& name : index.definition.columns)
            if (same_name(name, oldName)) name = newName, covers = true;
        if (!covers) continue;
        auto indexUpdate =
            sql_.prepare(std::string("UPDATE ") + schema + ".lx_indexes SET definition = ? WHERE id = ?");
        indexUpdate->bindText(1, utf8_of(print_index_definition(index.definition)));
        indexUpdate->bindInteger(2, index.id);
        indexUpdate->run();
    }
    changed(temporary);
    // The table's name is unchanged, so this replaces the old entry under the same key.
    tables_[fold_case(renamed->definition.name)] = renamed;
}

// SQLite wants the table after ON without a schema; the schema in the index name settles which one
// is meant. The closing rid gives records with equal key values a fixed order within the index.
// For table 3 and index 5 the text starts CREATE INDEX "main"."I5" ON T3(.
void Catalogue::createStorageIndex(const TableInfo& table, const IndexInfo& index) {
    std::string ddl = "CREATE INDEX " + table.indexStorageName(index.id) + " ON " + (table.temporary ? "X" : "T") +
                      std::to_string(table.id) + "(";
    for (size_t i = 0; i < index.columns.size(); ++i) ddl += (i ? ", " : "") + TableInfo::columnName(index.columns[i]);
    sql_.exec(ddl + ", rid)");
}

// The columns are checked before anything is written, so a refused definition leaves the catalogue
// untouched. Index names need to be unique only within their table.
int64_t Catalogue::createIndex(int64_t tableId, bool temporary, const IndexDefinition& definition) {
    std::shared_ptr<TableInfo> table = mutableTable(tableId, temporary);
    if (!table) raise(error_not_found, "the table no longer exists");
    for (const IndexInfo& other : table->indexes)
        if (same_name(other.definition.name, definition.name))
            raise(error_duplicate, "an index named " + utf8_of(definition.name) + " exists");
    IndexInfo index;
    index.definition = definition;
    const auto& columns = table->definition.columns;
    for (const core::wstring& name : definition.columns) {
        size_t i = 0;
        while (i < columns.size() && !same_name(columns[i].name, name)) ++i;
        // The search ran off the end, so no column has this name. The check must come before
        // columns[i] is read below.
        if (i == columns.size()) raise(error_not_found, "no column named " + utf8_of(name));
        if (columns[i].kind == kind_image || columns[i].kind == kind_ntext)
            raise(error_bad_definition, "an index over a long column: " + utf8_of(name));
        index.columns.push_back(static_cast<int>(i));
    }
    auto insert = sql_.prepare(std::string("INSERT INTO ") + schema_of(temporary) +
                               ".lx_indexes(table_id, definition) VALUES(?, ?)");
    insert->bindInteger(1, tableId);
    insert->bindText(2, utf8_of(print_index_definition(definition)));
    insert->run();
    // The id must be final before createStorageIndex, which builds the index's name from it.
    index.id = temporary ? unusedId("lx_indexes", highestIndexId_) : sql_.lastInsertId();
    createStorageIndex(*table, index);
    changed(temporary);
    auto withIndex = std::make_shared<TableInfo>(*table);
    withIndex->indexes.push_back(std::move(index));
    tables_[fold_case(table->definition.name)] = withIndex;
    // `index` was moved from, so the id is read from the copy's last entry.
    return withIndex->indexes.back().id;
}

void Catalogue::dropIndex(int64_t tableId, bool temporary, int64_t indexId) {
    std::shared_ptr<TableInfo> table = mutableTable(tableId, temporary);
    // index() returns null for an unknown id, so a vanished table and a vanished index end in the
    // same error.
    if (!table || !table->index(indexId)) raise(error_not_found, "the index no longer exists");
    sql_.exec("DROP INDEX " + table->indexStorageName(indexId));
    auto remove = sql_.prepare(std::string("DELETE FROM ") + schema_of(temporary) + ".lx_indexes WHERE id = ?");
    remove->bindInteger(1, indexId);
    remove->run();
    changed(temporary);
    // Again a copy: a TableInfo handed out before still lists the dropped index, and only a new
    // lookup shows it gone.
    auto withoutIndex = std::make_shared<TableInfo>(*table);
    std::erase_if(withoutIndex->indexes, [&](const IndexInfo& i) { return i.id == indexId; });
    tables_[fold_case(table->definition.name)] = withoutIndex;
}

// Leaves the table with its columns but without indexes and records. Dropping the indexes first
// spares the DELETE the upkeep of them.
void Catalogue::reset(int64_t tableId, bool temporary) {
    std::shared_ptr<TableInfo> table = mutableTable(tableId, temporary);
    if (!table) raise(error_not_found, "the table no longer exists");
    std::vector<int64_t> ids;
    for (const IndexInfo& i : table->indexes) ids.push_back(i.id);
    // Each call puts a new TableInfo in the map, while `table` goes on describing the state
    // before. Its storage name stays right, because the id does not change.
    for (int64_t id : ids) dropIndex(tableId, temporary, id);
    // Deleting the rows does not reset AUTOINCREMENT's count, so later records get new rids and
    // old bookmarks do not come to mean them.
    sql_.exec("DELETE FROM " + table->storageName());
}

}  // namespace lodrix

// The database object: opens and creates data files and hands out table objects. Its state lives
// in a DatabaseCore that the table, cursor and bookmark objects share.
#include "platform/engine/database.h"

#include "platform/engine/database_core.h"
#include "platform/engine/database_exception.h"
#include "platform/engine/sql_session.h"
#include "platform/engine/table.h"

namespace lodrix {

// Passes each call on to a shared DatabaseCore after checking that it is open. Calls that need an
// open database go through openCore, which raises, while plain status questions answer 0 or false
// when it is closed. Table changes run in a ChangeScope that is committed once the catalogue call
// has returned. SQL text goes to a SqlSession made at the first execute, which must be dropped
// before the core closes or replaces its file.
Database::~Database() {
    sql_.reset();  // its prepared statements go before the connection closes
    if (core_) core_->close();
}

// A core can be present and yet closed, so both are tested. The reference holds only as long as
// core_ does, so it must not be kept past a close.
DatabaseCore& Database::openCore() const {
    if (!core_ || !core_->isOpen()) raise(error_not_open, "the database is not open");
    return *core_;
}

// A closed object can be opened again. core_ is assigned only when the new core is ready, so a
// failed open leaves it unchanged.
void Database::open(const core::wstring& path, int32_t mode, int32_t flags) {
    if (core_ && core_->isOpen()) raise(error_bad_usage, "the database is already open");
    core_ = DatabaseCore::open(path, mode, flags);
}

void Database::create(const core::wstring& path, const core::Locale& locale) { create(path, locale, open_data_file); }

void Database::create(const core::wstring& path, const core::Locale& locale, int32_t mode) {
    if (core_ && core_->isOpen()) raise(error_bad_usage, "the database is already open");
    core_ = DatabaseCore::create(path, locale, mode);
}

void Database::close() {
    sql_.reset();  // its prepared statements go before the connection closes
    if (core_) core_->close();
    // This gives up only the database's own share: table objects hold the core too and keep it
    // alive, though closed. A second close finds nothing to do.
    core_.reset();
}

void Database::maintenance(int32_t what) { openCore().maintenance(what); }
int32_t Database::accessLevel() { return core_ && core_->isOpen() ? core_->accessLevel() : 0; }
void Database::setAccessLevel(int32_t level) { openCore().setAccessLevel(level); }
bool Database::isOpen() { return core_ && core_->isOpen(); }
void Database::markSchemaChange(bool on) { openCore().markSchemaChange(on); }
int64_t Database::catalogueVersion() { return core_ && core_->isOpen() ? core_->currentCatalogue().version() : 0; }
// Unlike catalogueVersion, which answers 0, this raises when the database is closed.
int64_t Database::checkedCatalogueVersion() { return openCore().catalogue().version(); }
void Database::locale(core::Locale& out) { out = openCore().locale(); }
void Database::setLocale(const core::Locale& locale) { openCore().setLocale(locale); }

// An unknown name is no error; it gives a null table, which the caller has to test for.
void Database::openTable(core::InterfacePtr<ITable>& out, const core::wstring& name) {
    std::shared_ptr<const TableInfo> table = openCore().catalogue().find(name);
    out = table ? core::InterfacePtr<ITable>(new Table(core_, table->id, table->temporary)) : nullptr;
}

void Database::createTable(core::InterfacePtr<ITable>& out, const core::wstring& definition) {
    DatabaseCore& core = openCore();
    // The text is parsed before the scope begins, so no change is under way if it is refused.
    TableDefinition parsed = parse_table_definition(definition);
    ChangeScope scope(core);
    std::shared_ptr<const TableInfo> table = core.catalogue().createTable(parsed);
    scope.commit();
    // The table object is made after the commit, so a failed creation hands nothing out.
    out = core::InterfacePtr<ITable>(new Table(core_, table->id, table->temporary));
}

namespace {
// Tables are matched by their core and not by file, so a table from another database object is
// refused even for the same file, as is one kept from before a close and reopen. A null table
// fails the cast and is refused too.
Table& own_table(ITable* table, const std::shared_ptr<DatabaseCore>& core) {
    auto* own = dynamic_cast<Table*>(table);
    if (own == nullptr || own->core() != core) raise(error_bad_usage, "a table of another database");
    return *own;
}
}  // namespace

void Database::dropTable(ITable* table) {
    DatabaseCore& core = openCore();
    Table& own = own_table(table, core_);
    // A "#" table that is gone already (dropped by a statement or through another handle) is no
    // error: the database component drops its temporary tables by name without knowing.
    if (own.temporary() && !core.catalogue().byId(own.tableId(), true)) return;
    ChangeScope scope(core);
    core.catalogue().dropTable(own.tableId(), own.temporary());
    scope.commit();
}

// Table objects refer to their table by id, so those already handed out stay usable under the new
// name.
void Database::renameTable(ITable* table, const core::wstring& name) {
    DatabaseCore& core = openCore();
    Table& own = own_table(table, core_);
    ChangeScope scope(core);
    core.catalogue().renameTable(own.tableId(), own.temporary(), name);
    scope.commit();
}

void Database::renameColumn(ITable* table, const core::wstring& oldName, const core::wstring& newName) {
    DatabaseCore& core = openCore();
    Table& own = own_table(table, core_);
    ChangeScope scope(core);
    core.catalogue().renameColumn(own.tableId(), own.temporary(), oldName, newName);
    scope.commit();
}

void Database::replaceFile(const core::wstring& source) {
    // The check comes first, so on a closed database the call raises with the session untouched.
    // The core object itself stays, and existing table objects go on sharing it.
    DatabaseCore& core = openCore();
    sql_.reset();  // its prepared statements go before the connection closes
    core.replaceFile(source);
}

void Database::begin() { openCore().begin(); }
bool Database::inTransaction() { return core_ && core_->isOpen() && core_->inTransaction(); }
int32_t Database::pendingChanges() { return core_ && core_->isOpen() ? core_->pendingChanges() : 0; }
bool Database::commit() { return openCore().commit(); }
void Database::rollback() { openCore().rollback(); }
void Database::beginStatement() { openCore().beginStatement(); }
void Database::endStatement(bool keep) { openCore().endStatement(keep); }
bool Database::endedByEngine() { return core_ && core_->isOpen() && core_->endedByEngine(); }

void Database::execute(core::InterfacePtr<ITable>& out, const core::wstring& sql, const std::vector<IDatabase*>& others,
                       const std::vector<Parameter>& parameters) {
    // Called only for its check, since the session takes core_ itself and must not be made from a
    // missing or closed one.
    openCore();
    // The session is kept between calls, so its prepared statements can be used again until close
    // or replaceFile drops it.
    if (!sql_) sql_ = std::make_unique<SqlSession>(core_);
    sql_->execute(out, sql, others, parameters);
}

void Database::execute(core::InterfacePtr<ITable>& out, const core::wstring& sql,
                       const std::vector<IDatabase*>& others) {
    execute(out, sql, others, {});
}

core::InterfacePtr<IDatabase> create_database() { return core::make_object<Database, IDatabase>(); }

core::HRESULT create_database_instance(core::IUnknown* outer, const core::GUID& riid, void** out) {
    // The result pointer is tested before it is written, then cleared, so the refusal below leaves
    // the caller with null and not with an old value.
    if (out == nullptr) return core::E_POINTER;
    *out = nullptr;
    // The object cannot be made part of an outer one, so a non-null outer is refused with the
    // standard COM code.
    if (outer != nullptr) return core::CLASS_E_NOAGGREGATION;
    return core::create_instance<Database>(nullptr, riid, out);
}

}  // namespace lodrix

// The data definition statements of a batch: CREATE, DROP and RENAME, with the CREATE grammar of
// tables, fields, types and indexes (also the schema text), in the current or the new generation.
#include <cassert>
#include <map>
#include <mutex>

#include "database/run/batch_runner.h"
#include "database/structure/engine_structure_target.h"
#include "database/structure/structure_manager.h"
#include "interfaces/statement_limits.h"
#include "platform/core/messages.h"
#include "schema/db_error_raise.h"
#include "schema/db_schema.h"
#include "schema/name_fold.h"
#include "schema/physical_structure.h"
#include "stmttext/storage_mapping.h"

namespace korvane {

namespace {
constexpr uint32_t max_string_length = 1024;
constexpr uint32_t max_binary_length = 2048;

DBSchema* as_schema(const core::InterfacePtr<IDBSchema>& schema) {
    assert(schema);
    return DBSchema::from(schema.get());
}

constexpr int32_t msg_storage_name_taken = 541;     // table, the table whose stored name it would take
constexpr int32_t msg_stored_name_too_long = 571;   // table, the longest stored name
constexpr int32_t msg_owner_column_too_long = 572;  // nested table, its owner column, the longest name
constexpr int32_t msg_field_column_too_long = 573;  // table, field, its column, the longest name
constexpr int32_t msg_index_name_too_long = 576;    // table, index, its stored name, the longest name

// The stored names of tables by the table (its path, "Orders.Lines") that takes them.
using StorageNames = std::map<core::wstring, core::wstring, core::NoCaseLess>;

// The longest stored name of a table: the engine's names are at most 128 characters.
constexpr size_t max_stored_table_name = 128;

// The stored names that a table named `name` under `prefix` and its nested tables take or will
// take in a restructuring: each one's own ("_" + owners + name) and its new and old generation
// copies (+ "NG", + "OG"). `clash` is called with the path of the table whose name clashes and the
// table that takes that name already; `tooLong` with the path of a table whose stored name with a
// copy's ending goes past what the engine holds, or with the path of a nested table and the name
// of its column of the owner's reference ("_" + owner + "_" + key field + "RRef") when that name
// does, or with the path of a table, the name of a column of one of its fields and that field
// when the column's name does, or with the path of a table, the stored name of one of its indexes
// (a variant: "_" + owners + name + "_" + index + "_" + a letter per field) and that index when
// the stored name does.
template <typename Clash, typename TooLong>
void add_storage_names(const IDBTable* table, const core::wstring& name, const core::wstring& prefix,
                       const core::wstring& path, StorageNames& names, const Clash& clash, const TooLong& tooLong,
                       int depth) {
    assert(depth < statement_nesting_limit);
    const core::wstring base = prefix + name;
    if (base.size() + 2 > max_stored_table_name) tooLong(path, core::wstring(), core::wstring(), core::wstring());
    for (const char16_t* suffix : {u"", u"NG", u"OG"}) {
        const auto [at, added] = names.emplace(base + suffix, path);
        if (!added) clash(path, at->second);
    }
    // A field's columns ("_" + field + "_TYPE", "RRef", "TRef") are named by the field alone.
    for (const auto& field : table->fields())
        for (const core::wstring& column : field_column_names(field.get()))
            if (column.size() > max_stored_table_name) tooLong(path, column, field->name(), core::wstring());
    // The variants are named after the table's stored name as it will be (`name`, also when a
    // RENAME gives it): the head that the table's present name makes is replaced.
    std::vector<PhysicalIndex> variants;
    build_physical_names(const_cast<IDBTable*>(table), prefix.substr(0, prefix.size() - 1), 0, variants);
    const size_t head = prefix.size() + table->name().size();
    for (const PhysicalIndex& variant : variants) {
        if (variant.flags == index_nested_key || variant.name.size() < head) continue;
        const core::wstring stored = base + variant.name.substr(head);
        if (stored.size() <= max_stored_table_name) continue;
        for (const auto& index : table->indexes()) {
            const core::wstring start = base + u"_" + index->name() + u"_";
            if (stored.compare(0, start.size(), start) != 0) continue;
            // The rest is kind letters only: an index whose name goes on with "_" is another one.
            if (stored.find(u'_', start.size()) != core::wstring::npos) continue;
            tooLong(path, stored, core::wstring(), index->name());
        }
    }
    const IDBField* key = selfRefField(table);
    const core::wstring ownerColumn = u"_" + name + u"_" + (key != nullptr ? key->name() : core::wstring()) + u"RRef";
    for (const auto& nested : table->tables()) {
        const core::wstring nestedPath = path + u"." + nested->name();
        if (ownerColumn.size() > max_stored_table_name)
            tooLong(nestedPath, ownerColumn, core::wstring(), core::wstring());
        add_storage_names(nested.get(), nested->name(), base + u"_", nestedPath, names, clash, tooLong, depth + 1);
    }
}
// Where only generation copies are dropped (in the new generation), a table of the schema whose
// stored name merely ends like a copy's ("GoodsNG" beside "Goods", as older data files may hold)
// is passed over: it is no copy.
void spare_schema_tables(EngineStructureTarget& target, IDBStructureManager* manager) {
    auto* own = dynamic_cast<DBStructureManager*>(manager);
    if (own == nullptr) return;
    target.spare([own](const core::wstring& physical) { return !own->tableStoredAs(physical).empty(); });
}
}  // namespace

void SqlBatchRunner::refuseStorageNameClash(const std::vector<std::pair<IDBTable*, core::wstring>>& tables) {
    // Every table of the schemas in force but those being replaced: two tables whose stored names
    // meet would share a table of the data file, and one's restructuring would drop the other's.
    auto replaced = [&](const IDBTable* t) {
        for (const auto& [table, name] : tables)
            if (names_equal(table->name(), t->name())) return true;
        return false;
    };
    StorageNames names;
    auto ignore = [](const core::wstring&, const core::wstring& = {}, const core::wstring& = {},
                     const core::wstring& = {}) {};
    for (const core::InterfacePtr<IDBSchema>& schema : {manager_->currentSchema(), manager_->newSchema()}) {
        if (!schema) continue;
        for (const auto& t : schema->tables())
            if (!replaced(t.get())) add_storage_names(t.get(), t->name(), u"_", t->name(), names, ignore, ignore, 0);
    }
    // A name that clashes inside one new table names the table that clashes ("C.DNG", whose stored
    // name is that of the new generation's copy of "C.D"); a name too long for a copy's ending is
    // refused before the table exists, since its restructuring could never be made.
    for (const auto& [table, name] : tables)
        add_storage_names(
            table, name, u"_", name, names,
            [&](const core::wstring& clashing, const core::wstring& other) {
                raise_db_error_args(position_, msg_storage_name_taken, {clashing, other});
            },
            [&](const core::wstring& tooLong, const core::wstring& column, const core::wstring& field,
                const core::wstring& index) {
                if (!index.empty())
                    raise_db_error_args(position_, msg_index_name_too_long,
                                        {tooLong, index, column, static_cast<int32_t>(max_stored_table_name)});
                if (!field.empty())
                    raise_db_error_args(position_, msg_field_column_too_long,
                                        {tooLong, field, column, static_cast<int32_t>(max_stored_table_name)});
                if (!column.empty())
                    raise_db_error_args(position_, msg_owner_column_too_long,
                                        {tooLong, column, static_cast<int32_t>(max_stored_table_name)});
                raise_db_error_args(position_, msg_stored_name_too_long,
                                    {tooLong, static_cast<int32_t>(max_stored_table_name)});
            },
            0);
}

bool SqlBatchRunner::readGenerationPrefix() {
    if (lexer_.nextToken() != tok_new) return false;
    if (lexer_.nextToken() != tok_generation) raise(288);
    lexer_.nextToken();
    return true;
}

void SqlBatchRunner::startNewGeneration() {
    if (isRestructuring()) return;
    if (!newGenerationView_) generationViewChanged_ = true;
    manager_->createNewGeneration();
    newGenerationView_ = true;
}

void SqlBatchRunner::checkGenerationAccess(bool withNewGeneration, const core::wstring& table) {
    if (!withNewGeneration && isRestructuring()) raise1(286, table);
}

uint32_t SqlBatchRunner::readInteger(int32_t missingMessage) {
    if (lexer_.nextToken() != tok_number || !lexer_.numberIsPlainInteger()) raise(missingMessage);
    uint32_t value = 0;
    // A length or number above 2^32-1 is refused, never wrapped.
    if (!lexer_.numberValue(value)) raise(348);
    return value;
}

// ---- CREATE -------------------------------------------------------------------------------------

void SqlBatchRunner::executeCreate() {
    const bool withNew = readGenerationPrefix();
    // Refused (286) at the name of its first table, which the message names.
    createOutsideNewGeneration_ = !withNew && isRestructuring();
    struct Checked {
        bool& pending;
        ~Checked() { pending = false; }
    } checked{createOutsideNewGeneration_};
    setStatementMode(1);
    std::vector<core::InterfacePtr<IDBTable>> tables;
    auto addParsed = [&](core::InterfacePtr<DBTable> t) {
        tables.push_back(core::InterfacePtr<IDBTable>(static_cast<IDBTable*>(t.get())));
    };
    if (lexer_.token() == tok_table) {
        addParsed(parseTableDefinition(nullptr));
    } else if (lexer_.token() == tok_lparen) {
        for (;;) {
            if (lexer_.nextToken() != tok_table) raise(120);
            addParsed(parseTableDefinition(nullptr));
            const int32_t separator = lexer_.nextToken();
            if (separator == tok_rparen) break;
            if (separator != tok_comma) raise(123);
        }
    } else {
        raise(119);
    }
    readStatementEnd();
    if (withNew) startNewGeneration();
    createTables(tables);
}

void SqlBatchRunner::abandonNewGeneration(bool viewBefore) {
    generationSwapped(false);
    if (newGenerationView_ != viewBefore) generationViewChanged_ = true;
    newGenerationView_ = viewBefore;
    manager_->removeNewGeneration(position_, engine_);
}

core::InterfacePtr<DBTable> SqlBatchRunner::parseTableDefinition(DBTable* parent) {
    // Nested tables are read recursively: as deep as a statement may nest, no deeper.
    int32_t depth = 0;
    for (const IDBTable* owner = parent; owner != nullptr; owner = owner->parent()) ++depth;
    if (depth >= statement_nesting_limit)
        raise_db_error1(position_, msg_statement_too_complex, statement_nesting_limit);
    if (lexer_.nextToken() != tok_identifier) raise(122);
    const core::wstring name = lexer_.tokenText();
    if (parent == nullptr && createOutsideNewGeneration_) checkGenerationAccess(false, name);
    if (!name.empty() && name[0] == u'#') raise(380);
    auto table = DBTable::create();
    table->setName(name);
    if (parent != nullptr) table->setParent(parent);
    int32_t token = lexer_.nextToken();
    if (token == tok_ref) {
        if (lexer_.nextToken() != tok_number || !lexer_.numberIsPlainInteger()) raise(374);
        uint32_t number = 0;
        if (!lexer_.numberValue(number) || number > INT32_MAX) raise(348);
        table->setTableNumber(static_cast<int32_t>(number));
        token = lexer_.nextToken();
    }
    if (token != tok_lparen) raise(124);
    bool empty = true;
    for (;;) {
        token = lexer_.nextToken();
        if (token == tok_rparen && empty) raise(127);
        empty = false;
        if (token == tok_field) {
            parseFieldDefinition(table.get());
        } else if (token == tok_index) {
            parseIndexDefinition(table.get());
        } else if (token == tok_table) {
            auto nested = parseTableDefinition(table.get());
            switch (table->addNestedTableChecked(nested.get())) {
                case 0: break;
                case -1: {
                    // What is missing is named: the holder's key field.
                    core::wstring holder = table->name();
                    for (const IDBTable* owner = table->parent(); owner != nullptr; owner = owner->parent())
                        holder = owner->name() + u"." + holder;
                    raise_db_error_line(position_, 174, core::format_message(780, {holder, nested->name()}));
                }
                case -2: raise(161);
                default: raise(383);
            }
            lexer_.nextToken();
        } else {
            raise(127);
        }
        // Each item leaves the token after it current.
        if (lexer_.token() == tok_rparen) break;
        if (lexer_.token() != tok_comma) raise(123);
    }
    if (!table->indexFieldsExist()) raise(162);
    return table;
}

void SqlBatchRunner::parseFieldDefinition(DBTable* table) {
    if (lexer_.nextToken() != tok_identifier) raise(128);
    auto field = DBField::create();
    field->init(lexer_.tokenText(), table);
    parseFieldType(field.get(), table);
    if (!table->addFieldChecked(field.get())) raise(163);
}

void SqlBatchRunner::parseFieldType(DBField* field, DBTable* table) {
    int32_t token = lexer_.nextToken();
    if (token == tok_lparen) {
        for (;;) {
            lexer_.nextToken();
            const SqlTypeComponent c = parseTypeComponent(table, true);
            if (!field->addTypeComponent(c)) raise(165);
            if (lexer_.token() == tok_rparen) break;
            if (lexer_.token() != tok_comma) raise(123);
        }
        lexer_.nextToken();
    } else {
        const SqlTypeComponent c = parseTypeComponent(table, false);
        if (!field->addTypeComponent(c)) raise(165);
    }
    // NULL follows a type list too: the schema text writes every type in parentheses.
    if (lexer_.token() == tok_null) {
        if (!field->setNullable()) raise(306);
        lexer_.nextToken();
    }
}

SqlTypeComponent SqlBatchRunner::parseTypeComponent(DBTable* table, bool inList) {
    const int32_t kind = lexer_.token();
    switch (kind) {
        case tok_undefined: lexer_.nextToken(); return SqlTypeComponent(sql_undefined, 0, 0, false, 0, {}, 0);
        case tok_boolean: lexer_.nextToken(); return SqlTypeComponent(sql_boolean, 0, 0, false, 0, {}, 0);
        case tok_datetime_kw: lexer_.nextToken(); return SqlTypeComponent(sql_datetime, 0, 0, false, 0, {}, 0);
        case tok_rowversion:
            if (inList) raise(133);
            lexer_.nextToken();
            return SqlTypeComponent(sql_rowversion, 0, 0, false, 0, {}, 0);
        case tok_numeric: {
            const int32_t next = lexer_.nextToken();
            if (next != tok_lparen) {
                // A bare NUMERIC is NUMERIC(0,0), anywhere in a list.
                if (inList && next != tok_comma && next != tok_rparen) raise(134);
                return SqlTypeComponent(sql_numeric, 0, 0, false, 0, {}, 0);
            }
            const uint32_t precision = readInteger(137);
            uint32_t scale = 0;
            const int32_t separator = lexer_.nextToken();
            if (separator == tok_comma) {
                scale = readInteger(138);
                if (lexer_.nextToken() != tok_rparen) raise(132);
            } else if (separator != tok_rparen) {
                raise(123);
            }
            lexer_.nextToken();
            return SqlTypeComponent(sql_numeric, static_cast<int32_t>(precision), static_cast<int32_t>(scale), false, 0,
                                    {}, 0);
        }
        case tok_string_kw:
        case tok_binary_kw: {
            const bool isString = kind == tok_string_kw;
            uint32_t length = 0;
            if (lexer_.nextToken() == tok_lparen) {
                length = readInteger(139);
                if (lexer_.nextToken() != tok_rparen) raise(132);
                if (length > (isString ? max_string_length : max_binary_length)) raise(367);
                lexer_.nextToken();
            } else if (inList) {
                raise(isString ? 135 : 136);
            }
            bool varying = false;
            if (lexer_.token() == tok_varying) {
                varying = true;
                lexer_.nextToken();
            }
            return SqlTypeComponent(isString ? sql_string : sql_binary, static_cast<int32_t>(length), 0, varying, 0, {},
                                    0);
        }
        case tok_ref: {
            const int32_t next = lexer_.nextToken();
            if (next == tok_any) {
                lexer_.nextToken();
                return SqlTypeComponent(sql_ref, 0, 0, false, 0, {}, ref_any);
            }
            if (next == tok_self && !inList) {
                lexer_.nextToken();
                return SqlTypeComponent(sql_ref, 0, 0, false, 0, table->name(), ref_self);
            }
            if (next != tok_lparen) raise(131);
            if (lexer_.nextToken() != tok_identifier) raise(122);
            core::wstring target = lexer_.tokenText();
            if (lexer_.nextToken() != tok_rparen) raise(132);
            lexer_.nextToken();
            return SqlTypeComponent(sql_ref, 0, 0, false, 0, std::move(target), ref_table);
        }
        default: raise(inList ? 133 : 129);
    }
}

void SqlBatchRunner::parseIndexDefinition(DBTable* table) {
    if (lexer_.nextToken() != tok_identifier) raise(149);
    auto index = DBIndex::create();
    index->init(lexer_.tokenText(), table);
    if (lexer_.nextToken() != tok_lparen) raise(131);
    for (;;) {
        if (lexer_.nextToken() != tok_identifier) raise(153);
        if (!index->addFieldByName(lexer_.tokenText())) raise(170);
        const int32_t separator = lexer_.nextToken();
        if (separator == tok_rparen) break;
        if (separator != tok_comma) raise(145);
    }
    if (lexer_.nextToken() == tok_unique) {
        index->setUnique();
        lexer_.nextToken();
    }
    if (!table->addIndexChecked(index.get())) raise(164);
}

void SqlBatchRunner::createTables(std::vector<core::InterfacePtr<IDBTable>>& tables) {
    if (tables.empty()) return;
    std::lock_guard<std::recursive_mutex> lock(manager_->lock());
    std::vector<std::pair<IDBTable*, core::wstring>> named;
    for (const auto& t : tables) named.emplace_back(t.get(), t->name());
    refuseStorageNameClash(named);
    EngineStructureTarget target(engine_);
    core::wstring place, name;
    if (!isRestructuring()) {
        generationViewChanged_ = true;
        manager_->markCurrentModified();
        auto schema = targetSchema();
        for (const auto& t : tables)
            if (IDBTable* existing = schema->tableByName(t->name())) dropTableNormally(existing);
        if (as_schema(schema)->createTables(&target, tables, 0, {}) == -3) raise(383);
        if (!as_schema(schema)->checkUniqueNames(place, name)) raise_db_error_fmt(position_, 275, name, place);
        return;
    }
    manager_->markNewModified();
    if (newGenerationView_) generationViewChanged_ = true;
    spare_schema_tables(target, manager_);
    auto schema = manager_->newSchema();
    auto current = manager_->currentSchema();
    std::vector<int32_t> numbers;
    for (const auto& t : tables) {
        IDBTable* existing = schema->tableByName(t->name());
        numbers.push_back(existing != nullptr ? existing->tableNumber() : 0);
        if (existing != nullptr) dropInNewGeneration(existing);
    }
    if (as_schema(schema)->createTables(&target, tables, new_generation, numbers) == -3) raise(383);
    if (!as_schema(schema)->checkUniqueNames(place, name)) raise_db_error_fmt(position_, 275, name, place);
    for (const auto& t : tables) markInNewGeneration(t.get(), current->tableByName(t->name()), true);
}

void SqlBatchRunner::markInNewGeneration(IDBTable* table, IDBTable* current, bool created) {
    DBChangeEntry entry;
    entry.hasNew = created;
    entry.hasOld = current != nullptr;
    entry.tableName = table->name();
    entry.tableKind = table->nested();
    manager_->changeList()[tableBaseName(table)] = entry;
    for (const auto& nested : table->tables()) {
        IDBTable* currentNested = current != nullptr ? current->tableByName(nested->name()) : nullptr;
        markInNewGeneration(nested.get(), currentNested, created);
    }
}

// ---- DROP ---------------------------------------------------------------------------------------

void SqlBatchRunner::dropTableNormally(IDBTable* table) {
    EngineStructureTarget target(engine_);
    core::InterfacePtr<IDBTable> keep(table);
    unbind(table, 0);
    manager_->markCurrentModified();
    generationViewChanged_ = true;
    as_schema(targetSchema())->removeTable(&target, table->name(), 0, false);
}

void SqlBatchRunner::dropInNewGeneration(IDBTable* table) {
    EngineStructureTarget target(engine_);
    spare_schema_tables(target, manager_);
    core::InterfacePtr<IDBTable> keep(table);
    auto current = manager_->currentSchema();
    unbind(table, new_generation);
    markInNewGeneration(table, current->tableByName(table->name()), false);
    as_schema(manager_->newSchema())->removeTable(&target, table->name(), new_generation, true);
    manager_->markNewModified();
    if (newGenerationView_) generationViewChanged_ = true;
}

void SqlBatchRunner::executeDrop() {
    droppedOnlyGenerated_ = false;
    const bool withNew = readGenerationPrefix();
    setStatementMode(3);
    std::vector<core::wstring> names;
    bool all = false;
    auto readName = [&] {
        if (lexer_.nextToken() != tok_identifier) raise(148);
        names.push_back(lexer_.tokenText());
    };
    if (lexer_.token() == tok_table) {
        readName();
    } else if (lexer_.token() == tok_lparen) {
        for (;;) {
            if (lexer_.nextToken() != tok_table) raise(144);
            readName();
            const int32_t separator = lexer_.nextToken();
            if (separator == tok_rparen) break;
            if (separator != tok_comma) raise(145);
        }
    } else if (lexer_.token() == tok_all) {
        all = true;
    } else {
        raise(147);
    }
    readStatementEnd();
    if (withNew) startNewGeneration();

    std::lock_guard<std::recursive_mutex> lock(manager_->lock());
    EngineStructureTarget target(engine_);
    if (all) {
        const core::InterfacePtr<IDBSchema> working = workingSchema();
        checkGenerationAccess(withNew, working->tables().empty() ? core::wstring() : working->tables().front()->name());
        if (!isRestructuring()) {
            for (const auto& t : targetSchema()->tables()) unbind(t.get(), 0);
            manager_->markCurrentModified();
            generationViewChanged_ = true;
            as_schema(targetSchema())->removeAllTables(&target, 0);
            return;
        }
        auto schema = manager_->newSchema();
        auto current = manager_->currentSchema();
        for (const auto& t : schema->tables()) {
            unbind(t.get(), new_generation);
            markInNewGeneration(t.get(), current->tableByName(t->name()), false);
        }
        manager_->markNewModified();
        if (newGenerationView_) generationViewChanged_ = true;
        spare_schema_tables(target, manager_);
        as_schema(schema)->removeAllTables(&target, new_generation);
        return;
    }

    auto schema = workingSchema();
    std::vector<core::InterfacePtr<IDBTable>> schemaTables, generated;
    for (const auto& name : names) {
        if (IDBTable* t = schema->tableByName(name)) {
            schemaTables.emplace_back(t);
            continue;
        }
        auto it = generatedTables_.find(name);
        if (it != generatedTables_.end()) generated.push_back(it->second);
    }
    if (!schemaTables.empty()) checkGenerationAccess(withNew, schemaTables.front()->name());
    droppedOnlyGenerated_ = !withNew && schemaTables.empty();
    for (const auto& t : generated) {
        unbind(t.get(), 0);
        dropGeneratedTable(t.get());
        generatedTables_.erase(t->name());
    }
    for (const auto& t : schemaTables) {
        if (isRestructuring()) dropInNewGeneration(t.get());
        else dropTableNormally(t.get());
    }
}

// ---- RENAME -------------------------------------------------------------------------------------

void SqlBatchRunner::executeRename() {
    const bool withNew = readGenerationPrefix();
    setStatementMode(1);
    std::vector<std::pair<core::wstring, core::wstring>> renames;
    auto readPair = [&] {
        if (lexer_.nextToken() != tok_identifier) raise(141);
        core::wstring from = lexer_.tokenText();
        if (lexer_.nextToken() != tok_to) raise(146);
        if (lexer_.nextToken() != tok_identifier) raise(143);
        renames.emplace_back(std::move(from), lexer_.tokenText());
    };
    if (lexer_.token() == tok_table) {
        readPair();
    } else if (lexer_.token() == tok_lparen) {
        for (;;) {
            if (lexer_.nextToken() != tok_table) raise(144);
            readPair();
            const int32_t separator = lexer_.nextToken();
            if (separator == tok_rparen) break;
            if (separator != tok_comma) raise(145);
        }
    } else {
        raise(140);
    }
    readStatementEnd();
    // A new generation cannot follow renamed tables: refused before one is begun.
    if (withNew) raise(289);
    if (isRestructuring()) raise1(286, renames.front().first);

    std::lock_guard<std::recursive_mutex> lock(manager_->lock());
    EngineStructureTarget target(engine_);
    auto schema = workingSchema();
    for (const auto& [from, to] : renames) {
        IDBTable* table = schema->tableByName(from);
        if (table == nullptr) continue;
        core::InterfacePtr<IDBTable> keep(table);
        // Onto a table of that name: 168 below.
        if (!names_equal(from, to) && schema->tableByName(to) == nullptr) refuseStorageNameClash({{table, to}});
        // Nested rows name their owner in a column named after it: a connection that cannot
        // rename columns could not keep them readable.
        if (!names_equal(from, to) && !table->tables().empty() && !core::query_interface<IEngineCatalogue>(engine_))
            raise(168);
        const bool bound = unbind(table, 0);
        manager_->markCurrentModified();
        generationViewChanged_ = true;
        if (!as_schema(schema)->renameTable(&target, from, to, 0)) raise(168);
        // Its indexes are built again under the new name when the hold ends.
        if (bound) rebind(table);
    }
}

}  // namespace korvane

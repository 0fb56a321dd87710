// The database component's dump and restore. A dump is one brace list: the schema in force, then
// the rows of every table as the engine connection's table transfer writes them. A restore checks
// the dumped schema before it changes anything and then works inside one engine transaction, so
// a damaged dump (a bad list, value or name, rows that break an index) leaves the database and the
// structure manager as they were.
#include "database/dump/data_base_dump.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <set>
#include <string>

#include "database/run/statement_component.h"
#include "database/run/statement_side.h"
#include "database/structure/change_list.h"
#include "database/structure/schema_name_check.h"
#include "interfaces/db_structure_manager.h"
#include "platform/core/case_fold.h"
#include "platform/core/wide_rope.h"
#include "schema/database_exception.h"
#include "schema/db_error_raise.h"
#include "schema/db_field.h"
#include "schema/db_schema.h"
#include "schema/name_fold.h"
#include "schema/physical_structure.h"
#include "schema/schema_text.h"

namespace korvane {

namespace {

constexpr int32_t msg_dropped_in_new_generation = 287;
constexpr int32_t msg_not_allowed_in_mode = 487;
// Options of the table transfers of a database dump (strings keep their blanks).
constexpr int32_t table_transfer_options = 1;

constexpr const char16_t* dump_schema_object = u"DBSchema";

void collect_deep(const IDBTable* table, const core::wstring& path, const IDBTable* top,
                  std::vector<DumpedTable>& out) {
    for (const auto& nested : table->tables()) {
        const core::wstring nestedPath = physical_path(path, nested.get());
        out.push_back(DumpedTable{nested.get(), nestedPath, top, true});
        collect_deep(nested.get(), nestedPath, top, out);
    }
}

// The physical names of the tables of the schema, every level, as CREATE made them.
std::vector<core::wstring> physical_names(const IDBSchema* schema) {
    std::vector<core::wstring> names;
    if (schema == nullptr) return names;
    for (const DumpedTable& entry : dumpOrder(schema)) names.push_back(entry.physicalPath);
    return names;
}

// The tables that references of the schema name but that it does not hold (dropped while they
// were referred to), each once, in the order first met.
void collect_gone_targets(const IDBSchema* schema, const IDBTable* table, std::vector<core::wstring>& out, int depth) {
    assert(depth < 64);
    for (const auto& field : table->fields())
        for (const auto& c : field->type()) {
            if (c.kind != sql_ref || (c.refKind != ref_dangling && c.refKind != ref_table)) continue;
            if (c.refTable.empty() || schema->tableByName(c.refTable) != nullptr) continue;
            if (std::none_of(out.begin(), out.end(),
                             [&](const core::wstring& name) { return names_equal(name, c.refTable); }))
                out.push_back(c.refTable);
        }
    for (const auto& nested : table->tables()) collect_gone_targets(schema, nested.get(), out, depth + 1);
}

// The names under which the gone tables stand in while the dumped schema is made, one for each:
// a gone table's own name may be the stored name of a dumped table ("Goods_Lines" is stored as
// the nested table "Goods.Lines" is), so each stand-in takes a name whose stored names, and its
// generation copies', meet none of the dumped tables'.
std::vector<core::wstring> stand_in_names(const IDBSchema* schema, size_t count) {
    const char16_t* const endings[] = {u"", u"NG", u"OG"};
    std::set<core::wstring, core::NoCaseLess> taken;
    for (const DumpedTable& entry : dumpOrder(schema))
        for (const char16_t* ending : endings) taken.insert(entry.physicalPath + ending);
    std::vector<core::wstring> names;
    for (int32_t number = 1; names.size() < count; ++number) {
        const core::wstring name = u"GoneTable" + core::ascii_to_wide(std::to_string(number));
        if (std::none_of(std::begin(endings), std::end(endings),
                         [&](const char16_t* ending) { return taken.count(u"_" + name + ending) != 0; }))
            names.push_back(name);
    }
    return names;
}

// Points every reference of `table` and its nested tables to `from[i]` at `to[i]` instead.
void retarget_references(IDBTable* table, const std::vector<core::wstring>& from, const std::vector<core::wstring>& to,
                         int depth) {
    assert(depth < 64 && from.size() == to.size());
    for (const auto& field : table->fields())
        for (SqlTypeComponent& c : DBField::from(field.get())->mutableType()) {
            if (c.kind != sql_ref || (c.refKind != ref_dangling && c.refKind != ref_table)) continue;
            for (size_t i = 0; i < from.size(); ++i)
                if (names_equal(c.refTable, from[i])) {
                    c.refTable = to[i];
                    break;
                }
        }
    for (const auto& nested : table->tables()) retarget_references(nested.get(), from, to, depth + 1);
}

// The CREATE of the stand-ins, each with the lowest number that the dumped tables leave free (a
// gone table's own number was freed when it was dropped), and their DROP: between the two the
// dumped schema's CREATE finds the tables its references name, and the DROP leaves the references
// to a table that is gone.
void stand_in_texts(const IDBSchema* schema, const std::vector<core::wstring>& standIns, core::wstring& create,
                    core::wstring& drop) {
    std::set<int32_t> used;
    for (const auto& top : schema->tables()) used.insert(top->tableNumber());
    int32_t number = 0;
    for (const core::wstring& name : standIns) {
        do ++number;
        while (used.count(number) != 0);
        create += create.empty() ? u"CREATE (" : u", ";
        create += u"TABLE " + name + u" REF " + core::ascii_to_wide(std::to_string(number)) + u" (FIELD ID REF SELF)";
        drop += drop.empty() ? u"DROP (" : u", ";
        drop += u"TABLE " + name;
    }
    create += u")";
    drop += u")";
}

}  // namespace

std::vector<DumpedTable> dumpOrder(const IDBSchema* schema) {
    assert(schema != nullptr);
    std::vector<DumpedTable> order;
    for (const auto& top : schema->tables()) {
        const core::wstring path = physical_path(u"", top.get());
        order.push_back(DumpedTable{top.get(), path, top.get(), false});
        for (const auto& nested : top->tables())
            order.push_back(DumpedTable{nested.get(), physical_path(path, nested.get()), top.get(), false});
    }
    for (const auto& top : schema->tables()) {
        const core::wstring path = physical_path(u"", top.get());
        for (const auto& nested : top->tables())
            collect_deep(nested.get(), physical_path(path, nested.get()), top.get(), order);
    }
    return order;
}

std::vector<int32_t> columnTypeCodes(const IDBTable* table) {
    assert(table != nullptr);
    std::vector<int32_t> codes;
    if (table->nested()) {
        codes.push_back(cell_guid);
        codes.push_back(cell_bytes4k);
    }
    for (const auto& field : table->fields()) {
        if (DBField::from(field.get())->hasTypeColumn()) codes.push_back(cell_type_code);
        for (const SqlTypeComponent& c : field->type()) {
            if (c.kind >= sql_boolean && c.kind <= sql_rowversion) {
                codes.push_back(c.kind);
            } else if (c.kind == sql_ref) {
                if (c.isAnyRef()) codes.push_back(cell_bytes4a);
                codes.push_back(cell_guid);
            }
        }
    }
    return codes;
}

void DataBaseDump::save(core::IOutPersistenceStorage* storage) {
    if (storage == nullptr) throw DataBaseException(db_error_internal, u"no storage to dump into");
    IEngineConnection* engine = component_.engine();
    if (engine == nullptr) throw DataBaseException(db_error_internal, u"no engine connection is attached");
    side_.attachSchemaService();
    core::InterfacePtr<IDBSchema> schema = side_.currentSchema();
    if (!schema) throw DataBaseException(db_error_internal, u"the database has no schema service");

    // While the component sees a restructuring's new generation, a table that has its own copy
    // there is dumped from that copy (the whole table with its nested tables).
    IDBStructureManager* manager = side_.structureManager();
    const bool newView = manager != nullptr && side_.newGenerationView() && manager->storedNewSchema() != nullptr;
    auto suffixOf = [&](const IDBTable* top) -> core::wstring {
        if (!newView) return {};
        std::lock_guard<std::recursive_mutex> hold(manager->lock());
        const DBChangeMap& changes = manager->changeList();
        auto it = changes.find(physical_path(u"", top));
        if (it == changes.end()) return {};
        if (!it->second.hasNew)
            raise_db_error1(component_.statementPosition(), msg_dropped_in_new_generation, top->name());
        return u"NG";
    };

    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    DBSchema::from(schema.get())->save(storage);
    for (const DumpedTable& entry : dumpOrder(schema.get()))
        engine->saveTableData(entry.physicalPath + suffixOf(entry.topLevel), columnTypeCodes(entry.table),
                              table_transfer_options, storage);
    out.putEndOfList();
}

void DataBaseDump::bindWithNested(IDBTable* table) {
    side_.bindTableStructure(table);
    for (const auto& nested : table->tables()) bindWithNested(nested.get());
}

void DataBaseDump::load(core::IInPersistenceStorage* storage) {
    if (storage == nullptr) throw DataBaseException(db_error_internal, u"no storage to restore from");
    IEngineConnection* engine = component_.engine();
    if (engine == nullptr) throw DataBaseException(db_error_internal, u"no engine connection is attached");
    component_.checkNotBroken();
    IDBStructureManager* manager = side_.structureManager();
    if (manager == nullptr) throw DataBaseException(db_error_internal, u"the database has no schema service");
    side_.attachSchemaService();
    // A restructuring's generations would be left without their schemas.
    if (manager->mode() != generation_normal || manager->storedNewSchema() != nullptr)
        raise_db_error(component_.statementPosition(), msg_not_allowed_in_mode);

    // Nothing changes until the schema has been read and its names checked.
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    core::InterfacePtr<DBSchema> dumped = DBSchema::create();
    dumped->load(storage);
    checkSchemaNames(dumped.get(), component_.statementPosition());
    const std::vector<DumpedTable> order = dumpOrder(dumped.get());
    std::vector<core::wstring> gone;
    for (const auto& top : dumped->tables()) collect_gone_targets(dumped.get(), top.get(), gone, 0);
    // The dumped schema is made with its references to gone tables pointed at the stand-ins; once
    // the stand-ins are dropped they point back at the gone tables' own names.
    const std::vector<core::wstring> standIns = stand_in_names(dumped.get(), gone.size());
    for (const auto& top : dumped->tables()) retarget_references(top.get(), gone, standIns, 0);
    const core::wstring text = writeSchemaText(dumped.get(), SchemaTextForm::runnable);
    core::wstring createStandIns, dropStandIns;
    if (!gone.empty()) stand_in_texts(dumped.get(), standIns, createStandIns, dropStandIns);

    core::InterfacePtr<IDBSchema> previous = manager->storedSchema();
    engine->beginTransaction();
    try {
        // The tables of the schema in force go first, then any stray table of a dumped name.
        for (const core::wstring& name : physical_names(previous.get()))
            if (engine->tableExists(name)) engine->dropTable(name);
        for (const DumpedTable& entry : order)
            if (engine->tableExists(entry.physicalPath)) engine->dropTable(entry.physicalPath);
        for (const core::wstring& name : standIns)
            if (engine->tableExists(u"_" + name)) engine->dropTable(u"_" + name);

        core::InterfacePtr<DBSchema> empty = DBSchema::create();
        engine->writeStoredObject(dump_schema_object, empty.get());
        manager->reset(empty.get());
        if (!text.empty()) {
            // CREATE makes every table and index and stores the schema when the batch ends.
            core::InterfacePtr<IRecordReader> ignored;
            if (!gone.empty()) component_.executeRope(ignored, core::WideRope(createStandIns));
            component_.executeRope(ignored, core::WideRope(text));
            if (!gone.empty()) {
                component_.executeRope(ignored, core::WideRope(dropStandIns));
                core::InterfacePtr<IDBSchema> made = manager->currentSchema();
                assert(made);
                for (const auto& top : made->tables()) retarget_references(top.get(), standIns, gone, 0);
                engine->writeStoredObject(dump_schema_object, DBSchema::from(made.get()));
                manager->reset(made.get());
            }
        }
        // The tables go into the table map while their rows are loaded: their indexes are built
        // once, when the map is released, and a unique index that the rows break fails the
        // restore before it is committed.
        core::InterfacePtr<IDBSchema> restored = manager->currentSchema();
        if (restored)
            for (const auto& top : restored->tables()) bindWithNested(top.get());
        for (const DumpedTable& entry : order) {
            // A writer that left out the deeper tables ends its list before them.
            if (entry.deep && !in.hasMoreItems()) break;
            engine->loadTableData(storage, table_transfer_options, columnTypeCodes(entry.table), entry.physicalPath);
        }
        side_.releaseTableMap();
        in.getEndOfList();
        if (!engine->commitTransaction())
            throw DataBaseException(db_error_internal, u"the restored database could not be committed");
    } catch (...) {
        try {
            engine->rollbackTransaction();
        } catch (const core::Exception&) {
            // The restore's own failure is the one to report.
        }
        try {
            manager->reset(previous.get());
        } catch (const core::Exception&) {
        }
        // The indexes were never dropped outside the rolled-back transaction.
        side_.discardTableMap();
        throw;
    }
    component_.setSchemaChanged();
}

}  // namespace korvane

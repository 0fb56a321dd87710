// The keyed insert of subordinate-table rows: the rows that an INSERT inside an UPDATE collected
// for a nested table, copied once for every changed record, each copy owned by that record and
// numbered after the lines it has.
#include <algorithm>

#include "database/data_base_impl.h"
#include "database/sql_record_writer.h"
#include "database/sql_record_writer_row.h"

namespace korvane {

namespace {
bool owner_of(IRecordReader& keys, uint8_t (&owner)[16]) {
    core::GUID id;
    if (keys.getGuid(0, id)) {
        std::memcpy(owner, &id, 16);
        return true;
    }
    TableRecordRef ref;
    if (keys.getReference(0, ref)) {
        std::memcpy(owner, ref.recordId, 16);
        return true;
    }
    return false;
}
}  // namespace

void SqlRecordWriter::writeKeyedColumnValue(const SqlWriteColumn& entry, RowSource& source,
                                            IRecordWriter& out) {
    switch (entry.entryKind) {
        case write_line_number: {
            const int32_t number =
                nextLineNumber(source.table->table.get(), *source.physicalName, source.owner, 1);
            const uint32_t value = static_cast<uint32_t>(number);
            const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24),
                                      static_cast<uint8_t>(value >> 16),
                                      static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
            out.putBytes4K(bytes);
            return;
        }
        case write_row_version:
        case write_filled_numeric:
            return;
        default:
            // Owner, generated ids, empty values and the values of the collected row.
            writeColumnValue(entry, source, out);
            return;
    }
}

int32_t SqlRecordWriter::buildKeyedStatement(IDBTable* nested, IRecordReader& keys,
                                             IRecordReader& rows, bool noLockHint,
                                             const KeyedRowsSink* sink) {
    IEngineConnection* engine = component_.engine();
    if (engine == nullptr)
        throw DataBaseException(db_error_internal, u"no engine connection is attached");
    (void)noLockHint;  // the file engine has no lock hints
    schema_ = runner_.currentSchema();
    knownTable_ = 0;
    struct SchemaRelease {
        core::InterfacePtr<IDBSchema>& schema;
        ~SchemaRelease() { schema = nullptr; }
    } release{schema_};

    SqlWritePlan plan;
    plan.addTables(nested);
    // The collected rows are named after the nested table's columns; a field they do not name
    // gets its empty value or NULL.
    matchColumnsByName(rows, plan);
    for (auto& planned : plan.tables())
        if (!planned->included && planned->isWritten())
            throw DataBaseException(db_error_internal,
                                    u"rows of " + planned->table->name() +
                                        u" cannot be added to every record of " + nested->name());
    planStorageColumns(plan, 0, true);
    LineNumberWrite write(*this);

    SqlWritePlanTable& planned = plan.target();
    const core::wstring name = physicalName(nested);
    std::vector<core::wstring> names;
    for (const SqlWriteColumn& entry : planned.entries)
        if (entry.entryKind != write_row_version && entry.entryKind != write_filled_numeric)
            names.push_back(entry.columnName);
    core::InterfacePtr<RecordBuffer> buffer = RecordBuffer::create();
    buffer->begin(names);

    RowSource source;
    source.plan = &plan;
    source.table = &planned;
    source.physicalName = &name;
    source.first = false;
    source.fastCopy = dynamic_cast<RecordBuffer*>(&rows) != nullptr;
    source.reader = &rows;
    keys.reset();
    while (keys.next()) {
        if (!owner_of(keys, source.owner))
            std::fill(std::begin(source.owner), std::end(source.owner), uint8_t{0});
        rows.reset();
        while (rows.next()) {
            for (const SqlWriteColumn& entry : planned.entries)
                writeKeyedColumnValue(entry, source, *buffer);
            buffer->endRow();
        }
    }
    rows.reset();
    keys.reset();

    if (component_.exclusiveDepth() > 0) bindTableStructure(nested);
    if (sink != nullptr) return (*sink)(name, buffer.get());
    engine->insertRows(name, buffer.get());
    return 0;
}

}  // namespace korvane

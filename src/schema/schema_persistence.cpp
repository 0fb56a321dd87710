// The brace-list form of the physical schema, the form in which an infobase keeps its schema as the
// engine's object "DBSchema", and by which a schema is copied.
#include <cassert>

#include "platform/core/exception_object.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/persistence_storage.h"
#include "schema/database_exception.h"
#include "schema/db_schema.h"
#include "schema/kind_letters.h"

namespace korvane {

namespace {
constexpr uint32_t varying_bit = 0x80000000u;
// Nested tables are read by recursion; hostile text must not exhaust the stack.
constexpr int max_nesting = 64;

// Opens a list whose first item is a count that loaders do not trust: items are read while another
// follows.
void begin_counted_list(core::ListInStream& in) {
    // Leaves the list open: the caller reads the items and then closes it with getEndOfList.
    in.getBeginOfList();
    // Read only to move past it; the value is dropped, so a wrong count in the text does no harm.
    in.getUnsigned();
}

// Narrowed to unsigned, the type that begin_counted_list reads back.
void put_count(core::ListOutStream& out, size_t count) { out.put(static_cast<unsigned>(count)); }
}  // namespace

// ---- field ----

void DBField::saveTo(core::ListOutStream& out) const {
    // Writes the name, the nullable flag and a counted list of type alternatives, each a list of
    // letter, length, scale, reference table and reference kind. loadFrom reads by position, so
    // both must change together. The self-reference flag is not written; loading derives it again.
    out.putBeginOfList();
    out.put(name_);
    out.put(nullable_);
    out.putBeginOfList();
    put_count(out, type_.size());
    for (const SqlTypeComponent& c : type_) {
        out.putBeginOfList();
        core::wstring letter;
        typeKindLetter(c.kind, letter);
        out.put(letter);
        // Length and varying flag share one number, the flag in the top bit: a varying length of
        // 10 is stored as 0x8000000A, a fixed one as 10.
        out.put(static_cast<unsigned>(c.length) | (c.varying ? varying_bit : 0u));
        out.put(static_cast<unsigned>(c.scale));
        out.put(c.refTable);
        out.put(static_cast<long>(c.refKind));
        out.putEndOfList();
    }
    out.putEndOfList();
    out.putEndOfList();
}

// Replaces the type and the self-reference flag of the field, so it can also be used on a field
// that already has content.
void DBField::loadFrom(core::ListInStream& in) {
    in.getBeginOfList();
    name_ = in.getString();
    nullable_ = in.getBool();
    type_.clear();
    isSelfRef_ = false;
    // The flag follows the last component read: the stored form is taken as it is.
    bool lastReadSelf = false;
    begin_counted_list(in);
    while (in.hasMoreItems()) {
        in.getBeginOfList();
        const int32_t kind = typeKindFromLetter(in.getString());
        const uint32_t lengthAndVarying = in.getUnsigned();
        const int32_t scale = static_cast<int32_t>(in.getUnsigned());
        core::wstring refTable = in.getString();
        const int32_t refKind = static_cast<int32_t>(in.getLong());
        // A type alternative has exactly these five items.
        if (in.hasMoreItems())
            throw core::ListStreamException(u"a type alternative has more than five items", in.position());
        in.getEndOfList();
        // Splits the shared number again: 0x8000000A gives length 10 and varying true.
        const SqlTypeComponent component(kind, static_cast<int32_t>(lengthAndVarying & ~varying_bit), scale,
                                         (lengthAndVarying & varying_bit) != 0, 0, std::move(refTable), refKind);
        lastReadSelf = component.isSelfRef();
        insertTypeComponent(component);
    }
    // Set after the loop, so it overrides whatever the insertions left in the flag. A self
    // reference followed by an ordinary alternative ends as false.
    isSelfRef_ = lastReadSelf;
    in.getEndOfList();
    in.getEndOfList();
}

// ---- index ----

void DBIndex::saveTo(core::ListOutStream& out) const {
    // Fields are stored by name only; their definitions belong to the table, which writes them
    // before its indexes.
    out.putBeginOfList();
    out.put(name_);
    out.put(unique_);
    out.putBeginOfList();
    put_count(out, fields_.size());
    for (const auto& field : fields_) out.put(field->name());
    out.putEndOfList();
    out.putEndOfList();
}

// The owner must be set and its fields loaded beforehand, because each stored name is looked up
// there.
void DBIndex::loadFrom(core::ListInStream& in) {
    assert(owner_ != nullptr);
    in.getBeginOfList();
    name_ = in.getString();
    unique_ = in.getBool();
    begin_counted_list(in);
    while (in.hasMoreItems()) {
        // Taken before the name is read, so that the error points at the name and not behind it.
        const int64_t at = in.position();
        const core::wstring fieldName = in.getString();
        // The assert is gone in a build with NDEBUG; a missing owner then ends in the same
        // exception as an unknown field.
        IDBField* field = owner_ != nullptr ? owner_->fieldByName(fieldName) : nullptr;
        if (field == nullptr) throw core::ListStreamException(u"an index names a field its table does not have", at);
        addField(field);
    }
    in.getEndOfList();
    in.getEndOfList();
}

// ---- table ----

void DBTable::saveTo(core::ListOutStream& out) const {
    // Writes name, nesting letter, table number and parent name, then three counted lists: fields,
    // nested tables, indexes. Fields have to precede indexes, since loading an index looks its
    // fields up in the table.
    out.putBeginOfList();
    out.put(name_);
    out.put(nested_ == 1 ? u"I" : u"N");
    out.put(static_cast<unsigned>(tableNumber_));
    out.put(parentName_);
    out.putBeginOfList();
    put_count(out, fields_.size());
    for (const auto& field : fields_) DBField::from(field.get())->saveTo(out);
    out.putEndOfList();
    out.putBeginOfList();
    put_count(out, tables_.size());
    for (const auto& table : tables_) DBTable::from(table.get())->saveTo(out);
    out.putEndOfList();
    out.putBeginOfList();
    put_count(out, indexes_.size());
    for (const auto& index : indexes_) DBIndex::from(index.get())->saveTo(out);
    out.putEndOfList();
    out.putEndOfList();
}

// Reads in the order saveTo writes. The depth grows by one with each level of nesting: a table at
// depth 63 is still read, while a table nested in it is refused before any of its items is taken.
void DBTable::loadFrom(core::ListInStream& in, int depth) {
    if (depth >= max_nesting) throw core::ListStreamException(u"tables nested too deeply", in.position());
    in.getBeginOfList();
    name_ = in.getString();
    const core::wstring code = in.getString();
    nested_ = !code.empty() && code[0] == u'I' ? 1 : 0;
    tableNumber_ = static_cast<int32_t>(in.getUnsigned());
    parentName_ = in.getString();

    begin_counted_list(in);
    while (in.hasMoreItems()) {
        auto field = DBField::create();
        field->setOwner(this);
        field->loadFrom(in);
        addField(field.get());
    }
    in.getEndOfList();
    // Runs once all fields are in, and before nested tables and indexes are read.
    setColumnPositions();

    begin_counted_list(in);
    while (in.hasMoreItems()) {
        auto table = DBTable::create();
        // The nested table is read completely before it is added, so addTable already sees its
        // name.
        table->loadFrom(in, depth + 1);
        addTable(table.get());
    }
    in.getEndOfList();

    begin_counted_list(in);
    while (in.hasMoreItems()) {
        auto index = DBIndex::create();
        // Must precede loadFrom, which resolves the field names through the owner.
        index->setOwner(this);
        index->loadFrom(in);
        addIndex(index.get());
    }
    in.getEndOfList();
    in.getEndOfList();
    // The link to the parent is a plain pointer that the text does not hold; only the parent's
    // name is stored. It is therefore set again after each load.
    for (const auto& table : tables_) DBTable::from(table.get())->parent_ = this;
}

// ---- schema ----

void DBSchema::saveTo(core::ListOutStream& out) const {
    // Writes the last table number first and then the counted list of top-level tables; each table
    // writes its own nested ones.
    out.putBeginOfList();
    out.put(static_cast<unsigned>(lastTableNumber_));
    out.putBeginOfList();
    put_count(out, tables_.size());
    for (const auto& table : tables_) DBTable::from(table.get())->saveTo(out);
    out.putEndOfList();
    out.putEndOfList();
}

// Drops the present tables before reading, so a load that throws does not bring the old content
// back. References are checked only after every table is in, which lets a table refer to one that
// comes later in the text.
void DBSchema::loadFrom(core::ListInStream& in, bool checkRefs) {
    removeAllTables(nullptr, 0);
    in.getBeginOfList();
    lastTableNumber_ = static_cast<int32_t>(in.getUnsigned());
    begin_counted_list(in);
    while (in.hasMoreItems()) {
        auto table = DBTable::create();
        table->loadFrom(in);
        addTable(table.get());  // a second table of a name is dropped
    }
    in.getEndOfList();
    in.getEndOfList();
    for (const auto& table : tables_) {
        try {
            if (checkRefs) checkReferences(table.get(), true);
        } catch (const DataBaseException& e) {
            // Turns a failed reference check into the exception type that malformed text also
            // raises. The whole text has been read by then, so there is no position to give; the
            // database error travels along as an object.
            throw core::ListStreamException(e.detail(), core::ListStreamException::no_position,
                                            core::make_exception_object(e));
        }
        DBTable::from(table.get())->clearParent();
    }
}

void DBSchema::save(core::IOutPersistenceStorage* storage) {
    if (storage == nullptr) throw core::Exception(u"schema: no storage to save into");
    saveTo(storage->stream());
}

void DBSchema::load(core::IInPersistenceStorage* storage) {
    if (storage == nullptr) throw core::Exception(u"schema: no storage to load from");
    loadFrom(storage->stream());
}

// Copies by writing the schema to text and reading it into a new object, so the two share no
// tables. The reference check is off, and a schema with unresolved references can be copied too.
// State that the text does not hold is lost unless loading derives it again.
core::InterfacePtr<DBSchema> DBSchema::copy() const {
    core::ListOutStream out;
    saveTo(out);
    core::ListInStream in(out.text());
    auto copied = DBSchema::create();
    copied->loadFrom(in, false);
    return copied;
}

// The detached reference passes to the caller, who has to release it. A null out is refused before
// any copying is done.
core::HRESULT DBSchema::clone(core::IUnknown** out) {
    if (out == nullptr) return core::E_POINTER;
    *out = static_cast<IDBSchema*>(copy().detach());
    return core::S_OK;
}

}  // namespace korvane

// The restructuring's field rules: whether a field needs conversion, the default value of a new
// field, the conversion of old values to the new type, the rebuilding of tabular rows, and the
// comparison of two stored values.
#include <cassert>
#include <cstring>

#include "globalctx/literal_formatter.h"
#include "globalctx/service_accessors.h"
#include "platform/core/binary_data.h"
#include "platform/core/date.h"
#include "platform/core/exception.h"
#include "platform/core/messages.h"
#include "platform/core/numeric.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_ids.h"
#include "platform/core/typed_value.h"
#include "schema/db_stru_exception.h"
#include "schema/restructurer.h"

namespace korvane {

namespace {
// Only this much of the stored empty binary value is kept.
constexpr uint64_t max_default_binary = 512;
constexpr unsigned msg_tabular_comparisons = 311;  // part name, comparisons, attributes
constexpr unsigned msg_no_record_set = 5041;
constexpr unsigned msg_new_field_without_record = 5045;  // field name

// Whether a layout keeps a value of the cell kind as it is: bytes of every form in a binary
// field, the undefined value in a composite one.
bool keeps_as_is(const FieldTypeLayout& l, int32_t valueKind) {
    switch (valueKind) {
        case cell_binary:
        case cell_binary_data:
        case cell_stream:
        case cell_guid: return l.binary != 0;
        case cell_undefined: return l.composite != 0;
        default: return false;
    }
}

bool holds(const std::vector<core::GUID>& ids, const core::GUID& id) {
    for (const auto& candidate : ids)
        if (same_guid_bytes(candidate, id)) return true;
    return false;
}

// The type domain of the layout's primitive types.
core::TypeDomainPattern primitive_domain(const FieldTypeLayout& l) {
    // A layout without primitive types gives an empty domain, so the callers test hasPrimitive()
    // first.
    core::TypeDomainPattern domain;
    if (l.boolean) domain.add(core::type_id_boolean);
    if (l.string) {
        domain.add(core::type_id_string);
        // A length of 0 makes the string variable whatever the flag says; a length of 10 with the
        // flag at 0 makes it fixed.
        const bool variable = l.length == 0 || l.variable != 0;
        domain.setStringQualifiers({static_cast<uint32_t>(l.length), variable});
    }
    if (l.date) {
        domain.add(core::type_id_date);
        domain.setDateQualifiers(core::DateQualifiers(l.dateParts));
    }
    if (l.numeric) {
        domain.add(core::type_id_number);
        domain.setNumericQualifiers({static_cast<uint32_t>(l.digits), static_cast<uint32_t>(l.scale), false});
    }
    return domain;
}

// Writes a primitive value by its kind; false for a value of another kind.
bool write_primitive(IRecordWriter* writer, const core::Value& value) {
    // Writes one cell when it returns true and none when it returns false, so the caller can put a
    // default in the same column without shifting the row.
    switch (value.typeCode()) {
        case core::Type::Boolean: writer->putBoolean(*value.getBoolean()); return true;
        case core::Type::Number: writer->putNumeric(*value.getNumeric()); return true;
        case core::Type::String: {
            const core::wstring text = *value.getString();
            writer->putString(text);
            return true;
        }
        case core::Type::Date: writer->putDateTime(*value.getDate()); return true;
        default: return false;
    }
}

// The old value of a primitive column as a platform value (Undefined when it cannot be read).
core::Value read_primitive(IRecordReader* reader, int32_t column, int32_t kind) {
    // A getter that fails gives Undefined rather than an error, and convertValue then lets the
    // conversion to the new type decide what becomes of it.
    switch (kind) {
        case cell_boolean: {
            bool b = false;
            return reader->getBoolean(column, b) ? core::Value(b) : core::Value();
        }
        case cell_numeric: {
            core::Numeric n;
            return reader->getNumeric(column, n) ? core::Value(n) : core::Value();
        }
        case cell_datetime: {
            core::Date d;
            return reader->getDateTime(column, d) ? core::Value(d) : core::Value();
        }
        case cell_string: {
            core::wstring s;
            return reader->getString(column, s) ? core::Value(s) : core::Value();
        }
        default: return {};
    }
}

// The record id's bytes in value-id order: bytes 15 down to 8, then bytes 0 to 7.
core::GUID value_id_of(const TableRecordRef& ref) {
    uint8_t bytes[16];
    // For record id bytes 00 01 .. 0F this gives 0F 0E .. 08 followed by 00 01 .. 07. convertValue
    // needs this order to look a reference up among the removed ids.
    for (int i = 0; i < 8; ++i) bytes[i] = ref.recordId[15 - i];
    std::memcpy(bytes + 8, ref.recordId, 8);
    core::GUID id;
    std::memcpy(&id, bytes, sizeof id);
    return id;
}
}  // namespace

// Compares the layouts the two models give for the field and returns whether its stored values
// must be converted. For an existing field out may be null when the answer alone is wanted.
bool Restructurer::compareField(IMDObject* newItem, IMDObject* oldItem, FieldComparison* out) {
    assert(newItem != nullptr);
    if (oldItem == nullptr) {
        // Without an old item the caller must give the record to fill.
        if (out == nullptr) stop(core::format_message(msg_new_field_without_record, {newItem->name()}));
        // isNew is what marks a field without an old counterpart; changed is left as the caller
        // had it.
        out->isNew = 1;
        out->layout = newModel_.layout(md_type_of(newItem));
        return true;
    }
    FieldTypeLayout l = newModel_.layout(md_type_of(newItem));
    const FieldTypeLayout m = oldModel_.layout(md_type_of(oldItem));
    bool changed = false;
    if (l.boolean != m.boolean) changed = true;
    // Digits and scale count only when both layouts have numbers. Any difference is a change, so
    // going from 10 digits to 12 needs conversion just as going from 12 to 10 does. Strings follow
    // the same rule with their length and variable flag.
    if (l.numeric != m.numeric || (l.numeric && (l.digits != m.digits || l.scale != m.scale))) changed = true;
    if (l.string != m.string || (l.string && (l.length != m.length || l.variable != m.variable))) changed = true;
    if (l.date != m.date) {
        changed = true;
    } else if (l.date) {
        // Losing a part of the date needs conversion; gaining one does not.
        if ((m.dateParts & 1) && !(l.dateParts & 1)) changed = true;
        // Old parts 3 and new parts 1 lose bit 2 and count as a change; old parts 1 and new parts
        // 3 do not.
        if ((m.dateParts & 2) && !(l.dateParts & 2)) changed = true;
    }
    if (l.binary != m.binary) changed = true;
    // For a single reference the first type of each layout is compared. An empty type list on
    // either side is not taken as a change.
    if (l.singleReference != m.singleReference) {
        changed = true;
    } else if (l.singleReference && !l.referenceTypes.empty() && !m.referenceTypes.empty() &&
               !same_guid_bytes(l.referenceTypes[0], m.referenceTypes[0])) {
        changed = true;
    }
    if (l.anyReference != m.anyReference) {
        changed = true;
    } else if (l.anyReference) {
        // Types the old field allowed must still be allowed; added ones do not matter. With old
        // types A and B and new types A and C, the loss of B is the change.
        for (const auto& id : m.referenceTypes)
            if (!holds(l.referenceTypes, id)) changed = true;
    }
    // A field of the same type still needs work when it can refer to a table with removed values,
    // since convertValue replaces references to those, or when its indexing differs between the
    // models. Both models are asked under the new item's id.
    if (!changed) {
        for (const auto& id : l.referenceTypes)
            for (const auto& entry : removedValues_)
                if (same_guid_bytes(entry.tableId, id)) changed = true;
        const core::GUID id = newItem->id();
        if (newModel_.isIndexedAttribute(id) != oldModel_.isIndexedAttribute(id)) changed = true;
    }
    if (out != nullptr) {
        out->changed = changed ? 1 : 0;
        // The layout is moved out, so this has to stay after the last use of l.
        out->layout = std::move(l);
    }
    return changed;
}

// Compares the children of one class and their attributes. out gets one row per new child and, in
// it, one entry per new attribute, both in the new object's order; convertTabularRows relies on
// that order. The loops go on after the first change so that the remaining entries are filled too.
bool Restructurer::compareChildren(IMDObject* newObject, IMDObject* oldObject, const core::GUID& classId,
                                   std::vector<std::vector<FieldComparison>>& out) {
    bool changed = false;
    const int32_t count = newObject->childCount(classId);
    out.resize(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        core::InterfacePtr<IMDObject> a(newObject->child(classId, i));
        if (!a) continue;
        // Children are matched by id, not by position or name, so a moved or renamed child still
        // finds its old counterpart. Without an old object each child counts as new.
        core::InterfacePtr<IMDObject> b(oldObject != nullptr ? oldObject->findChild(classId, a->id()) : nullptr);
        if (!b) {
            // A new child: changed; its row of comparisons is left as it was.
            changed = true;
            continue;
        }
        const int32_t attributes = a->childCount(CLSID_MDAttribute);
        auto& row = out[static_cast<size_t>(i)];
        // The row is sized before the attributes are compared, so an attribute that cannot be
        // obtained keeps a default entry and the later ones keep their index.
        row.assign(static_cast<size_t>(std::max(attributes, 0)), FieldComparison{});
        for (int32_t j = 0; j < attributes; ++j) {
            core::InterfacePtr<IMDObject> x(a->child(CLSID_MDAttribute, j));
            if (!x) continue;
            core::InterfacePtr<IMDObject> y(b->findChild(CLSID_MDAttribute, x->id()));
            // For an attribute that is new y is null, and compareField then marks the entry as new
            // and returns true.
            if (compareField(x.get(), y.get(), &row[static_cast<size_t>(j)])) {
                changed = true;
                continue;
            }
            core::InterfacePtr<IAttributeObject> xi, yi;
            x->queryInterface(IAttributeObject::iid, xi.putVoid());
            if (y) y->queryInterface(IAttributeObject::iid, yi.putVoid());
            // Reached when the layouts agree. An attribute without the interface counts as having
            // indexing 0.
            if ((xi ? xi->indexing() : 0) != (yi ? yi->indexing() : 0)) changed = true;
        }
        // The loop above goes over new attributes, so attributes that exist only in the old child
        // are looked for separately; a dropped one is a change without an entry in the row.
        const int32_t oldAttributes = b->childCount(CLSID_MDAttribute);
        for (int32_t j = 0; j < oldAttributes; ++j) {
            core::InterfacePtr<IMDObject> y(b->child(CLSID_MDAttribute, j));
            if (y && !a->findChild(CLSID_MDAttribute, y->id())) changed = true;
        }
    }
    if (oldObject != nullptr) {
        // Likewise, old children that are gone from the new object make a change but get no row in
        // out.
        const int32_t oldCount = oldObject->childCount(classId);
        for (int32_t i = 0; i < oldCount; ++i) {
            core::InterfacePtr<IMDObject> b(oldObject->child(classId, i));
            if (b && !newObject->findChild(classId, b->id())) changed = true;
        }
    }
    return changed;
}

const std::vector<uint8_t>& Restructurer::defaultBinaryValue() {
    // The value is built on first use and kept; an empty vector means that it has not been built
    // yet.
    if (!defaultBinaryValue_.empty()) return defaultBinaryValue_;
    // The stored form of an empty binary value, as the value writes itself into a file.
    auto file = core::create_memory_file();
    auto value = core::make_binary_data();
    value->saveToFile(file.get());
    // Saving leaves the position behind the written bytes, so the file is rewound before it is
    // read back.
    file->seek(0, core::seek_begin);
    // A stored form of 700 bytes would be cut to its first 512.
    const uint64_t size = std::min(file->size(), max_default_binary);
    defaultBinaryValue_.resize(static_cast<size_t>(size));
    if (size != 0) file->read(defaultBinaryValue_.data(), static_cast<uint32_t>(size));
    return defaultBinaryValue_;
}

// The order of the tests matters: a composite layout gets Undefined even when it also has
// primitive types. The item is not used, so convertTabularRows may pass null for an attribute it
// could not obtain.
void Restructurer::writeDefaultValue(IMDObject* /*item*/, IRecordWriter* writer, const FieldComparison& comparison) {
    const FieldTypeLayout& l = comparison.layout;
    if (l.composite) {
        writer->putUndefined();
    } else if (l.hasPrimitive()) {
        write_primitive(writer, core::TypedValue::emptyValue(primitive_domain(l)));
    } else if (l.binary) {
        writer->putBinary(defaultBinaryValue());
    } else if (l.singleReference) {
        // The empty reference carries the table number of the first allowed type, or 0 when the
        // layout lists none.
        const uint32_t number = l.referenceTypes.empty() ? 0 : newModel_.numberForTypeId(l.referenceTypes[0]);
        writer->putReference(TableRecordRef(number, core::GUID{}));
    }
}

// The text counterpart of writeDefaultValue, with the same tests in the same order; a change to
// one needs the same change in the other, or the literal and the written cell would differ. Each
// branch puts its own comma first, so the formatter must already hold the item before it.
void Restructurer::appendDefaultLiteral(IMDObject* item, LiteralFormatter& formatter) {
    const FieldTypeLayout l = newModel_.layout(md_type_of(item));
    if (l.composite) {
        formatter.appendText(u",UNDEFINED");
    } else if (l.hasPrimitive()) {
        formatter.appendText(u",");
        formatter.appendLiteral(core::TypedValue::emptyValue(primitive_domain(l)));
    } else if (l.binary) {
        formatter.appendText(u",");
        formatter.appendLiteral(core::Value(core::make_binary_data(defaultBinaryValue())));
    } else if (l.singleReference) {
        const uint32_t number = l.referenceTypes.empty() ? 0 : newModel_.numberForTypeId(l.referenceTypes[0]);
        formatter.appendText(u",");
        formatter.appendRefLiteral(TableRecordRef(number, core::GUID{}));
    }
}

// Tries the ways to keep the old value in turn: a plain copy for an unchanged field, conversion
// between primitive types, a copy for kinds the layout keeps, and a check of references. What none
// of them accepts gets the default value at the end.
void Restructurer::convertValue(IMDObject* item, IRecordReader* reader, int32_t column, IRecordWriter* writer,
                                const FieldComparison& comparison) {
    if (!comparison.changed) {
        writer->copyValue(reader, column, 0);
        return;
    }
    const FieldTypeLayout& l = comparison.layout;
    const int32_t kind = reader->typeKind(column);
    // The range test relies on the order of the cell kinds: boolean, numeric, date and string must
    // stay between these two bounds.
    if (kind >= cell_boolean && kind <= cell_string && l.hasPrimitive()) {
        const core::Value old = read_primitive(reader, column, kind);
        // The typed value is restricted to the new type, so assigning the old value performs the
        // conversion. If the result is not a primitive value, the default is written instead.
        core::TypedValue converted(primitive_domain(l));
        converted.assign(old);
        // What the platform's conversion gives is written, fewer digits or a shorter string too.
        if (!write_primitive(writer, converted.value())) writeDefaultValue(item, writer, comparison);
        return;
    }
    // valueKind is asked here instead of typeKind because keeps_as_is tells the forms of binary
    // values apart: a guid cell, for example, is copied unchanged into a binary field.
    if (keeps_as_is(l, reader->valueKind(column))) {
        writer->copyValue(reader, column, 0);
        return;
    }
    if (kind == cell_reference && (l.singleReference || l.anyReference)) {
        TableRecordRef ref;
        if (reader->getReference(column, ref) && !ref.isEmpty()) {
            // The table number of the old cell is looked up in the new model, and the same number
            // is written back, so a number must stand for the same table in both models.
            const core::GUID typeId = newModel_.typeIdForNumber(ref.tableNumber);
            if (holds(l.referenceTypes, typeId)) {
                const RemovedValues* removed = nullptr;
                for (const auto& entry : removedValues_)
                    if (same_guid_bytes(entry.tableId, typeId)) {
                        removed = &entry;
                        break;
                    }
                // A reference survives when its type is still allowed and its record is not among
                // the removed ones. The record id is reordered first because the removed ids are
                // kept in value-id order.
                if (removed == nullptr || !holds(removed->removedIds, value_id_of(ref))) {
                    writer->putReference(ref);
                    return;
                }
            }
        }
    }
    // Reached for an empty reference, a type no longer allowed, a removed record, or a kind the
    // new layout cannot take.
    writeDefaultValue(item, writer, comparison);
}

// Asks the metadata service when there is one and otherwise searches the attributes one by one.
// The position starts at 0, and the caller takes a negative result as an attribute the part does
// not have.
int32_t Restructurer::attributePosition(IMDObject* part, const core::GUID& id) {
    if (auto navigator = get_metadata_service()) return navigator->childPosition(part, CLSID_MDAttribute, id);
    const int32_t count = part->childCount(CLSID_MDAttribute);
    for (int32_t i = 0; i < count; ++i) {
        core::InterfacePtr<IMDObject> child(part->child(CLSID_MDAttribute, i));
        if (child && same_guid_bytes(child->id(), id)) return i;
    }
    return -1;
}

// Rebuilds one nested table: the old rows are read from the owner's column, written field by field
// in the new attribute order into a new record set, and that set is put as a single cell into the
// new owner row.
void Restructurer::convertTabularRows(IMDObject* newPart, IMDObject* oldPart, IRecordReader* ownerRow, int32_t column,
                                      IRecordWriter* newOwnerRow, const std::vector<FieldComparison>& comparisons) {
    const int32_t count = std::max(newPart->childCount(CLSID_MDAttribute), 0);
    core::InterfacePtr<IRecordWriter> rows;
    if (core::SCOM_Process* process = core::current_process())
        process->createObject(CLSID_RecordBuffer, nullptr, IRecordWriter::iid, rows.putVoid());
    if (!rows) stop(load_message(msg_no_record_set));
    // One column more than there are attributes, since column 0 holds the line number: three
    // attributes give four columns. The names are left empty; columns are addressed by position
    // here.
    rows->begin(std::vector<core::wstring>(static_cast<size_t>(count) + 1));
    // Done before the first cell is put, so that the rows are written into the owner's memory when
    // the owner is a record set.
    rows->shareArena(newOwnerRow);
    core::InterfacePtr<IRecordReader> old;
    // A part without an old counterpart becomes an empty nested table; the comparisons are
    // needed only for the old rows.
    if (oldPart != nullptr && ownerRow->getTable(column, old) && old) {
        if (comparisons.size() < static_cast<size_t>(count))
            stop(core::format_message(msg_tabular_comparisons,
                                      {newPart->name(), static_cast<int>(comparisons.size()), count}));
        // The rows are read from wherever the reader stands, so it has to stand before the first
        // row.
        while (old->next()) {
            core::Numeric lineNo;
            old->getNumeric(0, lineNo);
            rows->putNumeric(lineNo);
            for (int32_t i = 0; i < count; ++i) {
                core::InterfacePtr<IMDObject> attribute(newPart->child(CLSID_MDAttribute, i));
                const FieldComparison& comparison = comparisons[static_cast<size_t>(i)];
                // i is the place in the new part and position the place in the old one. An
                // attribute that is now first but was third has i = 0 and position = 2, and its
                // old value is in column 3, after the line number.
                const int32_t position = attribute ? attributePosition(oldPart, attribute->id()) : -1;
                // An attribute the old part did not have, or one that could not be obtained, gets
                // the default, so each row still has its count + 1 cells.
                if (position < 0) writeDefaultValue(attribute.get(), rows.get(), comparison);
                else convertValue(attribute.get(), old.get(), position + 1, rows.get(), comparison);
            }
            rows->endRow();
        }
    }
    // putTable takes a reader, so the same object is asked for its reading side. This runs for a
    // new part too, which puts an empty table into the owner row.
    core::InterfacePtr<IRecordReader> rebuilt;
    rows->queryInterface(IRecordReader::iid, rebuilt.putVoid());
    newOwnerRow->putTable(rebuilt.get());
}

// Values of different kinds are unequal without any conversion, so the number 1 and the string "1"
// differ. A getter that fails on either side also makes them unequal.
bool Restructurer::valuesEqual(IRecordReader* a, int32_t columnA, IRecordReader* b, int32_t columnB) {
    const int32_t kind = a->typeKind(columnA);
    if (kind != b->typeKind(columnB)) return false;
    switch (kind) {
        // Two nulls are equal here, unlike in an SQL comparison.
        case cell_null: return true;
        case cell_boolean: {
            bool x = false, y = false;
            return a->getBoolean(columnA, x) && b->getBoolean(columnB, y) && x == y;
        }
        case cell_numeric: {
            core::Numeric x, y;
            return a->getNumeric(columnA, x) && b->getNumeric(columnB, y) && core::Numeric::compare(x, y) == 0;
        }
        case cell_datetime: {
            core::Date x, y;
            return a->getDateTime(columnA, x) && b->getDateTime(columnB, y) && x.lowWord() == y.lowWord() &&
                   x.highWord() == y.highWord();
        }
        case cell_string: {
            core::wstring x, y;
            return a->getString(columnA, x) && b->getString(columnB, y) && x == y;
        }
        // Both contents are read into memory in full before they are compared.
        case cell_binary: {
            std::vector<uint8_t> x, y;
            return a->getBinaryBytes(columnA, x) && b->getBinaryBytes(columnB, y) && x == y;
        }
        case cell_reference: {
            TableRecordRef x, y;
            return a->getReference(columnA, x) && b->getReference(columnB, y) && x == y;
        }
        // Kinds not listed above are reported as different even when both sides hold the same
        // content, so a caller sees a difference rather than a false match.
        default: return false;
    }
}

}  // namespace korvane

// The text form of event records: eleven items, the data as a list tagged by one letter.
#include "eventlog/event_record_text.h"

#include <string>

#include "eventlog/prepared_event_filter.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"

namespace korvane {

namespace {

// "12:01234567-89ab-cdef-0123-456789abcdef": the table number, a colon, the record id. The
// compact 32-digit id of other writers is read too.
core::wstring reference_text(const TableRecordRef& ref) {
    return core::ascii_to_wide(std::to_string(ref.tableNumber)) + u":" +
           core::ListOutStream::guidText(ref.recordGuid());
}

// Splits at the first colon and tries the dashed id, then the compact form on the whole text.
// `out` is assigned only on success, so a refused text leaves it as it was. Both forms need
// decimal digits before the colon.
bool parse_reference(const core::wstring& text, TableRecordRef& out) {
    size_t colon = text.find(u':');
    // Ten digits are enough for the largest table number, 4294967295, and keep the 64-bit sum
    // below from overflowing.
    if (colon == core::wstring::npos || colon == 0 || colon > 10) return false;
    uint64_t number = 0;
    for (size_t i = 0; i < colon; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        number = number * 10 + (text[i] - u'0');
    }
    // Ten digits can still exceed 32 bits: 4294967296 passes the loop and is refused here, before
    // the cast would turn it into 0.
    if (number > UINT32_MAX) return false;
    core::GUID id;
    if (core::ListInStream::parseGuid(core::wstring_view(text).substr(colon + 1), id)) {
        out = TableRecordRef(static_cast<uint32_t>(number), id);
        return true;
    }
    size_t pos = 0;
    TableRecordRef compact;
    // The compact form must use up the whole text; anything left after the id refuses it.
    if (parse_record_ref(text, pos, compact) && pos == text.size()) {
        out = compact;
        return true;
    }
    return false;
}

}  // namespace

// Separates a reference from plain data: an object that offers IRefValue gives its reference and
// an Undefined value, anything else passes through as the value with an empty reference.
void EventRecordText::splitData(const core::Value& data, core::Value& value, TableRecordRef& ref) {
    ref = TableRecordRef();
    if (data.typeCode() == core::Type::Object) {
        if (auto reference = data.getObject<IRefValue>()) {
            ref = reference->reference();
            value = core::Value();
            return;
        }
    }
    value = data;
}

// The reference is written only when the value is Undefined; beside a value of any other type it
// is dropped. Table 12 gives the letter R, then 12, a colon and the id as one raw item, which
// readData takes back with getRawToken.
void EventRecordText::writeData(core::ListOutStream& out, const core::Value& value, const TableRecordRef& ref) {
    out.putBeginOfList();
    switch (value.typeCode()) {
        case core::Type::Undefined:
            if (ref.isEmpty()) {
                out.put(u"U");
            } else {
                out.put(u"R");
                out.putRaw(reference_text(ref));
            }
            break;
        case core::Type::Null: out.put(u"L"); break;
        case core::Type::Boolean:
            out.put(u"B");
            out.put(value.toBool());
            break;
        case core::Type::Number:
            out.put(u"N");
            out.put(value.toNumeric());
            break;
        case core::Type::String:
            out.put(u"S");
            out.put(value.stringOrEmpty());
            break;
        case core::Type::Date:
            out.put(u"D");
            out.put(*value.getDate());
            break;
        default:
            // Another kind of object has no stored form: an empty list, read back as Undefined.
            break;
    }
    out.putEndOfList();
}

// Both outputs are reset first, so an empty list, the letter U or an unknown letter all end as
// Undefined with an empty reference.
void EventRecordText::readData(core::ListInStream& in, core::Value& value, TableRecordRef& ref) {
    value = core::Value();
    ref = TableRecordRef();
    in.getBeginOfList();
    if (in.peekItemKind() == core::ListItemKind::none) {
        in.getEndOfList();
        return;
    }
    core::wstring letter = in.getShortToken(16);
    // Only the first character of the token decides, and its case matters.
    switch (letter.empty() ? u'\0' : letter[0]) {
        case u'R': {
            TableRecordRef read;
            // An unreadable reference leaves the data Undefined rather than failing the read.
            if (in.peekItemKind() == core::ListItemKind::other && parse_reference(in.getRawToken(), read)) ref = read;
            break;
        }
        case u'L': value = core::Value::null(); break;
        case u'B': value = core::Value(in.getBool()); break;
        case u'N': value = core::Value(in.getNumeric()); break;
        case u'S': value = core::Value(in.getString()); break;
        case u'D': value = core::Value(in.getDate()); break;
        default: break;
    }
    // Also passes over items left unread, such as those behind an unknown letter.
    in.getEndOfList();
}

void EventRecordText::write(core::ListOutStream& out, const EventLogRecord& record, IEventLogDictionary& dictionary) {
    EventLogNumbers numbers;
    // Runs before the list is opened, so an exception from the dictionary leaves no half-written
    // record in `out`.
    dictionary.numbersOf(record.user, record.computer, record.application, record.event.id, record.metadata, numbers);
    core::Value value;
    TableRecordRef ref;
    splitData(record.data, value, ref);
    // A reference held in the data wins over `dataRef`. With the number 5 as data and a filled
    // `dataRef`, writeData stores just the 5.
    if (ref.isEmpty()) ref = record.dataRef;

    out.putBeginOfList();
    // The date must stay first and the presentation string last: EventLogScanner recognises a
    // record by a digit after its opening brace and a quote before its closing one. readMatching
    // reads the items in this same order.
    out.put(record.date);
    out.put(static_cast<unsigned>(record.sessionNumber));
    out.put(static_cast<unsigned>(numbers.user));
    out.put(static_cast<unsigned>(numbers.computer));
    out.put(static_cast<unsigned>(numbers.application));
    out.put(static_cast<unsigned>(numbers.event));
    out.put(static_cast<unsigned>(record.event.level));
    out.put(record.comment);
    out.put(static_cast<unsigned>(numbers.metadata));
    writeData(out, value, ref);
    out.put(record.dataPresentation);
    out.putEndOfList();
}

// Tests each filtered item as soon as it is read, so a mismatch spares parsing the rest. Whether
// it returns true or false, `in` stands behind the record's list, ready for the next one; on false
// `record` is untouched.
bool EventRecordText::readMatching(core::ListInStream& in, const PreparedEventFilter& filter,
                                   IEventLogDictionary& dictionary, EventLogRecord& record) {
    auto reject = [&in] {
        in.getEndOfList();  // skips what was not read
        return false;
    };
    in.getBeginOfList();
    core::Date date = in.getDate();
    if (!filter.admitsDate(date)) return reject();
    // No filter applies to the session, but it must be read to reach the user number.
    uint32_t session = in.getUnsigned();
    EventLogNumbers numbers;
    numbers.user = in.getUnsigned();
    if (!filter.users.admits(numbers.user)) return reject();
    numbers.computer = in.getUnsigned();
    if (!filter.computers.admits(numbers.computer)) return reject();
    numbers.application = in.getUnsigned();
    if (!filter.applications.admits(numbers.application)) return reject();
    numbers.event = in.getUnsigned();
    if (!filter.events.admits(numbers.event)) return reject();
    unsigned level = in.getUnsigned();
    if (!filter.admitsLevel(level)) return reject();
    core::wstring comment = in.getString();
    if (!PreparedEventFilter::containsUpper(comment, filter.comment)) return reject();
    numbers.metadata = in.getUnsigned();
    if (!filter.metadata.admits(numbers.metadata)) return reject();
    core::Value data;
    TableRecordRef ref;
    readData(in, data, ref);
    // A stored reference arrives as Undefined data plus `ref`, so it is matched by the `dataRef`
    // test, not by this one.
    if (filter.hasData && !(filter.data == data)) return reject();
    if (!filter.dataRef.isEmpty() && !(filter.dataRef == ref)) return reject();
    core::wstring presentation = in.getString();
    if (!PreparedEventFilter::containsUpper(presentation, filter.dataPresentation)) return reject();
    in.getEndOfList();

    record = EventLogRecord();
    record.date = date;
    record.sessionNumber = session;
    // Numbers are turned back into names only for a record that passed every test.
    dictionary.namesOf(numbers, record.user, record.computer, record.application, record.event.id, record.metadata);
    record.event.level = static_cast<int>(level);
    record.comment = std::move(comment);
    // A reference that was written from the data comes back in `dataRef`, with the data Undefined.
    record.data = std::move(data);
    record.dataRef = ref;
    record.dataPresentation = std::move(presentation);
    return true;
}

}  // namespace korvane

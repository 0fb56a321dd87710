// The field rules of the restructuring: which fields need conversion, default values, the
// conversion of stored values, tabular rows and the comparison of stored values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fakes/marked_messages.h"
#include "globalctx/literal_formatter.h"
#include "platform/core/date.h"
#include "platform/core/guid_text.h"
#include "platform/core/numeric.h"
#include "platform/core/type_ids.h"
#include "platform/core/typed_value.h"
#include "restructure_test_support.h"
#include "schema/record_buffer.h"
#include "schema/restructurer.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// These ids tie the tests to the fixture: the table ids appear both in the fake catalogues and in
// the field types, so a reference type resolves to a table only while the two agree.
// `distinct_bytes_green` has differing bytes in its second half, so a value id stored in the wrong
// byte order would not compare equal by accident.
const core::GUID sizes_id = core::make_guid("{22222222-0000-0000-0000-000000000003}");
const core::GUID shelves_id = core::make_guid("{22222222-0000-0000-0000-000000000004}");
const core::GUID distinct_bytes_green = core::make_guid("{33333333-4444-5555-6666-778899AABBCC}");
const core::GUID field_id = core::make_guid("{44444444-0000-0000-0000-000000000001}");

// `parts` is a bit set, as the cases below use it: 1 keeps the date, 2 the time, and 3 both.
core::TypeDomainPattern date(uint32_t parts) {
    core::TypeDomainPattern p(core::type_id_date);
    p.setDateQualifiers(core::DateQualifiers(parts));
    return p;
}
// The record reference whose id, read in value-id order, is `value`.
TableRecordRef ref_to_value(uint32_t table, const core::GUID& value) {
    // The first eight bytes of the GUID go to the end of the record id in reverse, and the last
    // eight move to the front unchanged. For distinct_bytes_green, bytes 33 33 33 33 44 44 55 55
    // 66 66 77 88 99 AA BB CC become 66 66 77 88 99 AA BB CC 55 55 44 44 33 33 33 33.
    uint8_t bytes[16];
    std::memcpy(bytes, &value, 16);
    TableRecordRef ref;
    ref.tableNumber = table;
    for (int i = 0; i < 8; ++i) ref.recordId[15 - i] = bytes[i];
    std::memcpy(ref.recordId, bytes + 8, 8);
    return ref;
}

// Runs one whole restructuring in SetUp, so that the driver already knows both configurations,
// their predefined values and the table numbers when a test calls its field rules directly. Tests
// that need an IRestructureContext register a participant and run the same driver again. Rows pass
// through RecordBuffer, which is written cell by cell and then read back with next().
class ConversionTest : public RestructureProcess {
protected:
    void SetUp() override {
        RestructureProcess::SetUp();
        auto& catalogue = FakeTableCatalogue::instance();
        // Each catalogue is found by the address of its configuration item, so these entries must
        // use the same pointers that initialize() receives. Colours holds only `red` here but also
        // distinct_bytes_green in the old configuration; that single difference makes a Colours
        // reference need conversion even when its type stays the same.
        catalogue.tables[newConfig.get()] = {{goods_id, u"Goods", {}},
                                             {colours_id, u"Colours", {red}},
                                             {sizes_id, u"Sizes", {}},
                                             {shelves_id, u"Shelves", {}}};
        catalogue.tables[oldConfig.get()] = {{goods_id, u"Goods", {}},
                                             {colours_id, u"Colours", {red, distinct_bytes_green}},
                                             {sizes_id, u"Sizes", {}},
                                             {shelves_id, u"Shelves", {}}};
        // The schema in force supplies the table numbers that stored references carry. Tests spell
        // out 12 for Goods and 13 for Colours, so changing a number here means changing those
        // expectations too.
        auto schema = DBSchema::create();
        for (auto [name, number] : {std::pair{u"Goods", 12}, {u"Colours", 13}, {u"Sizes", 14}, {u"Shelves", 15}}) {
            auto t = DBTable::create();
            t->setName(name);
            t->setTableNumber(number);
            schema->addTable(t.get());
        }
        infobase->db->schemaInForce = core::InterfacePtr<IDBSchema>(schema.get());
        // The catalogues and the schema have to be in place before this run. A failed ASSERT in
        // SetUp makes GoogleTest skip the test body, so no test works with a driver whose run did
        // not succeed.
        driver->initialize(newConfig.get(), oldConfig.get(), infobase.get(), 0);
        std::vector<RestructureMessage> log;
        ASSERT_TRUE(driver->restructure(log));
    }
    void TearDown() override {
        // The driver is let go first, while the state of the base fixture still exists.
        driver = nullptr;
        RestructureProcess::TearDown();
    }
    // Compares a field of type `now` with its old type `before`.
    bool needsConversion(const core::TypeDomainPattern& now, const core::TypeDomainPattern& before) {
        auto n = FakeMDItem::make(field_id, u"F", now);
        auto o = FakeMDItem::make(field_id, u"F", before);
        FieldComparison x;
        return driver->compareField(n.get(), o.get(), &x);
    }
    // Builds by hand the record that compareField would otherwise fill in. Setting `changed` to 1
    // sends convertValue down the converting path, and the layout comes from the new model, so it
    // describes the target type. `isNew` is not set here.
    FieldComparison comparison(const core::TypeDomainPattern& now) {
        FieldComparison x;
        x.changed = 1;
        x.layout = driver->newModel().layout(now);
        return x;
    }
    // The column names stay empty because the tests address cells by index. Cells are put in
    // column order and endRow() closes the row; a reader must call next() before the first row can
    // be read.
    static core::InterfacePtr<RecordBuffer> rows(size_t columns) {
        auto r = RecordBuffer::create();
        r->begin(std::vector<core::wstring>(columns));
        return r;
    }

    core::InterfacePtr<FakeMDItem> newConfig = FakeMDItem::make({});
    core::InterfacePtr<FakeMDItem> oldConfig = FakeMDItem::make({});
    core::InterfacePtr<FakeInfoBase> infobase{new FakeInfoBase()};
    core::InterfacePtr<Restructurer> driver{new Restructurer()};
};

// The answer depends on direction and on storage, not just on whether values would fit. Date and
// time to date (3 to 1) converts but 1 to 3 does not, while number(10, 2) to number(15, 3)
// converts although every old value fits. Going from one reference type to two converts, yet going
// from two to three does not.
TEST_F(ConversionTest, WhichFieldsNeedConversion) {
    struct Case {
        core::TypeDomainPattern now, before;
        bool expected;
        const char* what;
    };
    const Case cases[] = {
        {date(1), date(3), true, "date and time to date"},
        {date(3), date(1), false, "date to date and time"},
        {date(2), date(3), true, "date and time to time"},
        {number(15, 3), number(10, 2), true, "wider number"},
        {number(10, 2), number(10, 2), false, "same number"},
        {core::TypeDomainPattern({goods_id, colours_id}), core::TypeDomainPattern({goods_id}), true,
         "single reference to any reference"},
        {core::TypeDomainPattern({goods_id, colours_id, core::type_id_boolean}),
         core::TypeDomainPattern({goods_id, colours_id}), true, "a boolean added"},
        {core::TypeDomainPattern({goods_id, shelves_id, sizes_id}), core::TypeDomainPattern({goods_id, shelves_id}),
         false, "one more reference type"},
        {core::TypeDomainPattern({goods_id, shelves_id}), core::TypeDomainPattern({goods_id, shelves_id, sizes_id}),
         true, "a reference type lost"},
        {core::TypeDomainPattern({colours_id}), core::TypeDomainPattern({colours_id}), true,
         "a reference to a table that lost values"},
        {core::TypeDomainPattern({goods_id}), core::TypeDomainPattern({goods_id}), false, "same reference"},
    };
    for (const auto& c : cases) EXPECT_EQ(needsConversion(c.now, c.before), c.expected) << c.what;

    // With no old field the comparison must still report a need for work, mark the field as new
    // and fill in the layout of the new type, here 5 digits for number(5, 0).
    auto fresh = FakeMDItem::make(field_id, u"F", number(5, 0));
    FieldComparison x;
    EXPECT_TRUE(driver->compareField(fresh.get(), nullptr, &x));
    EXPECT_EQ(x.isNew, 1);
    EXPECT_EQ(x.layout.digits, 5);
}

// Four stored references go in and only the one to `red` survives. A removed value, an empty
// reference and a reference to table 12 all come out as the empty reference to table 13, so the
// default also replaces a foreign table number.
TEST_F(ConversionTest, ReferencesToRemovedValuesGetTheDefault) {
    const FieldComparison x = comparison(core::TypeDomainPattern({colours_id}));
    auto old = rows(1);
    old->putReference(ref_to_value(13, distinct_bytes_green));  // removed from Colours
    old->endRow();
    old->putReference(ref_to_value(13, red));  // still there
    old->endRow();
    old->putReference(TableRecordRef(13, core::GUID{}));  // empty
    old->endRow();
    old->putReference(ref_to_value(12, red));  // a table the field no longer admits
    old->endRow();
    auto converted = rows(1);
    while (old->next()) {
        // The field item may be null here: the table for the default reference is then found from
        // the comparison alone.
        driver->convertValue(nullptr, old.get(), 0, converted.get(), x);
        converted->endRow();
    }
    const TableRecordRef empty_colour(13, core::GUID{});
    const TableRecordRef expected[] = {empty_colour, ref_to_value(13, red), empty_colour, empty_colour};
    for (const auto& e : expected) {
        ASSERT_TRUE(converted->next());
        TableRecordRef ref;
        ASSERT_TRUE(converted->getReference(0, ref));
        EXPECT_EQ(ref, e);
    }
}

// Three source kinds share one column, and each row is converted with the comparison for its own
// target. 12.345 becomes 12.35 at two decimals, the string 7.5 becomes a number, and the date
// loses its 07:08:09.
TEST_F(ConversionTest, PrimitiveValuesGoThroughThePlatformsConversion) {
    auto old = rows(1);
    old->putNumeric(core::Numeric::fromString(u"12.345"));
    old->endRow();
    old->putString(u"7.5");
    old->endRow();
    old->putDateTime(core::Date(2004, 5, 6, 7, 8, 9));
    old->endRow();
    auto converted = rows(1);
    const FieldComparison toNumber = comparison(number(15, 2));
    const FieldComparison toDate = comparison(date(1));
    ASSERT_TRUE(old->next());
    driver->convertValue(nullptr, old.get(), 0, converted.get(), toNumber);
    converted->endRow();
    ASSERT_TRUE(old->next());
    driver->convertValue(nullptr, old.get(), 0, converted.get(), toNumber);
    converted->endRow();
    ASSERT_TRUE(old->next());
    driver->convertValue(nullptr, old.get(), 0, converted.get(), toDate);
    converted->endRow();
    core::Numeric n;
    ASSERT_TRUE(converted->next());
    ASSERT_TRUE(converted->getNumeric(0, n));
    EXPECT_EQ(n, core::Numeric::fromString(u"12.35"));
    ASSERT_TRUE(converted->next());
    ASSERT_TRUE(converted->getNumeric(0, n));
    EXPECT_EQ(n, core::Numeric::fromString(u"7.5"));
    core::Date d;
    ASSERT_TRUE(converted->next());
    ASSERT_TRUE(converted->getDateTime(0, d));
    EXPECT_EQ(d, core::Date(2004, 5, 6));

    // Unchanged fields are copied as they are.
    FieldComparison same = toNumber;
    // The layout still asks for two decimals, but with `changed` at 0 it must be ignored: the
    // value arrives as 12.345 and not as 12.35. reset() puts the reader before the first row
    // again, so next() has to follow it.
    same.changed = 0;
    old->reset();
    ASSERT_TRUE(old->next());
    auto copied = rows(1);
    driver->convertValue(nullptr, old.get(), 0, copied.get(), same);
    copied->endRow();
    ASSERT_TRUE(copied->next());
    ASSERT_TRUE(copied->getNumeric(0, n));
    EXPECT_EQ(n, core::Numeric::fromString(u"12.345"));
}

// A default exists in two forms that must agree: a cell written to a row buffer and a literal
// added to statement text. A type with several alternatives defaults to undefined, not to the
// default of its first alternative.
TEST_F(ConversionTest, DefaultValuesAndTheirLiterals) {
    struct Case {
        core::TypeDomainPattern type;
        int32_t kind;
        const char16_t* literal;
    };
    // The expected literals begin with a comma because appendDefaultLiteral adds its value as a
    // further list item, even to an empty formatter. A null literal means that the text is not
    // compared for that case, though the call is still made.
    const Case cases[] = {
        {core::TypeDomainPattern({core::type_id_boolean, core::type_id_string}), cell_undefined, u",UNDEFINED"},
        {number(10, 2), cell_numeric, u",0"},
        {core::TypeDomainPattern(core::type_id_boolean), cell_boolean, u",FALSE"},
        {core::TypeDomainPattern(goods_id), cell_reference, nullptr},
    };
    for (const auto& c : cases) {
        auto item = FakeMDItem::make(field_id, u"F", c.type);
        auto out = rows(1);
        driver->writeDefaultValue(item.get(), out.get(), comparison(c.type));
        out->endRow();
        ASSERT_TRUE(out->next());
        EXPECT_EQ(out->typeKind(0), c.kind);
        LiteralFormatter f;
        driver->appendDefaultLiteral(item.get(), f);
        if (c.literal != nullptr) {
            EXPECT_EQ(f.text(), c.literal);
        }
    }
    auto out = rows(1);
    // Without a field item the target table has to come from the layout in the comparison; Goods
    // gives table number 12.
    driver->writeDefaultValue(nullptr, out.get(), comparison(core::TypeDomainPattern(goods_id)));
    out->endRow();
    ASSERT_TRUE(out->next());
    TableRecordRef ref;
    ASSERT_TRUE(out->getReference(0, ref));
    EXPECT_EQ(ref, TableRecordRef(12, core::GUID{})) << "an empty reference to the new type's table";
}

// Each column holds one pair. Two nulls are equal but two undefined values are not; 1.5 equals
// 1.50, since numbers compare by value; strings are case-sensitive; and a boolean true differs
// from the number 1, because the kinds must match.
TEST_F(ConversionTest, ValuesEqual) {
    auto a = rows(7);
    auto b = rows(7);
    a->putNull(), b->putNull();
    a->putUndefined(), b->putUndefined();
    a->putNumeric(core::Numeric::fromString(u"1.5")), b->putNumeric(core::Numeric::fromString(u"1.50"));
    a->putString(u"x"), b->putString(u"X");
    a->putReference(ref_to_value(13, red)), b->putReference(ref_to_value(13, red));
    a->putBoolean(true), b->putNumeric(core::Numeric(1));
    a->putDateTime(core::Date(2004, 1, 1)), b->putDateTime(core::Date(2004, 1, 1));
    a->endRow(), b->endRow();
    ASSERT_TRUE(a->next());
    ASSERT_TRUE(b->next());
    const bool expected[] = {true, false, true, false, true, false, true};
    for (int32_t c = 0; c < 7; ++c) EXPECT_EQ(driver->valuesEqual(a.get(), c, b.get(), c), expected[c]) << c;
}

// Column 0 of a nested table is the line number and the attributes follow in the order of their
// part. Qty therefore moves from old column 2 to new column 1, Note is dropped, and Flag has no
// source. An attribute matched by position would read the text of Note into Qty.
TEST_F(ConversionTest, TabularRowsKeepTheirLineNumbers) {
    const core::GUID qty = core::make_guid("{55555555-0000-0000-0000-000000000001}");
    const core::GUID note = core::make_guid("{55555555-0000-0000-0000-000000000002}");
    const core::GUID fresh = core::make_guid("{55555555-0000-0000-0000-000000000003}");
    auto oldPart = FakeMDItem::make({}, u"Lines");
    oldPart->add(CLSID_MDAttribute, FakeMDItem::make(note, u"Note", core::TypeDomainPattern(core::type_id_string)));
    oldPart->add(CLSID_MDAttribute, FakeMDItem::make(qty, u"Qty", number(10, 2)));
    auto newPart = FakeMDItem::make({}, u"Lines");
    newPart->add(CLSID_MDAttribute, FakeMDItem::make(qty, u"Qty", number(15, 3)));
    newPart->add(CLSID_MDAttribute, FakeMDItem::make(fresh, u"Flag", core::TypeDomainPattern(core::type_id_boolean)));
    // One comparison per attribute of the new part, in that part's order; the line number column
    // has none.
    const std::vector<FieldComparison> comparisons = {comparison(number(15, 3)),
                                                      comparison(core::TypeDomainPattern(core::type_id_boolean))};

    auto lines = rows(3);
    // The gap between 2 and 5 is deliberate: if rows were renumbered on the way, the last line
    // would come out as 3.
    for (int line : {1, 2, 5}) {
        lines->putNumeric(core::Numeric(line));
        lines->putString(u"n");
        lines->putNumeric(core::Numeric(line * 10));
        lines->endRow();
    }
    auto owner = rows(1);
    // The nested rows are a single cell of the owner's row, which is why convertTabularRows takes
    // the owner's reader and a column index.
    owner->putTable(lines.get());
    owner->endRow();
    ASSERT_TRUE(owner->next());

    auto target = rows(1);
    driver->convertTabularRows(newPart.get(), oldPart.get(), owner.get(), 0, target.get(), comparisons);
    target->endRow();
    ASSERT_TRUE(target->next());
    core::InterfacePtr<IRecordReader> rebuilt;
    ASSERT_TRUE(target->getTable(0, rebuilt));
    ASSERT_EQ(rebuilt->rowCount(), 3);
    for (int line : {1, 2, 5}) {
        ASSERT_TRUE(rebuilt->next());
        core::Numeric n;
        ASSERT_TRUE(rebuilt->getNumeric(0, n));
        EXPECT_EQ(n, core::Numeric(line));
        ASSERT_TRUE(rebuilt->getNumeric(1, n));
        EXPECT_EQ(n, core::Numeric(line * 10));
        // Starts as true so that the check passes only if getBoolean really stored false.
        bool flag = true;
        ASSERT_TRUE(rebuilt->getBoolean(2, flag));
        EXPECT_FALSE(flag) << "a new attribute gets its default";
    }

    // Without an old part the nested table holds no rows.
    auto empty = rows(1);
    // The owner's cell still holds three rows here, so the empty result follows from the null old
    // part and not from missing data.
    driver->convertTabularRows(newPart.get(), nullptr, owner.get(), 0, empty.get(), comparisons);
    empty->endRow();
    ASSERT_TRUE(empty->next());
    ASSERT_TRUE(empty->getTable(0, rebuilt));
    EXPECT_EQ(rebuilt->rowCount(), 0);
}

// A converted cell as text: its kind, its literal and, for a GUID, its id.
std::string converted_text(IRecordReader* r, int32_t c) {
    // Gives "kind:literal", for example 6:0x010203 for binary. For a GUID the literal adds nothing
    // of its own to the expected text, so the id is appended to make a wrong id visible; for other
    // kinds getGuid returns false and the text stays as it is.
    core::wstring literal;
    r->appendLiteral(c, literal);
    core::GUID id{};
    if (r->getGuid(c, id)) literal += core::to_string(id);
    return std::to_string(r->valueKind(c)) + ":" + core::to_utf8(literal);
}

// A value whose kind the new type can hold keeps that kind, even where the type has other
// alternatives: 0xFF stays binary in a field of binary or string. Where the new type cannot take
// the value, the default is written, so a GUID meant for a string gives an empty string and binary
// meant for a number gives 0.
TEST_F(ConversionTest, ValuesTheNewTypeAdmitsAreCarriedOver) {
    const core::TypeDomainPattern binary(core::type_id_binary_data);
    const core::GUID id = core::make_guid("{01234567-89AB-CDEF-0123-456789ABCDEF}");
    struct Case {
        const char* what;
        std::function<void(RecordBuffer*)> put;
        core::TypeDomainPattern now;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"binary into binary",
         [](RecordBuffer* b) {
             b->putBinary(std::vector<uint8_t>{1, 2, 3});
         },
         binary, "6:0x010203"},
        {"binary into binary or string", [](RecordBuffer* b) { b->putBinary(std::vector<uint8_t>{0xFF}); },
         core::TypeDomainPattern({core::type_id_binary_data, core::type_id_string}), "6:0xFF"},
        {"binary data into binary",
         [](RecordBuffer* b) {
             // The reference carries the shared owner next to the raw pointer, because the local
             // `bytes` goes out of scope when this lambda returns and the data is read only later.
             auto bytes = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{7, 8});
             b->putBinaryData(BinaryDataRef{0, bytes, bytes->data(), 2, {}});
         },
         binary, "16:"},
        {"GUID into binary", [&](RecordBuffer* b) { b->putGuid(id); }, binary,
         "10:{01234567-89AB-CDEF-0123-456789ABCDEF}"},
        {"undefined into a composite", [](RecordBuffer* b) { b->putUndefined(); },
         core::TypeDomainPattern({core::type_id_boolean, core::type_id_string}), "1:UNDEFINED"},
        {"binary into a number: the default", [](RecordBuffer* b) { b->putBinary(std::vector<uint8_t>{1}); },
         number(5, 0), "3:0"},
        {"GUID into a string: the default", [&](RecordBuffer* b) { b->putGuid(id); },
         core::TypeDomainPattern(core::type_id_string), "5:\"\""},
    };
    for (const Case& c : cases) {
        auto old = rows(1);
        c.put(old.get());
        old->endRow();
        ASSERT_TRUE(old->next());
        auto converted = rows(1);
        driver->convertValue(nullptr, old.get(), 0, converted.get(), comparison(c.now));
        converted->endRow();
        ASSERT_TRUE(converted->next());
        EXPECT_EQ(converted_text(converted.get(), 0), c.expected) << c.what;
        // The text for this kind is just "16:" with no content, so the two bytes are compared
        // separately.
        if (old->valueKind(0) == cell_binary_data) {
            BinaryDataRef data;
            ASSERT_TRUE(converted->getBinaryData(0, data)) << c.what;
            EXPECT_EQ(std::vector<uint8_t>(data.data, data.data + data.size), (std::vector<uint8_t>{7, 8}));
        }
    }
}

// Runs the conversion through the context given to a participant, inside a real restructuring, and
// compares the cells with what the platform's own TypedValue produces. Values that do not fit must
// neither fail the run nor add a message.
TEST_F(ConversionTest, NarrowedValuesAreWrittenAsTheConversionGivesThem) {
    registerParticipant();
    auto price = FakeMDItem::make(field_id, u"Price", number(5, 2));
    auto weight = FakeMDItem::make(core::make_guid("{44444444-0000-0000-0000-000000000002}"), u"Weight", number(15, 3));
    core::TypeDomainPattern code(core::type_id_string);
    code.setStringQualifiers({3, false});
    auto name = FakeMDItem::make(core::make_guid("{44444444-0000-0000-0000-000000000003}"), u"Code", code);
    std::vector<std::string> written;
    // The callback captures the items and `written` by reference and runs only during
    // restructure() below, so they must outlive that call. It has to be set before the run.
    ParticipantScript::instance().afterCreate = [&](IRestructureContext* context) {
        // The number is stored twice because column 0 goes to the narrow Price and column 1 to the
        // wide Weight, each with its own comparison.
        auto old = rows(3);
        const std::pair<const char16_t*, const char16_t*> values[] = {
            {u"12345678.91", u"abcdef"}, {u"1.5", u"ab"}, {u"-0.125", u"abc"}, {u"2.25", u"xyz   "}};
        for (const auto& [n, text] : values) {
            old->putNumeric(core::Numeric::fromString(n));
            old->putNumeric(core::Numeric::fromString(n));
            old->putString(text);
            old->endRow();
        }
        const FieldComparison toPrice = comparison(number(5, 2));
        const FieldComparison toWeight = comparison(number(15, 3));
        const FieldComparison toCode = comparison(code);
        auto converted = rows(3);
        while (old->next()) {
            context->convertValue(price.get(), old.get(), 0, converted.get(), toPrice);
            // The weight is not checked later, but it must be written: cells are filled in order,
            // and without it the code would land in column 1 instead of column 2.
            context->convertValue(weight.get(), old.get(), 1, converted.get(), toWeight);
            context->convertValue(name.get(), old.get(), 2, converted.get(), toCode);
            converted->endRow();
        }
        while (converted->next())
            written.push_back(converted_text(converted.get(), 0) + " " + converted_text(converted.get(), 2));
    };
    driver->initialize(newConfig.get(), oldConfig.get(), infobase.get(), 0);
    std::vector<RestructureMessage> log;
    ASSERT_TRUE(driver->restructure(log));
    // What the platform's conversion gives is written.
    auto platform = [](const char16_t* text) {
        core::TypedValue value(number(5, 2));
        value.assign(core::Value(core::Numeric::fromString(text)));
        return "3:" + core::to_utf8(value.value().getNumeric()->toString());
    };
    EXPECT_EQ(written, (std::vector<std::string>{platform(u"12345678.91") + " 5:\"abc\"", "3:1.5 5:\"ab\"",
                                                 platform(u"-0.125") + " 5:\"abc\"", "3:2.25 5:\"xyz\""}));
    // rfind with position 0 tests only the start of the string, so these lines require that the
    // text does not begin with the unconverted number. They keep the comparison above from passing
    // if both sides had left the value alone.
    EXPECT_NE(written[0].rfind("3:12345678.91", 0), 0u);
    EXPECT_NE(written[2].rfind("3:-0.125", 0), 0u);
    // The conversion adds nothing to the log: with nothing logged nothing is committed.
    EXPECT_TRUE(log.empty());
    // The fake database also recorded the run made by SetUp, so the count of 0 covers both runs.
    EXPECT_EQ(std::count(infobase->db->statements.begin(), infobase->db->statements.end(),
                         core::wstring(u"COMMIT NEW GENERATION")),
              0);
}

// A value that changes its kind, or loses its time, is written as converted; no message is logged
// for it, so a run whose participants log nothing commits nothing.
TEST_F(ConversionTest, LossesAcrossKindsAddNothingToTheLog) {
    registerParticipant();
    core::TypeDomainPattern short_string(core::type_id_string);
    short_string.setStringQualifiers({3, false});
    core::TypeDomainPattern long_string(core::type_id_string);
    long_string.setStringQualifiers({20, true});
    using Put = void (*)(RecordBuffer*);
    struct Case {
        const char* what;
        core::TypeDomainPattern now;
        std::vector<Put> values;
        std::vector<core::wstring> notices;
    };
    const Case cases[] = {
        {"dates with a time into a date-only field",
         date(1),
         {[](RecordBuffer* b) { b->putDateTime(core::Date(2004, 5, 6, 7, 8, 9)); },
          [](RecordBuffer* b) { b->putDateTime(core::Date(2004, 5, 6)); },
          [](RecordBuffer* b) { b->putDateTime(core::Date(2004, 5, 7, 0, 0, 1)); }},
         {}},
        {"numbers into a short string",
         short_string,
         {[](RecordBuffer* b) { b->putNumeric(core::Numeric::fromString(u"12345.678")); },
          [](RecordBuffer* b) { b->putNumeric(core::Numeric::fromString(u"123")); },
          [](RecordBuffer* b) { b->putNumeric(core::Numeric::fromString(u"-12")); }},
         {}},
        {"numbers into a long string",
         long_string,
         {[](RecordBuffer* b) { b->putNumeric(core::Numeric::fromString(u"12345.678")); }},
         {}},
        {"strings into a number",
         number(10, 2),
         {[](RecordBuffer* b) { b->putString(u"abc"); }, [](RecordBuffer* b) { b->putString(u"12.5"); },
          [](RecordBuffer* b) { b->putString(u"0"); }, [](RecordBuffer* b) { b->putString(u"   "); },
          [](RecordBuffer* b) { b->putString(u"1x"); }, [](RecordBuffer* b) { b->putString(u"1.234"); }},
         {}},
    };
    for (const Case& c : cases) {
        auto field = FakeMDItem::make(field_id, u"F", c.now);
        // Replaced for each case before the driver is initialized again, so every run converts
        // only its own values. The captured `c` and `field` live until the end of the loop body,
        // which includes the run.
        ParticipantScript::instance().afterCreate = [&](IRestructureContext* context) {
            auto old = rows(1);
            for (Put put : c.values) {
                put(old.get());
                old->endRow();
            }
            auto converted = rows(1);
            const FieldComparison to = comparison(c.now);
            while (old->next()) {
                context->convertValue(field.get(), old.get(), 0, converted.get(), to);
                converted->endRow();
            }
        };
        driver->initialize(newConfig.get(), oldConfig.get(), infobase.get(), 0);
        std::vector<RestructureMessage> log;
        ASSERT_TRUE(driver->restructure(log)) << c.what;
        std::vector<core::wstring> notices;
        for (const auto& message : log) {
            EXPECT_EQ(message.kind, restructure_notice) << c.what;
            notices.push_back(message.text);
        }
        EXPECT_EQ(notices, c.notices) << c.what;
        EXPECT_NE(infobase->db->statements.back(), u"COMMIT NEW GENERATION") << c.what;
    }
}

// compareChildren answers in two ways: the return value says whether anything differs, and `table`
// receives one row per tabular part of the new object with one comparison per attribute. Some
// differences show only in the return value, such as a removed attribute or a changed index
// setting, whose rows still read {0, 0, 10}.
TEST_F(ConversionTest, CompareChildren) {
    const core::GUID lines = core::make_guid("{66666666-0000-0000-0000-000000000001}");
    const core::GUID qty = core::make_guid("{66666666-0000-0000-0000-000000000002}");
    const core::GUID note = core::make_guid("{66666666-0000-0000-0000-000000000003}");
    const core::GUID part_class = core::make_guid("{66666666-0000-0000-0000-0000000000CC}");
    // An object with one tabular part Lines holding the attributes given.
    struct Attribute {
        core::GUID id;
        core::TypeDomainPattern type;
        int32_t indexing = 0;
    };
    // All attributes are named A, so only their ids can tell qty from note. The part keeps the
    // same id in each object, which makes it the same part on both sides; `withPart` false gives
    // an object with no parts.
    auto object = [&](std::vector<Attribute> attributes, bool withPart = true) {
        auto o = FakeMDItem::make(goods_id, u"Goods");
        if (!withPart) return o;
        auto& part = o->add(part_class, FakeMDItem::make(lines, u"Lines"));
        for (const auto& a : attributes) {
            auto& added = part.add(CLSID_MDAttribute, FakeMDItem::make(a.id, u"A", a.type));
            // add() returns the stored child, so the setting is made on the item inside the part.
            added.indexSetting_ = a.indexing;
        }
        return o;
    };
    // `digits` is taken from the layout of the new type and is filled in for unchanged attributes
    // too. An added attribute is expected as changed 0 and isNew 1: the two flags are separate, so
    // code that looks only at `changed` would miss it.
    struct Row {
        uint8_t changed, isNew;
        int32_t digits;
    };
    struct Case {
        const char* what;
        core::InterfacePtr<FakeMDItem> now, before;
        bool beforeIsNull;
        bool expected;
        std::vector<Row> row;  // the comparisons of Lines' attributes
    };
    const Case cases[] = {
        {"same part", object({{qty, number(10, 2)}}), object({{qty, number(10, 2)}}), false, false, {{0, 0, 10}}},
        {"new part: its row left empty",
         object({{qty, number(10, 2)}, {note, number(3, 0)}}),
         object({}, false),
         false,
         true,
         {}},
        {"no old object: the row left empty", object({{qty, number(10, 2)}}), {}, true, true, {}},
        {"part removed", object({}, false), object({{qty, number(10, 2)}}), false, true, {}},
        {"attribute widened",
         object({{qty, number(15, 2)}}),
         object({{qty, number(10, 2)}}),
         false,
         true,
         {{1, 0, 15}}},
        {"attribute added",
         object({{qty, number(10, 2)}, {note, number(3, 0)}}),
         object({{qty, number(10, 2)}}),
         false,
         true,
         {{0, 0, 10}, {0, 1, 3}}},
        {"attribute removed",
         object({{qty, number(10, 2)}}),
         object({{qty, number(10, 2)}, {note, number(3, 0)}}),
         false,
         true,
         {{0, 0, 10}}},
        {"index setting changed",
         object({{qty, number(10, 2), 1}}),
         object({{qty, number(10, 2)}}),
         false,
         true,
         {{0, 0, 10}}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<FieldComparison>> table;
        EXPECT_EQ(driver->compareChildren(c.now.get(), c.beforeIsNull ? nullptr : c.before.get(), part_class, table),
                  c.expected)
            << c.what;
        // An empty expected row has two meanings. If the new object has no part, the table itself
        // is empty. If the part is new, the table has one row without comparisons, and the checks
        // below verify that.
        if (c.row.empty() && c.now->childCount(part_class) == 0) {
            EXPECT_TRUE(table.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(table.size(), 1u) << c.what;
        ASSERT_EQ(table[0].size(), c.row.size()) << c.what;
        for (size_t j = 0; j < c.row.size(); ++j) {
            EXPECT_EQ(table[0][j].changed, c.row[j].changed) << c.what << " " << j;
            EXPECT_EQ(table[0][j].isNew, c.row[j].isNew) << c.what << " " << j;
            EXPECT_EQ(table[0][j].layout.digits, c.row[j].digits) << c.what << " " << j;
        }
    }
}

// Joins the two steps for a part that the old object lacks: compareChildren leaves an empty row of
// comparisons, and convertTabularRows must accept it although the part has an attribute. With no
// old part the missing comparisons are not an error, unlike in the next test.
TEST_F(ConversionTest, ANewTabularPartBecomesAnEmptyTable) {
    const core::GUID part_class = core::make_guid("{66666666-0000-0000-0000-0000000000CC}");
    auto now = FakeMDItem::make(goods_id, u"Goods");
    auto& part = now->add(part_class, FakeMDItem::make(colours_id, u"Lines"));
    part.add(CLSID_MDAttribute, FakeMDItem::make(field_id, u"Qty", number(10, 2)));
    auto before = FakeMDItem::make(goods_id, u"Goods");
    std::vector<std::vector<FieldComparison>> table;
    ASSERT_TRUE(driver->compareChildren(now.get(), before.get(), part_class, table));
    ASSERT_EQ(table.size(), 1u);
    auto owner = rows(1);
    // The owner has no nested table to offer, only a null cell, and the conversion must still
    // produce a table.
    owner->putNull();
    owner->endRow();
    ASSERT_TRUE(owner->next());
    auto target = rows(1);
    driver->convertTabularRows(now->child(part_class, 0), nullptr, owner.get(), 0, target.get(), table[0]);
    target->endRow();
    ASSERT_TRUE(target->next());
    core::InterfacePtr<IRecordReader> rebuilt;
    ASSERT_TRUE(target->getTable(0, rebuilt));
    EXPECT_EQ(rebuilt->rowCount(), 0);
    // Even without rows the table has its full shape: the line number and Qty.
    EXPECT_EQ(rebuilt->columnCount(), 2);
}

// An error raised while a participant uses the context must end the run: restructure() returns
// false and the log holds exactly one message, of the error kind, that names the part or field
// concerned.
TEST_F(ConversionTest, ConversionErrorsStopTheRestructuringWithAMessage) {
    registerParticipant();
    auto oldPart = FakeMDItem::make(colours_id, u"Lines");
    oldPart->add(CLSID_MDAttribute, FakeMDItem::make(field_id, u"Qty", number(10, 2)));
    auto newPart = FakeMDItem::make(colours_id, u"Lines");
    newPart->add(CLSID_MDAttribute, FakeMDItem::make(field_id, u"Qty", number(15, 2)));
    newPart->add(CLSID_MDAttribute, FakeMDItem::make(red, u"Note", number(3, 0)));
    struct Case {
        const char* what;
        std::function<void(IRestructureContext*)> run;
        core::wstring message;
    };
    const Case cases[] = {
        {"old rows with fewer comparisons than attributes",
         [&](IRestructureContext* context) {
             // One valid old line, with a line number and Qty, is supplied so that the only thing
             // out of order is the list of comparisons: the new part has two attributes, Qty and
             // Note, but a single comparison is passed.
             auto lines = rows(2);
             lines->putNumeric(core::Numeric(1));
             lines->putNumeric(core::Numeric(5));
             lines->endRow();
             auto owner = rows(1);
             owner->putTable(lines.get());
             owner->endRow();
             owner->next();
             auto target = rows(1);
             context->convertTabularRows(newPart.get(), oldPart.get(), owner.get(), 0, target.get(),
                                         {comparison(number(15, 2))});
         },
         u"M311 Lines 1 2"},
        {"a new field without its record",
         [&](IRestructureContext* context) {
             auto item = FakeMDItem::make(red, u"Note", number(3, 0));
             // A null old field makes this a new field, whose result has to be stored in the
             // comparison record; passing null for that record as well is what triggers the
             // message.
             context->compareField(item.get(), nullptr, nullptr);
         },
         u"M5045 Note"},
    };
    for (const Case& c : cases) {
        ParticipantScript::instance().afterCreate = c.run;
        // The same driver is initialized again after a failed run, so one case must not leave
        // anything behind that changes the outcome of the next.
        driver->initialize(newConfig.get(), oldConfig.get(), infobase.get(), 0);
        std::vector<RestructureMessage> log;
        EXPECT_FALSE(driver->restructure(log)) << c.what;
        ASSERT_EQ(log.size(), 1u) << c.what;
        EXPECT_EQ(log[0].kind, restructure_error) << c.what;
        EXPECT_EQ(log[0].text, c.message) << c.what;
    }
}

}  // namespace

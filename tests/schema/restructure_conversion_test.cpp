// The field rules of the restructuring: which fields need conversion, default values, the
// conversion of stored values, tabular rows and the comparison of stored values.
#include <gtest/gtest.h>

#include <cstring>

#include "globalctx/literal_formatter.h"
#include "platform/core/date.h"
#include "platform/core/numeric.h"
#include "platform/core/type_ids.h"
#include "schema/record_buffer.h"
#include "schema/restructurer.h"
#include "restructure_test_support.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

const core::GUID goods_id = core::make_guid("{22222222-0000-0000-0000-000000000001}");
const core::GUID colours_id = core::make_guid("{22222222-0000-0000-0000-000000000002}");
const core::GUID sizes_id = core::make_guid("{22222222-0000-0000-0000-000000000003}");
const core::GUID shelves_id = core::make_guid("{22222222-0000-0000-0000-000000000004}");
const core::GUID red = core::make_guid("{33333333-0000-0000-0000-000000000001}");
const core::GUID green = core::make_guid("{33333333-4444-5555-6666-778899AABBCC}");
const core::GUID field_id = core::make_guid("{44444444-0000-0000-0000-000000000001}");

core::TypeDomainPattern date(uint32_t parts) {
    core::TypeDomainPattern p(core::type_id_date);
    p.setDateQualifiers(core::DateQualifiers(parts));
    return p;
}
core::TypeDomainPattern number(uint32_t digits, uint32_t scale) {
    core::TypeDomainPattern p(core::type_id_number);
    p.setNumericQualifiers({digits, scale, false});
    return p;
}

// The record reference whose id, read in value-id order, is `value`.
TableRecordRef ref_to_value(uint32_t table, const core::GUID& value) {
    uint8_t bytes[16];
    std::memcpy(bytes, &value, 16);
    TableRecordRef ref;
    ref.tableNumber = table;
    for (int i = 0; i < 8; ++i) ref.recordId[15 - i] = bytes[i];
    std::memcpy(ref.recordId, bytes + 8, 8);
    return ref;
}

class ConversionTest : public RestructureProcess {
  protected:
    void SetUp() override {
        RestructureProcess::SetUp();
        auto& catalogue = FakeTableCatalogue::instance();
        catalogue.tables[newConfig.get()] = {{goods_id, u"Goods", {}}, {colours_id, u"Colours", {red}},
                                             {sizes_id, u"Sizes", {}}, {shelves_id, u"Shelves", {}}};
        catalogue.tables[oldConfig.get()] = {{goods_id, u"Goods", {}}, {colours_id, u"Colours", {red, green}},
                                             {sizes_id, u"Sizes", {}}, {shelves_id, u"Shelves", {}}};
        auto schema = DBSchema::create();
        for (auto [name, number] : {std::pair{u"Goods", 12}, {u"Colours", 13}, {u"Sizes", 14}, {u"Shelves", 15}}) {
            auto t = DBTable::create();
            t->setName(name);
            t->setTableNumber(number);
            schema->addTable(t.get());
        }
        infobase->db->schemaInForce = core::InterfacePtr<IDBSchema>(schema.get());
        driver->initialize(newConfig.get(), oldConfig.get(), infobase.get(), 0);
        std::vector<RestructureMessage> log;
        ASSERT_TRUE(driver->restructure(log));
    }
    void TearDown() override {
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
    FieldComparison comparison(const core::TypeDomainPattern& now) {
        FieldComparison x;
        x.changed = 1;
        x.layout = driver->newModel().layout(now);
        return x;
    }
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
        {core::TypeDomainPattern({goods_id, shelves_id, sizes_id}),
         core::TypeDomainPattern({goods_id, shelves_id}), false, "one more reference type"},
        {core::TypeDomainPattern({goods_id, shelves_id}),
         core::TypeDomainPattern({goods_id, shelves_id, sizes_id}), true, "a reference type lost"},
        {core::TypeDomainPattern({colours_id}), core::TypeDomainPattern({colours_id}), true,
         "a reference to a table that lost values"},
        {core::TypeDomainPattern({goods_id}), core::TypeDomainPattern({goods_id}), false, "same reference"},
    };
    for (const auto& c : cases) EXPECT_EQ(needsConversion(c.now, c.before), c.expected) << c.what;

    auto fresh = FakeMDItem::make(field_id, u"F", number(5, 0));
    FieldComparison x;
    EXPECT_TRUE(driver->compareField(fresh.get(), nullptr, &x));
    EXPECT_EQ(x.isNew, 1);
    EXPECT_EQ(x.layout.digits, 5);
}

TEST_F(ConversionTest, ReferencesToRemovedValuesGetTheDefault) {
    const FieldComparison x = comparison(core::TypeDomainPattern({colours_id}));
    auto old = rows(1);
    old->putReference(ref_to_value(13, green));  // removed from Colours
    old->endRow();
    old->putReference(ref_to_value(13, red));  // still there
    old->endRow();
    old->putReference(TableRecordRef(13, core::GUID{}));  // empty
    old->endRow();
    old->putReference(ref_to_value(12, red));  // a table the field no longer admits
    old->endRow();
    auto converted = rows(1);
    while (old->next()) {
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

TEST_F(ConversionTest, DefaultValuesAndTheirLiterals) {
    struct Case {
        core::TypeDomainPattern type;
        int32_t kind;
        const char16_t* literal;
    };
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
    driver->writeDefaultValue(nullptr, out.get(), comparison(core::TypeDomainPattern(goods_id)));
    out->endRow();
    ASSERT_TRUE(out->next());
    TableRecordRef ref;
    ASSERT_TRUE(out->getReference(0, ref));
    EXPECT_EQ(ref, TableRecordRef(12, core::GUID{})) << "an empty reference to the new type's table";
}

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
    const std::vector<FieldComparison> comparisons = {
        comparison(number(15, 3)), comparison(core::TypeDomainPattern(core::type_id_boolean))};

    auto lines = rows(3);
    for (int line : {1, 2, 5}) {
        lines->putNumeric(core::Numeric(line));
        lines->putString(u"n");
        lines->putNumeric(core::Numeric(line * 10));
        lines->endRow();
    }
    auto owner = rows(1);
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
        bool flag = true;
        ASSERT_TRUE(rebuilt->getBoolean(2, flag));
        EXPECT_FALSE(flag) << "a new attribute gets its default";
    }

    // Without an old part the nested table holds no rows.
    auto empty = rows(1);
    driver->convertTabularRows(newPart.get(), nullptr, owner.get(), 0, empty.get(), comparisons);
    empty->endRow();
    ASSERT_TRUE(empty->next());
    ASSERT_TRUE(empty->getTable(0, rebuilt));
    EXPECT_EQ(rebuilt->rowCount(), 0);
}

}  // namespace

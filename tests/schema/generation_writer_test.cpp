// The writer of new-generation definitions and the type texts of field layouts.
#include "schema/generation_writer.h"

#include <gtest/gtest.h>

#include "platform/core/type_ids.h"
#include "restructure_test_support.h"
#include "schema/restructurer.h"
#include "schema/storage_model.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Gets a name made of blanks in TypeTexts, to show that such a name counts as none.
const core::GUID unnamed_id = core::make_guid("{22222222-0000-0000-0000-000000000003}");
// Stands for a composite type, an id that is replaced by the ids of its members.
const core::GUID any_goods = core::make_guid("{22222222-0000-0000-0000-0000000000AA}");

class GenerationWriterTest : public RestructureProcess {};

// The comma after an item is written only when another one follows, so F1 has one and F2, the
// last, does not. The closing comment stands at the table's own indent, before the bracket.
TEST_F(GenerationWriterTest, OneTableWithTwoFields) {
    core::InterfacePtr<GenerationWriter> writer(new GenerationWriter());
    writer->begin();
    // True as the third argument writes the number as "REF 12".
    writer->beginTable(u"name", 12, true, u"comment of the table");
    writer->field(u"F1", u"BOOLEAN", u"comment of the first field");
    writer->field(u"F2", u"NUMERIC(10,2)", u"comment of the second field");
    writer->endTable(u"closing comment");
    writer->end();
    EXPECT_EQ(writer->formatter().text(),
              u"CREATE NEW GENERATION\n"
              u"(\n"
              u"    --comment of the table\n"
              u"    TABLE name REF 12\n"
              u"    (\n"
              u"        --comment of the first field\n"
              u"        FIELD F1 BOOLEAN,\n"
              u"\n"
              u"        --comment of the second field\n"
              u"        FIELD F2 NUMERIC(10,2)\n"
              u"    --closing comment\n"
              u"    )\n"
              u");\n");
}

// Closers without their openers (a participant that ends a table twice) leave the writer at the
// outermost level: what follows is written there, never through a level below it.
TEST_F(GenerationWriterTest, ClosersWithoutOpenersWriteOnAtTheOutermostLevel) {
    core::InterfacePtr<GenerationWriter> writer(new GenerationWriter());
    writer->endTable(u"stray");
    writer->end();
    // There is no comma before this field although closers were written earlier, and no indent
    // either, since the level must not have dropped below zero.
    writer->field(u"F", u"BOOLEAN", u"after");
    // A second field shows that separators still work after the stray closers: the comma for F
    // appears now.
    writer->field(u"G", u"BOOLEAN", u"second");
    EXPECT_EQ(writer->formatter().text(),
              u"\n--stray\n)\n);\n\n--after\nFIELD F BOOLEAN,\n\n--second\nFIELD G BOOLEAN");
}

TEST_F(GenerationWriterTest, ReferencesVersionIndexesAndASecondTable) {
    core::InterfacePtr<GenerationWriter> writer(new GenerationWriter());
    writer->begin();
    // With false the number is left out altogether, so the line reads "TABLE A" without REF.
    writer->beginTable(u"A", 0, false, u"a");
    // An empty target together with true gives REF SELF; a named target with false gives REF(B).
    writer->refField(u"ID", u"", true, u"key");
    // The caller supplies nothing here: the name, the type and the comment of the version field
    // are fixed by the writer.
    writer->versionField();
    // B is declared only further down. The writer puts names out as given, so a forward reference
    // is fine.
    writer->refField(u"Owner", u"B", false, u"owner");
    writer->index(u"ByField12", u"Fld12", false, u"By field");
    writer->index(u"ByKey", u"ID", true, u"u");
    writer->endTable(u"end a");
    // Tables are separated like fields: the bracket that closes A gets its comma because B
    // follows.
    writer->beginTable(u"B", 3, true, u"b");
    writer->field(u"F", u"STRING", u"f");
    writer->endTable(u"end b");
    writer->end();
    EXPECT_EQ(writer->formatter().text(),
              u"CREATE NEW GENERATION\n(\n"
              u"    --a\n    TABLE A\n    (\n"
              u"        --key\n        FIELD ID REF SELF,\n\n"
              u"        -- Object version\n        FIELD Version ROWVERSION,\n\n"
              u"        --owner\n        FIELD Owner REF(B),\n\n"
              u"        --By field\n        INDEX ByField12(Fld12),\n\n"
              u"        --u\n        INDEX ByKey(ID) UNIQUE\n"
              u"    --end a\n    ),\n\n"
              u"    --b\n    TABLE B REF 3\n    (\n"
              u"        --f\n        FIELD F STRING\n"
              u"    --end b\n    )\n);\n");
}

// Builds a string type, optionally beside other types. The qualifiers are the length and whether
// it varies; length 0 means unlimited and is printed as plain STRING, without VARYING.
core::TypeDomainPattern string(uint32_t length, bool variable, std::initializer_list<core::GUID> more = {}) {
    core::TypeDomainPattern p(more);
    p.add(core::type_id_string);
    p.setStringQualifiers({length, variable});
    return p;
}

// A type becomes text in two steps: layout() sorts the pattern into parts, and typeText() writes
// them. One part stands bare, while several are put in brackets with UNDEFINED added at the end.
TEST_F(GenerationWriterTest, TypeTexts) {
    StorageModel model;
    model.addTableName(goods_id, u"Goods");
    model.addTableName(colours_id, u"Colours");
    model.addTableName(unnamed_id, u"  ");
    // The composite holds two tables, so a field of this type must come out like one that lists
    // both directly.
    model.compositeTypes.push_back({any_goods, core::TypeDomainPattern({goods_id, colours_id})});
    struct Case {
        core::TypeDomainPattern type;
        const char16_t* text;
    };
    // A reference is written by name only if it leads to exactly one table that has a usable name.
    // Two tables, no types at all, a blank name or a composite all fall back to REF ANY, which
    // brings brackets and UNDEFINED even when it is the only part. Zero scale is dropped, so (10,
    // 0) gives NUMERIC(10).
    const Case cases[] = {
        {number(10, 2), u"NUMERIC(10,2)"},
        {number(10, 0), u"NUMERIC(10)"},
        {string(50, true), u"STRING(50) VARYING"},
        {string(10, false), u"STRING(10)"},
        {string(0, true), u"STRING"},
        {string(10, false, {core::type_id_boolean}), u"(BOOLEAN,STRING(10),UNDEFINED)"},
        {core::TypeDomainPattern(), u"(REF ANY,UNDEFINED)"},
        {core::TypeDomainPattern({goods_id, colours_id}), u"(REF ANY,UNDEFINED)"},
        {core::TypeDomainPattern(goods_id), u"REF(Goods)"},
        {core::TypeDomainPattern(unnamed_id), u"(REF ANY,UNDEFINED)"},
        {core::TypeDomainPattern(any_goods), u"(REF ANY,UNDEFINED)"},
        {core::TypeDomainPattern({core::type_id_date}), u"DATETIME"},
        {core::TypeDomainPattern({core::type_id_binary_data}), u"BINARY"},
        {core::TypeDomainPattern({core::type_id_boolean, goods_id}), u"(BOOLEAN,REF(Goods),UNDEFINED)"},
    };
    for (const auto& c : cases) EXPECT_EQ(model.typeText(model.layout(c.type)), c.text);

    // The text alone would hide the members behind REF ANY, so the list of references is checked
    // directly, order included.
    const FieldTypeLayout expanded = model.layout(core::TypeDomainPattern(any_goods));
    EXPECT_EQ(expanded.referenceTypes, (std::vector<core::GUID>{goods_id, colours_id}))
        << "a composite type expands into its members";
    // A default layout differs from the layout of an empty pattern, which gives REF ANY.
    EXPECT_EQ(model.typeText(FieldTypeLayout{}), u"UNDEFINED") << "no part at all";

    // Composite types that name each other end their expansion instead of looping.
    const core::GUID loop_a = core::make_guid("{22222222-0000-0000-0000-0000000000B1}");
    const core::GUID loop_b = core::make_guid("{22222222-0000-0000-0000-0000000000B2}");
    // The first type leads to the second and to Goods, and the second leads back to the first, so
    // following members without a stop would never end.
    model.compositeTypes.push_back({loop_a, core::TypeDomainPattern({loop_b, goods_id})});
    model.compositeTypes.push_back({loop_b, core::TypeDomainPattern({loop_a})});
    const FieldTypeLayout looped = model.layout(core::TypeDomainPattern(loop_a));
    EXPECT_EQ(model.typeText(looped), u"(REF ANY,UNDEFINED)");
    // Only a lower bound: two references are enough for REF ANY, and the exact number left after
    // cutting the loop is not fixed here.
    EXPECT_GE(looped.referenceTypes.size(), 2u);
}

// Runs the driver against a small object tree: one attribute, and one tabular part with two
// attributes of its own. The expected text shows which generated name each item gets and at which
// level it is written.
TEST_F(GenerationWriterTest, AttributeFieldsAndTabularParts) {
    // The registry's names are made up here by the fake numbers: purpose + the id's last byte.
    struct Numbers : core::Implements<IObjectNumbers> {
        void init(const core::URL&, bool) override {}
        void nameOf(core::wstring& out, const core::GUID& id, const core::wstring& purpose) override {
            // Byte 15 of a GUID is the last pair of digits in its text form, so the id ending in
            // 02 with purpose "Fld" gives "Fld2". Adding to '0' yields a digit only up to 9, which
            // the ids below respect.
            const auto* bytes = reinterpret_cast<const uint8_t*>(&id);
            out = purpose + core::wstring(1, char16_t(u'0' + bytes[15]));
        }
        uint32_t numberOf(const core::GUID&, const core::wstring&) override { return 0; }
        void entryOf(ObjectNumberEntry&, const core::GUID&, const core::wstring&) override {}
        void emptyList(std::vector<ObjectNumberEntry>&, int32_t) override {}
        void purge(IDBSchema*) override {}
        void save() override {}
        void commit() override {}
        void discard() override {}
        void load() override {}
    };
    core::InterfacePtr<FakeInfoBase> infobase(new FakeInfoBase());
    infobase->numbers = core::InterfacePtr<IObjectNumbers>(new Numbers());
    auto config = FakeMDItem::make({});
    core::InterfacePtr<Restructurer> driver(new Restructurer());
    driver->initialize(config.get(), config.get(), infobase.get(), 0);

    // Used both to file the part under the object and to ask the driver for it; the two must agree
    // or no part would be found.
    const core::GUID part_class = core::make_guid("{D3624077-1010-45F0-A596-77ADD399D777}");
    auto object = FakeMDItem::make(core::make_guid("{00000000-0000-0000-0000-000000000001}"), u"Goods");
    object->add(CLSID_MDAttribute,
                FakeMDItem::make(core::make_guid("{00000000-0000-0000-0000-000000000002}"), u"Price", number(10, 2)));
    auto& part =
        object->add(part_class, FakeMDItem::make(core::make_guid("{00000000-0000-0000-0000-000000000003}"), u"Lines"));
    auto& qty = part.add(CLSID_MDAttribute, FakeMDItem::make(core::make_guid("{00000000-0000-0000-0000-000000000004}"),
                                                             u"Qty", number(5, 0)));
    // This setting makes the driver write an index for the field. It appears as ByField4 after all
    // fields of the part, although Note comes later than Qty.
    qty.indexSetting_ = 1;
    part.add(CLSID_MDAttribute,
             FakeMDItem::make(core::make_guid("{00000000-0000-0000-0000-000000000005}"), u"Note", string(0, true)));

    core::InterfacePtr<GenerationWriter> writer(new GenerationWriter());
    writer->begin();
    // Both driver calls write into a table that is already open, so it must be begun before them
    // and ended after them.
    writer->beginTable(u"T", 1, true, u"t");
    // Covers only the object's own attributes. Those of the part are written by the next call,
    // inside the nested table.
    EXPECT_EQ(driver->writeAttributeFields(object.get(), CLSID_MDAttribute, writer.get()), 1);
    // The nested table starts with a line number field that no attribute stands for; it takes the
    // number of the part, hence VT3 and LineNo3.
    EXPECT_EQ(driver->writeTabularParts(object.get(), part_class, writer.get()), 1);
    writer->endTable(u"end");
    writer->end();
    EXPECT_EQ(writer->formatter().text(),
              u"CREATE NEW GENERATION\n(\n    --t\n    TABLE T REF 1\n    (\n"
              u"        --Field  \"Price\"\n        FIELD Fld2 NUMERIC(10,2),\n\n"
              u"        --Value table  \"Lines\"\n        TABLE VT3\n        (\n"
              u"            --Line no\n            FIELD LineNo3 NUMERIC(5),\n\n"
              u"            --Field  \"Qty\"\n            FIELD Fld4 NUMERIC(5),\n\n"
              u"            --Field  \"Note\"\n            FIELD Fld5 STRING,\n\n"
              u"            --By field\n            INDEX ByField4(Fld4)\n"
              u"        --End Value table \"Lines\"\n        )\n"
              u"    --end\n    )\n);\n");
}

}  // namespace

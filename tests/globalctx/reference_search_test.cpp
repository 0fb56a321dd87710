// The reference search over described tables and a scripted database component: the statements
// it writes (compared whole), what it finds, which objects it keeps, and what it deletes.
#include "globalctx/reference_search.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_metadata.h"
#include "fakes/marked_messages.h"
#include "fakes/test_table_source_provider.h"
#include "globalctx/described_tables.h"
#include "globalctx/global_context.h"
#include "globalctx/script_infobase.h"
#include "infobase/infobase_exception.h"
#include "interfaces/infobase_service.h"
#include "interfaces/ref_value.h"
#include "module/module_object.h"
#include "platform/core/context_exception.h"
#include "platform/core/guid_text.h"
#include "platform/core/icontext.h"
#include "platform/core/messages.h"
#include "platform/core/scom_process.h"
#include "platform/core/text.h"
#include "platform/core/value_array.h"
#include "platform/core/value_table_interfaces.h"
#include "platform/host/host_services.h"
#include "platform/host/process_bootstrap.h"
#include "schema/database_exception.h"
#include "schema/record_buffer.h"

namespace {

using namespace core;
using namespace korvane;
using namespace korvane::testing;

// googletest builds this fixture anew for each test, so process, infobase, model and answers start
// fresh. A test describes tables in model_, puts the rows the database is to return into answers_,
// runs the search, and then compares the statements recorded by the fake database with the state
// of the found objects. Rows are picked by statement text, so a change in how statements are
// written can also show up as missing rows.
class ReferenceSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = host::start_process();
        // The expectations compare texts such as M512 and M531, which name a message by its
        // number, so they do not depend on the real wording.
        register_message_table(&korvane::testing::marked_message);
        // The fake navigator first, so that it answers for the class rather than the module's.
        register_fake_metadata(*process_);
        module_object().registerAll(process_.get());
        infoBase_->model = InterfacePtr<IObjectManager>(model_.get());
        // The search works on the infobase this service holds as current. It has to be set before
        // a test searches; without it the operations throw, as the last test shows.
        auto service = current_service<IInfoBaseService>();
        // A failed ASSERT here makes googletest skip the test body but still run TearDown, which
        // is why TearDown checks the service again before using it.
        ASSERT_TRUE(service);
        service->setCurrentInfoBase(static_cast<IInfoBase*>(infoBase_.get()));
        // The handler reads answers_ when a statement runs, so a test may change the answers
        // between two searches. The first entry whose part occurs in the text wins: "_Fld5 IN"
        // matches the Document3 statement that looks for Reference12 objects, but not the one that
        // looks for Document3 objects in _Fld6.
        infoBase_->db->answer = [this](const wstring& text) -> InterfacePtr<IRecordReader> {
            for (const auto& [part, answer] : answers_)
                if (to_utf8(text).find(part) != std::string::npos) return answer;
            // A statement without an answer gets a null reader, which the tests count on to mean
            // no rows. A test therefore scripts just the tables that matter to it.
            return nullptr;
        };
    }
    void TearDown() override {
        // The roots are static and would otherwise outlive the test that set them and be seen by
        // the next one.
        FakeMDNavigator::roots.clear();
        if (auto service = current_service<IInfoBaseService>()) service->setCurrentInfoBase(nullptr);
        module_object().revokeAll(process_.get());
        host::stop_process(*process_);
    }
    // Returns the implementation class rather than the interface, because the tests read and
    // change objects() directly. The cast holds as long as CLSID_ReferenceSearch creates a
    // ReferenceSearch. EXPECT is used since ASSERT cannot appear in a function that returns a
    // value.
    InterfacePtr<ReferenceSearch> search() {
        auto made = process_->createObject<IReferenceSearch>(CLSID_ReferenceSearch);
        EXPECT_TRUE(made);
        return InterfacePtr<ReferenceSearch>(static_cast<ReferenceSearch*>(made.get()));
    }
    // Wraps each reference in a reference value. The order matters: tests address the resulting
    // set by position, so the first reference given is objects()[0].
    InterfacePtr<IValueArray> array(std::vector<TableRecordRef> refs) {
        auto a = make_value_array();
        for (const auto& r : refs) a->append(a->makeElement(ref_value(r)));
        return a;
    }
    std::vector<std::string> statements() {
        std::vector<std::string> out;
        for (const auto& s : infoBase_->db->statements) out.push_back(to_utf8(s));
        return out;
    }
    // An empty value table with the three columns of a found-references table.
    InterfacePtr<IValueTableBase> foundTable() {
        // The tests read column 0 as the object referred to and column 1 as the data of what
        // refers to it. The column names C0 to C2 are placeholders, so filling has to go by
        // position.
        auto table = process_->createObject<IValueTableBase>(CLSID_ValueTable);
        if (!table) return nullptr;
        table->prepare(0);
        for (int i = 0; i < 3; ++i) {
            VTColumnInfo info;
            info.name0 = info.name1 = ascii_to_wide("C" + std::to_string(i));
            table->addColumn(info, -1, -1);
        }
        return table;
    }
    // The toDelete flags of the set, in order.
    std::vector<bool> kept(ReferenceSearch& s) {
        // Despite the helper's name, true stands for an object that can be deleted and false for
        // one that has to stay.
        std::vector<bool> flags;
        for (const auto& o : s.objects()) flags.push_back(o->toDelete);
        return flags;
    }
    // The usual tables: Reference12, Document3 (its _Fld5 and its section _Lines._Fld7 refer to
    // Reference12, its _Fld6 to Document3), the record table InfoReg4 (_Fld8, _Fld9 refer to
    // Reference12), Reference13 (no reference fields).
    void describeTables() {
        // Object tables are added under the number that ref() takes, so ref(12, 1) is a record of
        // _Reference12. The order of the add calls is also the order in which the tables are
        // searched, and the expected statement lists depend on it.
        model_->add(12, object_table(u"_Reference12", type_ref12, md_ref12, {}));
        // A field of a nested section is written with the section's name in front, so this one
        // appears in statements as _Lines._Fld7 and adds a value to the row of its owning
        // document.
        auto lines = make_nested_table(column_setup(u"_Lines", u"_Lines", u"_Lines", TypeDomainPattern()),
                                       {column(u"_Fld7", type_ref12)});
        model_->add(3, object_table(u"_Document3", type_doc3, md_doc3,
                                    {column(u"_Fld5", type_ref12), column(u"_Fld6", type_doc3), lines}));
        // Record tables go in under 0, as their rows have no reference of their own. Their
        // statements accordingly have no _IDRRef column.
        model_->add(0,
                    record_table(u"_InfoReg4", md_reg4, {column(u"_Fld8", type_ref12), column(u"_Fld9", type_ref12)}));
        model_->add(13, object_table(u"_Reference13", type_ref13, md_ref13, {}));
    }

    InterfacePtr<SCOM_Process> process_;
    // Held by the fixture as well as set in the service, so that a test can read the recorded
    // statements, change the lock mode or replace the right rule while the search is in use.
    InterfacePtr<ScriptInfoBase> infoBase_{new ScriptInfoBase()};
    InterfacePtr<DataModel> model_{new DataModel()};
    // A vector of pairs rather than a map, because the order decides which answer is used when
    // several parts occur in one statement.
    std::vector<std::pair<std::string, InterfacePtr<IRecordReader>>> answers_;
};

TEST_F(ReferenceSearchTest, MarkedObjectsOfTablesWithTheRight) {
    describeTables();
    // Grants the right on Reference12 alone. Document3 and Reference13 are object tables too, so
    // the single statement expected below proves that tables without the right are not even read.
    infoBase_->rightRule = [](const GUID& object, const GUID& right) {
        return right == right_ids::interactive_delete_marked && object == md_ref12;
    };
    answers_ = {{"FROM _Reference12", rows({{ref(12, 1)}, {ref(12, 2)}})}};
    auto s = search();
    EXPECT_TRUE(s->findMarkedForDeletion());
    EXPECT_EQ(statements(), (std::vector<std::string>{"SELECT _IDRRef FROM _Reference12 WHERE _Marked=TRUE"}));
    ASSERT_EQ(s->objects().size(), 2u);
    EXPECT_EQ(s->objects()[1]->ref, ref(12, 2));
    // An object found by its mark starts unselected although toDelete is already set. The search
    // recomputes toDelete and clears it for unselected objects, unlike those handed to setObjects,
    // which later tests see come out deletable without selecting them.
    EXPECT_FALSE(s->objects()[0]->selected);
    EXPECT_TRUE(s->objects()[0]->toDelete);

    // Never selected, never searched: nothing can be deleted.
    s->searchReferences(false, true);
    EXPECT_EQ(kept(*s), (std::vector<bool>{false, false}));
}

TEST_F(ReferenceSearchTest, OneStatementPerReferringTable) {
    describeTables();
    auto s = search();
    s->setObjects(array({ref(12, 1)}).get());
    s->searchReferences(false, true);
    const std::string l = literal(12, 1);
    // Just the fields that can hold the searched type take part: _Fld6 refers to Document3 and is
    // missing from the first statement. The two kinds of table also differ in the text between
    // conditions, ") OR (" for an object table and ")OR (" for a record table, and since the
    // statements are compared whole that spacing is part of the expectation.
    EXPECT_EQ(statements(),
              (std::vector<std::string>{
                  "SELECT _IDRRef, _Fld5, _Lines._Fld7 FROM _Document3 WHERE (_Fld5 IN (" + l +
                      ")) OR (_Lines._Fld7 IN (" + l + "))",
                  "SELECT _Fld8, _Fld9 FROM _InfoReg4 WHERE (_Fld8 IN (" + l + "))OR (_Fld9 IN (" + l + "))"}));

    // Objects of three tables take three passes; an empty set runs nothing.
    infoBase_->db->statements.clear();
    s->setObjects(array({ref(12, 1), ref(3, 1), ref(13, 1), ref(12, 2)}).get());
    s->searchReferences(false, true);
    EXPECT_EQ(statements().size(), 3u);  // Reference12 (two refs): 2 tables; Document3: 1; Reference13: none
    // The two Reference12 objects are first and last in the array, yet they share one IN list:
    // objects are grouped by table, not by neighbourhood.
    EXPECT_NE(statements()[0].find("IN (" + literal(12, 1) + "," + literal(12, 2) + ")"), std::string::npos);
    infoBase_->db->statements.clear();
    s->setObjects(array({}).get());
    s->searchReferences(false, true);
    EXPECT_TRUE(statements().empty());
}

TEST_F(ReferenceSearchTest, ObjectsKeptOnlyWhenEverythingReferringGoesToo) {
    describeTables();
    // The third reference has the same table as b but is never put into the set, which makes it a
    // referrer that deletion cannot take along.
    const TableRecordRef a = ref(12, 1), b = ref(3, 1), outside = ref(3, 9);
    auto s = search();

    // A is referenced only by B, both in the set: both can go.
    answers_ = {{"_Fld5 IN", rows({{b, a, TableRecordRef()}})}};
    s->setObjects(array({a, b}).get());
    s->searchReferences(false, true);
    EXPECT_EQ(kept(*s), (std::vector<bool>{true, true}));
    ASSERT_EQ(s->objects()[0]->objectRefs.size(), 1u);
    // A referrer that is itself in the set is linked to its set object. This link is what lets the
    // search decide that a can go because b goes too.
    EXPECT_EQ(s->objects()[0]->objectRefs[0].referencingObject, s->objects()[1].get());

    // Once B is referenced from outside, B stays, and so does A.
    answers_.push_back({"_Fld6 IN", rows({{outside, b}})});
    s->searchReferences(false, true);
    EXPECT_EQ(kept(*s), (std::vector<bool>{false, false}));

    // fillTable(…, true): kept objects and, of their references, those from outside the set.
    auto table = foundTable();
    ASSERT_TRUE(table);
    // Of the two references, the one from b to a is left out since b is in the set; the one from
    // outside to b remains, giving one row.
    s->fillTable(table.get(), true);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->getValueAt(0, 0).getObject<IRefValue>()->reference(), b);
    EXPECT_EQ(table->getValueAt(0, 1).getObject<IRefValue>()->reference(), outside);
    s->fillTable(table.get(), false);
    // Two rows and not three: filling replaces the row left by the call before.
    EXPECT_EQ(table->rowCount(), 2);
}

TEST_F(ReferenceSearchTest, RowsOfTablesTheUserMayNotViewHideTheirData) {
    describeTables();
    const TableRecordRef a = ref(12, 1), b = ref(3, 1);
    // Denies View on Document3 alone. Other rights and other tables remain allowed, so the
    // difference between the two searches comes from the View check.
    infoBase_->rightRule = [](const GUID& object, const GUID& right) {
        return !(right == right_ids::view && object == md_doc3);
    };
    answers_ = {{"_Fld5 IN", rows({{b, a, TableRecordRef()}})}};
    auto s = search();
    s->setObjects(array({a}).get());
    // With the View check the Document3 table is not searched at all.
    s->searchReferences(true, true);
    // The one statement left is that of _InfoReg4. The answer prepared for Document3 is not used
    // in this pass.
    EXPECT_EQ(statements().size(), 1u);
    EXPECT_TRUE(s->objects()[0]->objectRefs.empty());
    // Without it the reference blocks, and the table shows it without its data.
    s->searchReferences(false, true);
    // A reference the user may not see still counts. Ignoring it would let the object be deleted
    // while a document refers to it.
    EXPECT_EQ(kept(*s), (std::vector<bool>{false}));
    auto table = foundTable();
    ASSERT_TRUE(table);
    s->fillTable(table.get(), true);
    ASSERT_EQ(table->rowCount(), 1);
    // The row stands, but the message takes the place of the reference to b, so the user learns
    // that something refers to the object and not what.
    EXPECT_EQ(table->getValueAt(0, 1), Value(u"M512"));
}

// A record table's owner aspect hands out the maker of a record's data value; it gets the row's
// values of the aspect's fields, and what it makes is the Data of the found-references table.
class RecordKeyMaker final : public Implements<IRecordDataValue> {
public:
    // One entry per call with the references it received, so a test can check both how often the
    // maker was asked and in which order the fields came.
    std::vector<std::vector<TableRecordRef>> calls;
    void dataValue(Value& out, const std::vector<Value>& values) override {
        std::vector<TableRecordRef> refs;
        // A value that is not a reference is recorded as an empty one, which keeps the positions
        // in line with the fields.
        for (const Value& v : values)
            refs.push_back(v.getObject<IRefValue>() ? v.getObject<IRefValue>()->reference() : TableRecordRef());
        calls.push_back(refs);
        // The number is that of the call, so the first record gives "record 1" and a second,
        // unwanted call would change the text.
        out = Value(u"record " + ascii_to_wide(std::to_string(calls.size())));
    }
};

TEST_F(ReferenceSearchTest, RecordRowsOfAnAspectTableCarryTheirDataValue) {
    // No table is described for 40 and 41. These two just travel from the row to the maker and are
    // not searched for.
    const TableRecordRef a = ref(12, 1), period = ref(40, 7), place = ref(41, 8);
    struct Case {
        const char* name;
        bool maker;
        Value data;  // Data of the record's row
    } cases[] = {
        {"the aspect makes the data value", true, Value(u"record 1")},
        {"an aspect without a maker leaves it empty", false, Value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a model of its own, as tables added by the case before would otherwise
        // be searched as well. The infobase has to be pointed at the new model too.
        model_ = InterfacePtr<DataModel>(new DataModel());
        infoBase_->model = InterfacePtr<IObjectManager>(model_.get());
        infoBase_->db->statements.clear();
        model_->add(12, object_table(u"_Reference12", type_ref12, md_ref12, {}));
        auto dimension = column(u"_Fld10", type_ref12);
        auto first = column(u"_Fld11", type_doc3), second = column(u"_Fld12", type_doc3);
        auto table = record_table(u"_InfoReg5", md_reg4, {dimension, first, second});
        InterfacePtr<RecordKeyMaker> maker(new RecordKeyMaker());
        // The first argument lists the fields whose values the maker gets, the second is the owner
        // field, absent here, and the third is the maker. The list order, first then second, is
        // the order in which the values arrive.
        query_interface<ITableSourceSetup>(table.get())
            ->setLinks({InterfacePtr<IUnknown>(first.get()), InterfacePtr<IUnknown>(second.get())}, nullptr,
                       c.maker ? static_cast<IRecordDataValue*>(maker.get()) : nullptr);
        model_->add(0, table);
        answers_ = {{"FROM _InfoReg5", rows({{a, period, place}})}};

        auto s = search();
        s->setObjects(array({a}).get());
        s->searchReferences(false, true);
        const std::string l = literal(12, 1);
        // The aspect fields are selected although they cannot hold a Reference12 object; the WHERE
        // part names _Fld10 alone. The scripted row has three values for that reason.
        EXPECT_EQ(
            statements(),
            (std::vector<std::string>{"SELECT _Fld10, _Fld11, _Fld12 FROM _InfoReg5 WHERE (_Fld10 IN (" + l + "))"}));
        ASSERT_EQ(s->objects()[0]->recordRefs.size(), 1u);
        using Calls = std::vector<std::vector<TableRecordRef>>;
        // Checked before any table is filled, so the data value is made during the search, once
        // for the one record.
        EXPECT_EQ(maker->calls, (c.maker ? Calls{{period, place}} : Calls{}));
        auto found = foundTable();
        ASSERT_TRUE(found);
        s->fillTable(found.get(), false);
        ASSERT_EQ(found->rowCount(), 1);
        EXPECT_EQ(found->getValueAt(0, 0).getObject<IRefValue>()->reference(), a);
        EXPECT_EQ(found->getValueAt(0, 1), c.data);
    }
}

// A record entry as a test sees it.
struct Entry {
    std::string text;
    GUID metadata;
    // The number of objects of the set that own the record: 1 when the key names one of them, 0
    // when nothing in the set would take the record along.
    size_t owners;
    Value data;  // the Data of its row in the found-references table
    // Compares all four members, so that whole lists of entries can be compared at once.
    bool operator==(const Entry&) const = default;
};

// googletest finds this by argument lookup, so it must stay in the namespace of Entry. Without it
// a failed comparison would print raw bytes.
void PrintTo(const Entry& e, std::ostream* out) {
    *out << "{" << e.text << ", " << to_utf8(core::to_string(e.metadata)) << ", " << e.owners << ", "
         << to_utf8(e.data.toText()) << "}";
}

// A record table without an owner aspect (one row of fields, each field a metadata object of its
// own): each field that holds the object lists the record once, named by the field's metadata
// object; the View check leaves out the fields the user may not view, and without it such a field
// blocks and shows no data. Only the row's first entry is owned by the object its key names.
TEST_F(ReferenceSearchTest, RecordTableWithoutOwnerAspectListsEachFieldHoldingTheObject) {
    const GUID md_consts = make_guid("{7C000000-0000-4000-8000-000000000030}");
    const GUID md_a = make_guid("{7C000000-0000-4000-8000-000000000031}");
    const GUID md_b = make_guid("{7C000000-0000-4000-8000-000000000032}");
    const GUID md_missing = make_guid("{7C000000-0000-4000-8000-000000000033}");
    // a and c form the set, a being the object looked for and c the one the key may name. The
    // third is outside the set, so a field holding it must produce no entry.
    const TableRecordRef a = ref(12, 1), other = ref(12, 9), c = ref(13, 1);
    const std::string l = literal(12, 1);
    // The key field _Fld33 holds another type, so it is selected to find the owner but has no
    // condition of its own.
    const std::string all = "SELECT _Fld30, _Fld31, _Fld32, _Fld33 FROM _Consts WHERE (_Fld30 IN (" + l +
                            "))OR (_Fld31 IN (" + l + "))OR (_Fld32 IN (" + l + "))";
    // A field hidden by the View check disappears from the SELECT list as well as from the
    // condition, so rows of that case have three values, not four.
    const std::string viewable =
        "SELECT _Fld30, _Fld32, _Fld33 FROM _Consts WHERE (_Fld30 IN (" + l + "))OR (_Fld32 IN (" + l + "))";
    struct Case {
        const char* name;
        bool checkView;
        bool hideB;  // the user may not view the field _Fld31
        std::string statement;
        std::vector<TableRecordRef> row;
        std::vector<Entry> entries;
        // The expected toDelete of a. With the row {other, a, other, c} the one entry is owned by
        // c, which goes too, so a can go. With {a, a, other, c} the second entry has no owner and
        // blocks a. With an empty key the entry has no owner at all, and a stays.
        bool aKept;
    } cases[] = {
        {"two fields hold the object: two entries, the first owned",
         false,
         false,
         all,
         {a, a, other, c},
         {{"Constants Constant.A", md_a, 1, Value()}, {"Constants Constant.B", md_b, 0, Value()}},
         false},
        {"one field holds it: one entry, owned by the key's object",
         false,
         false,
         all,
         {other, a, other, c},
         {{"Constants Constant.B", md_b, 1, Value()}},
         true},
        {"a field whose id names no object keeps the table's",
         false,
         false,
         all,
         {other, other, a, c},
         {{"Constants ", md_consts, 1, Value()}},
         true},
        {"the View check leaves out a field the user may not view",
         true,
         true,
         viewable,
         {a, a, c},
         {{"Constants Constant.A", md_a, 1, Value()}, {"Constants ", md_consts, 0, Value()}},
         false},
        {"without the check such a field blocks and shows no data",
         false,
         true,
         all,
         {other, a, other, TableRecordRef()},
         {{"Constants Constant.B", md_b, 0, Value(u"M512")}},
         false},
    };
    // Gives the metadata tree names for md_a and md_b but none for md_missing. An entry's text is
    // the table's text, a space and the full name of the field's object, so the unknown one reads
    // "Constants " with nothing after the space.
    InterfacePtr<FakeMDRoot> root(new FakeMDRoot());
    root->tree->add(md_a)->fullNameText = u"Constant.A";
    root->tree->add(md_b)->fullNameText = u"Constant.B";
    FakeMDNavigator::roots = {root.get()};
    infoBase_->storage->root = InterfacePtr<IConfiguration>(static_cast<IConfiguration*>(root.get()));
    // A null id is left unset, as for the key field. For the others the id ties the field to a
    // metadata object, which supplies its name and is what the right rule is asked about.
    auto field = [](const wstring& name, const GUID& type, const GUID& id) {
        ColumnSetup setup = column_setup(name, name, name, TypeDomainPattern(type));
        if (!is_null(id)) setup.id = CompositeID(id);
        return make_data_column(setup);
    };
    model_->add(12, object_table(u"_Reference12", type_ref12, md_ref12, {}));
    model_->add(13, object_table(u"_Reference13", type_ref13, md_ref13, {}));
    auto key = field(u"_Fld33", type_ref13, GUID{});
    auto consts = record_table(u"_Consts", md_consts,
                               {field(u"_Fld30", type_ref12, md_a), field(u"_Fld31", type_ref12, md_b),
                                field(u"_Fld32", type_ref12, md_missing), key},
                               u"Constants");
    // Declares _Fld33 as the item that identifies a record. The object it names becomes the owner
    // of the row's first entry.
    query_interface<ITableSourceSetup>(consts.get())->setItems({InterfacePtr<IUnknown>(key.get())});
    model_->add(0, consts);

    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        infoBase_->db->statements.clear();
        // Denies View on the single field object md_b, not on the table, so the check has to work
        // field by field.
        infoBase_->rightRule = [&cs, md_b](const GUID& object, const GUID& right) {
            return !(cs.hideB && right == right_ids::view && object == md_b);
        };
        // Keyed by the literal of a instead of the table name, so the row goes just to statements
        // that look for a and not to one that looks for c.
        answers_ = {{l, rows({cs.row})}};
        auto s = search();
        s->setObjects(array({a, c}).get());
        s->searchReferences(cs.checkView, true);
        ASSERT_FALSE(statements().empty());
        // Only the first statement is compared: the set also holds c, whose own pass may add
        // another.
        EXPECT_EQ(statements()[0], cs.statement);
        auto found = foundTable();
        ASSERT_TRUE(found);
        s->fillTable(found.get(), false);
        std::vector<Entry> entries;
        int row = 0;
        // Pairs each entry with the table row of the same position. This works because a is the
        // first object of the set and has no references from object tables, so its record entries
        // fill the first rows in order.
        for (const auto& e : s->objects()[0]->recordRefs) {
            EXPECT_EQ(e.kind, 1);
            // A row that is missing from the table becomes the text "no row", so the comparison
            // reports it instead of reading past the end.
            entries.push_back({to_utf8(e.record->text), e.metadata ? e.metadata->id() : GUID{}, e.record->owners.size(),
                               row < found->rowCount() ? found->getValueAt(row, 1) : Value(u"no row")});
            ++row;
        }
        EXPECT_EQ(entries, cs.entries);
        EXPECT_EQ(found->rowCount(), static_cast<int>(cs.entries.size()));
        EXPECT_EQ(s->objects()[0]->toDelete, cs.aKept);
    }
}

// A record table whose owner aspect names an owner field: with owners resolved a record stands for
// its owner, listed once per object however many records and object rows name it, whichever table
// comes first; without, each record is listed with its owner.
TEST_F(ReferenceSearchTest, OwnedRecordsStandForTheirOwner) {
    // b refers to a both directly, from its own table, and as the owner of two records; d does so
    // just through a record. That gives duplicates within a table and across tables.
    const TableRecordRef a = ref(12, 1), b = ref(3, 1), d = ref(3, 2);
    const std::string l = literal(12, 1);
    struct Case {
        const char* name;
        bool recordsFirst;
        bool resolveOwners;
        // With owners resolved, the record rows d, b, b and the object row b merge into one list
        // without repeats. Object table first: b, then d is added, giving {b, d}. Record table
        // first: d, then b, giving {d, b}. With records kept, the object row alone remains here.
        std::vector<TableRecordRef> objectRefs;  // of a, in order
        // Repeats are not merged here: the rows d, b, b give three entries, because each is a
        // separate record.
        std::vector<TableRecordRef> ownerRefs;   // of a's record entries, in order
    } cases[] = {
        {"owners resolved, the object table first", false, true, {b, d}, {}},
        {"owners resolved, the record table first", true, true, {d, b}, {}},
        {"records kept, the object table first", false, false, {b}, {d, b, b}},
        {"records kept, the record table first", true, false, {b}, {d, b, b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_ = InterfacePtr<DataModel>(new DataModel());
        infoBase_->model = InterfacePtr<IObjectManager>(model_.get());
        infoBase_->db->statements.clear();
        auto owner = column(u"_Fld41", type_doc3);
        auto records = record_table(u"_AccReg7", md_reg4, {column(u"_Fld40", type_ref12), owner});
        auto setup = query_interface<ITableSourceSetup>(records.get());
        setup->setItems({InterfacePtr<IUnknown>(owner.get())});
        // Names _Fld41 as the owner field, with no aspect fields and no maker. The record's owner
        // is thus read from the row itself.
        setup->setLinks({}, owner.get(), nullptr);
        model_->add(12, object_table(u"_Reference12", type_ref12, md_ref12, {}));
        // Tables are searched in the order they were added, so adding the record table before or
        // after Document3 is what tests both orders.
        if (c.recordsFirst) model_->add(0, records);
        model_->add(3, object_table(u"_Document3", type_doc3, md_doc3, {column(u"_Fld5", type_ref12)}));
        if (!c.recordsFirst) model_->add(0, records);
        answers_ = {{"FROM _AccReg7", rows({{a, d}, {a, b}, {a, b}})}, {"FROM _Document3", rows({{b, a}})}};

        auto s = search();
        s->setObjects(array({a}).get());
        s->searchReferences(false, c.resolveOwners);
        const std::string recordStatement = "SELECT _Fld40, _Fld41 FROM _AccReg7 WHERE (_Fld40 IN (" + l + "))";
        const std::string objectStatement = "SELECT _IDRRef, _Fld5 FROM _Document3 WHERE (_Fld5 IN (" + l + "))";
        EXPECT_EQ(statements(), c.recordsFirst ? (std::vector<std::string>{recordStatement, objectStatement})
                                               : (std::vector<std::string>{objectStatement, recordStatement}));
        const auto& x = *s->objects()[0];
        std::vector<TableRecordRef> objectRefs, ownerRefs;
        for (const auto& e : x.objectRefs) {
            objectRefs.push_back(e.ref);
            // An owner that stands in for its record carries the metadata of its own table,
            // Document3, and not that of the record table md_reg4.
            EXPECT_TRUE(e.metadata && e.metadata->id() == md_doc3);
        }
        for (const auto& e : x.recordRefs) {
            // Kept records are still marked as belonging to an object, with the owner's reference
            // beside the mark.
            EXPECT_TRUE(e.record->ownedByObject);
            ownerRefs.push_back(e.record->ownerRef);
        }
        EXPECT_EQ(objectRefs, c.objectRefs);
        EXPECT_EQ(ownerRefs, c.ownerRefs);
    }
}

// Objects that leave the set are no longer named by the references of those that stay: neither as
// the referring object nor as a record's owner.
TEST_F(ReferenceSearchTest, ObjectsLeavingTheSetLeaveNoReferenceToThem) {
    describeTables();
    const TableRecordRef a = ref(12, 1), b = ref(3, 1);
    // A record table keyed by a Document3 object: the record is owned by b.
    auto key = column(u"_Fld20", type_doc3);
    auto owned = record_table(u"_InfoReg6", md_reg4, {column(u"_Fld21", type_ref12), key});
    query_interface<ITableSourceSetup>(owned.get())->setItems({InterfacePtr<IUnknown>(key.get())});
    model_->add(0, owned);
    // Gives a two references that both lead to b: one from the document itself and one from the
    // record whose key names b.
    answers_ = {{"_Fld5 IN", rows({{b, a, TableRecordRef()}})}, {"FROM _InfoReg6", rows({{a, b}})}};
    auto s = search();
    s->setObjects(array({a, b}).get());
    s->searchReferences(false, true);
    ASSERT_EQ(s->objects()[0]->objectRefs.size(), 1u);
    EXPECT_EQ(s->objects()[0]->objectRefs[0].referencingObject, s->objects()[1].get());
    ASSERT_EQ(s->objects()[0]->recordRefs.size(), 1u);
    EXPECT_EQ(s->objects()[0]->recordRefs[0].record->owners,
              (std::vector<ReferenceSearch::SearchObject*>{s->objects()[1].get()}));

    // The set is replaced without a new search, and a keeps the references found before: the
    // checks below still index its entries. What has to change is their pointers to b, which would
    // otherwise point to an object that has left the set.
    s->setObjects(array({a}).get());
    ASSERT_EQ(s->objects().size(), 1u);
    EXPECT_EQ(s->objects()[0]->objectRefs[0].referencingObject, nullptr);
    EXPECT_TRUE(s->objects()[0]->recordRefs[0].record->owners.empty());
}

TEST_F(ReferenceSearchTest, DeletionNeedsTheObjectAndTheRight) {
    describeTables();
    // One object for each outcome: gone cannot be reached, locked fails while being removed, fine
    // succeeds, forbidden lacks the right, and blocked is not to be deleted.
    const TableRecordRef gone = ref(12, 1), locked = ref(12, 2), fine = ref(12, 3), forbidden = ref(13, 1),
                         blocked = ref(12, 4);
    model_->unreachable = {gone};
    model_->failing = {locked};
    infoBase_->rightRule = [](const GUID& object, const GUID& right) {
        return !(right == right_ids::remove && object == md_ref13);
    };
    auto s = search();
    s->setObjects(array({gone, locked, fine, forbidden, blocked}).get());
    // Sets the flags directly, without a search, so the test covers deletion alone. The flag of
    // blocked is then taken back by its position in the array.
    s->markAllToDelete();
    s->objects()[4]->toDelete = false;
    int32_t deleted = -1, notDeleted = -1;
    // The result is true although four objects remain; failures of single objects are told by the
    // counts and by each object's status, and one failure does not stop the rest.
    EXPECT_TRUE(s->deleteMarked(&deleted, &notDeleted));
    EXPECT_EQ(deleted, 1);
    // Counts gone, locked, forbidden and also blocked, which was not tried at all.
    EXPECT_EQ(notDeleted, 4);
    EXPECT_EQ(model_->removed, (std::vector<TableRecordRef>{fine}));
    std::vector<std::string> status;
    for (const auto& o : s->objects()) status.push_back(to_utf8(o->status));
    // Four texts for five objects: fine has left the set after its deletion. The status of blocked
    // is empty, since no attempt was made.
    EXPECT_EQ(status, (std::vector<std::string>{"M30", to_utf8(DataBaseException(2, u"locked").text()), "M531", ""}));
}

TEST_F(ReferenceSearchTest, ExclusiveModeSwitch) {
    auto s = search();
    bool others = false;
    wstring error;
    EXPECT_TRUE(s->setExclusiveMode(true, &others, &error));
    // Exclusive mode is lock mode 0, which is also the value isExclusiveMode looks for at the end
    // of this test.
    EXPECT_EQ(infoBase_->modeSwitches, (std::vector<int32_t>{0}));
    // This exception does not reach the caller: the call returns false, reports that others stand
    // in the way and hands over the exception's text.
    infoBase_->onModeSwitch = [](int32_t) { throw InfoBaseException(21, u""); };
    EXPECT_FALSE(s->setExclusiveMode(true, &others, &error));
    EXPECT_TRUE(others);
    EXPECT_EQ(error, InfoBaseException(21, u"").text());
    infoBase_->db->lockMode = 0;
    EXPECT_TRUE(s->isExclusiveMode());
}

TEST_F(ReferenceSearchTest, GlobalContextFindsAndDeletes) {
    describeTables();
    const TableRecordRef a = ref(12, 1), blocked = ref(12, 2), outside = ref(3, 9);
    // The part includes the _Marked condition, so it answers the search for marked objects and not
    // any other statement on that table.
    answers_ = {{"FROM _Reference12 WHERE _Marked=", rows({{a}, {blocked}})},
                {"_Fld5 IN", rows({{outside, blocked, TableRecordRef()}})}};
    auto context = process_->createObject<IContext>(CLSID_GlobalContext);
    ASSERT_TRUE(context);
    // The context is given its infobase here, in addition to the one set as current in SetUp.
    context.query<host::IGlobalContextInit>()->attach(static_cast<IInfoBase*>(infoBase_.get()));
    // Arguments are passed by pointer, so the method can write to them. They live in the lambda's
    // own copy, which is why a changed argument has to be handed out through the result before it
    // returns.
    auto call = [&](int32_t method, std::vector<GenericValue> args) {
        std::vector<GenericValue*> params;
        for (GenericValue& v : args) params.push_back(&v);
        GenericValue result;
        EXPECT_TRUE(context->call(method, &result, params));
        if (args.size() > 2) result = args[2];  // DeleteObjects hands its table back through "found"
        return result;
    };
    GenericValue marked = call(4, {});
    auto array = marked.getObject<IValueArray>();
    ASSERT_TRUE(array);
    ASSERT_EQ(array->count(), 2);

    GenericValue table = call(5, {marked});
    auto found = table.getObject<IValueTableBase>();
    ASSERT_TRUE(found);
    // Just the reference from outside to blocked is listed; nothing refers to the other marked
    // object.
    EXPECT_EQ(found->rowCount(), 1);
    EXPECT_EQ(to_utf8(found->columnAt(0)->name(0)), "Ref");  // no configuration: its script language is English

    // Checking needs the exclusive mode.
    try {
        call(6, {marked, Value(true), Value()});
        // Reached only when no exception came. It records a failure without ending the test, so
        // the deletion below is still checked.
        ADD_FAILURE() << "no error";
    } catch (const ContextException& e) {
        EXPECT_EQ(to_utf8(e.text()), "M7");
    }
    infoBase_->db->lockMode = 0;
    // The same call succeeds once the lock mode is exclusive. It deletes a, which nothing refers
    // to, and returns what keeps the other object from going.
    GenericValue blocking = call(6, {marked, Value(true), Value()});
    auto blockingRows = blocking.getObject<IValueTableBase>();
    ASSERT_TRUE(blockingRows);
    ASSERT_EQ(blockingRows->rowCount(), 1);
    EXPECT_EQ(blockingRows->getValueAt(0, 0).getObject<IRefValue>()->reference(), blocked);
    EXPECT_EQ(model_->removed, (std::vector<TableRecordRef>{a}));
}

// The object view: lines by the view flags, link kinds, scroll shares, the selection column, and
// bookmarks of removed objects; the reference view of the current object.
TEST_F(ReferenceSearchTest, ViewsShowTheSetAndTheReferencesOfTheCurrentObject) {
    describeTables();
    const TableRecordRef a = ref(12, 1), k = ref(3, 1), c = ref(12, 2), d = ref(12, 3), outside = ref(3, 9);
    infoBase_->rightRule = [](const GUID& object, const GUID& right) {
        return !(right == right_ids::view && object == md_doc3);
    };
    // Answers the Document3 pass alone; a, c and d get no rows and so remain deletable. The set
    // then holds one kept object between deletable ones, which makes skipped lines visible in the
    // walk below.
    answers_ = {{"_Fld6 IN", rows({{outside, k}})}};  // k is kept: referenced from outside the set
    auto s = search();
    s->setObjects(array({a, k, c, d}).get());
    s->searchReferences(false, true);
    ASSERT_EQ(kept(*s), (std::vector<bool>{true, false, true, true}));
    auto view = query_interface<IK5DataSourceEdit>(static_cast<IReferenceSearch*>(s.get()));
    ASSERT_TRUE(view);
    EXPECT_TRUE(query_interface<IK5DataSource>(static_cast<IReferenceSearch*>(s.get())));
    // Returns the object's own bookmark, so views can be checked by comparing pointers instead of
    // cell contents.
    auto bookmarkOf = [&](size_t i) { return query_interface<IK5Bookmark>(s->objects()[i]->bookmark.get()); };

    s->setResultMode(true);
    // The false second flag hides objects that are kept; setting it later brings them back. The
    // third flag decides whether references from kept objects are listed.
    s->setViewFlags(true, false, true, true);
    std::vector<InterfacePtr<IK5Bookmark>> shown;
    for (auto line = view->getLinkedBookmark(nullptr, LinkType::First); line;
         line = view->getLinkedBookmark(line.get(), LinkType::Next))
        shown.push_back(line);
    ASSERT_EQ(shown.size(), 3u) << "only the objects to be deleted";
    const struct {
        size_t object;
        double scroll;
    } lines[] = {{0, 0.0}, {2, 0.5}, {3, 1.0}};
    for (size_t i = 0; i < std::size(lines); ++i) {
        EXPECT_EQ(shown[i].get(), bookmarkOf(lines[i].object).get()) << i;
        EXPECT_EQ(s->getScrollPos(shown[i].get(), nullptr), lines[i].scroll) << i;
        EXPECT_EQ(s->getApproxLinesCnt(shown[i].get()), 3) << i;
    }
    EXPECT_EQ(view->getLinkedBookmark(nullptr, LinkType::Last).get(), bookmarkOf(3).get());
    EXPECT_EQ(view->getLinkedBookmark(shown[2].get(), LinkType::Previous).get(), bookmarkOf(2).get());
    EXPECT_FALSE(view->getLinkedBookmark(shown[0].get(), LinkType::First)) << "First takes no bookmark";
    EXPECT_FALSE(view->getLinkedBookmark(bookmarkOf(1).get(), LinkType::Same)) << "a kept object is hidden";
    EXPECT_EQ(s->getApproxLinesCnt(nullptr), 0);
    GenericValue cell;
    ASSERT_TRUE(view->getCellValue(shown[0].get(), 0, cell));
    EXPECT_EQ(cell, Value(true)) << "toDelete in result mode";
    ASSERT_TRUE(view->getCellValue(shown[0].get(), 2, cell));
    EXPECT_EQ(cell, Value(0)) << "selected and to be deleted";
    EXPECT_FALSE(view->setCellValue(shown[0].get(), 1, GenericValue(Value(false)))) << "no editing in result mode";
    EXPECT_FALSE(view->startEditLine(shown[0].get()));

    // The reference view follows the current object.
    auto references = s->getReferenceSource();
    ASSERT_TRUE(references);
    EXPECT_FALSE(references->getLinkedBookmark(nullptr, LinkType::First)) << "no current object";
    // Makes the kept object current, the only one with a reference, so the reference view has
    // exactly one line to show.
    s->setCurrentObject(bookmarkOf(1).get());
    auto found = references->getLinkedBookmark(nullptr, LinkType::First);
    ASSERT_TRUE(found);
    EXPECT_FALSE(references->getLinkedBookmark(found.get(), LinkType::Next));
    ASSERT_TRUE(references->getCellValue(found.get(), 0, cell));
    EXPECT_EQ(cell, Value(u"M512")) << "a table the user may not view";
    ASSERT_TRUE(references->getCellValue(found.get(), 1, cell));
    EXPECT_EQ(cell, Value(1)) << "from outside the set";
    EXPECT_TRUE(s->isObjectReference(found.get()));
    EXPECT_FALSE(s->canViewReference(found.get()));
    s->setViewFlags(true, true, false, true);
    EXPECT_FALSE(references->getLinkedBookmark(nullptr, LinkType::First)) << "references from kept objects hidden";

    // A reference of another object than the current one still reads; walking and counting keep
    // to the current object's references.
    s->setViewFlags(true, true, true, true);
    auto referenceScroll = query_interface<IK5ScrollInfo>(references.get());
    ASSERT_TRUE(referenceScroll);
    EXPECT_EQ(referenceScroll->getApproxLinesCnt(found.get()), 1);
    EXPECT_EQ(referenceScroll->getApproxLinesCnt(nullptr), 0);
    EXPECT_FALSE(referenceScroll->getLineByScrollPos(0.5, found.get()));
    EXPECT_FALSE(references->setPageSize(10));
    s->setCurrentObject(bookmarkOf(0).get());
    LineInfo referenceInfo;
    ASSERT_TRUE(references->getLineInfo(found.get(), referenceInfo));
    EXPECT_EQ(referenceInfo.bookmark.get(), found.get());
    EXPECT_EQ(referenceInfo.index, 0);
    EXPECT_EQ(referenceInfo.level, 0);
    ASSERT_TRUE(references->getCellValue(found.get(), 1, cell));
    EXPECT_EQ(cell, Value(1));
    EXPECT_EQ(referenceScroll->getApproxLinesCnt(found.get()), 0) << "not a reference of the current object";
    EXPECT_FALSE(references->getLinkedBookmark(found.get(), LinkType::Same));
    // Goes back to the object that owns the reference, so that the last check of the test fails to
    // read it because of its removal.
    s->setCurrentObject(bookmarkOf(1).get());

    // The object view's line information carries the bookmark; a finished line gives it back.
    LineInfo objectInfo;
    ASSERT_TRUE(view->getLineInfo(bookmarkOf(2).get(), objectInfo));
    EXPECT_EQ(objectInfo.bookmark.get(), bookmarkOf(2).get());
    EXPECT_EQ(view->finishEditLine(bookmarkOf(2).get()).get(), bookmarkOf(2).get());
    EXPECT_FALSE(view->setPageSize(10));
    EXPECT_FALSE(s->getLineByScrollPos(0.5, bookmarkOf(2).get()));

    // Out of result mode every object shows and the first column selects.
    s->setResultMode(false);
    // Four lines again: toDelete no longer filters the view, so the kept object has a line of its
    // own.
    EXPECT_EQ(s->getApproxLinesCnt(bookmarkOf(0).get()), 4);
    // The write names column 2 and the read below column 0, and both end at the object's selected
    // flag.
    EXPECT_TRUE(view->setCellValue(bookmarkOf(1).get(), 2, GenericValue(Value(false))));
    EXPECT_FALSE(s->objects()[1]->selected);
    ASSERT_TRUE(view->getCellValue(bookmarkOf(1).get(), 0, cell));
    EXPECT_EQ(cell, Value(false));

    // A removed object's bookmark names no line.
    InterfacePtr<IK5Bookmark> removed = bookmarkOf(2);
    s->setObjects(array({a}).get());
    LineInfo info;
    EXPECT_FALSE(view->getLineInfo(removed.get(), info));
    EXPECT_FALSE(view->getCellValue(removed.get(), 0, cell));
    EXPECT_FALSE(view->getLinkedBookmark(removed.get(), LinkType::Same));
    EXPECT_FALSE(view->setCellValue(removed.get(), 0, GenericValue(Value(true))));
    EXPECT_EQ(s->getScrollPos(removed.get(), nullptr), 0.0);
    // This reference belonged to the object at position 1, which left the set in the same call.
    EXPECT_FALSE(found && references->getCellValue(found.get(), 0, cell)) << "nor does a reference of a removed object";
}

TEST_F(ReferenceSearchTest, WithoutACurrentInfoBaseEveryOperationRefuses) {
    // Undoes what SetUp did, after the process is already running, so creating the search object
    // still works.
    current_service<IInfoBaseService>()->setCurrentInfoBase(nullptr);
    auto s = search();
    EXPECT_THROW(s->findMarkedForDeletion(), Exception);
    EXPECT_THROW(s->isExclusiveMode(), Exception);
    // Filling the set needs no infobase; an exception here would fail the test. The set must not
    // be empty, so that the search below has something to look for.
    s->setObjects(array({ref(12, 1)}).get());
    EXPECT_THROW(s->searchReferences(false, true), Exception);
}

}  // namespace

// PointOfTime: construction, order, equality, its script face and its stored form.
#include "globalctx/point_of_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "globalctx/value_serialization.h"
#include "module/module_object.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/itype.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/object.h"
#include "platform/core/parameter_exception.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/serializable_object.h"
#include "platform/core/text.h"
#include "platform/core/value_class.h"
#include "platform/host/process_bootstrap.h"
#include "support/definition_text.h"

namespace {

using namespace core;
using namespace korvane;

const GUID stored_ref_class = make_guid("{7F000000-0000-4000-8000-0000000000AA}");
const GUID plain_class = make_guid("{7F000000-0000-4000-8000-0000000000BB}");
// Counts constructions of Plain over the whole process, so SetUp sets it back to 0. The last test
// reads it to show that loading a stored moment made no Plain.
int plain_created = 0;

// A reference value that saves itself: {table number, id}.
class StoredRef final : public Implements<IRefValue, ISerializableObject> {
public:
    void setReference(const TableRecordRef& r) override { ref_ = r; }
    void reservedSlot4() override {}
    TableRecordRef reference() override { return ref_; }
    const GUID* classId() override { return &stored_ref_class; }
    // The order of the two items is the stored format: load() reads them back in the same order,
    // table number first.
    void save(IOutPersistenceStorage* storage) override {
        storage->stream().put(ref_.tableNumber);
        storage->stream().put(ref_.recordGuid());
    }
    void load(IInPersistenceStorage* storage) override {
        // Read into a local first because the order in which function arguments are evaluated is
        // unspecified. With both reads inside the constructor call, the id could be taken from the
        // stream before the table number.
        const unsigned table = storage->stream().getUnsigned();
        ref_ = TableRecordRef(table, storage->stream().getGUID());
    }

private:
    TableRecordRef ref_;
};

// A serializable class that is no value class.
class Plain final : public Implements<ISerializableObject> {
public:
    Plain() { ++plain_created; }
    const GUID* classId() override { return &plain_class; }
    void save(IOutPersistenceStorage*) override {}
    void load(IInPersistenceStorage*) override {}
};

// Sets only the two ends of the 16-byte id, so a case can put a large last byte against a large
// first byte and show which one decides.
TableRecordRef ref_with_bytes(uint32_t table, uint8_t first, uint8_t last = 0) {
    uint8_t id[16] = {};
    id[0] = first;
    id[15] = last;
    return TableRecordRef(table, id);
}

// Starts a host process for each test and registers the module's classes plus the two test classes
// in it. Tests build moments through type_, the PointOfTime type object, so construction takes the
// same route as a script's constructor call.
class PointOfTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = host::start_process();
        module_object().registerAll(process_.get());
        process_->registerClass(stored_ref_record_);
        process_->registerClass(plain_record_);
        plain_created = 0;
        type_ = process_->createObject<IType>(CLSID_PointOfTimeType);
        ASSERT_TRUE(type_);
    }
    void TearDown() override {
        // Released while its class is still registered and the process still runs; as a member it
        // would otherwise live until the fixture is destroyed, after stop_process.
        type_ = nullptr;
        process_->revokeClass(stored_ref_class);
        process_->revokeClass(plain_class);
        module_object().revokeAll(process_.get());
        host::stop_process(*process_);
    }
    Value refValue(TableRecordRef r) {
        InterfacePtr<StoredRef> made(new StoredRef());
        made->setReference(r);
        return Value(static_cast<IRefValue*>(made.get()));
    }
    // Without a reference the constructor gets one parameter, not a second undefined one;
    // ConstructorAndScriptFace covers that other form.
    Value moment(Date date, std::optional<TableRecordRef> r = std::nullopt) {
        std::vector<Value> params{Value(date)};
        if (r) params.push_back(refValue(*r));
        return Value(type_->ctor(params.data(), static_cast<int>(params.size())));
    }
    InterfacePtr<IType> type_;
    InterfacePtr<SCOM_Process> process_;
    // The category map is what marks StoredRef as a value class. plain_record_ passes none, and
    // the last test depends on that difference.
    const SCOM_ClassRecord stored_ref_record_ = make_class_record(stored_ref_class, &create_instance<StoredRef>, 0,
                                                                  nullptr, nullptr, &value_class_category_map);
    const SCOM_ClassRecord plain_record_ = make_class_record(plain_class, &create_instance<Plain>);
};

TEST_F(PointOfTimeTest, OrderByDateThenTableThenIdBytes) {
    const Date day(2024, 5, 1), later(2024, 5, 2);
    // Each row lets one key decide against the later ones. The earlier date wins although only
    // that side has a reference. Table 256 must follow table 1: compared as little-endian bytes,
    // 00 01 would come before 01 00 and the result would flip.
    const struct {
        const char* name;
        Value a, b;
        int expected;
    } cases[] = {
        {"earlier date", moment(day, ref_with_bytes(9, 9)), moment(later), -1},
        {"no reference before a reference", moment(day), moment(day, ref_with_bytes(1, 1)), -1},
        {"table number first", moment(day, ref_with_bytes(2, 0)), moment(day, ref_with_bytes(1, 9)), 1},
        {"table numbers as numbers", moment(day, ref_with_bytes(256, 0)), moment(day, ref_with_bytes(1, 0)), 1},
        {"then the id bytes", moment(day, ref_with_bytes(5, 1, 0)), moment(day, ref_with_bytes(5, 0, 9)), 1},
        {"equal", moment(day, ref_with_bytes(5, 1)), moment(day, ref_with_bytes(5, 1)), 0},
        {"no references", moment(day), moment(day), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = c.a.getObject<IPointOfTime>();
        auto b = c.b.getObject<IPointOfTime>();
        EXPECT_EQ(a->compare(b.get()), c.expected);
        // Swapping the sides must flip the sign exactly, so the results are -1, 0 and 1 rather
        // than just any negative or positive number.
        EXPECT_EQ(b->compare(a.get()), -c.expected);
        // Value equality has to agree with compare() giving 0. In the equal rows a and b are
        // separate objects, so they match by content, not identity.
        EXPECT_EQ(c.a == c.b, c.expected == 0);
    }
}

TEST_F(PointOfTimeTest, ConstructorAndScriptFace) {
    const Date day(2024, 5, 1);
    // A missing second parameter and an explicitly undefined one must both give a moment without a
    // reference.
    for (const std::vector<Value>& params : {std::vector<Value>{Value(day)}, std::vector<Value>{Value(day), Value()}}) {
        auto value = type_->ctor(params.data(), static_cast<int>(params.size()));
        auto context = query_interface<IContext>(value.get());
        ASSERT_TRUE(context);
        GenericValue out;
        // The lookups use a lower-case Russian name and an upper-case English one, so findProp
        // must accept both languages and ignore case.
        ASSERT_TRUE(context->getPropVal(context->findProp(u"ссылка"), out));
        EXPECT_TRUE(out.isUndefined());
        ASSERT_TRUE(context->getPropVal(context->findProp(u"DATE"), out));
        EXPECT_EQ(out, Value(day));
        // The properties are 0 and 1, so index 2 is the first one out of range.
        EXPECT_FALSE(context->getPropVal(2, out));
        // Here out still holds the date read above, a value of the right type, so the refusal
        // comes from the property being read-only.
        EXPECT_FALSE(context->setPropVal(0, out));
        EXPECT_EQ(korvane_test::definition_text(*context),
                  "P0 Date/Дата r\nP1 Ref/Ссылка r\nM0 Compare/Сравнить 1 ret\n");
    }
    const struct {
        std::vector<Value> params;
        // Zero-based index of the parameter the exception must name. In the second row the date is
        // valid, so the error has to point at 1.
        int parameter;
    } wrong[] = {{{Value(5)}, 0}, {{Value(day), Value(5)}, 1}};
    for (const auto& c : wrong) {
        try {
            type_->ctor(c.params.data(), static_cast<int>(c.params.size()));
            ADD_FAILURE() << "no error";
        } catch (const ParameterException& e) {
            EXPECT_EQ(e.parameter(), c.parameter);
        }
    }
    // One and two parameters are the accepted counts; these two calls check just outside that
    // range.
    EXPECT_FALSE(type_->hasCtor(0));
    EXPECT_FALSE(type_->hasCtor(3));

    // Same date, and only b has a reference, so a comes first and the script call must return -1.
    Value a = moment(day), b = moment(day, ref_with_bytes(1, 1));
    auto context = a.getObject<IContext>();
    GenericValue other(b);
    GenericValue result;
    std::vector<GenericValue*> params{&other};
    ASSERT_TRUE(context->call(context->findMethod(u"Сравнить"), &result, params));
    EXPECT_EQ(result, Value(-1));
    GenericValue five(Value(5));
    params = {&five};
    EXPECT_THROW(context->call(0, &result, params), ParameterException);
}

TEST_F(PointOfTimeTest, StoredFormRoundTrips) {
    // The time part is set too, so a stored form that kept only the day would fail the comparison.
    const Date day(2024, 5, 1, 10, 20, 30);
    for (const Value& value : {moment(day), moment(day, ref_with_bytes(12, 1, 2))}) {
        wstring text;
        value_to_string_internal(value, text);
        GenericValue back;
        value_from_string_internal(text, back);
        EXPECT_EQ(back, value);
    }
}

TEST_F(PointOfTimeTest, StoredReferencesAreTakenOnlyFromValueClasses) {
    auto params = process_->createObject<IPointOfTimeParams>(CLSID_PointOfTimeParams);
    ASSERT_TRUE(params);
    // The stored text of a moment without a reference, its nested list then replaced.
    wstring stored;
    value_to_string_internal(moment(Date(2024, 5, 1)), stored);
    const wstring nullList = u"{00000000-0000-0000-0000-000000000000}";
    // The text holds a null class GUID in braces where the reference would be; its position is
    // where each case puts its own nested list.
    const size_t at = stored.find(nullList);
    ASSERT_NE(at, wstring::npos) << to_utf8(stored);
    // The second row carries an extra item after the two that StoredRef::load reads, and loading
    // must tolerate it. The third names a class that is registered but is no value class, so the
    // moment loads without a reference.
    const struct {
        const char* name;
        wstring nested;  // the nested list's items
        bool hasRef;
    } cases[] = {
        {"null GUID", u"00000000-0000-0000-0000-000000000000", false},
        {"value class, extra items",
         u"7F000000-0000-4000-8000-0000000000AA,12,01000000-0000-0000-0000-000000000000,\"x\"", true},
        {"no value class", u"7F000000-0000-4000-8000-0000000000BB", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits a fresh copy, because the offset in at is valid only for the unmodified
        // text.
        wstring text = stored;
        text.replace(at, nullList.size(), u"{" + c.nested + u"}");
        GenericValue back;
        ASSERT_NO_THROW(value_from_string_internal(text, back)) << to_utf8(text);
        auto moment = back.getObject<IPointOfTime>();
        ASSERT_TRUE(moment);
        EXPECT_EQ(moment->ref() != nullptr, c.hasRef);
        if (c.hasRef) {
            EXPECT_EQ(moment->ref()->reference().tableNumber, 12u);
        }
        std::vector<Value> ctor;
        params->ctorParams(ctor, back);
        // The parameter list has two entries even without a reference; the second is then
        // undefined, a form the constructor accepts.
        ASSERT_EQ(ctor.size(), 2u);
        EXPECT_EQ(ctor[1].isUndefined(), !c.hasRef);
    }
    // Checking only for a missing reference would not notice a Plain that was created and then
    // dropped; the counter does.
    EXPECT_EQ(plain_created, 0);
    Value made;
    params->makeFromParams(made, {Value(Date(2024, 1, 1))});
    EXPECT_EQ(made.getObject<IPointOfTime>()->ref(), nullptr);
}

}  // namespace

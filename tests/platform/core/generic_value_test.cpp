// core::GenericValue: the generic brace-list form of values.
#include "platform/core/generic_value.h"

#include <gtest/gtest.h>

#include <cstring>

#include "list_form_support.h"
#include "platform/core/binary_data.h"
#include "platform/core/itype.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/local_string.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/serializable_object.h"
#include "platform/core/type_ids.h"
#include "platform/core/value_class.h"
#include "platform/core/value_list.h"

namespace {

using namespace core;

using core_test::saved;

// Checks that a value written as brace-list text reads back equal, and that bad text is refused
// without touching the target. Plain values go through list streams alone; objects need a
// persistence storage over a memory file and a current process whose registered classes recreate
// them from the class id in the text. The fixture supplies that process, and its tests add further
// classes where they need them.
TEST(GenericValueTest, BraceListFormRoundTrips) {
    struct Case {
        Value value;
        const char16_t* form;
    };
    // The first number selects the kind of value and the rest is its content. Quotes inside a
    // string are doubled, while braces there are plain text. A date is fourteen digits, year to
    // second, and gains a third field only when there is a remainder: adding DateSpan(42) appends
    // ,42.
    const Case cases[] = {
        {Value(), u"{0}"},
        {Value::null(), u"{1}"},
        {Value(true), u"{2,true}"},
        {Value(false), u"{2,false}"},
        {Value(Numeric::fromAscii("-12.125")), u"{3,-12.125}"},
        {Value(u"say \"hi\", {ok}"), u"{4,\"say \"\"hi\"\", {ok}\"}"},
        {Value(Date(2004, 2, 29, 13, 14, 15)), u"{5,20040229131415}"},
        {Value(Date(2004, 2, 29, 13, 14, 15) + DateSpan(42)), u"{5,20040229131415,42}"},
        {Value(Date()), u"{5,00010101000000}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saved(GenericValue(c.value)), c.form);
        ListInStream in{wstring(c.form)};
        // Starts from a non-empty value, so a read that left its target alone would fail even for
        // the empty form {0}.
        GenericValue read(u"previous");
        read.deserialize(in);
        EXPECT_EQ(read, GenericValue(c.value)) << to_utf8(c.form);
    }
}

TEST(GenericValueTest, BadFormsAreRejected) {
    // Covers a missing or unknown kind, an object with no class id, content of the wrong type, a
    // number with an exponent, a date cut to its year, and date remainders just outside the range,
    // 10000 and -1.
    const char16_t* cases[] = {u"{}",
                               u"{6}",
                               u"{100}",
                               u"{2,\"x\"}",
                               u"{3,1e5}",
                               u"{5,2004}",
                               u"{5,20040229131415,10000}",
                               u"{5,20040229131415,-1}",
                               u"{4,1}"};
    for (const char16_t* text : cases) {
        ListInStream in{wstring(text)};
        GenericValue v(7);
        EXPECT_THROW(v.deserialize(in), ListStreamException) << to_utf8(text);
        // A failed read must leave the old value in place, not a half-read one.
        EXPECT_EQ(v, Value(7));
    }
}

// A process of its own, made current for the test, with the local-string class registered.
class GenericValueObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = current_process();
        // Takes a reference of its own, so the earlier process stays alive while another is
        // current; TearDown gives it back.
        if (previous_) previous_->addRef();
        process_ = SCOM_Process::create();
        process_->registerClass(record_);
        set_current_process(process_.get());
    }
    void TearDown() override {
        // The earlier process becomes current again before its extra reference is dropped. The
        // test's own process goes later, with the fixture, when it is no longer current.
        set_current_process(previous_);
        if (previous_) previous_->release();
    }

    // Saves the values into a storage over a memory file and reads them back.
    std::vector<Value> roundTrip(const std::vector<Value>& values) {
        InterfacePtr<IFile> file = create_memory_file();
        InterfacePtr<IOutPersistenceStorage> out = open_out_persistence_storage(file.get());
        // Values follow one another in a single storage, so each read must stop exactly where its
        // value ends for the next to succeed.
        for (const Value& v : values) GenericValue::serialize(out.get(), v);
        close_persistence_storage(out.get());
        // Writing left the position at the end; the reader has to start from the first byte.
        file->seek(0, seek_begin);
        InterfacePtr<IInPersistenceStorage> in = open_in_persistence_storage(file.get());
        std::vector<Value> read(values.size());
        for (Value& v : read) GenericValue::deserialize(in.get(), v);
        return read;
    }

    // Static, so the record outlives every process that SetUp registers it with. The category map
    // is what makes the class count as a value class, which reading requires.
    static inline const SCOM_ClassRecord record_ = make_class_record(CLSID_LocalString, &create_local_string_instance,
                                                                     0, nullptr, nullptr, &value_class_category_map);
    SCOM_Process* previous_ = nullptr;
    InterfacePtr<SCOM_Process> process_;
};

TEST_F(GenericValueObjectTest, ObjectsSaveThemselvesAndComeBackByClassId) {
    BasicLocalString text;
    text.setString("en", u"Goods");
    text.setString("ru", u"Товары");
    // The object sits between two plain values, so a load that consumed too much or too little
    // text would spoil the last one.
    std::vector<Value> values = {Value(1), Value(create_local_str_val(text)), Value(u"after")};
    std::vector<Value> read = roundTrip(values);
    EXPECT_EQ(read, values);
    ASSERT_TRUE(read[1].getObject<ILocalString>());
    EXPECT_NE(read[1].object().get(), values[1].object().get());  // a new object, equal to the first
}

TEST_F(GenericValueObjectTest, ObjectsThatCannotSaveThemselvesAreRefused) {
    InterfacePtr<IFile> file = create_memory_file();
    InterfacePtr<IOutPersistenceStorage> out = open_out_persistence_storage(file.get());
    // Binary data is a valid value but cannot save itself, so even a proper storage refuses it.
    EXPECT_THROW(GenericValue(make_binary_data({1})).serialize(out.get()), Exception);
    ListOutStream bare;
    BasicLocalString text;
    // The same kind of object saves well in the round trip above; here it is refused because a
    // bare list stream is no persistence storage, which an object's save takes.
    EXPECT_THROW(GenericValue(create_local_str_val(text)).serialize(bare), Exception);
    // The cast gives the null pointer its storage type. Even a plain number is refused without a
    // storage.
    EXPECT_THROW(GenericValue::serialize(static_cast<IOutPersistenceStorage*>(nullptr), Value(1)), Exception);
    close_persistence_storage(out.get());
}

TEST_F(GenericValueObjectTest, UnknownClassIsAnError) {
    InterfacePtr<IFile> file = create_memory_file();
    // Well-formed text whose class id is not registered: the fixture registers only the local
    // string.
    const char text[] = "{100,a0000000-0000-0000-0000-0000000000ee,{}}";
    // One byte less than the array, to leave out the terminating zero.
    file->write(text, sizeof text - 1);
    file->seek(0, seek_begin);
    InterfacePtr<IInPersistenceStorage> in = open_in_persistence_storage(file.get());
    Value v(5);
    EXPECT_THROW(GenericValue::deserialize(in.get(), v), ListStreamException);
    EXPECT_EQ(v, Value(5));
}

// A class that saves itself yet is no value class: counts its instances.
class SelfSaving final : public Implements<ISerializableObject> {
public:
    static inline const GUID class_id = make_guid("{A0000000-0000-0000-0000-0000000000F1}");
    // Counts constructions, so a test can tell a class refused before creation from one created
    // and then thrown away.
    static inline int made = 0;
    SelfSaving() { ++made; }
    const GUID* classId() override { return &class_id; }
    // Saving writes nothing and loading reads nothing, which suits the empty {} body in the texts
    // below.
    void save(IOutPersistenceStorage*) override {}
    void load(IInPersistenceStorage*) override {}
};

// Stored text names classes; the reader makes only value classes (a script value type or a class
// in the persistent-value category) and refuses any other before it is created.
TEST_F(GenericValueObjectTest, OnlyValueClassesAreCreated) {
    // Registered without a category map, so the process can create it but nothing marks it as a
    // value class.
    static const SCOM_ClassRecord plain = make_class_record(SelfSaving::class_id, &create_instance<SelfSaving>);
    static const GUID type_class = make_guid("{A0000000-0000-0000-0000-0000000000F2}");
    // Listing IType as implemented is what makes the second class acceptable; the zero entry ends
    // the table. The table is static so that the captureless lambda below can name it and return a
    // pointer that stays valid.
    static const CategoryMapEntry type_entries[] = {{category_implemented, &IType::iid}, {0, nullptr}};
    // Creates the same C++ class under another id, so the two cases differ only in their
    // registration.
    static const SCOM_ClassRecord typed =
        make_class_record(type_class, &create_instance<SelfSaving>, 0, nullptr, nullptr, [] { return type_entries; });
    process_->registerClass(plain);
    process_->registerClass(typed);
    struct Case {
        const char* text;
        bool created;
    };
    const Case cases[] = {
        {"{100,a0000000-0000-0000-0000-0000000000f1,{}}", false},  // registered, no value class
        {"{100,a0000000-0000-0000-0000-0000000000f2,{}}", true},   // a script value type
    };
    for (const Case& c : cases) {
        InterfacePtr<IFile> file = create_memory_file();
        file->write(c.text, static_cast<uint32_t>(std::strlen(c.text)));
        file->seek(0, seek_begin);
        InterfacePtr<IInPersistenceStorage> in = open_in_persistence_storage(file.get());
        // Reset for each case, because the counter is shared by the whole program.
        SelfSaving::made = 0;
        Value v(5);
        if (c.created) {
            GenericValue::deserialize(in.get(), v);
            EXPECT_TRUE(v.getObject<ISerializableObject>()) << c.text;
        } else {
            EXPECT_THROW(GenericValue::deserialize(in.get(), v), ListStreamException) << c.text;
            EXPECT_EQ(v, Value(5));
        }
        // Zero for the refused class shows that the check comes before construction, not after it.
        EXPECT_EQ(SelfSaving::made, c.created ? 1 : 0) << c.text;
    }
    EXPECT_TRUE(is_value_class(*process_, CLSID_LocalString));
    EXPECT_FALSE(is_value_class(*process_, SelfSaving::class_id));
}

// Value lists save their entry type and entries and come back by class id.
TEST_F(GenericValueObjectTest, ValueListsKeepTheirEntries) {
    static const SCOM_ClassRecord listRecord =
        make_class_record(CLSID_ValueList, &create_value_list_instance, 0, nullptr, nullptr, &value_class_category_map);
    process_->registerClass(listRecord);
    InterfacePtr<IValueList> list = make_value_list();
    // The type is set before the entries are added. The second entry is given as the string 8 but
    // is saved and read back as the number 8, in line with this type.
    list->setValueType(TypeDomainPattern(type_id_number));
    list->add(value_list_item(Value(7), u"seven", true));
    list->add(value_list_item(Value(u"8")));

    InterfacePtr<IFile> file = create_memory_file();
    InterfacePtr<IOutPersistenceStorage> out = open_out_persistence_storage(file.get());
    GenericValue::serialize(out.get(), Value(list.get()));
    close_persistence_storage(out.get());
    // The writer's UTF-8 text, after its byte-order mark.
    std::string text(static_cast<size_t>(file->seek(0, seek_end)), '\0');
    file->seek(0, seek_begin);
    file->read(text.data(), static_cast<uint32_t>(text.size()));
    // After the class id comes the list's own body: the type pattern, the entry count 2, then each
    // entry as value, presentation and check mark. So 7 shown as seven and checked becomes
    // {{3,7},"seven",true}, and an entry given only a value gets an empty presentation and false.
    EXPECT_EQ(
        text,
        "\xEF\xBB\xBF{100,649e95ca-e319-4550-9bef-ee49b4740822,{{1,{b0be78f2-0ee6-4d31-a3bb-77dd32ba5bec},{0,0,false},"
        "{0,true},{3}},2,{{3,7},\"seven\",true},{{3,8},\"\",false}}}");

    file->seek(0, seek_begin);
    InterfacePtr<IInPersistenceStorage> in = open_in_persistence_storage(file.get());
    Value read;
    GenericValue::deserialize(in.get(), read);
    InterfacePtr<IValueList> back = read.getObject<IValueList>();
    ASSERT_TRUE(back);
    EXPECT_NE(back.get(), list.get());
    EXPECT_EQ(back->valueType(), TypeDomainPattern(type_id_number));
    // Stops the test on a wrong count, since the lines below index both entries.
    ASSERT_EQ(back->count(), 2);
    EXPECT_EQ(back->itemAt(0)->value(), Value(7));
    EXPECT_EQ(back->itemAt(0)->presentation(), u"seven");
    EXPECT_TRUE(back->itemAt(0)->check());
    EXPECT_EQ(back->itemAt(1)->value(), Value(8));
}

}  // namespace

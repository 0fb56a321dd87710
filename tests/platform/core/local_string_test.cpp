// core::BasicLocalString and the local-string value object: texts by language, equality, persistence.
#include "platform/core/local_string.h"

#include <gtest/gtest.h>

#include "platform/core/basic_local_string.h"
#include "platform/core/ivalue.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"
#include "platform/core/value.h"

namespace {

using namespace core;

// Checks a set of texts keyed by language code in three forms: the plain BasicLocalString, its
// brace-list text, and the value object that saves and loads itself. The two-language sample built
// here is the shared input, and each call makes a fresh one, so a test can change its own copy and
// still compare with the sample. Russian is set before English on purpose, because tests look at
// the first entry and at the exact serialized text.
BasicLocalString two_languages() {
    BasicLocalString s;
    s.setString("ru", u"Товары");
    s.setString("en", u"Goods");
    return s;
}

TEST(BasicLocalStringTest, TextsByCode) {
    BasicLocalString s = two_languages();
    EXPECT_EQ(s.getString("en"), u"Goods");
    EXPECT_EQ(s.getString("EN"), u"Goods");
    EXPECT_EQ(s.getString("de"), u"");
    // "En" matches the entry stored under "en", so its text is replaced and the count stays at
    // two.
    s.setString("En", u"Items");
    EXPECT_EQ(s.entries().size(), 2u);
    EXPECT_EQ(s.entries()[0].first, "ru");  // the order of first setting stays
    EXPECT_EQ(s.getString("en"), u"Items");
    // Setting an empty text removes the language, so two entries become one.
    s.setString("ru", u"");
    EXPECT_FALSE(s.hasString("ru"));
    EXPECT_EQ(s.entries().size(), 1u);

    // Equality ignores the order in which languages were set, although entries() keeps it, but
    // letter case within a text counts.
    BasicLocalString reordered;
    reordered.setString("en", u"Goods");
    reordered.setString("ru", u"Товары");
    EXPECT_EQ(reordered, two_languages());
    reordered.setString("ru", u"товары");
    EXPECT_FALSE(reordered == two_languages());
}

TEST(BasicLocalStringTest, BraceListForm) {
    ListOutStream out;
    two_languages().serialize(out);
    EXPECT_EQ(out.text(), u"{\"ru\",\"Товары\",\"en\",\"Goods\"}");
    ListInStream in(out.text());
    BasicLocalString read;
    read.deserialize(in);
    EXPECT_EQ(read, two_languages());
    EXPECT_EQ(read.entries()[0].first, "ru");

    // In turn: a code without a text, an empty code, one code twice when letter case is ignored, a
    // code outside ASCII, a number in place of a code, and a string that is not a list.
    const char16_t* bad[] = {u"{\"en\"}",      u"{\"\",\"x\"}", u"{\"en\",\"a\",\"EN\",\"b\"}",
                             u"{\"é\",\"x\"}", u"{1,\"x\"}",    u"\"en\""};
    for (const char16_t* text : bad) {
        ListInStream badIn{wstring(text)};
        // The target starts with texts so that a partial read would show: the third input gives a
        // good "en" pair before the repeated "EN" fails.
        BasicLocalString keep = two_languages();
        EXPECT_THROW(keep.deserialize(badIn), ListStreamException) << to_utf8(text);
        EXPECT_EQ(keep, two_languages());
    }
}

TEST(LocalStringValueTest, AnswersItsTexts) {
    InterfacePtr<ILocalString> s = create_local_str_val(two_languages());
    wstring text;
    EXPECT_TRUE(s->synonym(text, "ru"));
    EXPECT_EQ(text, u"Товары");
    // The variable still holds the Russian text here, so a miss has to empty it as well as return
    // false.
    EXPECT_FALSE(s->synonym(text, "de"));
    EXPECT_EQ(text, u"");
    EXPECT_EQ(s->localString(), two_languages());

    Value v(s);
    EXPECT_EQ(v.toText(), u"Goods");  // the English text without a process
    EXPECT_EQ(v, Value(create_local_str_val(two_languages())));
    EXPECT_FALSE(v == Value(create_local_str_val(BasicLocalString())));

    BasicLocalString onlyGerman;
    onlyGerman.setString("de", u"Waren");
    EXPECT_EQ(Value(create_local_str_val(onlyGerman)).toText(), u"Waren");
    EXPECT_EQ(Value(create_local_str_val(BasicLocalString())).toText(), u"");
}

TEST(LocalStringValueTest, SavesAndLoadsItsOwnBlock) {
    InterfacePtr<ILocalString> original = create_local_str_val(two_languages());
    InterfacePtr<IFile> file = create_memory_file();
    {
        InterfacePtr<IOutPersistenceStorage> out = open_out_persistence_storage(file.get());
        InterfacePtr<ISerializableObject> saver = original.query<ISerializableObject>();
        ASSERT_TRUE(saver);
        EXPECT_EQ(*saver->classId(), CLSID_LocalString);
        saver->save(out.get());
        close_persistence_storage(out.get());
    }
    // Writing left the position after the saved block, so the file is rewound before the reader
    // opens on it.
    file->seek(0, seek_begin);
    InterfacePtr<ILocalString> loaded;
    ASSERT_EQ(create_local_string_instance(nullptr, ILocalString::iid, loaded.putVoid()), S_OK);
    InterfacePtr<IInPersistenceStorage> in = open_in_persistence_storage(file.get());
    loaded.query<ISerializableObject>()->load(in.get());
    EXPECT_EQ(loaded->localString(), two_languages());
    EXPECT_THROW(loaded.query<ISerializableObject>()->load(nullptr), Exception);

    // A non-null first argument asks for COM aggregation, which this class refuses.
    InterfacePtr<IUnknown> aggregated;
    EXPECT_EQ(create_local_string_instance(loaded.get(), IUnknown::iid, aggregated.putVoid()), CLASS_E_NOAGGREGATION);
}

}  // namespace

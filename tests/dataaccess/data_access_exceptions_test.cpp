// The data-access exceptions: their saved forms, their exception objects, and the error texts.
#include <gtest/gtest.h>

#include "dataaccess/db_data_error_texts.h"
#include "dataaccess/db_data_exception.h"
#include "dataaccess/db_object_error_texts.h"
#include "dataaccess/db_object_exception.h"
#include "dataaccess/db_view_select_exception.h"
#include "fakes/marked_messages.h"
#include "platform/core/exception_object.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"

using namespace korvane;

namespace {

// Builds data-access exceptions, turns them into list text, reads them back and raises them
// through exception objects created by class id. sample_record and saved supply the common input:
// one record reference, and the text that an exception serializes to. The load tests give a whole,
// an extended and a damaged text to deserialize of a second exception and compare its fields
// afterwards. The last test is separate and runs the two error-text objects over a table of codes.
TableRecordRef sample_record() {
    uint8_t id[16];
    // The bytes run from A0 to AF with no repeats, so a swapped or lost byte shows in the saved
    // text.
    for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(0xA0 + i);
    return TableRecordRef(42, id);
}

core::wstring saved(const core::Exception& e) {
    core::ListOutStream out;
    e.serialize(out);
    return out.text();
}

TEST(DataAccessExceptions, DefaultsAndKinds) {
    const DBDataException data;
    EXPECT_EQ(data.kind(), DBDataException::kind_id);
    EXPECT_EQ(data.code(), 0);
    EXPECT_TRUE(data.text().empty());
    EXPECT_FALSE(data.inner());
    const DBObjectException object;
    EXPECT_EQ(object.kind(), DBObjectException::kind_id);
    EXPECT_EQ(object.code(), 4);
    EXPECT_EQ(object.info(), 0);
    EXPECT_EQ(object.record(), TableRecordRef());
    EXPECT_EQ(DBViewSelectException().kind(), DBViewSelectException::kind_id);
}

TEST(DataAccessExceptions, ObjectExceptionSurvivesSaveAndLoad) {
    const DBObjectException original(5, 17, sample_record(), u"broken {object} \"x\"");
    const core::wstring text = saved(original);
    // The lists nest by class: the innermost holds the base exception with its kind and text, the
    // next adds code 5, the outer one adds info 17 and the record. Quotes inside the text are
    // doubled, while the braces of {object} stay as they are because they stand within quotes.
    EXPECT_EQ(text,
              u"{{{1,e95662a3-03b1-4add-bf73-9e5d68efd07a,\"broken {object} \"\"x\"\"\",{}},5},17,"
              u"42:A0A1A2A3A4A5A6A7A8A9AAABACADAEAF}");

    // The target starts with code 4, info 0 and a null record, so the values checked below can
    // come from the text alone.
    DBObjectException loaded;
    core::ListInStream in(text);
    loaded.deserialize(in);
    EXPECT_EQ(loaded.kind(), DBObjectException::kind_id);
    EXPECT_EQ(loaded.code(), 5);
    EXPECT_EQ(loaded.info(), 17);
    EXPECT_EQ(loaded.record(), sample_record());
    EXPECT_EQ(loaded.text(), u"broken {object} \"x\"");
}

TEST(DataAccessExceptions, ItemsAfterTheKnownOnesAreSkipped) {
    // One more item in the inner list (exception and code) and in the outer list.
    const core::wstring text =
        u"{{{1,e95662a3-03b1-4add-bf73-9e5d68efd07a,\"t\",{}},6,99},1,"
        u"42:A0A1A2A3A4A5A6A7A8A9AAABACADAEAF,\"later\",{7}}";
    DBObjectException loaded;
    core::ListInStream in(text);
    // The reader has to leave the inner list past its extra 99 before it reads info; otherwise
    // info would not be 1.
    loaded.deserialize(in);
    EXPECT_EQ(loaded.code(), 6);
    EXPECT_EQ(loaded.info(), 1);
    EXPECT_EQ(loaded.record(), sample_record());
}

TEST(DataAccessExceptions, AMalformedRecordIsAListError) {
    core::wstring text = saved(DBObjectException(4, 0, sample_record(), u"t"));
    const size_t colon = text.find(u"42:");
    ASSERT_NE(colon, core::wstring::npos);
    // find gives the position of the 4 in "42:", so colon + 2 is the colon itself. Without it the
    // number runs straight into the id digits.
    text.erase(colon + 2, 1);
    // Info 3 and the text "kept" differ from the saved 0 and "t", so a partly applied load would
    // show. The text stands before the record in the list, yet it must not be taken over when the
    // record fails.
    DBObjectException loaded(4, 3, TableRecordRef(), u"kept");
    core::ListInStream in(text);
    EXPECT_THROW(loaded.deserialize(in), core::ListStreamException);
    EXPECT_EQ(loaded.info(), 3);
    EXPECT_EQ(loaded.text(), u"kept");
}

TEST(DataAccessExceptions, ExceptionObjectsRaiseTheirOwnClass) {
    auto object = core::create_exception_object(DBObjectException::kind_id);
    ASSERT_TRUE(object);
    object->setException(DBObjectException(5, 2, sample_record(), u"m"));
    EXPECT_THROW(object->raise(), DBObjectException);
    EXPECT_THROW(object->raise(), DBDataException);
    EXPECT_THROW(object->raise(), core::Exception);
    try {
        object->raise();
    } catch (const DBObjectException& e) {
        EXPECT_EQ(e.code(), 5);
        EXPECT_EQ(e.info(), 2);
        EXPECT_EQ(e.record(), sample_record());
    }
    // A data exception set into the object exception's object: the base part and the code are
    // copied, the held exception stays an object exception with its info and record.
    object->setException(DBDataException(3, u"data"));
    // The class id belongs to the exception object and does not follow the exception put into it,
    // whereas kind() of the raised exception does change to the data exception's.
    EXPECT_EQ(*object.query<core::ISerializableObject>()->classId(), DBObjectException::kind_id);
    try {
        object->raise();
    } catch (const DBObjectException& e) {
        EXPECT_EQ(e.kind(), DBDataException::kind_id);
        EXPECT_EQ(e.text(), u"data");
        EXPECT_EQ(e.code(), 3);
        EXPECT_EQ(e.info(), 2);
        EXPECT_EQ(e.record(), sample_record());
    }
    auto data = core::create_exception_object(DBDataException::kind_id);
    data->setException(DBObjectException(6, 1, sample_record(), u"object"));
    // In the opposite direction the code and text are taken over, but the raised class stays the
    // data exception. The derived handler must come first, since the base handler would catch a
    // DBObjectException too.
    try {
        data->raise();
    } catch (const DBObjectException&) {
        ADD_FAILURE() << "the data exception's object raised another class";
    } catch (const DBDataException& e) {
        EXPECT_EQ(e.code(), 6);
        EXPECT_EQ(e.text(), u"object");
    }
    data->setException(DBDataException(2, u"d"));
    EXPECT_THROW(data->raise(), DBDataException);
    auto view = core::create_exception_object(DBViewSelectException::kind_id);
    view->setException(DBViewSelectException(u"v"));
    EXPECT_THROW(view->raise(), DBViewSelectException);
}

TEST(DataAccessExceptions, ErrorTexts) {
    auto data = core::make_object<DBDataErrorTexts, IDBDataErrorTexts>();
    auto object = core::make_object<DBObjectErrorTexts, IDBObjectErrorTexts>();
    struct Case {
        bool objectTexts;
        int32_t code;
        const char16_t* detail;
        const char16_t* text;
    };
    // The detail is appended in quotes for codes 1 and 2 of the data texts and 4 to 6 of the
    // object texts. Code 3 ignores it, and a code that belongs to the other class gives an empty
    // text.
    const Case cases[] = {
        {false, 1, u"d", u"M418 - 'd'"},
        {false, 1, u"", u"M418"},
        {false, 2, u"x", u"M421 - 'x'"},
        {false, 3, u"detail", u"M422"},
        {false, 4, u"d", u""},
        {false, 7, u"d", u""},
        {true, 4, u"d", u"M419 - 'd'"},
        {true, 5, u"d", u"M420 - 'd'"},
        {true, 6, u"d", u"M502 - 'd'"},
        {true, 1, u"d", u""},
        {true, 7, u"d", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The old content makes sure that an unknown code clears the output instead of leaving it
        // untouched.
        core::wstring text = u"stale";
        if (c.objectTexts) object->text(text, c.code, c.detail);
        else data->text(text, c.code, c.detail);
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace

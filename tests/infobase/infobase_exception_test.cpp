// Infobase errors: texts by code, the mapping of engine errors and the exception object.
#include "infobase/infobase_exception.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "platform/core/exception_object.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/messages.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"
#include "support/exception_round_trip.h"

using namespace korvane;

// Checks what an infobase error carries: a code, a text built from that code and an argument, and
// an inner object holding the engine error it came from. Engine errors enter through the overloads
// of toInfoBaseException, which map the engine code to an infobase code and keep the source error
// inside. The later tests wrap such an error in an exception object, raise it, and pass it through
// a save and a load. Expected texts use markers such as M90, so they pin the message number and
// the argument, not the wording.
TEST(InfoBaseException, TextByCode) {
    const struct {
        int32_t code;
        core::wstring argument;
        core::wstring expected;
    } cases[] = {
        {26, u"arg", u"M90\narg"}, {27, u"arg", u""}, {0, u"arg", u""}, {1, u"", u"M65"}, {12, u"x", u"M76\nx"},
    };
    // Codes 27 and 0 give an empty text even though an argument is passed. Code 1 with an empty
    // argument gives "M65" with no line break after it, while code 26 with "arg" puts the argument
    // on a second line.
    for (const auto& c : cases) {
        InfoBaseException e(c.code, c.argument);
        EXPECT_EQ(c.expected, e.text()) << c.code;
        EXPECT_EQ(c.code, e.code());
        EXPECT_EQ(InfoBaseException::kind_id, e.kind());
    }
}

TEST(InfoBaseException, FromEngineCodes) {
    const core::Exception engine(u"engine says no");
    const struct {
        int32_t engineCode;
        int32_t code;
    } cases[] = {{1, 5}, {5, 10}, {7, 20}, {10, 6}, {12, 11}, {128, 5}, {99, 5}, {2, 5}, {40, 5}, {-1, 5}};
    // Engine codes 5, 7, 10 and 12 have infobase codes of their own here; the others in the table,
    // unknown 99 and negative -1 among them, fall back to 5. The engine's text serves as the
    // argument of the new text and also stays unchanged in the inner object.
    for (const auto& c : cases) {
        InfoBaseException e = toInfoBaseException(c.engineCode, engine);
        EXPECT_EQ(c.code, e.code()) << c.engineCode;
        EXPECT_EQ(infobase_error_text(c.code, u"engine says no"), e.text()) << c.engineCode;
        ASSERT_NE(nullptr, e.inner()) << c.engineCode;
        EXPECT_EQ(u"engine says no", e.inner()->exception()->text());
    }
    // Engine code 0 means no error: the result has an empty text and no inner object, although an
    // engine exception was passed in.
    InfoBaseException zero = toInfoBaseException(0, engine);
    EXPECT_EQ(0, zero.code());
    EXPECT_EQ(u"", zero.text());
    EXPECT_EQ(nullptr, zero.inner());
}

// A data file held by a change of the schema in another session (engine code 13) is in use, as a
// busy one (12), and says why: it is not a data file that cannot be opened.
TEST(InfoBaseException, ADataFileHeldByASchemaChangeIsInUse) {
    const core::Exception engine(u"Z7k5.z7d");
    InfoBaseException e = toInfoBaseException(13, engine);
    EXPECT_EQ(11, e.code());
    // Engine code 13 shares infobase code 11 with engine code 12 but not its text: message 551 is
    // expected here, where 12 gives M75 followed by the file name.
    EXPECT_EQ(core::format_message(551, {u"Z7k5.z7d"}), e.text());
    ASSERT_NE(nullptr, e.inner());
    EXPECT_EQ(u"Z7k5.z7d", e.inner()->exception()->text());
}

TEST(InfoBaseException, FromTheEnginesOwnError) {
    // This overload takes both code and text from the engine error. No path is given, so the
    // engine text follows the message unprefixed.
    InfoBaseException e = toInfoBaseException(lodrix::DatabaseException8(1, u"no data file"));
    EXPECT_EQ(5, e.code());
    EXPECT_EQ(u"M69\nno data file", e.text());
    ASSERT_NE(nullptr, e.inner());
    EXPECT_THROW(e.inner()->raise(), lodrix::DatabaseException8);
}

// An error of the data file says what happened to which file: the path goes before an engine text
// that does not name the file (a lock and a damaged file are named by the engine itself).
TEST(InfoBaseException, AnErrorOfTheDataFileNamesTheFile) {
    const core::wstring path = u"/ib/Z7k5.z7d";
    const struct {
        int32_t engineCode;
        const char16_t* engineText;
        const char16_t* text;
    } cases[] = {
        {40, u"disk I/O error", u"M69\n/ib/Z7k5.z7d: disk I/O error"},
        {2, u"no such table: lx_meta", u"M69\n/ib/Z7k5.z7d: no such table: lx_meta"},
        {128, u"Z7k5.z7d: database disk image is malformed", u"M69\nZ7k5.z7d: database disk image is malformed"},
        {12, u"Z7k5.z7d", u"M75\nZ7k5.z7d"},
    };
    // The path is added for 40 and 2, whose engine texts lack the file name, and left out for 128
    // and 12, which would otherwise name the file twice. The inner object keeps the engine text
    // without the path in each case.
    for (const auto& c : cases) {
        InfoBaseException e = toInfoBaseException(lodrix::DatabaseException8(c.engineCode, c.engineText), path);
        EXPECT_EQ(c.text, e.text()) << c.engineCode;
        ASSERT_NE(nullptr, e.inner()) << c.engineCode;
        EXPECT_EQ(c.engineText, e.inner()->exception()->text()) << c.engineCode;
    }
}

TEST(InfoBaseException, InnerObjectRaisesTheEngineErrorsOwnClass) {
    // The inner object has to keep the class of the error passed in, so that a handler for
    // FileException still catches it after raise().
    InfoBaseException e = toInfoBaseException(1, core::FileException(4, u"file:///x"));
    EXPECT_THROW(e.inner()->raise(), core::FileException);
}

TEST(InfoBaseExceptionObject, FreshObjectRaisesCodeZero) {
    auto object = core::create_exception_object(InfoBaseException::kind_id);
    try {
        // FAIL() is reached if raise() returns normally; an exception of another class leaves the
        // test and fails it too.
        object->raise();
        FAIL();
    } catch (const InfoBaseException& e) {
        EXPECT_EQ(0, e.code());
    }
}

TEST(InfoBaseExceptionObject, SavedAndLoadedKeepsCodeTextAndInner) {
    InfoBaseException original = toInfoBaseException(12, core::FileException(6, u"file:///lock"));
    auto object = core::make_exception_object(original);
    EXPECT_EQ(InfoBaseException::kind_id, *core::query_interface<core::ISerializableObject>(object.get())->classId());
    auto loaded = test_support::save_and_load_exception(object.get());
    try {
        loaded->raise();
        FAIL();
    } catch (const InfoBaseException& e) {
        // Engine code 12 was mapped to 11 before saving, so 11 is what must come back.
        EXPECT_EQ(11, e.code());
        EXPECT_EQ(original.text(), e.text());
        ASSERT_NE(nullptr, e.inner());
        EXPECT_THROW(e.inner()->raise(), core::FileException);
    }
}

TEST(InfoBaseExceptionObject, TrailingItemsAreSkipped) {
    InfoBaseException original(20, u"x");
    core::ListOutStream out;
    // The list is written by hand: the base part first, then the code, then an item the reader
    // does not know. The qualified call writes just the base part, which leaves room to add the
    // extra item before the list is closed.
    out.putBeginOfList();
    original.core::Exception::serialize(out);
    out.put(20);
    out.put(u"later item");
    out.putEndOfList();
    core::ListInStream in(out.text());
    InfoBaseException loaded;
    loaded.deserialize(in);
    EXPECT_EQ(20, loaded.code());
    EXPECT_EQ(original.text(), loaded.text());
}

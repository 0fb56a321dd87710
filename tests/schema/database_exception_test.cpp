// Database errors: the text by kind, the raise helpers and the exception object.
#include "schema/database_exception.h"

#include <gtest/gtest.h>

#include <functional>

#include "fakes/marked_messages.h"
#include "platform/core/exception_object.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/messages.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"
#include "schema/db_error_raise.h"
#include "support/exception_round_trip.h"

using namespace korvane;

namespace {
// Stands in for a statement's place in the source. The text is constant, so the expected details
// below can be written out in full.
class FixedPosition : public core::Implements<IStatementPosition> {
public:
    // Replaces whatever `out` held. The leading space belongs to the position text, which is why
    // "M259" and the position join as "M259 (pos=17)".
    void positionText(core::wstring& out) override { out = u" (pos=17)"; }
};
}  // namespace

// The kind picks the headline message, and only kinds 2 to 6 show the detail under it. Kinds 0, 8
// and -1 have no message, so their text is empty even though a detail was given.
TEST(DataBaseException, TextByKind) {
    const core::wstring detail = u"the detail";
    const struct {
        int32_t kind;
        int32_t messageId;
        bool showsDetail;
    } cases[] = {
        {0, 0, false},  {1, 459, false}, {2, 451, true},  {3, 452, true}, {4, 453, true},
        {5, 457, true}, {6, 458, true},  {7, 454, false}, {8, 0, false},  {-1, 0, false},
    };
    for (const auto& c : cases) {
        DataBaseException e(c.kind, detail);
        core::wstring expected = c.messageId == 0 ? core::wstring() : core::load_message(c.messageId);
        // The line break comes with the detail: kind 2 gives "M451", a newline and "the detail".
        if (c.showsDetail) expected += u"\n" + detail;
        EXPECT_EQ(expected, e.text()) << "kind " << c.kind;
        EXPECT_EQ(DataBaseException::kind_id, e.kind());
        EXPECT_EQ(c.kind, e.code());
        // The detail stays readable through `detail()` even for kinds whose text leaves it out.
        EXPECT_EQ(detail, e.detail());
    }
    // With an empty detail the headline stands alone, without a trailing line break.
    EXPECT_EQ(u"M451", DataBaseException(2, u"").text());
    EXPECT_EQ(u"M454", DataBaseException(7, u"hidden").text());
    // A lock refusal that cannot name its table (the engine's own) says so without the name; the
    // statements that know the table format 450 with it.
    EXPECT_EQ(u"M459", DataBaseException(1, u"hidden").text());
}

TEST(DataBaseException, ScriptAuthorKinds) {
    // Kinds 3 and 4 are the two that are not for the script author; kind 0, which has no message,
    // still counts as being for them.
    for (int kind = 0; kind <= 7; ++kind)
        EXPECT_EQ(kind != 3 && kind != 4, DataBaseException(kind, {}).isForScriptAuthor()) << kind;
}

TEST(DataBaseException, RaiseHelpersFormatByIdAndAppendThePosition) {
    // Declared before the table because the lambdas capture it by reference and run later, inside
    // the loop.
    auto position = core::make_object<FixedPosition, IStatementPosition>();
    const struct {
        const char* title;
        std::function<void()> raise;
        int32_t messageId;
        core::wstring detail;
    } cases[] = {
        {"no arguments", [&] { raise_db_error(position.get(), 259); }, 259, u"M259 (pos=17)"},
        {"one argument", [&] { raise_db_error1(position.get(), 310, u"Goods"); }, 310, u"M310 Goods (pos=17)"},
        {"two arguments", [&] { raise_db_error_fmt(nullptr, 275, u"Name", u"A, A.B"); }, 275, u"M275 Name at A, A.B"},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            // Records the failure without leaving the test, so the remaining helpers are still
            // tried.
            ADD_FAILURE() << c.title << ": no error";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(db_error_statement, e.code()) << c.title;
            // The message id is kept apart from the code: the code is the same for all three
            // helpers, while the id tells which message made the detail.
            EXPECT_EQ(c.messageId, e.messageId()) << c.title;
            EXPECT_EQ(c.detail, e.detail()) << c.title;
            EXPECT_EQ(u"M452\n" + c.detail, e.text()) << c.title;
            EXPECT_EQ(nullptr, e.inner()) << c.title;
        }
    }
}

TEST(DataBaseException, ArgumentsAreNeverFormats) {
    try {
        // The first argument looks like format directives and must come out unchanged, with the
        // numbers after it: "%s%n%d 1 -2".
        raise_db_error_args(nullptr, 423, {u"%s%n%d", 1, -2});
    } catch (const DataBaseException& e) {
        EXPECT_EQ(u"M423 %s%n%d 1 -2", e.detail());
    }
    try {
        // Message 423 takes three arguments. The two not given become empty, but the spaces before
        // them stay, hence the two trailing spaces in the expected detail.
        raise_db_error1(nullptr, 423, u"only a name");
    } catch (const DataBaseException& e) {
        EXPECT_EQ(u"M423 only a name  ", e.detail());
    }
}

TEST(DataBaseExceptionObject, SavedAndLoadedRaisesAnEqualError) {
    // Wrapped as an object so that the first case carries a cause, which must survive saving along
    // with the outer error.
    auto inner = core::make_exception_object(DataBaseException(2, u"engine text"));
    const DataBaseException cases[] = {
        DataBaseException(4, u"outer detail", inner, 0),
        DataBaseException(3, u"M330 Goods", {}, 330),
        DataBaseException(),
        DataBaseException(7, u"hidden"),
    };
    for (const auto& original : cases) {
        auto object = core::make_exception_object(original);
        EXPECT_EQ(DataBaseException::kind_id,
                  *core::query_interface<core::ISerializableObject>(object.get())->classId());
        auto loaded = test_support::save_and_load_exception(object.get());
        try {
            // Raising is how the loaded error is looked at: the handler catches it by its concrete
            // type, so a load that produced another class would not land there.
            loaded->raise();
            FAIL() << "no error";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(original.code(), e.code());
            EXPECT_EQ(original.detail(), e.detail());
            EXPECT_EQ(original.text(), e.text());
            // The second case starts with id 330 and still comes back with 0.
            EXPECT_EQ(0, e.messageId()) << "the saved form keeps no message id";
            EXPECT_EQ(original.inner() == nullptr, e.inner() == nullptr);
            if (e.inner()) {
                // Checks only that the inner error is present and of the right type, not its text.
                EXPECT_THROW(e.inner()->raise(), DataBaseException);
            }
        }
    }
}

TEST(DataBaseExceptionObject, SkipsTrailingItemsAndReadsTheOlderForm) {
    // Built with id 330 so that the 0 expected after loading shows the id was not taken from the
    // stream.
    const DataBaseException original(3, u"detail", {}, 330);
    const struct {
        const char* title;
        bool withMessageId;
        bool withExtra;
        int32_t messageId;
    } cases[] = {
        {"the three items alone", false, false, 0},
        {"trailing items skipped", true, true, 0},
    };
    for (const auto& c : cases) {
        core::ListOutStream out;
        out.putBeginOfList();
        // The qualified call writes just the base part. An unqualified virtual call would write
        // the complete form, and the items put by hand below would then be duplicates.
        original.core::Exception::serialize(out);
        out.put(3);
        out.put(u"detail");
        if (c.withMessageId) out.put(330);
        if (c.withExtra) {
            out.put(u"unknown");
            // A nested list makes the skipping harder: the reader must pass over it whole and not
            // take its end for the end of the outer list.
            out.putBeginOfList();
            out.put(1);
            out.putEndOfList();
        }
        out.putEndOfList();
        core::ListInStream in(out.text());
        DataBaseException loaded;
        loaded.deserialize(in);
        EXPECT_EQ(3, loaded.code()) << c.title;
        EXPECT_EQ(u"detail", loaded.detail()) << c.title;
        // The text depends on the code and detail alone, so it matches the original although the
        // message id is gone.
        EXPECT_EQ(original.text(), loaded.text()) << c.title;
        EXPECT_EQ(c.messageId, loaded.messageId()) << c.title;
        // Reading must also consume the closing of the outer list, or whatever follows in a longer
        // stream would be misread.
        EXPECT_TRUE(in.atEnd()) << c.title;
    }
}

// The saved form is a list of the exception part, the code and the detail, nothing more: readers
// of errors saved by others and writers read by others agree on exactly these items.
TEST(DataBaseExceptionObject, SavesItsCodeAndDetailAfterTheExceptionPart) {
    const DataBaseException cases[] = {
        DataBaseException(3, u"M330 Goods", {}, 330),
        DataBaseException(1, u"M450 Z7k5.z7d", {}, 450),
        DataBaseException(4, u"engine text"),
        DataBaseException(),
    };
    // The expected stream is built by hand, so a change in the order or number of saved items
    // fails here even if saving and loading still agree with each other.
    for (const auto& error : cases) {
        core::ListOutStream expected;
        expected.putBeginOfList();
        error.core::Exception::serialize(expected);
        expected.put(static_cast<int>(error.code()));
        expected.put(error.detail());
        expected.putEndOfList();
        core::ListOutStream saved;
        error.serialize(saved);
        EXPECT_EQ(core::to_utf8(expected.text()), core::to_utf8(saved.text())) << error.messageId();
    }
}

// A newly created object can be raised before anything is loaded into it. Its code is 0, a kind
// without a message, so the text is empty.
TEST(DataBaseExceptionObject, FreshObjectRaisesAnEmptyError) {
    auto fresh = core::create_exception_object(DataBaseException::kind_id);
    try {
        fresh->raise();
        FAIL() << "no error";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(0, e.code());
        EXPECT_EQ(u"", e.text());
    }
}

// Database errors: the text by kind, the raise helpers and the exception object.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/object.h"
#include "schema/database_exception.h"
#include "schema/database_exception_object.h"
#include "schema/db_error_raise.h"
#include "schema/db_message.h"

using namespace korvane;

namespace {
class FixedPosition : public core::Implements<IStatementPosition> {
public:
    void positionText(core::wstring& out) override { out = u" (pos=17)"; }
};
}  // namespace

TEST(DataBaseException, TextByKind) {
    const core::wstring detail = u"the detail";
    const struct {
        int32_t kind;
        int32_t messageId;
        bool showsDetail;
    } cases[] = {
        {0, 0, false}, {1, 450, false}, {2, 451, true}, {3, 452, true}, {4, 453, true},
        {5, 457, true}, {6, 458, true}, {7, 454, false}, {8, 0, false}, {-1, 0, false},
    };
    for (const auto& c : cases) {
        DataBaseException e(c.kind, detail);
        core::wstring expected = c.messageId == 0 ? core::wstring() : load_db_message(c.messageId);
        if (c.showsDetail) expected += u"\n" + detail;
        EXPECT_EQ(expected, e.text()) << "kind " << c.kind;
        EXPECT_EQ(DataBaseException::kind_id, e.kind());
        EXPECT_EQ(c.kind, e.code());
        EXPECT_EQ(detail, e.detail());
    }
    EXPECT_EQ(load_db_message(451), DataBaseException(2, u"").text());
}

TEST(DataBaseException, ScriptAuthorKinds) {
    for (int kind = 0; kind <= 7; ++kind)
        EXPECT_EQ(kind != 3 && kind != 4, DataBaseException(kind, {}).isForScriptAuthor()) << kind;
}

TEST(DataBaseException, RaiseHelpersFormatByIdAndAppendThePosition) {
    auto position = core::make_object<FixedPosition, IStatementPosition>();
    const struct {
        const char* title;
        std::function<void()> raise;
        int32_t messageId;
        core::wstring detail;
    } cases[] = {
        {"no arguments", [&] { raise_db_error(position.get(), 259); }, 259,
         format_db_message(259, {}) + u" (pos=17)"},
        {"one argument", [&] { raise_db_error1(position.get(), 310, u"Goods"); }, 310,
         format_db_message(310, {u"Goods"}) + u" (pos=17)"},
        {"two arguments", [&] { raise_db_error_fmt(nullptr, 275, u"Name", u"A, A.B"); }, 275,
         format_db_message(275, {u"Name", u"A, A.B"})},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << c.title << ": no error";
        } catch (const DataBaseException& e) {
            EXPECT_EQ(db_error_statement, e.code()) << c.title;
            EXPECT_EQ(c.messageId, e.messageId()) << c.title;
            EXPECT_EQ(c.detail, e.detail()) << c.title;
            EXPECT_EQ(load_db_message(452) + u"\n" + c.detail, e.text()) << c.title;
            EXPECT_EQ(nullptr, e.inner()) << c.title;
        }
    }
}

TEST(DbMessage, ArgumentsFillPlaceholdersAndNeverActAsFormats) {
    // The stand-in texts carry no placeholders; the filling rules are those of any message text.
    EXPECT_EQ(u"msg423", format_db_message(423, {u"%s%d%n", 1, 2}));
    MessageArg negative(int32_t{-5});
    EXPECT_EQ(u"-5", negative.text());
    EXPECT_EQ(u"4294967295", MessageArg(uint32_t{4294967295u}).text());
}

TEST(DataBaseExceptionObject, RaisesAnEqualErrorAndKeepsTheInnerObject) {
    auto inner = DataBaseExceptionObject::wrap(DataBaseException(2, u"engine text"));
    DataBaseException original(4, u"outer detail", inner, 0);
    auto object = DataBaseExceptionObject::wrap(original);
    try {
        object->raise();
        FAIL() << "no error";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(original.code(), e.code());
        EXPECT_EQ(original.detail(), e.detail());
        EXPECT_EQ(original.text(), e.text());
        EXPECT_EQ(inner.get(), e.inner().get());
    }
    auto fresh = core::make_object<DataBaseExceptionObject, core::IExceptionObject>();
    try {
        fresh->raise();
        FAIL() << "no error";
    } catch (const DataBaseException& e) {
        EXPECT_EQ(0, e.code());
        EXPECT_EQ(u"", e.text());
    }
}

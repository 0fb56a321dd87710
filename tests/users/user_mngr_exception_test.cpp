// The users manager's error: texts by code, the exception object and the class records.
#include "users/user_mngr_exception.h"

#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "infobase/infobase_exception.h"
#include "interfaces/rights.h"
#include "interfaces/user_mngr.h"
#include "module/module_object.h"
#include "platform/core/exception_object.h"
#include "platform/core/language.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"
#include "platform/host/message_table.h"
#include "support/exception_round_trip.h"
#include "users/user_mngr_error_text.h"

namespace {

using korvane::UserMngrException;

// Exercises the users manager's error from the text chosen by a code up to the exception object
// that carries it through storage. The same texts are asked for through the exception and through
// the separate text component, so the two must agree. One test puts the host's message table in
// place for its own run; the others expect markers such as M294 instead of wording. The class
// records are checked last, by the ids under which the module lists its classes.
TEST(UserMngrException, TextByCode) {
    // Code 1 adds a line break and the quoted name when there is a name: ivan gives M294 and then
    // 'ivan', while an empty name gives bare M294. A quote inside the name is not escaped, so a'b
    // comes out as 'a'b'. Code 2 ignores the name.
    const struct {
        int32_t code;
        core::wstring name;
        core::wstring expected;
    } cases[] = {
        {1, u"ivan", u"M294\n'ivan'"},
        {1, u"", u"M294"},
        {1, u"a'b", u"M294\n'a'b'"},
        {2, u"ivan", u"M295"},
        {2, u"", u"M295"},
        {0, u"ivan", u""},
        {3, u"ivan", u""},
        {-1, u"", u""},
    };
    for (const auto& c : cases) {
        UserMngrException e(c.code, c.name);
        EXPECT_EQ(c.expected, e.text()) << c.code;
        EXPECT_EQ(c.code, e.code());
        EXPECT_EQ(UserMngrException::kind_id, e.kind());
    }
    EXPECT_EQ(0, UserMngrException().code());
    EXPECT_EQ(u"", UserMngrException().text());
}

// The error-code table with the host's texts in both languages: code 1 names the user on a line of
// its own, code 2 says the list is locked, code 3 refuses the built-in user's id, any other code
// has no text.
TEST(UserMngrException, CodesCarryTheHostsTextsInBothLanguages) {
    // The message table and the language outlive this test, so both are remembered here and put
    // back before the comparison. Left changed, they would give later tests the host's wording
    // where markers are expected.
    auto previous = core::register_message_table(&host::message_text);
    const int language = core::current_language();
    std::string actual;
    for (int lang : {0, 1}) {
        core::set_current_language(lang);
        for (int32_t code : {1, 2, 3, 0, 4})
            actual += std::to_string(code) + ": " + core::to_utf8(UserMngrException(code, u"ivan").text()) + "\n";
    }
    core::set_current_language(language);
    core::register_message_table(previous);
    EXPECT_EQ(actual,
              "1: A user with this name already exists\n'ivan'\n"
              "2: The list of users is locked by another session\n"
              "3: The id of the built-in user cannot be given to a user of the list\n"
              "0: \n"
              "4: \n"
              "1: Пользователь с таким именем уже существует\n'ivan'\n"
              "2: Список пользователей заблокирован другим сеансом\n"
              "3: Идентификатор встроенного пользователя нельзя назначить пользователю списка\n"
              "0: \n"
              "4: \n");
}

TEST(UserMngrException, ErrorTextComponentGivesTheSameTexts) {
    auto texts = core::make_object<korvane::UserMngrErrorText, korvane::IUserMngrErrorText>();
    EXPECT_EQ(u"M294\n'x'", texts->errorText(1, u"x"));
    EXPECT_EQ(u"M295", texts->errorText(2, u"x"));
    EXPECT_EQ(u"", texts->errorText(7, u"x"));
}

TEST(UserMngrException, ObjectSavesAndLoadsCodeTextAndInner) {
    UserMngrException original(2, {}, core::make_exception_object(korvane::InfoBaseException(13, u"busy")));
    auto object = core::make_exception_object(original);
    // The saved object names its class by the exception's kind_id, the same id that the class list
    // test looks up in the module's records.
    EXPECT_EQ(UserMngrException::kind_id, *core::query_interface<core::ISerializableObject>(object.get())->classId());
    auto loaded = test_support::save_and_load_exception(object.get());
    try {
        // raise() has to throw the original C++ type again: an exception of another type would
        // pass the handler by, and a plain return reaches FAIL().
        loaded->raise();
        FAIL();
    } catch (const UserMngrException& e) {
        EXPECT_EQ(2, e.code());
        EXPECT_EQ(u"M295", e.text());
        // A fatal check, since the next line dereferences the inner object.
        ASSERT_NE(nullptr, e.inner());
        EXPECT_THROW(e.inner()->raise(), korvane::InfoBaseException);
    }
}

TEST(UsersClasses, AreOnTheModulesClassList) {
    const core::GUID expected[] = {korvane::CLSID_UserMngr, korvane::CLSID_UserMngrErrorText,
                                   UserMngrException::kind_id, korvane::CLSID_RightsCatalogue,
                                   korvane::CLSID_RoleRights};
    for (const core::GUID& id : expected) {
        bool found = false;
        for (const core::SCOM_ClassRecord* r : korvane::module_object().records()) found = found || *r->classId == id;
        EXPECT_TRUE(found);
    }
}

}  // namespace

// The logged-in user of one real file infobase, read by other threads (the user's copy, rights
// checks, the language) while the session logs out (a restore) and in again: each reader sees
// nobody or one whole user, never a part of one and a part of another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "infobase/file_infobase.h"
#include "infobase/infobase_exception.h"
#include "infobase/infobase_service.h"
#include "infobase_test_support.h"
#include "interfaces/user_mngr.h"
#include "platform/core/file_system.h"
#include "platform/core/text.h"
#include "platform/core/uuid.h"
#include "support/started_module.h"
#include "support/watched_threads.h"

using namespace korvane;

namespace {

using infobase_test::file_string;

constexpr auto session_threads_patience = std::chrono::seconds(300);
constexpr int log_in_rounds = 8;
constexpr int reader_threads = 3;

class SessionUserThreadsTest : public test_support::StartedModuleTest {
protected:
    infobase_test::TempDir dir_;
};

// Long texts, so that a copy made while they change would take parts of both users.
core::wstring long_text(const char16_t* head) {
    core::wstring text(head);
    while (text.size() < 40) text += u" of the session";
    return text.substr(0, 40);
}

}  // namespace

TEST_F(SessionUserThreadsTest, ReadersSeeNobodyOrAWholeUserWhileTheSessionChangesItsUser) {
    InfoBaseService::connectFile(file_string(dir_.file("ib"), u"Locale=en_US"), 2, u"Config") = nullptr;
    auto infoBase = InfoBaseService::connectFile(file_string(dir_.file("ib")), 0, u"");
    ASSERT_TRUE(infoBase);
    infoBase->logIn(u"", u"");
    InfoBaseUser builtin;
    ASSERT_TRUE(infoBase->currentUser(builtin));

    InfoBaseUser clerk;
    clerk.id = core::create_UUID();
    clerk.name = long_text(u"Clerk");
    clerk.fullName = long_text(u"Full name of the clerk");
    clerk.setPassword(u"pw");
    infoBase->reloadUserMngr();
    infoBase->userMngr()->write(clerk);
    infoBase->releaseUserMngr();

    // The dump holds the clerk; each restore logs the session out, and the clerk logs in again.
    const core::URL dumpURL = core::URL::fromNativePath(dir_.file("users.dt"));
    {
        core::InterfacePtr<core::IFile> out;
        core::current_file_system()->open(out, dumpURL, core::open_read | core::open_write | core::open_create);
        infoBase->dump(out.get());
    }

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<long> reads{0};
    const auto whole = [&](const InfoBaseUser& seen) {
        if (seen.id == core::GUID{}) return seen.name.empty() && seen.fullName.empty();
        if (seen.id == builtin.id) return seen.name == builtin.name && seen.fullName == builtin.fullName;
        return seen.id == clerk.id && seen.name == clerk.name && seen.fullName == clerk.fullName;
    };
    std::vector<std::function<void()>> works;
    for (int i = 0; i < reader_threads; ++i)
        works.push_back([&] {
            while (!done.load()) {
                InfoBaseUser seen;
                const bool someone = infoBase->currentUser(seen);
                if (someone != (seen.id != core::GUID{}) || !whole(seen)) ++torn;
                // The checks that read the user answer or say that nobody is logged in.
                for (const auto& check : std::vector<std::function<void()>>{
                         [&] { infoBase->hasRight(builtin.id, builtin.id); }, [&] { infoBase->userLanguageCode(); }}) {
                    const int32_t code = infobase_test::error_code(check);
                    if (code != 0 && code != 18) ++torn;
                }
                ++reads;
            }
        });
    works.push_back([&] {
        try {
            for (int round = 0; round < log_in_rounds; ++round) {
                core::InterfacePtr<core::IFile> in;
                core::current_file_system()->open(in, dumpURL, core::open_read);
                infoBase->restore(in.get());
                in = nullptr;
                infoBase->logIn(clerk.name, u"pw");
            }
        } catch (...) {
            done = true;
            throw;
        }
        done = true;
    });
    test_support::run_on_threads(std::move(works), session_threads_patience);

    EXPECT_EQ(0, torn.load()) << "of " << reads.load() << " reads";
    EXPECT_GT(reads.load(), 0);
    InfoBaseUser last;
    ASSERT_TRUE(infoBase->currentUser(last));
    EXPECT_EQ(clerk.name, last.name);
}

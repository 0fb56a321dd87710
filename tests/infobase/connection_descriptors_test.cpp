// The descriptors of a process that keeps one connection to a file infobase while it opens and
// closes many more stay bounded: what a closed connection opened is given back or taken again.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "infobase/file_infobase.h"
#include "infobase/infobase_service.h"
#include "infobase_test_support.h"
#include "platform/core/exception.h"
#include "platform/core/wstring.h"
#include "support/child_process.h"
#include "support/started_module.h"

using namespace korvane;

namespace {

int open_descriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(dir);
    }
    return count;
}

class ConnectionDescriptors : public test_support::StartedModuleTest {
protected:
    core::InterfacePtr<FileInfoBase> connect(bool create) {
        auto infoBase = InfoBaseService::connectFile(
            u"File=\"" + core::from_utf8(dir_.file("ib")) + u"\";" + (create ? u"Locale=en_US" : u""), create ? 2 : 0,
            u"");
        infoBase->logIn(u"", u"");
        infoBase->openConfiguration();
        infoBase->openDatabase(0);
        return infoBase;
    }
    infobase_test::TempDir dir_;
};

// One connection stays open; under a limit of 60 descriptors beyond those open then, 200 more
// connections are opened and closed one after the other. Each leaking one descriptor, the 61st
// would fail.
TEST_F(ConnectionDescriptors, TwoHundredConnectionsOpenedAndClosedUnderADescriptorLimit) {
    connect(true)->closeDatabase();
    // In a child (whose limit the test may lower), which keeps the one connection that stays.
    test_support::ChildProcess child([&] {
        auto kept = connect(false);
        const rlimit few{static_cast<rlim_t>(open_descriptors() + 60), static_cast<rlim_t>(open_descriptors() + 60)};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(1);
        for (int i = 0; i < 200; ++i) {
            try {
                auto again = connect(false);
                again->closeObjectManager();
                again->closeDatabase();
                again->closeConfiguration();
            } catch (const core::Exception& e) {
                test_support::child_say("failed at connection " + std::to_string(i + 1) + ": " +
                                        core::to_utf8(e.text()));
                _exit(0);
            }
        }
        test_support::child_say("ok");
        _exit(0);
    });
    EXPECT_EQ("ok", child.readLine());
}

}  // namespace

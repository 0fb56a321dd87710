// The platform classes every process of the host starts with.
#include <gtest/gtest.h>

#include "platform/core/file.h"
#include "platform/core/language.h"
#include "platform/core/messages.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/temp_file.h"
#include "platform/host/process_bootstrap.h"

namespace {

using namespace core;

TEST(PlatformClassesTest, TheStartedProcessCreatesThePlatformClasses) {
    auto process = host::start_process();
    EXPECT_EQ(current_process(), process.get());
    struct Case {
        const char* what;
        GUID classId;
        GUID iid;
    };
    const Case cases[] = {
        {"memory file", CLSID_MemoryFile, IFile::iid},
        {"temporary file", CLSID_TempFile, IFile::iid},
        {"persistence writer", CLSID_OutPersistenceStorage, IOutPersistenceStorage::iid},
        {"persistence reader", CLSID_InPersistenceStorage, IInPersistenceStorage::iid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InterfacePtr<IUnknown> object;
        EXPECT_EQ(process->createObject(c.classId, c.iid, object.putVoid()), S_OK);
        EXPECT_TRUE(object);
    }
    auto file = process->createObject<IFile>(CLSID_MemoryFile);
    ASSERT_TRUE(file);
    InterfacePtr<IFile> byName;
    EXPECT_EQ(process->createObjectByName(u"MemoryFile", nullptr, IFile::iid, byName.putVoid()), S_OK);
    host::stop_process(*process);
    EXPECT_EQ(current_process(), nullptr);
}

}  // namespace

namespace {

// A started process answers message ids with the host's texts in the process language.
TEST(ProcessBootstrapTest, StartedProcessLoadsMessages) {
    auto process = host::start_process();
    core::set_current_language(0);
    core::wstring english = core::load_message(65);
    core::set_current_language(1);
    core::wstring russian = core::load_message(65);
    core::set_current_language(0);
    EXPECT_FALSE(english.empty());
    EXPECT_FALSE(russian.empty());
    EXPECT_NE(english, russian);
    host::stop_process(*process);
}

}  // namespace

// The platform classes registered by the host: each is created by its class id and answers its
// interfaces; a saved exception is re-created through the class id it was saved under.
#include <gtest/gtest.h>

#include "platform/core/exception_object.h"
#include "platform/core/packing_filter.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/serializable_object.h"
#include "platform/core/storage_exception.h"
#include "platform/host/platform_classes.h"

namespace {

struct ClassCase {
    const core::GUID* classId;
    const core::GUID* iids[3];
};

TEST(PlatformClasses, AreCreatedByClassId) {
    auto process = core::SCOM_Process::create();
    host::register_platform_classes(*process);
    const ClassCase cases[] = {
        {&core::CLSID_OutPersistenceStorage,
         {&core::IOutPersistenceStorage::iid, &core::IPersistenceStorageAttach::iid, nullptr}},
        {&core::CLSID_InPersistenceStorage,
         {&core::IInPersistenceStorage::iid, &core::IPersistenceStorageAttach::iid, nullptr}},
        {&core::CLSID_PackingWriter,
         {&core::IFile::iid, &core::IStreamFilterAttach::iid, &core::IPackingAttach::iid}},
        {&core::CLSID_UnpackingReader, {&core::IFile::iid, &core::IStreamFilterAttach::iid, nullptr}},
        {&core::CLSID_UnpackingWriter, {&core::IFile::iid, &core::IStreamFilterAttach::iid, nullptr}},
        {&core::StorageException::kind_id,
         {&core::IExceptionObject::iid, &core::ISerializableObject::iid, nullptr}},
    };
    for (const auto& c : cases) {
        for (const core::GUID* iid : c.iids) {
            if (iid == nullptr) continue;
            void* out = nullptr;
            ASSERT_EQ(process->createObject(*c.classId, *iid, &out), core::S_OK);
            static_cast<core::IUnknown*>(out)->release();
        }
    }
}

TEST(PlatformClasses, SavedExceptionComesBackThroughItsClassId) {
    auto process = core::SCOM_Process::create();
    host::register_platform_classes(*process);
    auto saved = core::make_exception_object(core::StorageException(3, u"root"));
    auto file = core::create_memory_file();
    auto out = core::open_out_persistence_storage(file.get());
    const core::GUID classId = saved.query<core::ISerializableObject>()->classId();
    saved.query<core::ISerializableObject>()->save(out.get());
    core::close_persistence_storage(out.get());
    file->seek(0, core::seek_begin);

    auto loaded = process->createObject<core::ISerializableObject>(classId);
    ASSERT_TRUE(loaded);
    loaded->load(core::open_in_persistence_storage(file.get()).get());
    try {
        loaded.query<core::IExceptionObject>()->raise();
    } catch (const core::StorageException& e) {
        EXPECT_EQ(e.code(), 3);
        EXPECT_EQ(std::string(e.what()), "the container has no such stream: root");
    }
}

}  // namespace

// The classes of the schema, data access and infobase folders, created by class id through the
// process once the module has registered its class list.
#include <gtest/gtest.h>

#include "fakes/marked_messages.h"
#include "infobase/infobase_exception.h"
#include "interfaces/change_set.h"
#include "interfaces/db_error_text.h"
#include "interfaces/db_schema.h"
#include "interfaces/record_set.h"
#include "platform/core/scom_process.h"
#include "platform/core/serializable_object.h"
#include "platform/host/process_bootstrap.h"
#include "schema/database_exception.h"
#include "support/started_module.h"

using namespace korvane;

// Asks the process of a started module for objects by class id and checks that each answers for
// the interface its callers use. The error text class is different: it is reached as a service
// shared by the whole process, and creating it directly fails.
class ModuleClasses : public test_support::StartedModuleTest {};

TEST_F(ModuleClasses, CreatedByClassId) {
    // A class id may appear twice, once for each interface that must be obtainable at creation.
    const struct {
        const core::GUID* classId;
        const core::GUID* iid;
    } cases[] = {
        {&CLSID_DBSchema, &IDBSchema::iid},
        {&CLSID_DBSchema, &core::ISerializableObject::iid},
        {&CLSID_RecordBuffer, &IRecordReader::iid},
        {&CLSID_RecordBuffer, &IRecordWriter::iid_alias},
        {&CLSID_ChangeSet, &IChangeSet::iid},
        {&DataBaseException::kind_id, &core::IExceptionObject::iid},
        {&InfoBaseException::kind_id, &core::IExceptionObject::iid},
    };
    for (const auto& c : cases) {
        core::InterfacePtr<core::IUnknown> object;
        EXPECT_EQ(core::S_OK, process_->createObject(*c.classId, *c.iid, object.putVoid()));
        EXPECT_TRUE(object);
    }
}

TEST_F(ModuleClasses, ErrorTextServiceIsProcessWide) {
    auto first = core::current_service<IDBErrorText>();
    auto second = core::current_service<IDBErrorText>();
    ASSERT_TRUE(first);
    // Two requests give the same object, not two equal ones.
    EXPECT_EQ(first.get(), second.get());
    core::wstring text;
    first->errorText(text, 2, u"detail");
    // Code 2 puts the detail on a second line after the message; code 7 leaves the detail out.
    EXPECT_EQ(u"M451\ndetail", text);
    first->errorText(text, 7, u"detail");
    EXPECT_EQ(u"M454", text);

    // The pointer starts as a non-null value so that the last check proves the failed call set it
    // to null.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(core::E_FAIL, process_->createObject(CLSID_DBErrorText, IDBErrorText::iid, &out));
    EXPECT_EQ(nullptr, out);
}

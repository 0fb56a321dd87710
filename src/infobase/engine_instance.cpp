// Creation of file database engine instances for the infobase.
#include "infobase/engine_instance.h"

#include "platform/core/scom_process.h"

namespace korvane {

core::InterfacePtr<lodrix::IDatabase> create_engine_instance() {
    core::InterfacePtr<lodrix::IDatabase> engine;
    if (core::SCOM_Process* process = core::current_process())
        process->createObject(lodrix::CLSID_Database, lodrix::IDatabase::iid, engine.putVoid());
    if (!engine) engine = lodrix::create_database();
    return engine;
}

}  // namespace korvane

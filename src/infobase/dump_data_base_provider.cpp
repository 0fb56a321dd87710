// The database component of one dump entry: made by class id, attached to the storage adapter,
// detached and released when the entry is done.
#include "infobase/dump_data_base_provider.h"

#include "infobase/file_date_converter.h"
#include "infobase/infobase_exception.h"
#include "infobase/infobase_support.h"
#include "module/module_instance.h"

namespace korvane {

DumpDataBaseProvider::~DumpDataBaseProvider() {
    try {
        unlockDataBase();
    } catch (...) {
    }
}

void DumpDataBaseProvider::lockDataBase(int32_t mode) {
    if (setup_) return;
    auto setup = create_module_instance<IDataBaseSetup>(CLSID_DataBase);
    if (!setup) throw InfoBaseException(infobase_error_component, {});
    if (!dates_) dates_ = core::make_object<FileDateConverter, IDateConverter>();
    setup->attach(storage_, dates_.get());
    setup->setOpenMode(mode);
    setup_ = setup;
}

void DumpDataBaseProvider::dataBase(core::InterfacePtr<IDataBase>& out) {
    out = nullptr;
    if (setup_) out = setup_.query<IDataBase>();
}

void DumpDataBaseProvider::unlockDataBase() {
    if (!setup_) return;
    core::InterfacePtr<IDataBaseSetup> setup = std::move(setup_);
    setup_ = nullptr;
    setup->detach();
}

}  // namespace korvane

// The database component of a dump or restore: made by class id, attached to the data file,
// detached and released when the entry is done.
#include "infobase/dump_infobase.h"

#include "infobase/file_date_converter.h"
#include "infobase/infobase_exception.h"
#include "infobase/infobase_support.h"
#include "module/module_instance.h"

namespace korvane {

DumpInfoBase::~DumpInfoBase() {
    try {
        closeDatabase();
    } catch (...) {
    }
}

void DumpInfoBase::openDatabase(int32_t mode) {
    if (!setup_) {
        auto setup = create_module_instance<IDataBaseSetup>(CLSID_DataBase);
        if (!setup) throw InfoBaseException(infobase_error_component, {});
        if (!dates_) dates_ = core::make_object<FileDateConverter, IDateConverter>();
        setup->attach(storage_, dates_.get());
        setup_ = setup;
    }
    setup_->setOpenMode(mode);
}

core::InterfacePtr<IDataBase> DumpInfoBase::database() { return setup_ ? setup_.query<IDataBase>() : nullptr; }

void DumpInfoBase::closeDatabase() {
    if (!setup_) return;
    core::InterfacePtr<IDataBaseSetup> setup = std::move(setup_);
    setup_ = nullptr;
    setup->detach();
}

}  // namespace korvane

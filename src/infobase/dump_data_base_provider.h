// DumpDataBaseProvider: the database component that the entries of an infobase dump save and
// load, made for the duration of one entry over a data file's storage adapter.
#pragma once

#include "interfaces/date_converter.h"
#include "interfaces/dump_transfer.h"
#include "platform/core/object.h"

namespace korvane {

class DumpDataBaseProvider final : public core::Implements<IDataBaseProvider> {
  public:
    // The storage must outlive the provider.
    explicit DumpDataBaseProvider(IEngineConnection* storage) : storage_(storage) {}
    ~DumpDataBaseProvider() override;

    // Makes the database component by class id and attaches it to the storage.
    void lockDataBase(int32_t mode) override;
    void dataBase(core::InterfacePtr<IDataBase>& out) override;
    // Detaches and releases the component.
    void unlockDataBase() override;

  private:
    IEngineConnection* storage_;
    // The file engine's dates, kept here: the component does not count the converter it is given.
    core::InterfacePtr<IDateConverter> dates_;
    core::InterfacePtr<IDataBaseSetup> setup_;
};

}  // namespace korvane

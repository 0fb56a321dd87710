// The database error's exception object: holds one error and raises copies of it.
#include "schema/database_exception_object.h"

namespace korvane {

void DataBaseExceptionObject::setException(const core::Exception& e) {
    if (auto* db = dynamic_cast<const DataBaseException*>(&e)) {
        held_ = *db;
        return;
    }
    // Another kind of error: keep what every error has, with no code of our own.
    held_ = DataBaseException();
    static_cast<core::Exception&>(held_) = e;
}

void DataBaseExceptionObject::raise() { throw DataBaseException(held_); }

core::InterfacePtr<core::IExceptionObject> DataBaseExceptionObject::wrap(const DataBaseException& e) {
    auto object = core::make_object<DataBaseExceptionObject, core::IExceptionObject>();
    object->setException(e);
    return object;
}

}  // namespace korvane

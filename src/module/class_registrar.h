// ClassRegistrar: puts one class record on the module's class list at static-initialisation time.
#pragma once

#include "platform/core/class_record.h"

namespace korvane {

// A folder defines one registrar per class, at namespace scope, in the order its classes should
// be registered:
//   const korvane::ClassRegistrar registrar{core::make_class_record(CLSID_X, &core::create_instance<X>)};
// The registrar owns its record; the list links to it for the life of the library.
class ClassRegistrar {
public:
    explicit ClassRegistrar(const core::SCOM_ClassRecord& record);
    ClassRegistrar(const ClassRegistrar&) = delete;
    ClassRegistrar& operator=(const ClassRegistrar&) = delete;

    const core::SCOM_ClassRecord& record() const { return record_; }

private:
    core::SCOM_ClassRecord record_;
};

}  // namespace korvane

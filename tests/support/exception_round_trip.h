// Saves an exception object through its saved form and loads a new object of its class id, as a
// process that receives a saved exception does.
#pragma once

#include "platform/core/exception_object.h"
#include "platform/core/file.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"

namespace test_support {

inline core::InterfacePtr<core::IExceptionObject> save_and_load_exception(core::IExceptionObject* object) {
    auto saving = core::query_interface<core::ISerializableObject>(object);
    auto file = core::create_memory_file();
    auto out = core::open_out_persistence_storage(file.get());
    saving->save(out.get());
    core::close_persistence_storage(out.get());
    file->seek(0, core::seek_begin);
    auto in = core::open_in_persistence_storage(file.get());
    auto loaded = core::create_exception_object(*saving->classId());
    core::query_interface<core::ISerializableObject>(loaded.get())->load(in.get());
    core::close_persistence_storage(in.get());
    return loaded;
}

}  // namespace test_support

// Engine failures as database errors: kind by engine code, engine text as detail, engine error inner.
#include "dataaccess/engine_error_mapping.h"

#include "platform/core/exception_object.h"
#include "schema/database_exception.h"

namespace korvane {

int32_t engine_error_kind(int32_t engineCode) {
    switch (engineCode) {
        case lodrix::error_duplicate:
            return db_error_engine;
        case lodrix::error_record_locked:
            return db_error_lock;
        case lodrix::error_io:
        case lodrix::error_disk_full:
        case lodrix::error_damaged:
        case lodrix::error_too_big:
            return db_error_engine5;
        case lodrix::error_bad_value:
            return db_error_engine6;
        default:
            return db_error_internal;
    }
}

void map_engine_exception(const lodrix::DatabaseException8& engineError) {
    throw DataBaseException(engine_error_kind(engineError.code()), engineError.text(),
                            core::make_exception_object(engineError));
}

}  // namespace korvane

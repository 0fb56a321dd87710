// Engine failures as database errors: kind by engine code, engine text as detail, engine error inner.
#include "dataaccess/engine_error_mapping.h"

#include "platform/core/exception_object.h"
#include "platform/core/messages.h"
#include "schema/database_exception.h"

namespace korvane {

namespace {
constexpr int32_t message_lock_conflict = 450;
constexpr int32_t message_held_by_schema_change = 551;
}  // namespace

int32_t engine_error_kind(int32_t engineCode) {
    switch (engineCode) {
        case lodrix::error_duplicate: return db_error_engine;
        case lodrix::error_record_locked:
        case lodrix::error_busy:
        case lodrix::error_busy_schema: return db_error_lock;
        case lodrix::error_io:
        case lodrix::error_disk_full:
        case lodrix::error_damaged:
        case lodrix::error_too_big: return db_error_engine5;
        case lodrix::error_bad_value: return db_error_engine6;
        default: return db_error_internal;
    }
}

void map_engine_exception(const lodrix::DatabaseException8& engineError) {
    if (engineError.code() == lodrix::error_busy || engineError.code() == lodrix::error_busy_schema) {
        // The wait for another connection's lock ran out: the lock message, formatted with what
        // the engine says is locked (the data file's name), saying so when a schema change holds it.
        const int32_t message =
            engineError.code() == lodrix::error_busy_schema ? message_held_by_schema_change : message_lock_conflict;
        const core::wstring text = core::format_message(message, {engineError.text()});
        DataBaseException refused(db_error_lock, engineError.text(), core::make_exception_object(engineError), message);
        refused.setText(text);
        throw refused;
    }
    throw DataBaseException(engine_error_kind(engineError.code()), engineError.text(),
                            core::make_exception_object(engineError));
}

}  // namespace korvane

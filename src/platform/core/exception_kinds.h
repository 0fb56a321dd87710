// The registry of exception kinds: which exception class to re-create when a saved exception is
// loaded, and the save and load of an exception together with its kind.
#pragma once

#include <memory>

#include "platform/core/exception.h"

namespace core {

// Makes an empty exception of one class, ready for deserialize().
using ExceptionFactory = std::unique_ptr<Exception> (*)();

// Registers (or replaces) the class of a kind. Thread-safe.
void register_exception_kind(const GUID& kind, ExceptionFactory factory);
void unregister_exception_kind(const GUID& kind);
bool is_exception_kind_registered(const GUID& kind);

// An empty exception of the class registered for `kind`; a plain Exception of that kind when none
// is registered.
std::unique_ptr<Exception> create_exception_of_kind(const GUID& kind);

// Registers a kind for the life of a static object, so that a module that is unloaded takes its
// factories with it.
class ExceptionKindRegistrar {
public:
    ExceptionKindRegistrar(const GUID& kind, ExceptionFactory factory);
    ~ExceptionKindRegistrar();
    ExceptionKindRegistrar(const ExceptionKindRegistrar&) = delete;
    ExceptionKindRegistrar& operator=(const ExceptionKindRegistrar&) = delete;

private:
    GUID kind_;
};

// Two items: the kind and the exception's saved form.
void save_exception(ListOutStream& out, const Exception& e);
// Reads the two items of save_exception and re-creates the exception as its registered class. An
// unregistered kind gives a plain Exception with that kind, text and inner exception (the items
// of the unknown class are skipped).
std::unique_ptr<Exception> load_exception(ListInStream& in);
// The saved form of an exception whose class is not known: the base part is read, the rest skipped.
void deserialize_base_part(ListInStream& in, Exception& e);

}  // namespace core

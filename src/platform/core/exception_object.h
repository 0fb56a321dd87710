// The exception object: one exception held as a counted component object, raised as its own
// class, and saved and loaded through the persistence storages.
#pragma once

#include "platform/core/exception.h"

namespace core {

// An object holding a copy of `e` (as its own class).
InterfacePtr<IExceptionObject> make_exception_object(const Exception& e);

// An empty object for exceptions of `kind`: it holds an empty exception of the class registered
// for the kind (see exception_kinds.h), ready to be loaded. Its class id is the kind.
InterfacePtr<IExceptionObject> create_exception_object(const GUID& kind);

// The creator protocol of a class record for the exception object of `kind` (plain or aggregated).
HRESULT create_exception_object_instance(const GUID& kind, IUnknown* outer, const GUID& riid, void** out);

// The class record's creator for the exception object whose class id is Kind.
template <GUID Kind>
HRESULT exception_object_creator(IUnknown* outer, const GUID& riid, void** out) {
    return create_exception_object_instance(Kind, outer, riid, out);
}

}  // namespace core

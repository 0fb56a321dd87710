// The platform's enumerator: walks indexed values from position 0 (For Each over a collection).
#pragma once

#include "platform/core/collection_interfaces.h"

namespace core {

// Creator of class CLSID_Enumerator (IIndexedEnumerator + IValueIterator), plain or aggregated.
HRESULT create_enumerator_instance(IUnknown* outer, const GUID& riid, void** out);
// A new enumerator attached to `values`.
InterfacePtr<IValueIterator> make_enumerator(IIndexedValues* values);

}  // namespace core

// The key-and-value pair class: the items that structures and keyed collections hand out.
#pragma once

#include "platform/core/collection_interfaces.h"

namespace core {

// Creator of CLSID_KeyAndValue (IKeyAndValue, IValue, IContext with the read-only properties
// Key/Ключ and Value/Значение), plain or aggregated.
HRESULT create_key_and_value_instance(IUnknown* outer, const GUID& riid, void** out);
InterfacePtr<IKeyAndValue> make_key_and_value(const Value& key, const Value& value);

}  // namespace core

// core::ILocalString: a multilingual text as a value object, and the making of one.
#pragma once

#include <string_view>

#include "platform/core/basic_local_string.h"
#include "platform/core/unknown.h"

namespace core {

// The value object also answers IValue (type type_id_local_string; its presentation is the text
// of the process's language, "en" or "ru", else its first text) and ISerializableObject (the
// block written is the BasicLocalString form).
class ILocalString : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{FD68C620-4B24-11D4-9415-008048DA11F9}");

    // slot 3: the text of a language code ("" and false when the string has none)
    virtual bool synonym(wstring& out, std::string_view code) = 0;
    // slot 4: a copy of all texts
    virtual BasicLocalString localString() = 0;
};

inline constexpr GUID CLSID_LocalString = make_guid("{F9A96E35-FDCF-4A71-B211-A497D8571C21}");

// A new value object holding a copy of `text`.
InterfacePtr<ILocalString> create_local_str_val(const BasicLocalString& text);
// The class record's creator: an empty local string (loaded afterwards); no aggregation.
HRESULT create_local_string_instance(IUnknown* outer, const GUID& riid, void** out);

}  // namespace core

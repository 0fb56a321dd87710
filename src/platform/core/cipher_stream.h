// core::ICipherStream and the cipher filters: files that encipher what is written into another
// file, and that give back the deciphered content of enciphered data.
#pragma once

#include <cstdint>

#include "platform/core/file.h"
#include "platform/core/unknown.h"

namespace core {

// Attaches a cipher filter to the file it writes into or reads from, with a key of `keyLength`
// bytes (callers pass 64). Null detaches (a writer then completes its data). Attaching while
// attached detaches first. An empty key raises FileException 8.
class ICipherStream : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{BB634124-629C-478F-A38C-40CBABB007BE}");
    virtual void attach(IFile* file, const void* key, uint32_t keyLength) = 0;  // slot 3
};

// The enciphering writer: an IFile to write into; enciphered bytes go to the attached file.
// flush() passes on what was written so far; detaching and the last release complete the data.
// Enciphered data is authenticated: see cipher_format.h.
inline constexpr GUID CLSID_CipherWriter = make_guid("{756412AE-F588-4EE4-9D75-53D183D17493}");
// The deciphering reader: attached to enciphered data (at the file's position), read as an IFile.
// Data that is not enciphered raises FileException 8 on attach and leaves the source's position as
// it was. A wrong key, damaged, truncated or incomplete data, or data after the end raise
// FileException 8 when read: no byte is handed out that the writer did not write.
inline constexpr GUID CLSID_DecipherReader = make_guid("{061EA98B-7ADF-4194-9883-57A3F4FEB432}");

// Creators in the form of class records (outer object, interface id, result).
HRESULT create_cipher_writer(IUnknown* outer, const GUID& riid, void** out);
HRESULT create_decipher_reader(IUnknown* outer, const GUID& riid, void** out);

// Conveniences: a filter attached to `file`.
InterfacePtr<IFile> open_cipher_writer(IFile* destination, const void* key, uint32_t keyLength);
InterfacePtr<IFile> open_decipher_reader(IFile* source, const void* key, uint32_t keyLength);

}  // namespace core

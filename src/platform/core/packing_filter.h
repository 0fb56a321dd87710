// The packing filters: files that deflate what is written into another file, and that give back
// the unpacked content of packed data, in the platform's packed format.
#pragma once

#include "platform/core/file.h"
#include "platform/core/unknown.h"

namespace core {

// Attaches a filter to the file it packs into or unpacks from. Null detaches (a writer then
// completes its data). Attaching while attached detaches first.
class IStreamFilterAttach : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{F10901A0-3BAC-11D4-8A57-008048DA06DF}");
    virtual void attach(IFile* file) = 0;  // slot 3
};

// The packing writer's second attach: with the compression level, -1 (the default) or 0 to 9.
// Another level raises FileException 8.
class IPackingAttach : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{AB1D28A0-5C6C-11D4-8497-008048DA06DF}");
    virtual void attach(IFile* destination, int level) = 0;  // slot 3
};

// The packing writer: an IFile to write into; packed bytes go to the attached file. flush(),
// detaching and the last release complete the data; writing after that starts a further packed
// member, which the readers follow on to.
inline constexpr GUID CLSID_PackingWriter = make_guid("{F10901A1-3BAC-11D4-8A57-008048DA06DF}");
// The unpacking reader: attached to packed data (at the file's position), read as an IFile. Data
// without the packed format's header raises FileException 8 on attach and leaves the source's
// position as it was, so the caller can read the content as it is. Damaged or truncated packed
// data raises FileException 8 when read.
inline constexpr GUID CLSID_UnpackingReader = make_guid("{F10901A2-3BAC-11D4-8A57-008048DA06DF}");
// The unpacking writer: packed bytes written into it come out unpacked in the attached file.
// Input without the header, or damaged, raises FileException 8; so does detaching before the
// packed data is complete.
inline constexpr GUID CLSID_UnpackingWriter = make_guid("{F10901A3-3BAC-11D4-8A57-008048DA06DF}");

// Creators in the form of class records (outer object, interface id, result).
HRESULT create_packing_writer(IUnknown* outer, const GUID& riid, void** out);
HRESULT create_unpacking_reader(IUnknown* outer, const GUID& riid, void** out);
HRESULT create_unpacking_writer(IUnknown* outer, const GUID& riid, void** out);

// Conveniences: a filter attached to `file`.
InterfacePtr<IFile> open_packing_writer(IFile* destination, int level = -1);
InterfacePtr<IFile> open_unpacking_reader(IFile* source);
InterfacePtr<IFile> open_unpacking_writer(IFile* destination);

}  // namespace core

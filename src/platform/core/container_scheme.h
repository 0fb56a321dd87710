// The "k5stg" scheme: container files mounted as folders of the file system.
#pragma once

#include <cstdint>

#include "platform/core/container_file.h"
#include "platform/core/file_system.h"

namespace core {

inline constexpr GUID CLSID_ContainerScheme = make_guid("{0DCC1C1A-1003-40F2-A280-662E2C672FFD}");

// A mounted container is a folder "k5stg://<key>/" whose files are the container's streams
// (names ignore letter case; the folder is flat). An empty file is mounted as a new, empty
// container; a file that holds something else cannot be mounted.
class IContainerScheme : public IFileSystemScheme {
public:
    static constexpr GUID iid = make_guid("{3159E0E8-70A6-4BBE-BABE-A5D46C52EF7B}");
    // The folder URL of the mounted file; an empty URL when the file cannot be mounted.
    virtual URL mount(IFile* file, uint32_t pageSize, uint32_t flags) = 0;  // slot 15
    // The container mounted at a URL of this scheme, or null.
    virtual InterfacePtr<IContainerFile> mountedContainer(const URL& url) = 0;  // slot 16
    // Unmounts a folder URL given by mount; unknown URLs are ignored.
    virtual void unmount(const URL& url) = 0;  // slot 17
};

inline constexpr char16_t container_scheme_name[] = u"k5stg";

InterfacePtr<IContainerScheme> create_container_scheme();
HRESULT create_container_scheme_instance(IUnknown* outer, const GUID& riid, void** out);

}  // namespace core

// korvane::ListedContentObject: the shared base of StyleElement, Style and CommonPicture objects,
// whose Subsytems list is filled on attach when it is empty (without marking the object modified)
// and whose setSubsystems leaves the modified flag alone. Its class block is that of Style and
// CommonPicture: {2, Subsytems, common block}, with a discarded list after the version in versions
// 0 and 1 and no Subsytems in version 0.
#pragma once

#include "metadata/core/md_content_object.h"

namespace korvane {

class ListedContentObject : public MDContentObject {
public:
    void attach() override;

protected:
    using MDContentObject::MDContentObject;

    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;
};

}  // namespace korvane

// korvane::ModuleRef: the value that names a script module of a configuration (storage URL, owning
// object, property, content part) and saves itself as {URL, object id, property id, content id}.
#pragma once

#include "interfaces/script_modules.h"
#include "platform/core/object.h"
#include "platform/core/serializable_object.h"
#include "platform/core/url.h"
#include "platform/core/value_impl_base.h"

namespace korvane {

class ModuleRef final
    : public core::Implements<core::ValueImplBase, IModuleRef, IModuleRefInit, core::ISerializableObject> {
public:
    ModuleRef();

    // IModuleRef
    const core::URL& getURL() override { return url_; }
    const core::GUID& getObjectId() override { return objectId_; }
    const core::GUID& getPropertyId() override { return propertyId_; }
    const core::GUID& getContentId() override { return contentId_; }
    int32_t compare(IModuleRef* other) override;

    // IModuleRefInit
    void init(const core::URL& url, const core::GUID& objectId, const core::GUID& propertyId,
              const core::GUID& contentId) override;

    // core::IValue: equal to a module reference that compares equal (the content id aside).
    bool isEqual(core::IValue* other) override;

    // core::ISerializableObject; loading skips items after the content id.
    const core::GUID* classId() override { return &CLSID_ModuleRef; }
    void save(core::IOutPersistenceStorage* storage) override;
    void load(core::IInPersistenceStorage* storage) override;

private:
    core::URL url_;
    core::GUID objectId_{};
    core::GUID propertyId_{};
    core::GUID contentId_{};
};

}  // namespace korvane

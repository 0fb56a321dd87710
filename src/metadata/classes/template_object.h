// The Template metadata class: TemplateClass and TemplateObject, a document of one of the
// TemplateType kinds kept as content (Template), held by objects of classes that list Template as
// a child class (none of this module's classes does). It answers the template interface of common
// templates and has no Subsytems.
#pragma once

#include "interfaces/md_object.h"
#include "metadata/core/md_class.h"
#include "metadata/core/md_content_object.h"

namespace korvane {

inline constexpr core::GUID CLSID_TemplateObjectClass = core::make_guid("{51A59651-8DBC-4F42-ACBF-42B68BE675AD}");
inline constexpr core::GUID CLSID_TemplateClassClass = core::make_guid("{B9B47E05-D5A8-4B58-A491-9A2AD464EA4B}");

class TemplateClass final : public MDClass {
public:
    TemplateClass();
    MDObjectOut& createObject(MDObjectOut& out) override;
};

class TemplateObject final : public MDObjectWith<MDContentObject, IMDTemplateObject> {
public:
    TemplateObject();

    int32_t templateType() override { return templateType_; }
    MDContentOut& loadContent(MDContentOut& out, const core::GUID& classId, bool* loaded) override {
        return out = loadPartContent(classId, loaded);
    }
    MDContentOut& loadContentUncached(MDContentOut& out, const core::GUID& classId) override {
        return out = loadPartContentUncached(classId);
    }
    bool saveContent() override { return savePartContent(); }

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;

private:
    int32_t templateType_ = 0;
};

}  // namespace korvane

// The Form metadata class: FormClass and FormObject, a form of a filter (Filter lists Form as its
// one child class). The form document (Form) and its help (Help) are content parts bound with
// sub-indexes 0 and 1; the object keeps only IncludeHelpInContents.
#pragma once

#include "interfaces/md_object.h"
#include "metadata/core/md_class.h"
#include "metadata/core/md_content_object.h"

namespace korvane {

inline constexpr core::GUID CLSID_FormClassClass = core::make_guid("{3D7C96E0-06B9-11D6-A3C7-0050BAE0A776}");
inline constexpr core::GUID CLSID_FormObjectClass = core::make_guid("{3D7C96E1-06B9-11D6-A3C7-0050BAE0A776}");

namespace form_property {
inline constexpr core::GUID form = core::make_guid("{32E087AB-1491-49B6-ABA7-43571B41AC2B}");
}  // namespace form_property

class FormClass final : public MDClass {
public:
    FormClass();
    MDObjectOut& createObject(MDObjectOut& out) override;
};

class FormObject final : public MDObjectWith<MDContentObject, IFormObject> {
public:
    FormObject();
    ~FormObject() override;

    void initNew() override;
    MDContentOut& loadContent(MDContentOut& out, const core::GUID& classId, bool* loaded) override {
        return out = loadPartContent(classId, loaded);
    }
    bool saveContent() override { return savePartContent(); }

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
    // {0, {5, common block, IncludeHelpInContents}}; the form record reads versions 0 to 4 too.
    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;

private:
    core::InterfacePtr<IMDContent> help_;
    bool includeHelpInContents_ = false;
};

}  // namespace korvane

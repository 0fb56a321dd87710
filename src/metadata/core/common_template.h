// The CommonTemplate metadata class: CommonTemplateClass and CommonTemplateObject, a document of
// the configuration of one of the TemplateType kinds, kept as content (Template), with its
// subsystems. The template property GUIDs and the TemplateType enumeration are shared with the
// Template class.
#pragma once

#include "interfaces/md_object.h"
#include "metadata/core/md_class.h"
#include "metadata/core/md_content_object.h"

namespace korvane {

inline constexpr core::GUID CLSID_CommonTemplateClassClass = core::make_guid("{0C89C790-16C3-11D5-B96B-0050BAE0A95D}");
inline constexpr core::GUID CLSID_CommonTemplateObjectClass = core::make_guid("{0C89C791-16C3-11D5-B96B-0050BAE0A95D}");

// The enumeration of template kinds: LedraDocument 0, BinaryData 1, ActiveDocument 2, HTMLDocument 3.
inline constexpr core::GUID TemplateTypeTypeId = core::make_guid("{57B6CABD-60A1-4294-9AB2-124FC995D1F3}");

namespace template_property {
inline constexpr core::GUID template_type = core::make_guid("{84BB2EA5-9BCF-47E8-9D48-1B72249944A9}");
inline constexpr core::GUID document = core::make_guid("{8EB4FAD1-1FA6-403E-970F-2C12DBB43E23}");
}  // namespace template_property

class CommonTemplateClass final : public MDClass {
public:
    CommonTemplateClass();
    MDObjectOut& createObject(MDObjectOut& out) override;
};

class CommonTemplateObject final : public MDObjectWith<MDContentObject, ICommonTemplateObject> {
public:
    CommonTemplateObject();

    int32_t templateType() override { return templateType_; }
    MDContentOut& loadContent(MDContentOut& out, const core::GUID& classId, bool* loaded) override {
        return out = loadPartContent(classId, loaded);
    }
    MDContentOut& loadContentUncached(MDContentOut& out, const core::GUID& classId) override {
        return out = loadPartContentUncached(classId);
    }
    bool saveContent() override { return savePartContent(); }
    MDListOut& subsystems(MDListOut& out) override { return out = heldSubsystems(); }
    void setSubsystems(IMDRefList* list) override { replaceSubsystems(list, true); }

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;

private:
    int32_t templateType_ = 0;
};

// The ordinal of an enumeration value stored into `ordinal`; false (nothing stored) for a value
// that is no enumeration value. No range check: the value factory answers for any ordinal.
bool store_enum_ordinal(const core::Value& value, int32_t& ordinal);

}  // namespace korvane

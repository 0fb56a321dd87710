// The StyleElement, Style and CommonPicture metadata classes: a style element names one element of
// the visual style and its kind (Type: Color, Font or Border); a style keeps its document as content
// (Style); a common picture keeps its picture as content (Picture), which may be set to another
// object's content part. All three carry Subsytems with the rules of ListedContentObject.
#pragma once

#include "interfaces/md_object.h"
#include "metadata/classes/listed_content_object.h"
#include "metadata/core/md_class.h"

namespace korvane {

inline constexpr core::GUID CLSID_StyleElementObjectClass = core::make_guid("{249C3C90-DB18-4926-B90F-30AA6BA99D02}");
inline constexpr core::GUID CLSID_StyleElementClassClass = core::make_guid("{48BFFA2A-7175-4029-B243-8E261D816518}");
inline constexpr core::GUID CLSID_StyleObjectClass = core::make_guid("{923C3100-C15F-4F69-B872-E6666AB6B58E}");
inline constexpr core::GUID CLSID_StyleClassClass = core::make_guid("{EF7A84CB-8C74-4E28-8DF6-89535F89ED05}");
inline constexpr core::GUID CLSID_CommonPictureObjectClass = core::make_guid("{1806F5B5-A693-4853-BC8A-C74538312D43}");
inline constexpr core::GUID CLSID_CommonPictureClassClass = core::make_guid("{5672E92F-7F60-44DD-93B3-DA223D256FAD}");

// The enumeration of style element kinds: Color 0, Font 1, Border 2.
inline constexpr core::GUID StyleElementTypeTypeId = core::make_guid("{0E408769-1090-405D-B0D3-2C0B47BA215D}");

namespace style_property {
inline constexpr core::GUID element_type = core::make_guid("{1AB4BA03-E4E6-4BF0-93E9-FCC28CC67567}");
inline constexpr core::GUID style = core::make_guid("{78205E58-FA2B-4BA4-A423-2F91348E2C52}");
inline constexpr core::GUID picture = core::make_guid("{02F3F4DD-36AB-4FD0-A714-1F48D478E678}");
}  // namespace style_property

class StyleElementClass final : public MDClass {
public:
    StyleElementClass();
    MDObjectOut& createObject(MDObjectOut& out) override;
};

class StyleElementObject final : public MDObjectWith<ListedContentObject, IStyleElementObject> {
public:
    StyleElementObject();

    int32_t elementType() override { return elementType_; }
    void setElementType(int32_t ordinal) override;
    MDListOut& subsystems(MDListOut& out) override { return out = heldSubsystems(); }
    void setSubsystems(IMDRefList* list) override { replaceSubsystems(list, false); }

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
    // {1, type, Subsytems, common block}; version 0 has no Subsytems.
    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;

private:
    int32_t elementType_ = 0;
};

class StyleClass final : public MDClass {
public:
    StyleClass();
    MDObjectOut& createObject(MDObjectOut& out) override;
};

class StyleObject final : public MDObjectWith<ListedContentObject, IStyleObject> {
public:
    StyleObject();

    MDContentOut& loadContent(MDContentOut& out, const core::GUID& classId, bool* loaded) override {
        return out = loadPartContent(classId, loaded);
    }
    bool saveContent() override { return savePartContent(); }
    MDContentOut& loadContentUncached(MDContentOut& out, const core::GUID& classId) override {
        return out = loadPartContentUncached(classId);
    }
    MDListOut& subsystems(MDListOut& out) override { return out = heldSubsystems(); }
    void setSubsystems(IMDRefList* list) override { replaceSubsystems(list, false); }

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
};

class CommonPictureClass final : public MDClass {
public:
    CommonPictureClass();
    MDObjectOut& createObject(MDObjectOut& out) override;
};

class CommonPictureObject final : public MDObjectWith<ListedContentObject, ICommonPictureObject> {
public:
    CommonPictureObject();

    MDContentOut& loadContent(MDContentOut& out, const core::GUID& classId, bool* loaded) override {
        return out = loadPartContent(classId, loaded);
    }
    bool saveContent() override { return savePartContent(); }
    MDListOut& subsystems(MDListOut& out) override { return out = heldSubsystems(); }
    void setSubsystems(IMDRefList* list) override { replaceSubsystems(list, false); }

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    // Picture takes any content part, also another object's (it keeps naming that object's entry).
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
};

}  // namespace korvane

// The Language metadata class: LanguageClass and LanguageObject, a language of the configuration
// with its code (LanguageCode), kept unique among the languages by the configuration's main part.
#pragma once

#include "interfaces/md_object.h"
#include "metadata/core/md_class.h"
#include "metadata/core/md_object.h"

namespace korvane {

inline constexpr core::GUID CLSID_LanguageClassClass = core::make_guid("{B1053248-ABE6-11D4-9434-004095E12FC7}");
inline constexpr core::GUID CLSID_LanguageObjectClass = core::make_guid("{B105324A-ABE6-11D4-9434-004095E12FC7}");

class LanguageClass final : public MDClass {
public:
    LanguageClass();
    MDObjectOut& createObject(MDObjectOut& out) override;
};

class LanguageObject final : public MDObjectWith<MDObject, ILanguageObject> {
public:
    LanguageObject();

    // A default code first: the text of message 509 followed by one more than the largest number
    // after it among the configuration's language codes; then the common steps.
    void initNew() override;

    core::wstring& languageCode(core::wstring& out) override { return out = languageCode_; }
    void setLanguageCode(const core::wstring& code) override;

protected:
    void* findInterface(const core::GUID& riid) override;
    bool getClassProperty(int32_t ordinal, core::Value& out) override;
    bool setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) override;
    bool checkClassProperty(int32_t ordinal, core::Value& value, core::wstring& message, bool allowFix) override;
    void saveClassBlock(core::IOutPersistenceStorage* storage) override;
    void loadClassBlock(core::IInPersistenceStorage* storage) override;

private:
    core::wstring languageCode_;
};

}  // namespace korvane

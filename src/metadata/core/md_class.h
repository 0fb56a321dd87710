// korvane::MDClassInfo and korvane::MDClass: the descriptor of a metadata class (names, property
// ids with their ordinals, child classes, categories). Immutable once registered.
#pragma once

#include <unordered_map>
#include <vector>

#include "interfaces/md_object.h"
#include "platform/core/object.h"
#include "platform/core/term_string.h"

namespace korvane {

struct MDClassInfo {
    core::GUID classId{};
    core::wstring names[2];
    core::wstring presentation;
    core::wstring pluralNames[2];
    core::wstring pluralPresentation;
    std::vector<core::GUID> propertyIds;
    std::unordered_map<core::GUID, int32_t, core::GuidHash> propertyOrdinals;
    std::vector<core::GUID> childClasses;
    std::vector<core::GUID> categoryIds;
    core::GUID secondId{};

    MDClassInfo() { propertyOrdinals.reserve(100); }
    // The record with the common properties Name (0), Synonym (1) and Comment (2).
    static MDClassInfo withCommonProperties();

    // Appends the id; the ordinal map keeps the ordinal of the first addition.
    void addProperty(const core::GUID& id, int32_t ordinal);
    void addChildClass(const core::GUID& id) { childClasses.push_back(id); }
    void addCategory(const core::GUID& id) { categoryIds.push_back(id); }
    // Names from term pairs, presentations from messages (0: none).
    void setNames(const core::TermPair& names, unsigned presentationMessage, const core::TermPair& pluralNames,
                  unsigned pluralPresentationMessage);
};

// The descriptor object. A class's descriptor derives from it, fills `info_` in its constructor
// and makes its objects in createObject.
class MDClass : public core::Implements<IMDClass> {
public:
    void classId(core::GUID& out) override { out = info_.classId; }
    const core::wstring& name(int32_t language) override;
    const core::wstring& presentation() override { return info_.presentation; }
    const core::wstring& pluralName(int32_t language) override;
    const core::wstring& pluralPresentation() override { return info_.pluralPresentation; }
    int32_t propertyCount() override { return static_cast<int32_t>(info_.propertyIds.size()); }
    core::GUID propertyId(int32_t index) override;
    int32_t propertyOrdinal(const core::GUID& propertyId) override;
    void propertyIdByOrdinal(core::GUID& out, int32_t ordinal) override;
    int32_t childClassCount() override { return static_cast<int32_t>(info_.childClasses.size()); }
    void childClassId(core::GUID& out, int32_t index) override;
    bool hasCategory(const core::GUID& category) override;
    void categories(std::vector<core::GUID>& out) override { out = info_.categoryIds; }
    void secondId(core::GUID& out) override { out = info_.secondId; }

    const MDClassInfo& info() const { return info_; }

protected:
    MDClass() : info_(MDClassInfo::withCommonProperties()) {}
    MDClassInfo info_;
};

// The IUnknown operations of a descriptor class that derives from MDClass and from a second
// interface (a rights provider): both bases answer with the descriptor's one count and map.
#define KORVANE_MD_CLASS_UNKNOWN                                                \
    core::HRESULT queryInterface(const core::GUID& riid, void** out) override { \
        return MDClass::queryInterface(riid, out);                              \
    }                                                                           \
    uint32_t addRef() override { return MDClass::addRef(); }                    \
    uint32_t release() override { return MDClass::release(); }

// Declares one right for the objects of a class (the registerRights of Interface and Filter): the
// class's rights graph holding the right, and the class's node under the parent class's node.
void declare_class_right(IRightsCatalogue* table, const core::GUID& classId, const core::GUID& parentClassId,
                         const core::GUID& right);

// The text of a language index 0 or 1 of a pair; the empty text for any other index.
const core::wstring& text_of_language(const core::wstring (&texts)[2], int32_t language);

}  // namespace korvane

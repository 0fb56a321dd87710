// The class descriptor: its record and the IMDClass answers. Positions and languages out of range
// give the empty text or the null GUID rather than read past the lists.
#include "metadata/core/md_class.h"

#include <algorithm>

#include "globalctx/service_accessors.h"
#include "interfaces/rights.h"

namespace korvane {

// MDClass starts each descriptor from this record, so ordinals 0 to 2 are taken before a derived
// constructor adds its own.
MDClassInfo MDClassInfo::withCommonProperties() {
    MDClassInfo info;
    info.addProperty(md_property::name, 0);
    info.addProperty(md_property::synonym, 1);
    info.addProperty(md_property::comment, 2);
    return info;
}

void MDClassInfo::addProperty(const core::GUID& id, int32_t ordinal) {
    // The list takes the id even when it is already present: adding one id twice makes
    // propertyCount() grow by two while the map keeps a single entry.
    propertyIds.push_back(id);
    propertyOrdinals.emplace(id, ordinal);  // a present id keeps its first ordinal
}

void MDClassInfo::setNames(const core::TermPair& termNames, unsigned presentationMessage,
                           const core::TermPair& pluralTermNames, unsigned pluralPresentationMessage) {
    names[0] = core::term_string(termNames, 0);
    names[1] = core::term_string(termNames, 1);
    // Message number 0 loads nothing and leaves the presentation as it stands, which is empty in a
    // new record.
    if (presentationMessage != 0) presentation = load_message(presentationMessage);
    pluralNames[0] = core::term_string(pluralTermNames, 0);
    pluralNames[1] = core::term_string(pluralTermNames, 1);
    if (pluralPresentationMessage != 0) pluralPresentation = load_message(pluralPresentationMessage);
}

const core::wstring& text_of_language(const core::wstring (&texts)[2], int32_t language) {
    // Static because the function returns a reference, which must outlive the call.
    static const core::wstring empty;
    if (language != 0 && language != 1) return empty;
    return texts[language];
}

const core::wstring& MDClass::name(int32_t language) { return text_of_language(info_.names, language); }

const core::wstring& MDClass::pluralName(int32_t language) { return text_of_language(info_.pluralNames, language); }

core::GUID MDClass::propertyId(int32_t index) {
    // The signed test comes before the cast to size_t, where -1 would turn into a huge index.
    if (index < 0 || index >= propertyCount()) return {};
    return info_.propertyIds[static_cast<size_t>(index)];
}

int32_t MDClass::propertyOrdinal(const core::GUID& id) {
    auto found = info_.propertyOrdinals.find(id);
    // An unknown id gives -1, which cannot be mistaken for Name, whose ordinal is 0.
    return found == info_.propertyOrdinals.end() ? -1 : found->second;
}

void MDClass::propertyIdByOrdinal(core::GUID& out, int32_t ordinal) {
    // The ids in the order they were added, so the answer does not depend on the map's order.
    for (const core::GUID& id : info_.propertyIds) {
        // When several ids share an ordinal, the one added first wins.
        if (propertyOrdinal(id) == ordinal) {
            out = id;
            return;
        }
    }
    // No match gives the null GUID: with ordinals 0 to 5 in the record, asking for 7 ends here.
    out = core::GUID{};
}

void MDClass::childClassId(core::GUID& out, int32_t index) {
    // `out` is written on both paths, so the caller never keeps an earlier id after a bad index.
    if (index < 0 || index >= childClassCount()) {
        out = core::GUID{};
        return;
    }
    out = info_.childClasses[static_cast<size_t>(index)];
}

bool MDClass::hasCategory(const core::GUID& category) {
    return std::find(info_.categoryIds.begin(), info_.categoryIds.end(), category) != info_.categoryIds.end();
}

void declare_class_right(IRightsCatalogue* table, const core::GUID& classId, const core::GUID& parentClassId,
                         const core::GUID& right) {
    // Without a table there is nothing to declare, so callers such as
    // InterfaceClass::registerRights() pass theirs on untested.
    if (table == nullptr) return;
    // A null graph skips only the right; the class's node is still added below.
    if (core::InterfacePtr<IRightsGraph> group = table->createGraph(classId)) group->add(core::GUID{}, right);
    table->addNode(classId, parentClassId, classId);
}

}  // namespace korvane

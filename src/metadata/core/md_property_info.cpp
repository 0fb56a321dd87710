// The property record's constructor: names from the term pair, texts from the message table.
#include "globalctx/service_accessors.h"
#include "interfaces/md_service.h"

namespace korvane {

// Turns the term pair and the two message numbers into strings at construction, so the record
// holds finished texts; the id, type, flags and group are stored as passed.
MDPropertyInfo::MDPropertyInfo(const core::GUID& propertyId, const core::TermPair& termNames,
                               unsigned presentationMessage, unsigned sectionMessage, const core::Type& valueType,
                               bool isListValued, bool b, const core::wstring& group, bool c)
    : id(propertyId), type(valueType), listValued(isListValued), flagB(b), flagC(c), groupName(group) {
    names[0] = core::term_string(termNames, 0);
    names[1] = core::term_string(termNames, 1);
    const core::wstring text = load_message(presentationMessage);
    // Only the first line feed splits the message: "Code\nUnique\nnumber" gives presentation
    // "Code" and description "Unique\nnumber".
    const size_t lineFeed = text.find(u'\n');
    presentation = text.substr(0, lineFeed);
    // Without a line feed npos + 1 would wrap to 0 and copy the whole text here, so description
    // stays empty.
    if (lineFeed != core::wstring::npos) description = text.substr(lineFeed + 1);
    section = load_message(sectionMessage);
}

}  // namespace korvane

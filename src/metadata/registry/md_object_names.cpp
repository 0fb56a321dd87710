// Object names for the configuration check. The owner chain is climbed through each object's owner
// link; the topmost object (the configuration root) names nothing of a deeper object.
#include "metadata/registry/md_object_names.h"

#include <vector>

namespace korvane {

namespace {

void append_part(core::wstring& out, const core::wstring& part) {
    if (!out.empty()) out += u'.';
    out += part;
}

}  // namespace

core::wstring object_name(IMDObject* object) {
    if (object == nullptr) return {};
    IMDObject* named = nullptr;
    if (object->queryInterface(IID_IMDItem, reinterpret_cast<void**>(&named)) == core::S_OK && named != nullptr) {
        core::wstring name = named->name();
        named->release();
        return name;
    }
    core::Value value;
    object->getPropertyById(md_property::name, value);
    return value.toText();
}

core::wstring full_name(IMDObject* object, int32_t language) {
    std::vector<IMDObject*> chain;
    for (IMDObject* link = object; link != nullptr; link = md_parent_of(link)) chain.push_back(link);
    const bool belowRoot = chain.size() > 1;
    if (belowRoot) chain.pop_back();
    core::wstring out;
    for (auto element = chain.rbegin(); element != chain.rend(); ++element) {
        if (belowRoot) {
            IMDClass* mdClass = (*element)->getClass();
            append_part(out, mdClass != nullptr ? mdClass->name(language) : core::wstring());
        }
        // An empty name still takes its dot: "Class." tells it apart from the class alone.
        append_part(out, object_name(*element));
    }
    return out;
}

}  // namespace korvane

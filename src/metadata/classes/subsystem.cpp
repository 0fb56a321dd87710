// The Subsystem class: descriptor values (IncludeHelpInContents listed before Help, with the
// ordinals the other way round), the properties and the class block (version 2:
// {2, common block, IncludeHelpInContents}; version 1 has a discarded list before the flag,
// version 0 no flag).
#include "metadata/classes/subsystem.h"

#include "metadata/classes/configuration_main.h"

namespace korvane {

SubsystemClass::SubsystemClass() {
    info_.classId = CLSID_MDSubsystem;
    info_.addProperty(main_property::include_help_in_contents, 4);
    info_.addProperty(main_property::help, 3);
    info_.setNames({u"Subsystem", u"Подсистема"}, 5, {u"Subsystems", u"Подсистемы"}, 63);
    info_.addChildClass(CLSID_MDSubsystem);
}

MDObjectOut& SubsystemClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>(static_cast<IMDObject*>(new SubsystemObject()));
    return out;
}

SubsystemObject::SubsystemObject() : MDContentObject(CLSID_MDSubsystem, CLSID_SubsystemObjectClass, content_part) {}

void* SubsystemObject::findInterface(const core::GUID& riid) {
    if (riid == IMDTreePersist::iid) return nullptr;  // nested subsystems are always written inline
    return MDObject::findInterface(riid);
}

bool SubsystemObject::getClassProperty(int32_t ordinal, core::Value& out) {
    switch (ordinal) {
        case 3: out = contentValue(); return true;
        case 4: out = core::Value(includeHelpInContents_); return true;
        default: return false;
    }
}

bool SubsystemObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    switch (ordinal) {
        case 3: accepted = true; return true;  // the help changes through the content part
        case 4:
            includeHelpInContents_ = value.toBool();
            accepted = true;
            return true;
        default: return false;
    }
}

void SubsystemObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    out.put(2);
    saveCommonBlock(storage);
    out.put(includeHelpInContents_);
    out.putEndOfList();
}

void SubsystemObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const int version = in.getInt();
    loadCommonBlock(storage);
    if (version == 1) skip_nested_list(in);
    if (version >= 1) includeHelpInContents_ = in.getBool();
    in.getEndOfList();
}

}  // namespace korvane

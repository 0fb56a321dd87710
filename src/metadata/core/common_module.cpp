// The CommonModule class: descriptor values, the flags, and the class block (version 3:
// {3, common block, Subsytems, Client, Server, ExternalConnection}; older versions carry no flags,
// and versions 0 and 1 an extra list, version 0 an extra bool, which are discarded).
#include "metadata/core/common_module.h"

namespace korvane {

CommonModuleClass::CommonModuleClass() {
    info_.classId = CLSID_MDCommonModule;
    info_.addProperty(md_property::subsystems, 3);
    info_.addProperty(common_module_property::module, 4);
    info_.addProperty(common_module_property::client, 5);
    info_.addProperty(common_module_property::server, 6);
    info_.addProperty(common_module_property::external_connection, 7);
    info_.setNames({u"CommonModule", u"ОбщийМодуль"}, 5027, {u"CommonModules", u"ОбщиеМодули"}, 5028);
    info_.addCategory(md_category::stored_separately);
}

MDObjectOut& CommonModuleClass::createObject(MDObjectOut& out) {
    out = core::InterfacePtr<IMDObject>((new CommonModuleObject())->asMDObject());
    return out;
}

CommonModuleObject::CommonModuleObject()
    : MDObjectWith(CLSID_MDCommonModule, CLSID_CommonModuleObjectClass, content_part | subsystems_list) {}

void* CommonModuleObject::findInterface(const core::GUID& riid) {
    if (riid == IMDCommonModule::iid) return static_cast<IMDCommonModule*>(this);
    return MDObject::findInterface(riid);
}

void CommonModuleObject::setClient(bool value) {
    client_ = value;
    data_.modified = true;
}

void CommonModuleObject::setServer(bool value) {
    server_ = value;
    data_.modified = true;
}

void CommonModuleObject::setExternalConnection(bool value) {
    externalConnection_ = value;
    data_.modified = true;
}

bool* CommonModuleObject::flag(int32_t ordinal) {
    switch (ordinal) {
        case 5: return &client_;
        case 6: return &server_;
        case 7: return &externalConnection_;
        default: return nullptr;
    }
}

bool CommonModuleObject::getClassProperty(int32_t ordinal, core::Value& out) {
    if (ordinal == 3) {
        out = subsystemsValue();
        return true;
    }
    if (ordinal == 4) {
        out = contentValue();
        return true;
    }
    if (bool* value = flag(ordinal)) {
        out = core::Value(*value);
        return true;
    }
    return false;
}

bool CommonModuleObject::setClassProperty(int32_t ordinal, const core::Value& value, bool& accepted) {
    if (ordinal == 3) {
        accepted = acceptSubsystems(value);
        return true;
    }
    if (ordinal == 4) {  // the module changes through the content operations only
        accepted = true;
        return true;
    }
    bool* target = flag(ordinal);
    if (target == nullptr) return false;
    const std::optional<bool> given = value.getBoolean();
    accepted = given.has_value();
    if (given) *target = *given;
    return true;
}

void CommonModuleObject::saveClassBlock(core::IOutPersistenceStorage* storage) {
    core::ListOutStream& out = storage->stream();
    out.putBeginOfList();
    out.put(3);
    saveCommonBlock(storage);
    saveSubsystems(storage);
    out.put(client_);
    out.put(server_);
    out.put(externalConnection_);
    out.putEndOfList();
}

void CommonModuleObject::loadClassBlock(core::IInPersistenceStorage* storage) {
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const int version = in.getInt();
    loadCommonBlock(storage);
    if (version == 0) in.getBool();
    if (version <= 1) skip_nested_list(in);
    loadSubsystems(storage, true);
    if (version < 3) {
        client_ = true;
        server_ = false;
        externalConnection_ = false;
    } else {
        client_ = in.getBool();
        server_ = in.getBool();
        externalConnection_ = in.getBool();
    }
    in.getEndOfList();
}

}  // namespace korvane

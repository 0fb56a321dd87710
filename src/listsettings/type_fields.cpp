// The type fields: the query compiler's context set up with the current infobase's data model and
// configuration, and the resolution of a data path below a value type.
#include "listsettings/type_fields.h"

#include "interfaces/config_storage.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/md_object.h"
#include "interfaces/object_manager.h"
#include "listsettings/list_settings_functions.h"
#include "platform/core/scom_process.h"

namespace korvane {

IQueryContext* TypeFields::context() {
    if (tried_) return context_.get();
    tried_ = true;
    core::SCOM_Process* process = core::current_process();
    if (process == nullptr) return nullptr;
    context_ = process->createObject<IQueryContext>(CLSID_QueryContext);
    core::InterfacePtr<IQueryContextSetup> setup = context_ ? context_.query<IQueryContextSetup>() : nullptr;
    if (!setup) return context_.get();
    core::InterfacePtr<IInfoBase> infobase;
    if (core::InterfacePtr<IInfoBaseService> service = core::current_service<IInfoBaseService>())
        if (core::InterfacePtr<core::IUnknown> current = service->currentInfoBase()) infobase = current.query<IInfoBase>();
    if (!infobase) return context_.get();
    core::InterfacePtr<IConfiguration> configuration;
    if (core::InterfacePtr<IConfigStorage> storage = infobase->configStorage())
        if (core::InterfacePtr<core::IUnknown> root = storage->metadata()) configuration = root.query<IConfiguration>();
    core::InterfacePtr<IObjectManager> objects = infobase->objectManager();
    setup->setUp(objects.get(), configuration.get());
    return context_.get();
}

void TypeFields::sourcesOf(const core::GUID& typeId, std::vector<core::InterfacePtr<ITableNames>>& out) {
    out.clear();
    if (IQueryContext* c = context()) c->tablesOfType(typeId, out);
}

bool TypeFields::resolvePath(const core::TypeDomainPattern& type, const std::vector<core::wstring>& segments,
                             size_t from, core::TypeDomainPattern& outType, core::wstring& outPresentation) {
    if (from >= segments.size()) {
        outType = type;
        outPresentation.clear();
        return true;
    }
    bool resolved = false;
    core::TypeDomainPattern merged;
    std::vector<core::InterfacePtr<ITableNames>> sources;
    for (const core::GUID& typeId : type.types()) {
        sourcesOf(typeId, sources);
        for (auto& source : sources) {
            IColumn* field = source->columnByName(segments[from]);
            if (field == nullptr) continue;
            core::TypeDomainPattern deeperType;
            core::wstring deeperPresentation;
            if (!resolvePath(field->types(), segments, from + 1, deeperType, deeperPresentation)) continue;
            if (resolved)
                merge_type_domain_patterns(merged, deeperType);
            else
                merged = deeperType;
            if (!resolved) {
                field->presentation(outPresentation, get_language());
                if (!deeperPresentation.empty()) outPresentation += u"." + deeperPresentation;
            }
            resolved = true;
        }
    }
    if (resolved) outType = merged;
    return resolved;
}

}  // namespace korvane

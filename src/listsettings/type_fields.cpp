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
        infobase = service->currentInfoBase();
    if (!infobase) return context_.get();
    core::InterfacePtr<IConfiguration> configuration;
    if (core::InterfacePtr<IConfigStorage> storage = infobase->configStorage()) configuration = storage->metadata();
    core::InterfacePtr<IObjectManager> objects = infobase->objectManager();
    setup->setUp(objects.get(), configuration.get());
    return context_.get();
}

void TypeFields::sourcesOf(const core::GUID& typeId, std::vector<core::InterfacePtr<ITableNames>>& out) {
    out.clear();
    if (IQueryContext* c = context()) c->tablesOfType(typeId, out);
}

// Level by level rather than field by field: the fields a path segment names are found once for
// each distinct type the segments before it reach (so a composite type that leads back to itself
// costs work in proportion to the path's length, not two to the power of it), and no call nests
// per segment (a path of any length leaves the stack as it is). Then, from the last segment back,
// each type learns whether the rest of the path resolves below it, with the union of the types
// reached in the order of its fields, and which of its fields resolves first; the presentation
// follows those first fields from the start.
bool TypeFields::resolvePath(const core::TypeDomainPattern& type, const std::vector<core::wstring>& segments,
                             size_t from, core::TypeDomainPattern& outType, core::wstring& outPresentation) {
    if (from >= segments.size()) {
        outType = type;
        outPresentation.clear();
        return true;
    }
    struct Step {
        core::InterfacePtr<IColumn> field;
        size_t below;  // the node of the field's type on the next level
    };
    struct Node {
        core::TypeDomainPattern type;
        std::vector<Step> steps;
        bool resolved = false;
        core::TypeDomainPattern reached;
        size_t first = 0;  // the step that resolved first
    };
    std::vector<std::vector<Node>> levels(segments.size() - from + 1);
    levels[0].push_back(Node{type, {}, false, {}, 0});
    std::vector<core::InterfacePtr<ITableNames>> sources;
    for (size_t i = from; i < segments.size(); ++i) {
        std::vector<Node>& here = levels[i - from];
        std::vector<Node>& next = levels[i - from + 1];
        for (Node& node : here)
            for (const core::GUID& typeId : node.type.types()) {
                sourcesOf(typeId, sources);
                for (auto& source : sources) {
                    IColumn* field = source->columnByName(segments[i]);
                    if (field == nullptr) continue;
                    const core::TypeDomainPattern& fieldType = field->types();
                    size_t k = 0;
                    while (k < next.size() && !(next[k].type == fieldType)) ++k;
                    if (k == next.size()) next.push_back(Node{fieldType, {}, false, {}, 0});
                    node.steps.push_back(Step{core::InterfacePtr<IColumn>(field), k});
                }
            }
        if (next.empty()) return false;
    }
    for (Node& node : levels.back()) {
        node.resolved = true;
        node.reached = node.type;
    }
    for (size_t level = levels.size() - 1; level-- > 0;)
        for (Node& node : levels[level])
            for (size_t s = 0; s < node.steps.size(); ++s) {
                const Node& deeper = levels[level + 1][node.steps[s].below];
                if (!deeper.resolved) continue;
                if (node.resolved) {
                    merge_type_domain_patterns(node.reached, deeper.reached);
                    continue;
                }
                node.reached = deeper.reached;
                node.first = s;
                node.resolved = true;
            }
    const Node& start = levels[0][0];
    if (!start.resolved) return false;
    outType = start.reached;
    // The presentations of the first fields, each followed by "." when some later one is not empty.
    std::vector<core::wstring> parts(levels.size() - 1);
    size_t at = 0;
    for (size_t level = 0; level < parts.size(); ++level) {
        const Step& step = levels[level][at].steps[levels[level][at].first];
        step.field->presentation(parts[level], get_language());
        at = step.below;
    }
    std::vector<bool> textAfter(parts.size() + 1, false);
    for (size_t k = parts.size(); k-- > 0;) textAfter[k] = textAfter[k + 1] || !parts[k].empty();
    outPresentation.clear();
    for (size_t k = 0; k < parts.size(); ++k) {
        outPresentation += parts[k];
        if (textAfter[k + 1]) outPresentation += u'.';
    }
    return true;
}

}  // namespace korvane

// The configuration root's descriptor. Its contents are computed from the parts: the property
// table part by part, the child classes counted through the parts in order.
#include "metadata/core/configuration_class.h"

#include <algorithm>

#include "globalctx/service_accessors.h"
#include "interfaces/rights.h"
#include "metadata/core/configuration_object.h"
#include "metadata/core/md_class.h"

namespace korvane {

namespace {
// The configuration's own rights: id, names, the message of presentation and description.
struct ConfigurationRight {
    core::GUID id;
    core::TermPair names;
    unsigned message;
};
const ConfigurationRight configuration_rights[] = {
    {right_ids::administration, {u"Administration", u"Администрирование"}, 532},
    {core::make_guid("{8FB221E3-0D4F-43F2-AD71-1984CAD63375}"), {u"ExclusiveMode", u"МонопольныйРежим"}, 5052},
    {core::make_guid("{FD05F656-7A23-43A4-8996-F480A806FB97}"), {u"ActiveUsers", u"АктивныеПользователи"}, 5053},
    {core::make_guid("{1C799CF9-342D-4BF7-9B6F-951A009228CE}"), {u"EventLog", u"ЖурналРегистрации"}, 5081},
    {core::make_guid("{02119C69-F08A-4142-9426-3725D74B7719}"), {u"ExternalConnection", u"ВнешнееСоединение"}, 5084},
    {core::make_guid("{07EF4641-F7DA-417A-BD75-35C40A17C2F7}"), {u"Automation", u"Automation"}, 5121},
};
constexpr core::GUID category_53422320 = core::make_guid("{53422320-5408-4CB4-8231-DF31F14127D3}");
}  // namespace

ConfigurationClass::ConfigurationClass() {
    names_[0] = u"Configuration";
    names_[1] = u"Конфигурация";
    pluralNames_[0] = u"Configurations";
    pluralNames_[1] = u"Конфигурации";
    presentation_ = load_message(1);
    propertyMap_.reserve(100);
    categories_ = {category_53422320, md_category::rights_object, md_category::stored_separately};
}

const core::wstring& ConfigurationClass::name(int32_t language) { return text_of_language(names_, language); }

const core::wstring& ConfigurationClass::pluralName(int32_t language) {
    return text_of_language(pluralNames_, language);
}

MDObjectOut& ConfigurationClass::createObject(MDObjectOut& out) {
    out = ConfigurationObject::createInstance();
    return out;
}

core::GUID ConfigurationClass::propertyId(int32_t index) {
    const PropertyEntry* entry = propertyEntry(index);
    return entry != nullptr ? entry->id : core::GUID{};
}

int32_t ConfigurationClass::propertyOrdinal(const core::GUID& id) { return propertyPosition(id); }

const ConfigurationClass::PropertyEntry* ConfigurationClass::propertyEntry(int32_t position) const {
    if (position < 0 || static_cast<size_t>(position) >= properties_.size()) return nullptr;
    return &properties_[static_cast<size_t>(position)];
}

int32_t ConfigurationClass::propertyPosition(const core::GUID& id) const {
    auto found = propertyMap_.find(id);
    return found == propertyMap_.end() ? -1 : found->second;
}

void ConfigurationClass::childClassId(core::GUID& out, int32_t index) {
    out = core::GUID{};
    if (index < 0) return;
    for (const auto& [order, part] : parts_) {
        const int32_t count = part->childClassCount();
        if (index < count) {
            part->childClassId(out, index);
            return;
        }
        index -= count;
    }
}

bool ConfigurationClass::hasCategory(const core::GUID& category) {
    return std::find(categories_.begin(), categories_.end(), category) != categories_.end();
}

void ConfigurationClass::addPart(const core::GUID& classId, uint32_t order) {
    for (const auto& [partOrder, part] : parts_)
        if (part->classGuid() == classId) return;
    IMDService* service = current_metadata_registry();
    IMDClass* partClass = service != nullptr ? service->findClass(classId) : nullptr;
    if (partClass == nullptr) return;  // only registered classes become parts
    propertyTotal_ += partClass->propertyCount();
    childClassTotal_ += partClass->childClassCount();
    auto at = std::find_if(parts_.begin(), parts_.end(), [&](const auto& part) { return part.first > order; });
    parts_.emplace(at, order, core::InterfacePtr<IMDClass>(partClass));
    rebuildPropertyTable();
}

void ConfigurationClass::rebuildPropertyTable() {
    properties_.clear();
    propertyMap_.clear();
    for (size_t i = 0; i < parts_.size(); ++i) {
        IMDClass* part = parts_[i].second.get();
        for (int32_t j = 0; j < part->propertyCount(); ++j) {
            const core::GUID id = part->propertyId(j);
            properties_.push_back({static_cast<int32_t>(i), part->propertyOrdinal(id), id});
            propertyMap_[id] = static_cast<int32_t>(properties_.size() - 1);
        }
    }
}

void ConfigurationClass::registerRights(IRightsCatalogue* table, const core::GUID& /*parentClassId*/) {
    if (table == nullptr) return;
    std::vector<RightDescriptor> rights;
    for (const ConfigurationRight& right : configuration_rights)
        rights.emplace_back(right.id, right.names, right.message);
    table->addRights(rights.data(), static_cast<int>(rights.size()));
    core::InterfacePtr<IRightsGraph> group = table->createGraph(CLSID_MDConfiguration);
    if (group)
        for (const RightDescriptor& right : rights) group->add(core::GUID{}, right.id);
    table->addNode(CLSID_MDConfiguration, core::GUID{}, CLSID_MDConfiguration);
}

}  // namespace korvane

// The configuration checkers of this module. Rule violations are entries of the error list;
// objects and values without the interface a rule needs are passed over.
#include "metadata/registry/config_checkers.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "globalctx/service_accessors.h"
#include "metadata/registry/md_object_names.h"
#include "platform/core/case_fold.h"
#include "platform/core/type_ids.h"

namespace korvane {

namespace {

constexpr unsigned msg_unusable_content_item = 5068;
constexpr unsigned msg_names_not_unique = 5082;
constexpr core::GUID property_content = core::make_guid("{E1E8EA40-0906-11D6-A3C7-0050BAE0A776}");
constexpr core::GUID property_type = core::make_guid("{B1053250-ABE6-11D4-9434-004095E12FC7}");

using ReachedFunction = std::function<void(IMDObject*)>;

// Every object at the end of a chain of children whose classes follow the path from `from`, depth
// first in child order; an empty path reaches `from` itself.
void walk_path(IMDObject* from, const CheckPath& path, size_t level, const ReachedFunction& reached) {
    if (level == path.size()) {
        reached(from);
        return;
    }
    const core::GUID& classId = path[level];
    const int32_t count = from->childCount(classId);
    for (int32_t j = 0; j < count; ++j) {
        core::InterfacePtr<IMDObject> child(from->child(classId, j));  // held while its subtree is walked
        if (child) walk_path(child.get(), path, level + 1, reached);
    }
}

// The ids of the metadata objects a criterion's Content refers to; items that are no plain
// metadata reference are left out.
std::vector<core::GUID> content_ids(IFilterObject* criterion) {
    std::vector<core::GUID> ids;
    core::InterfacePtr<IMDRefList> content;
    criterion->content(content);
    const int32_t count = content ? content->count() : 0;
    for (int32_t i = 0; i < count; ++i)
        if (auto reference = content->itemAt(i).getObject<IMDContentItem>()) ids.push_back(reference->attributeId());
    return ids;
}

CheckError content_error(const core::GUID& criterionId, const core::GUID& itemId) {
    return CheckError{criterionId,
                      property_content,
                      load_message(msg_unusable_content_item),
                      {CheckErrorItem{itemId, property_type, {}}}};
}

// The errors of one Content item: an unlimited String and the excluded type each give one; without
// either, a type list that shares no type with the criterion's gives one.
void check_content_item(IMDObject* criterion, const core::TypeDomainPattern& criterionType, IMDObject* item,
                        CheckErrorList& errors) {
    // Only an object without a type is passed over: md_type_of answers the same empty description
    // for it and for a typed object whose type lists nothing, which shares no type with the
    // criterion and is reported below.
    auto typed = core::query_interface<IMDTypedObject>(item);
    if (!typed) return;
    const core::TypeDomainPattern itemType = typed->getType();
    const size_t before = errors.size();
    for (const core::GUID& typeId : itemType.types()) {
        const bool unlimitedString = typeId == core::type_id_string && itemType.stringQualifiers().length == 0;
        if (unlimitedString || typeId == core::type_id_binary_data)
            errors.push_back(content_error(criterion->id(), item->id()));
    }
    if (errors.size() != before) return;
    const auto& shared = criterionType.types();
    const bool common = std::any_of(itemType.types().begin(), itemType.types().end(), [&](const core::GUID& id) {
        return std::find(shared.begin(), shared.end(), id) != shared.end();
    });
    if (!common) errors.push_back(content_error(criterion->id(), item->id()));
}

}  // namespace

void FilterContentChecker::check(IMDObject* configuration, const ObjectsById* objects, CheckErrorList* errors) {
    if (configuration == nullptr || errors == nullptr) return;
    const int32_t count = configuration->childCount(CLSID_MDFilterCriterion);
    for (int32_t i = 0; i < count; ++i) {
        core::InterfacePtr<IMDObject> criterion(configuration->child(CLSID_MDFilterCriterion, i));
        auto filter = core::query_interface<IFilterObject>(criterion.get());
        if (!filter) continue;
        const core::TypeDomainPattern criterionType = filter->getType();
        for (const core::GUID& itemId : content_ids(filter.get())) {
            if (objects == nullptr) break;
            const auto found = objects->find(itemId);
            if (found == objects->end() || !found->second) continue;  // not met by the walk
            check_content_item(criterion.get(), criterionType, found->second.get(), *errors);
        }
    }
}

void PathCheckerBase::addPath(const core::GUID* key, const CheckPath* path) {
    if (key == nullptr || path == nullptr) return;
    std::vector<CheckPath>& list = paths_[*key];
    if (std::find(list.begin(), list.end(), *path) == list.end()) list.push_back(*path);
}

void PathCheckerBase::removePath(const core::GUID* key, const CheckPath* path) {
    if (key == nullptr || path == nullptr) return;
    const auto entry = paths_.find(*key);
    if (entry == paths_.end()) return;
    std::vector<CheckPath>& list = entry->second;
    const auto found = std::find(list.begin(), list.end(), *path);
    if (found != list.end()) list.erase(found);
}

void ObjectCheckRunner::check(IMDObject* configuration, const ObjectsById*, CheckErrorList* errors) {
    if (configuration == nullptr) return;
    for (const auto& [key, list] : paths()) {
        for (const CheckPath& path : list) {
            walk_path(configuration, path, 0, [errors](IMDObject* reached) {
                auto self = core::query_interface<ISelfCheck>(reached);
                if (self) self->check(errors);
            });
        }
    }
}

void UniqueNameChecker::check(IMDObject* configuration, const ObjectsById*, CheckErrorList* errors) {
    if (configuration == nullptr || errors == nullptr) return;
    // Names in the order first met, each with the objects that bear it (each object once).
    std::unordered_map<core::wstring, size_t, core::NoCaseHash, core::NoCaseEqual> index;
    std::vector<std::vector<IMDObject*>> bearers;
    for (const auto& [key, list] : paths()) {
        index.clear();
        bearers.clear();
        for (const CheckPath& path : list) {
            walk_path(configuration, path, 0, [&](IMDObject* reached) {
                const auto [entry, added] = index.emplace(object_name(reached), bearers.size());
                if (added) bearers.emplace_back();
                std::vector<IMDObject*>& set = bearers[entry->second];
                if (std::find(set.begin(), set.end(), reached) == set.end()) set.push_back(reached);
            });
        }
        for (const auto& set : bearers) {
            if (set.size() < 2) continue;
            CheckError error{configuration->id(), core::GUID{}, load_message(msg_names_not_unique), {}};
            for (IMDObject* object : set) error.related.push_back(CheckErrorItem{object->id(), core::GUID{}, {}});
            errors->push_back(std::move(error));
        }
    }
}

}  // namespace korvane

// The plans of batches that were one SELECT (see select_plan_cache.h).
#include "database/plan/select_plan_cache.h"

namespace korvane {

bool SelectPlanKey::sameBesidesText(const SelectPlanKey& other) const {
    // Schema, engine and date converter are compared by address, the parameters by name, kind and
    // length.
    return parameters == other.parameters && schema == other.schema && schemaVersion == other.schemaVersion &&
           schemaStatements == other.schemaStatements && newGenerationView == other.newGenerationView &&
           transactionDepth == other.transactionDepth && scopeDepth == other.scopeDepth && engine == other.engine &&
           dbmsKind == other.dbmsKind && yearOffset == other.yearOffset && dates == other.dates;
}

std::shared_ptr<SelectPlan> SelectPlanCache::find(const SelectPlanKey& key) {
    // Must precede the lookup, since it may empty the map.
    dropStale(key);
    auto it = byText_.find(key.text);
    // The same text under another key, such as another transaction depth, is a miss; its entry
    // stays until store replaces it.
    if (it == byText_.end() || !(it->second.at->key == key)) return nullptr;
    Place& place = it->second;
    // splice moves the node without copying the plan. The map's Place must then be rewritten, as
    // it still names the old list.
    kept_.splice(kept_.begin(), *place.list, place.at);
    place = Place{&kept_, kept_.begin()};
    std::shared_ptr<SelectPlan> plan = place.at->plan;
    trim(kept_, capacity_);
    return plan;
}

void SelectPlanCache::store(const SelectPlanKey& key, std::shared_ptr<SelectPlan> plan) {
    if (capacity_ == 0) return;
    dropStale(key);
    // A text has one entry across both lists, so a replaced plan starts on trial again even if it
    // had been kept.
    if (auto it = byText_.find(key.text); it != byText_.end()) {
        erase(it->second);
        byText_.erase(it);
    }
    trial_.push_front(Entry{key, std::move(plan)});
    byText_[key.text] = Place{&trial_, trial_.begin()};
    trim(trial_, trial_capacity);
}

void SelectPlanCache::clear() {
    byText_.clear();
    trial_.clear();
    kept_.clear();
}

void SelectPlanCache::dropStale(const SelectPlanKey& key) {
    // Looking at one entry is enough: find and store both come through here first, so the plans
    // held share one version and statement count.
    for (const List* list : {&trial_, &kept_}) {
        if (list->empty()) continue;
        const SelectPlanKey& held = list->front().key;
        if (held.schemaVersion != key.schemaVersion || held.schemaStatements != key.schemaStatements) clear();
        return;
    }
}

void SelectPlanCache::erase(const Place& place) { place.list->erase(place.at); }

void SelectPlanCache::trim(List& list, size_t capacity) {
    while (list.size() > capacity) {
        // The map entry goes first, because its key is read from the node that is popped next.
        byText_.erase(list.back().key.text);
        list.pop_back();
    }
}

}  // namespace korvane

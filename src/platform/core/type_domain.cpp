// core::TypeDomain: expansion of composite types through a process-wide registry.
#include "platform/core/type_domain.h"

#include <map>
#include <mutex>

#include "platform/core/typed_value.h"

namespace core {

namespace {

// Replaces composite type ids by their registered members whenever a domain is asked for its
// types. A TypeDomain stores its pattern unexpanded, and expandedPattern walks it through
// expand_into on each call, so registering or revoking a composite also changes the answers of
// domains that already exist. The registry is one shared map, and its mutex guards each access.
struct CompositeRegistry {
    std::mutex mutex;
    std::map<GUID, std::vector<GUID>> members;
};

CompositeRegistry& composite_registry() {
    static CompositeRegistry instance;
    return instance;
}

// An id without a registry entry is concrete and is added as it stands; a composite registered
// with no members adds nothing. `open` holds the composites on the current path only. With A = {B,
// N} and B = {A, S}, expanding A enters B, skips the inner A, adds S, then N.
void expand_into(const GUID& id, TypeDomainPattern& out, std::vector<GUID>& open) {
    std::optional<std::vector<GUID>> members = TypeDomain::compositeMembers(id);
    if (!members) {
        out.add(id);
        return;
    }
    for (const GUID& seen : open)
        if (seen == id) return;  // a cycle: this composite is being expanded already
    open.push_back(id);
    for (const GUID& member : *members) expand_into(member, out, open);
    open.pop_back();
}

}  // namespace

TypeDomain::TypeDomain(const Type& type) : pattern_(type.getTypeID()) {}

TypeDomain::TypeDomain(const TypeDomainPattern& pattern) : pattern_(pattern) {}

TypeDomainPattern TypeDomain::expandedPattern() const {
    TypeDomainPattern out;
    out.setQualifiers(pattern_);
    std::vector<GUID> open;
    for (const GUID& id : pattern_.types()) expand_into(id, out, open);
    return out;
}

std::vector<Type> TypeDomain::types() const {
    std::vector<Type> result;
    TypeDomainPattern expanded = expandedPattern();  // a range-for over a temporary's member dangles
    for (const GUID& id : expanded.types()) result.emplace_back(id);
    return result;
}

// A registered composite's own id is not contained, because expansion has put its members in its
// place.
bool TypeDomain::contains(const Type& type) const { return expandedPattern().contains(type.getTypeID()); }

// Expansion can change the result: a composite with two concrete members gives Undefined, one with
// a single member gives that type's empty value.
Value TypeDomain::defaultValue() const { return TypedValue(expandedPattern()).value(); }

void TypeDomain::registerComposite(const GUID& compositeId, const std::vector<GUID>& members) {
    CompositeRegistry& r = composite_registry();
    std::lock_guard lock(r.mutex);
    r.members[compositeId] = members;
}

void TypeDomain::revokeComposite(const GUID& compositeId) {
    CompositeRegistry& r = composite_registry();
    std::lock_guard lock(r.mutex);
    r.members.erase(compositeId);
}

std::optional<std::vector<GUID>> TypeDomain::compositeMembers(const GUID& compositeId) {
    CompositeRegistry& r = composite_registry();
    std::lock_guard lock(r.mutex);
    auto it = r.members.find(compositeId);
    if (it == r.members.end()) return std::nullopt;
    // Returns a copy, so the lock is released before expand_into recurses into this method;
    // std::mutex must not be locked twice by one thread.
    return it->second;
}

}  // namespace core

// korvane::MDLinkIndex: the metadata link index, a process service (made only inside the process's
// aggregate) that answers which objects an object's BasedOn names, which objects name it, and which
// top-level objects of id-set classes use it. The first two answer from caches built for one
// configuration root by rebuild, until clear; the caches serve only objects of that configuration
// (objects of another configuration with the same ids are answered by walking their own).
#pragma once

#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "interfaces/md_object.h"
#include "platform/core/object.h"

namespace korvane {

class MDLinkIndex final : public core::Implements<IMDLinkIndex> {
public:
    using Objects = std::vector<core::InterfacePtr<IMDObject>>;
    using LinkMap = std::unordered_map<core::GUID, Objects, core::GuidHash>;

    void rebuild(IMDObject* root) override;
    void clear() override;
    void basedOnThis(IMDObject* object, Objects& out) override;
    void basedOnList(IMDObject* object, Objects& out) override;
    void usersOf(IMDObject* object, Objects& out) override;

private:
    // Whether the caches were built for the configuration the object belongs to.
    bool cachedFor(IMDObject* object);

    std::mutex lock_;
    core::InterfacePtr<IMDObject> cachedRoot_;  // null: no valid cache
    LinkMap inverse_;
    LinkMap forward_;
};

}  // namespace korvane

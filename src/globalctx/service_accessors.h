// The shared accessors of message texts and of the metadata services. They keep no state and
// cache nothing: each call asks the platform or a service again.
#pragma once

#include "interfaces/md_object.h"
#include "interfaces/md_service.h"
#include "platform/core/guid.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

// The text of a message by id, in the process language; loaded anew on every call.
core::wstring load_message(unsigned id);
inline void load_message(core::wstring& out, unsigned id) { out = load_message(id); }

// A new metadata navigation service (every call makes a new instance); null when the process
// cannot make one. The caller owns the one reference.
core::InterfacePtr<IMDNavigator> get_metadata_service();

// The object with that id in the tree of `root` (the navigator's objectById), without a reference
// of the caller's own; null when no object has the id or there is no navigator.
IMDObject* find_metadata_object(IMDObject* root, const core::GUID* id);

// The configuration at the top of the object's owner chain (the navigator's rootOf), without a
// reference of the caller's own; null when there is none or no navigator.
IConfiguration* get_metadata_root(IMDObject* object);

// The process's metadata service, without a reference of the caller's own (the process keeps its
// one instance alive); null when there is no process or no such service.
IMDService* current_metadata_registry();

}  // namespace korvane

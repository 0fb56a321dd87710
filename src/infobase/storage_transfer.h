// IStorageTransfer: what the module's own storages tell each other for a copy or move, so that the
// destination is the storage the destination URL names (not another storage of the same name);
// transfer_file: a copy or move file to file between storages of different kinds.
#pragma once

#include <functional>

#include "interfaces/engine_connection.h"
#include "interfaces/mounted_storage.h"
#include "platform/core/url.h"

namespace korvane {

class IStorageTransfer : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{6B0E3F52-8C1D-4E57-9A3B-2F4C8D1E7A60}");
    // The data file of an engine storage; null for other kinds.
    virtual IEngineConnection* engineProvider() = 0;
    // The base folder of an alias storage; empty for other kinds.
    virtual core::URL aliasBase() = 0;
    virtual core::wstring storageName() = 0;
    // Copies or moves `from` of this storage to `to` of `target`.
    virtual void transferTo(const core::wstring& from, IMountedStorage& target, const core::wstring& to,
                            bool moving) = 0;
};

// File to file through the two storages' open and find: the source opened 776 (copy) or 8 (move),
// the destination 786 or 18, the contents in steps of 8192 bytes and setSize, then the creation
// time, modification time and attributes; a move removes its source last.
void transfer_file(IMountedStorage& source, const core::wstring& from, IMountedStorage& target, const core::wstring& to,
                   bool moving);

// Copies from position 0 upward in steps of 8192 bytes through one buffer until a step reads less;
// returns the total.
uint64_t copy_in_steps(const std::function<uint32_t(uint64_t, void*, uint32_t)>& readAt,
                       const std::function<void(uint64_t, const void*, uint32_t)>& writeAt);

}  // namespace korvane

// CodeLockObject: the code locks one connection to a file infobase holds, as locked rows of the
// temporary database's CodeLocks table; each pair is taken once and released with its own handle.
#pragma once

#include <unordered_map>

#include "interfaces/code_locks.h"
#include "platform/core/object.h"
#include "platform/engine/interfaces.h"

namespace korvane {

class TempDatabase;

class CodeLockObject : public core::Implements<ICodeLocks> {
public:
    CodeLockObject() = default;
    ~CodeLockObject() override;

    // Binds the object to its infobase (not counted) and temporary database; drops every lock held.
    void init(core::IUnknown* infoBase, TempDatabase* tempDatabase);

    bool lockCode(const core::GUID& id, const core::wstring& code) override;
    void unlockCode(const core::GUID& id, const core::wstring& code) override;

    size_t heldCount() const { return heldLocks_.size(); }

private:
    struct Key {
        core::GUID id;
        core::wstring code;
        friend bool operator==(const Key& a, const Key& b) { return a.id == b.id && a.code == b.code; }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return key.id.Data1; }
    };

    core::IUnknown* infoBase_ = nullptr;
    TempDatabase* tempDatabase_ = nullptr;
    std::unordered_map<Key, core::InterfacePtr<lodrix::ILockHandle>, KeyHash> heldLocks_{100};
};

}  // namespace korvane

// The parent-configuration record store: one record per configuration this one was taken from
// (its identity, its file kept in the configuration storage, and the pairs that map the parent's
// object ids to this configuration's), with two maps keyed by object id. It is the content of the
// main part's "ParentConfigurations" property.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/unknown.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace korvane {

class IConfigStorage;

inline constexpr core::GUID CLSID_ObjectIdIndex = core::make_guid("{8DE1E37B-56EE-462A-8554-D71D52864A5F}");

// A configuration's identity: its name, the texts of its Vendor and Version, and the version id of
// its storage.
struct ConfigurationIdentity {
    core::wstring name;
    core::wstring vendor;
    core::wstring version;
    core::GUID versionId{};
    friend bool operator==(const ConfigurationIdentity&, const ConfigurationIdentity&) = default;
};

// A record without its pairs: `pending` 1 while the parent's file is not kept yet.
struct ParentConfigurationInfo {
    ConfigurationIdentity identity;
    int32_t pending = 0;
    core::GUID key{};
    friend bool operator==(const ParentConfigurationInfo&, const ParentConfigurationInfo&) = default;
};

// Slots from 3 on, in order. A record is found by its key; operations on a key that no record has
// answer false (the rule states 1).
class IObjectIdIndex : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{2717C54F-7C0B-45F6-AB46-EED20AA89008}");

    virtual int32_t mode() = 0;
    virtual void setMode(int32_t mode) = 0;
    virtual int32_t count() = 0;
    // An index outside the records leaves `out` unchanged.
    virtual void recordInfo(int32_t index, ParentConfigurationInfo& out) = 0;

    // The parents' files, kept packed as entries "<configuration id>.<key>" of a storage. A source
    // is a configuration file; `storage` the storage that keeps the entries.
    // A new record (its key given out first); with pending 0 its file is stored from `source`.
    // When storing fails the record is removed again and the error passes on.
    virtual bool addRecord(int32_t pending, const core::URL& source, IConfigStorage* storage,
                           const ConfigurationIdentity& identity, core::GUID& key) = 0;
    virtual bool updateRecord(const core::GUID& key, const ConfigurationIdentity& identity, const core::URL& source,
                              IConfigStorage* storage) = 0;
    // The first pending record takes the file of the configuration `parent` (copied into a new
    // configuration file); false when no record is pending or the file cannot be made.
    virtual bool storePendingFile(IConfigStorage* target, IConfigStorage* parent) = 0;
    // Writes the record's configuration file to `destination`; false without a record or an entry.
    virtual bool extractFile(const core::GUID& key, const core::URL& destination, IConfigStorage* storage) = 0;
    virtual bool replaceFile(const core::GUID& key, const core::URL& source, IConfigStorage* storage) = 0;
    virtual bool removeRecord(const core::GUID& key, IConfigStorage* storage) = 0;
    // Whether a record has the name and vendor of `parent` (compared exactly).
    virtual bool hasRecordFor(IConfigStorage* parent) = 0;
    // The first record of `parent` (when the parent's own store has mode 1) whose version id is not
    // the parent's current one, with the parent's current identity.
    virtual bool findOutdatedRecord(IConfigStorage* parent, bool& modeIsOne, ParentConfigurationInfo& record,
                                    ConfigurationIdentity& current) = 0;
    virtual bool findRecordByVersion(const std::vector<core::GUID>& versionIds, bool& modeIsOne,
                                     ParentConfigurationInfo& record) = 0;

    // Pairs of a record: the parent's object id, this configuration's, and two rule codes (0 to 2).
    virtual bool addPair(const core::GUID& key, const core::GUID& parentObjectId, const core::GUID& objectId,
                         int32_t ownRule, int32_t sharedRule) = 0;
    virtual bool removePair(const core::GUID& key, const core::GUID& parentObjectId) = 0;
    virtual bool findByParentId(const core::GUID& key, const core::GUID& parentObjectId, core::GUID& objectId,
                                int32_t& ownRule, int32_t& sharedRule) = 0;
    virtual bool findByObjectId(const core::GUID& key, const core::GUID& objectId, core::GUID& parentObjectId,
                                int32_t& ownRule, int32_t& sharedRule) = 0;
    virtual bool setRulesByParentId(const core::GUID& key, const core::GUID& parentObjectId, int32_t ownRule,
                                    int32_t sharedRule) = 0;
    virtual bool setRulesByObjectId(const core::GUID& key, const core::GUID& objectId, int32_t ownRule,
                                    int32_t sharedRule) = 0;
    // The rule state 0, 1 or 2 of an object for a kind 0 to 2.
    virtual int32_t stateByParentId(const core::GUID& key, const core::GUID& parentObjectId, int32_t kind) = 0;
    virtual int32_t stateByObjectId(const core::GUID& key, const core::GUID& objectId, int32_t kind) = 0;
    virtual bool noOtherSharedRuleZero(const core::GUID& key, const core::GUID& objectId) = 0;
    virtual bool allOtherSharedRuleTwo(const core::GUID& key, const core::GUID& objectId) = 0;
    virtual int32_t sharedRuleSummary(const core::GUID& objectId) = 0;

    // The two object maps and the flag.
    virtual void clearObjectMaps() = 0;
    virtual void setObjectNumber(const core::GUID& id, int32_t number) = 0;
    virtual bool objectNumber(const core::GUID& id, int32_t& out) = 0;  // false leaves `out`
    virtual void setFlag(bool flag) = 0;
    virtual bool flag() = 0;
    virtual void setObjectFlag(const core::GUID& id, bool value) = 0;
    virtual bool objectFlag(const core::GUID& id) = 0;
    virtual bool anyObjectFlag() = 0;
};

}  // namespace korvane

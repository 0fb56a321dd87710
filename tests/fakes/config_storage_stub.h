// A stand-in base of configuration storages for tests: every operation of IConfigStorage answers as
// an empty storage would (nothing stored, null objects, false, the null GUID), so that a double
// overrides only what its test asks.
#pragma once

#include "interfaces/config_storage.h"
#include "platform/core/file.h"

namespace korvane::testing {

// Answers each call from constants and holds no fields, so calls may come in any order and nothing
// passed to a setter or writer can be read back. Objects, files and the metadata root come out as
// null, which a caller must be ready for unless the double overrides that method.
// FakeConfigStorage builds on this class through core::Implements and replaces the opening, the
// content objects, the metadata root and the rights check.
class ConfigStorageStub : public IConfigStorage {
public:
    void open(const core::URL&, int32_t, int32_t, const core::URL&) override {}
    // The same pair is given before and after writeVersion, which changes nothing.
    ConfigStorageVersion version() override { return {2, 0}; }
    void writeVersion() override {}
    int32_t twoFolders() override { return 0; }
    int32_t mode() override { return 0; }
    void setKeepReadCopies(bool) override {}
    // Stays false even after setKeepReadCopies(true), as the setter drops its argument.
    bool keepReadCopies() override { return false; }
    bool isEmpty() override { return true; }
    void setBaseUrl(const core::URL&) override {}
    core::URL baseUrl() override { return {}; }
    core::URL configUrl() override { return {}; }
    core::URL saveUrl() override { return {}; }
    core::InterfacePtr<core::IUnknown> loadObject(const core::URL&, const core::GUID&, bool* created) override {
        // The flag is optional, hence the null check. It is set even though no object is returned,
        // so the caller does not read a stale value.
        if (created != nullptr) *created = false;
        return nullptr;
    }
    void saveObject(const core::URL&) override {}
    core::InterfacePtr<core::IUnknown> readObject(const core::URL&, const core::GUID&) override { return nullptr; }
    void writeObject(const core::URL&, core::IUnknown*) override {}
    void removeEntry(const core::URL&) override {}
    bool entryExists(const core::URL&) override { return false; }
    // Clearing matters when the caller reuses a vector: URLs from an earlier search would
    // otherwise look like results of this one.
    void findObjectFiles(const core::GUID&, std::vector<core::URL>& out) override { out.clear(); }
    core::InterfacePtr<core::IFile> openEntry(const core::URL&) override { return nullptr; }
    void writeEntry(const core::URL&, core::IFile*) override {}
    void removeStream(const core::URL&) override {}
    bool streamExists(const core::URL&) override { return false; }
    core::InterfacePtr<core::IFile> openStream(const core::URL&) override { return nullptr; }
    void writeStream(const core::URL&, core::IFile*) override {}
    core::GUID configurationId() override { return {}; }
    void setConfigurationId(const core::GUID&) override {}
    void setRootClass(const core::GUID&, int32_t) override {}
    core::InterfacePtr<IConfiguration> metadata() override { return nullptr; }
    void reload() override {}
    void releaseMetadata() override {}
    void saveAll(bool) override {}
    void commitNew() override {}
    void discardNew() override {}
    void setCommitMarker(bool) override {}
    // The question is put in the negative, so an empty storage answers true: there is no marker.
    // The answer stays true after setCommitMarker, whichever value it was given.
    bool noCommitMarker() override { return true; }
    bool hasSavedEntries() override { return false; }
    void copySavedToConfig() override {}
    void commitSaved() override {}
    void cleanConfigNew() override {}
    void setConfigCommitMarker(bool) override {}
    bool noConfigCommitMarker() override { return true; }
    void setConvertPhaseMarker(bool) override {}
    bool noConvertPhaseMarker() override { return true; }
    void copyTo(IConfigStorage*) override {}
    void copyFrom(IConfigStorage*) override {}
    void reset() override {}
    void eraseSave() override {}
    bool noEraseSaveMarker() override { return true; }
    core::GUID entryVersion(const core::URL&) override { return {}; }
    void setEntryVersion(const core::URL&, const core::GUID&) override {}
    // An empty map agrees with entryVersion, which gives the null GUID for any URL.
    ConfigVersionMap entryVersions() override { return {}; }
    void setEntryVersions(const ConfigVersionMap&) override {}
    core::GUID streamVersion(const core::URL&) override { return {}; }
    void setStreamVersion(const core::URL&, const core::GUID&) override {}
    ConfigVersionMap streamVersions() override { return {}; }
    void setStreamVersions(const ConfigVersionMap&) override {}
    // Denies every right whatever the roles, so a test that needs a granted right must override
    // this, as FakeConfigStorage does by asking the root's rights table.
    bool checkRight(const core::GUID&, const core::GUID&, const std::vector<core::GUID>&) override { return false; }
    bool upgradeFormat() override { return false; }
};

}  // namespace korvane::testing

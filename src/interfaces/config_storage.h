// The configuration storage and what connects it with the objects kept in its entries, and profile
// objects. Slot numbers in comments are those of the whole interfaces (3 is the first operation
// after the three of IUnknown).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/case_fold.h"
#include "platform/core/unknown.h"
#include "platform/core/url.h"
#include "platform/core/wstring.h"

namespace core {
class IFile;
}  // namespace core

namespace korvane {

class IConfiguration;  // interfaces/md_object.h

// The configuration storage: the configuration kept in the "Config" storage of a data file (or in
// a configuration file), with the saved copy in "ConfigSave".
inline constexpr core::GUID CLSID_ConfigStorage = core::make_guid("{F5A94942-65E9-41A9-B7BC-2A65546D6C63}");

// The format version of a configuration storage ("version" entry): {2, 0} is the current format,
// {0, 1} the oldest (no "version" entry).
struct ConfigStorageVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    friend bool operator==(const ConfigStorageVersion&, const ConfigStorageVersion&) = default;
};

// Entry or stream name -> version GUID; names compare without regard to letter case.
using ConfigVersionMap = std::unordered_map<core::wstring, core::GUID, core::NoCaseHash, core::NoCaseEqual>;

class IConfigStorage : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{DE9DE45C-5440-403A-840F-48AD6D581E35}");
    // Names are the texts of the relative URLs the callers pass. Operations that change the
    // storage do nothing in mode 0.

    // slot 3: opens the configuration folder (mode 0 read, 1 read and write, 2 create) with the
    // save folder taking part when twoFolders is 1.
    virtual void open(const core::URL& config, int32_t mode, int32_t twoFolders, const core::URL& save) = 0;
    virtual ConfigStorageVersion version() = 0;         // 4
    virtual void writeVersion() = 0;                    // 5: "version" = {2, 0}
    virtual int32_t twoFolders() = 0;                   // 6
    virtual int32_t mode() = 0;                         // 7
    virtual void setKeepReadCopies(bool keep) = 0;      // 8: false discards the read copies
    virtual bool keepReadCopies() = 0;                  // 9
    virtual bool isEmpty() = 0;                         // 10
    virtual void setBaseUrl(const core::URL& url) = 0;  // 11
    virtual core::URL baseUrl() = 0;                    // 12
    virtual core::URL configUrl() = 0;                  // 13: the configuration folder
    virtual core::URL saveUrl() = 0;                    // 14: the save folder

    // Objects kept in entries (IFilePersistent first, else core::ISerializableObject).
    // slot 15: the cached object of the entry, created by class id (null when the class cannot be
    // made); `created` (may be null) is cleared first and set when the entry is absent.
    virtual core::InterfacePtr<core::IUnknown> loadObject(const core::URL& name, const core::GUID& classId,
                                                          bool* created) = 0;
    virtual void saveObject(const core::URL& name) = 0;  // 16: saves the cached object of the name
    // slot 17: an uncached object loaded from the entry; null when the entry is absent.
    virtual core::InterfacePtr<core::IUnknown> readObject(const core::URL& name, const core::GUID& classId) = 0;
    virtual void writeObject(const core::URL& name, core::IUnknown* object) = 0;  // 18
    virtual void removeEntry(const core::URL& name) = 0;                          // 19
    virtual bool entryExists(const core::URL& name) = 0;                          // 20
    // slot 21: the names of the object's files (its id text and any extension), sorted.
    virtual void findObjectFiles(const core::GUID& objectId, std::vector<core::URL>& out) = 0;
    // slot 22: the entry's content (positioned at its start), null when absent.
    virtual core::InterfacePtr<core::IFile> openEntry(const core::URL& name) = 0;
    virtual void writeEntry(const core::URL& name, core::IFile* source) = 0;  // 23: copies the whole source

    // Streams of the "metadata" container.
    virtual void removeStream(const core::URL& name) = 0;                           // 24
    virtual bool streamExists(const core::URL& name) = 0;                           // 25
    virtual core::InterfacePtr<core::IFile> openStream(const core::URL& name) = 0;  // 26: null when absent
    virtual void writeStream(const core::URL& name, core::IFile* source) = 0;       // 27

    virtual core::GUID configurationId() = 0;                                    // 28
    virtual void setConfigurationId(const core::GUID& id) = 0;                   // 29
    virtual void setRootClass(const core::GUID& classId, int32_t argument) = 0;  // 30
    // slot 31: the configuration's root, loaded or created on first use, counted.
    virtual core::InterfacePtr<IConfiguration> metadata() = 0;
    // slot 32: drops the root and every unsaved change; the next use reads the folders again.
    virtual void reload() = 0;
    virtual void releaseMetadata() = 0;  // 33

    // Saving and committing.
    virtual void saveAll(bool newVersion) = 0;          // 34
    virtual void commitNew() = 0;                       // 35
    virtual void discardNew() = 0;                      // 36
    virtual void setCommitMarker(bool set) = 0;         // 37
    virtual bool noCommitMarker() = 0;                  // 38
    virtual bool hasSavedEntries() = 0;                 // 39
    virtual void copySavedToConfig() = 0;               // 40
    virtual void commitSaved() = 0;                     // 41
    virtual void cleanConfigNew() = 0;                  // 42
    virtual void setConfigCommitMarker(bool set) = 0;   // 43
    virtual bool noConfigCommitMarker() = 0;            // 44
    virtual void setConvertPhaseMarker(bool set) = 0;   // 45
    virtual bool noConvertPhaseMarker() = 0;            // 46
    virtual void copyTo(IConfigStorage* target) = 0;    // 47
    virtual void copyFrom(IConfigStorage* source) = 0;  // 48
    virtual void reset() = 0;                           // 49
    virtual void eraseSave() = 0;                       // 50
    virtual bool noEraseSaveMarker() = 0;               // 51

    // Versions of entries (the empty name: the storage's own) and of container streams.
    virtual core::GUID entryVersion(const core::URL& name) = 0;                           // 52
    virtual void setEntryVersion(const core::URL& name, const core::GUID& version) = 0;   // 53
    virtual ConfigVersionMap entryVersions() = 0;                                         // 54
    virtual void setEntryVersions(const ConfigVersionMap& versions) = 0;                  // 55
    virtual core::GUID streamVersion(const core::URL& name) = 0;                          // 56
    virtual void setStreamVersion(const core::URL& name, const core::GUID& version) = 0;  // 57
    virtual ConfigVersionMap streamVersions() = 0;                                        // 58
    virtual void setStreamVersions(const ConfigVersionMap& versions) = 0;                 // 59

    // slot 60: whether one of the roles grants the right on the object (the configuration's rights
    // check).
    virtual bool checkRight(const core::GUID& objectId, const core::GUID& rightId,
                            const std::vector<core::GUID>& roles) = 0;
    virtual bool upgradeFormat() = 0;  // 61: false when the format needs no upgrade
};

// Whether the stored configuration could be read (an id of this system), answered beside
// IConfigStorage (whose table ends at slot 61) by the same object. A storage that does not answer
// it has no such check: what it reads is taken as read.
class IConfigStorageReadable : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{C7026299-D688-45C0-95FF-1E3AFE226B76}");
    // slot 3: raises core::Exception naming what cannot be read when a configuration is stored
    // (its id is known) but a tree stream it needs is damaged (its load raised), or its tree
    // stream, or a stream that tree lists, is missing: a new
    // configuration stands in for it (`metadata`), whose lost roles grant nothing, so every rights
    // check fails closed. Returns when the configuration was read, or none was ever stored.
    virtual void checkReadable() = 0;
};

// The configuration storage's own lock (an id of this system), answered beside IConfigStorage: a
// component of the configuration that reads from the storage under a lock of its own (the rights
// catalogue reading role tables) takes this one first, so that the two are always taken in one
// order. Recursive; held by the calling thread between the two calls.
class IConfigStorageLock : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{4C2E9B17-6A3D-4F85-9E21-7B0D5A8C3F46}");
    virtual void lockStorage() = 0;    // slot 3
    virtual void unlockStorage() = 0;  // slot 4
};

// The storage's cache entry of an object it handed out (the object's "site"). An object that is
// given one (IConfigStorageClient::setSite) calls detach before it goes away, so that the cache
// stops handing it out.
class IConfigStorageSite : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{3B925A57-D458-40A0-9D60-71CF63092D29}");
    virtual void detach() = 0;  // slot 3: leaves the cache and forgets the storage and the object
};

// An object the storage caches: loadObject hands it its site. The interface has this one
// operation; an object's other lifetime operations are on interfaces of their own.
class IConfigStorageClient : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{BC619E47-0E6D-44D6-AC6C-B7B1495FE623}");
    // slot 3: keeps the site, counted, releasing the previous one (after detaching it).
    virtual void setSite(IConfigStorageSite* site) = 0;
};

// Persistence of an object as a whole file.
class IFilePersistent : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{39D1961C-1881-4E3F-8453-16AD0A648B05}");
    // slot 3: writes the whole content from the start of a file opened for writing.
    virtual void save(core::IFile* file) = 0;
    // slot 4: reads the content from a file positioned at its start.
    virtual void load(core::IFile* file) = 0;
};

// A profile: saved settings kept in one file of a mounted profile storage (ProfileObject of
// src/cfgstore).
inline constexpr core::GUID CLSID_Profile = core::make_guid("{9CD0CA02-5BC0-11D4-9418-008048DA11F9}");

class IProfile : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{9CD0CA00-5BC0-11D4-9418-008048DA11F9}");
    // slot 3: the URL text of the profile's file.
    virtual void setURL(const core::wstring& url) = 0;
};

}  // namespace korvane

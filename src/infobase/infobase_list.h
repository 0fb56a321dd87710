// korvane::InfoBaseList: the per-user infobase list "ib.lst" in the "Dir/AppData" folder, one
// folder per listed infobase, and the holders of their lock files "Z7k5.lck".
#pragma once

#include <chrono>
#include <memory>
#include <unordered_map>

#include "interfaces/infobase_list.h"
#include "platform/core/exception.h"
#include "platform/core/file.h"
#include "platform/core/mutex.h"
#include "platform/core/object.h"

namespace korvane {

class InfoBaseLock;

// Only the process creates it (aggregate-only), as the service of IInfoBaseList. It keeps no copy
// of the list: every operation reads "ib.lst" afresh and every change rewrites it whole. Writers
// open the file unshared, readers share reading; an open that finds the file in use tries again
// with a short pause for at most `busyPatience`, then the file error (code 5) passes on.
class InfoBaseList : public core::Implements<IInfoBaseList, core::MutexPart> {
public:
    static constexpr const char16_t* list_file_name = u"ib.lst";
    static constexpr const char16_t* lock_file_name = u"Z7k5.lck";
    // Entries beyond this many are still read; the count in the file only sizes the first allocation.
    static constexpr unsigned max_count_hint = 1024;

    InfoBaseList();
    ~InfoBaseList() override;

    // Whether two connection strings name one infobase: "File", "Srvr" and "Ref" equal ignoring case.
    static bool sameInfoBase(const core::wstring& a, const core::wstring& b);

    void setBusyPatience(std::chrono::milliseconds patience) { busyPatience_ = patience; }

    // IInfoBaseList
    void putInfoBase(const InfoBaseListEntry& entry) override;
    void removeInfoBase(const core::GUID& id) override;
    std::vector<InfoBaseListEntry> getInfoBases() override;
    InfoBaseListEntry findInfoBase(const core::wstring& connectionString) override;
    InfoBaseListEntry getInfoBase(const core::GUID& id) override;
    core::URL infoBaseDirectory(const core::GUID& id) override;
    core::InterfacePtr<IInfoBaseLock> lockInfoBase(const core::GUID& id) override;

    // Called by a holder under this service's mutex when its last reference goes.
    void forgetLock(const core::GUID& id, InfoBaseLock* holder);

private:
    struct GuidHash {
        size_t operator()(const core::GUID& g) const { return g.Data1; }
    };

    core::wstring appDataDirectory() const;
    // The open list file, or null for a reader when there is none.
    core::InterfacePtr<core::IFile> openList(int mode);
    // The entries of the list; a list that cannot be read whole gives none, and `damage` (when
    // given) the error that kept it from being read. An empty file is an empty list.
    static std::vector<InfoBaseListEntry> readList(core::IFile* file,
                                                   std::unique_ptr<core::Exception>* damage = nullptr);
    // The entries of a list about to be rewritten: a list that cannot be read whole is refused
    // with the error that kept it from being read, as its own class (a file or brace-list error,
    // never an infobase code: 3 is a name clash), its text message 710 naming the file, so that a
    // rewrite never drops what it held.
    static std::vector<InfoBaseListEntry> readListToChange(core::IFile* file);
    static void writeList(core::IFile* file, const std::vector<InfoBaseListEntry>& entries);
    // The list's text written at the file's position.
    static void writeListTo(core::IFile* file, const std::vector<InfoBaseListEntry>& entries);
    // InfoBaseException 4 while any open holds the infobase's lock file.
    void checkNotLocked(const core::GUID& id);

    std::chrono::milliseconds busyPatience_;
    std::unordered_map<core::GUID, InfoBaseLock*, GuidHash> locks_;
};

}  // namespace korvane

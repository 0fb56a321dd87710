// FreshDataFile: a new data file made beside the infobase's own under a name of its own, filled,
// and put in place by one rename, so that the infobase's data file is always whole or absent.
#pragma once

#include "platform/core/locale.h"
#include "platform/core/object.h"
#include "platform/core/url.h"
#include "platform/engine/interfaces.h"

namespace korvane {

class IEngineConnection;

class FreshDataFile {
public:
    // Removes what an interrupted fill left under `url` (the file, its journal, its lock file),
    // then creates the file in `locale` with the four storages as empty files tables and an empty
    // schema stored under "DBSchema". Engine errors pass on.
    FreshDataFile(const core::URL& url, const core::Locale& locale);
    // Closes the file and, unless it was put in place, removes it with its companions.
    ~FreshDataFile();
    FreshDataFile(const FreshDataFile&) = delete;
    FreshDataFile& operator=(const FreshDataFile&) = delete;

    // The storage adapter over the new file, for filling it.
    IEngineConnection* storage() { return storage_.get(); }
    // Closes the file, removes its lock file and renames it to `target` (replacing what is there).
    void putInPlace(const core::URL& target);
    // Closes the file and takes its lock file away; the file stays for the caller to move.
    void close();
    // Closed, the file is handed to `replace` (its native path), which puts it in place; once that
    // returns the file is no longer removed.
    // When `replace` raises after the file went from its name (its rename was made and what came
    // after it failed), the file is no longer removed either and `movedAway` answers true.
    template <typename Replace>
    void putInPlaceBy(Replace&& replace) {
        close();
        try {
            replace(core::from_utf8(url_.nativePath()));
        } catch (...) {
            kept_ = movedAway();
            throw;
        }
        kept_ = true;
    }

    // Whether the file is no longer under its own name (false when that cannot be looked at).
    bool movedAway() const;

    // Removes a data file with its journal and lock file; missing files are no error.
    static void removeWithCompanions(const core::URL& url);

private:
    core::URL url_;
    core::InterfacePtr<lodrix::IDatabase> engine_;
    core::InterfacePtr<IEngineConnection> storage_;
    bool kept_ = false;
};

}  // namespace korvane

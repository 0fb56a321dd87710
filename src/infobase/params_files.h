// ParamsFiles: reads and writes "locale.inf" and "log.inf", the brace-list files of an infobase's
// "Params" storage (or of any folder URL), waiting for a file another connection holds.
#pragma once

#include <functional>
#include <string>

#include "interfaces/infobase_params.h"
#include "platform/core/url.h"

namespace korvane {

class ParamsFiles {
public:
    static constexpr const char16_t* locale_file = u"locale.inf";
    static constexpr const char16_t* log_file = u"log.inf";

    // `folder` is the URL of the storage or directory that holds the files (ending in a
    // separator). A file that another open holds is tried again, with a short pause, until the
    // open succeeds.
    explicit ParamsFiles(core::URL folder);

    // What a read gives when the file is missing, unreadable or malformed: the defaults, with the
    // locale name that `dataLocaleName` tells (the data file's), and `usedDefaults` set.
    InfoBaseParams readLocaleInfo(const std::function<std::string()>& dataLocaleName,
                                  bool* usedDefaults = nullptr) const;
    LogInfo readLogInfo(bool* usedDefaults = nullptr) const;

    // Writes the whole file, creating it when missing. A file or engine error becomes
    // InfoBaseException 20 ("locale.inf") or 25 ("log.inf").
    void writeLocaleInfo(const InfoBaseParams& params) const;
    void writeLogInfo(const LogInfo& info) const;

private:
    core::URL folder_;
};

}  // namespace korvane

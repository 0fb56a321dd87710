// korvane::LineNumberService: the process-wide line-number cache that the database components on
// SQL Server share, so that two components never hand out one number of one owner twice.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "database/run/line_number_cache.h"
#include "platform/core/object.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

class ILineNumberService : public core::IUnknown {
  public:
    static constexpr core::GUID iid = core::make_guid("{CF9A8CA4-B36D-4831-BB15-E2755650461C}");
    // LineNumberCache::next under the service's lock; `highest` asks the caller's engine.
    virtual int32_t nextLineNumber(const core::wstring& key, int32_t readExisting, uint64_t write,
                                   const std::function<int32_t()>& highest) = 0;  // slot 3
    virtual uint64_t beginWrite() = 0;                                              // slot 4
    virtual void endWrite(uint64_t write) = 0;                                      // slot 5
};

inline constexpr core::GUID CLSID_LineNumberService =
    core::make_guid("{3C1FE8AA-7D70-4390-965E-411F75E3C1BB}");

class LineNumberService : public core::Implements<ILineNumberService> {
  public:
    int32_t nextLineNumber(const core::wstring& key, int32_t readExisting, uint64_t write,
                           const std::function<int32_t()>& highest) override;
    uint64_t beginWrite() override;
    void endWrite(uint64_t write) override;

  private:
    std::mutex mutex_;
    LineNumberCache cache_;
};

}  // namespace korvane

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

class DataBaseImpl;
class DBTable;

// The highest line number stored for the owner in the nested table, asked of the component's
// engine connection (DataBaseImpl::highestLineNumber; defined with the component).
int32_t highest_line_number(DataBaseImpl* component, const DBTable* nested, const core::wstring& physicalName,
                            const uint8_t (&owner)[16]);

class ILineNumberService : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{CF9A8CA4-B36D-4831-BB15-E2755650461C}");
    // slot 3: the next number of the owner in the nested table; readExisting 1 starts a new owner
    // after the highest number the component's engine holds.
    virtual int32_t nextLineNumber(const DBTable* nested, const core::wstring& physicalName, const uint8_t (&owner)[16],
                                   DataBaseImpl* component, int32_t readExisting) = 0;
};

// Answered beside ILineNumberService by the service of this module (an id of this system): writes
// during which the entries they touch stay cached. A service that does not answer it numbers
// every line by nextLineNumber alone.
class ILineNumberWrites : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{3B53EC01-013F-4746-8409-1FED4019EE7D}");
    // A write during which the entries it touches stay cached (slot 5 names it); never 0.
    virtual uint64_t beginWrite() = 0;          // slot 3
    virtual void endWrite(uint64_t write) = 0;  // slot 4
    // slot 5: nextLineNumber within a write that beginWrite began.
    virtual int32_t nextLineNumberInWrite(const DBTable* nested, const core::wstring& physicalName,
                                          const uint8_t (&owner)[16], DataBaseImpl* component, int32_t readExisting,
                                          uint64_t write) = 0;
};

inline constexpr core::GUID CLSID_LineNumberService = core::make_guid("{3C1FE8AA-7D70-4390-965E-411F75E3C1BB}");

class LineNumberService : public core::Implements<ILineNumberService, ILineNumberWrites> {
public:
    int32_t nextLineNumber(const DBTable* nested, const core::wstring& physicalName, const uint8_t (&owner)[16],
                           DataBaseImpl* component, int32_t readExisting) override;
    uint64_t beginWrite() override;
    void endWrite(uint64_t write) override;
    int32_t nextLineNumberInWrite(const DBTable* nested, const core::wstring& physicalName, const uint8_t (&owner)[16],
                                  DataBaseImpl* component, int32_t readExisting, uint64_t write) override;

    // LineNumberCache::next under the service's lock; `highest` asks the engine.
    int32_t next(const core::wstring& key, int32_t readExisting, uint64_t write,
                 const std::function<int32_t()>& highest);

private:
    std::mutex mutex_;
    LineNumberCache cache_;
};

}  // namespace korvane

// The process-wide line-number service: one cache under one mutex; the engine question of a new
// owner is asked inside the lock, so lookup, question and store are one step.
#include "database/run/line_number_service.h"

#include "module/class_registrar.h"

namespace korvane {

namespace {
// Shares one line-number cache between components by putting its calls under a single mutex. Both
// numbering calls of the interfaces meet in nextLineNumberInWrite, which makes the key and the
// engine question and passes them to next. The question runs only if the cache needs it, and a
// write id from beginWrite must be ended by endWrite to release its entries.
const ClassRegistrar line_number_service_record{
    core::make_class_record(CLSID_LineNumberService, &core::create_aggregate_only<LineNumberService>,
                            core::class_kind_service, &ILineNumberService::iid)};
}  // namespace

int32_t LineNumberService::next(const core::wstring& key, int32_t readExisting, uint64_t write,
                                const std::function<int32_t()>& highest) {
    // The mutex is not recursive and stays held while highest runs, so highest must not call back
    // into this service on the same thread.
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_.next(key, readExisting, write, highest);
}

int32_t LineNumberService::nextLineNumber(const DBTable* nested, const core::wstring& physicalName,
                                          const uint8_t (&owner)[16], DataBaseImpl* component, int32_t readExisting) {
    // Write 0 adds no pin, so this call does not protect the entry from eviction.
    return nextLineNumberInWrite(nested, physicalName, owner, component, readExisting, 0);
}

int32_t LineNumberService::nextLineNumberInWrite(const DBTable* nested, const core::wstring& physicalName,
                                                 const uint8_t (&owner)[16], DataBaseImpl* component,
                                                 int32_t readExisting, uint64_t write) {
    // Without a component an unknown owner starts at 1.
    return next(LineNumberCache::keyOf(physicalName, owner), readExisting, write,
                [&] { return component ? highest_line_number(component, nested, physicalName, owner) : 0; });
}

uint64_t LineNumberService::beginWrite() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_.beginWrite();
}

void LineNumberService::endWrite(uint64_t write) {
    std::lock_guard<std::mutex> lock(mutex_);
    cache_.endWrite(write);
}

}  // namespace korvane

// The streams of the event log file: the data shared by every stream object of one number, and the
// stream object (an IFile over that data).
#pragma once

#include <cstdint>
#include <vector>

#include "eventlog/event_log_file.h"
#include "eventlog/log_file_layout.h"
#include "interfaces/event_log.h"
#include "platform/core/object.h"

namespace korvane {

// Caches the stream's descriptor and page list between locked sections of the log; the owner marks
// them stale whenever another process may have changed the file. Every operation runs under the
// owner's lock.
class EventLogStreamData {
public:
    EventLogStreamData(EventLogFile* owner, unsigned number);
    ~EventLogStreamData();
    EventLogStreamData(const EventLogStreamData&) = delete;
    EventLogStreamData& operator=(const EventLogStreamData&) = delete;

    EventLogFile* owner() const { return owner_.get(); }
    unsigned number() const { return number_; }

    uint32_t readAt(uint64_t offset, void* buffer, uint32_t count);
    uint32_t writeAt(uint64_t offset, const void* buffer, uint32_t count);
    uint64_t resize(uint64_t length);
    uint64_t length();
    uint64_t generation();

    void markStale() { descriptorValid_ = pagesValid_ = false; }
    // After the owner changed the descriptor itself (clear, replacement): nothing cached is kept.
    void reset() {
        descriptor_ = {};
        pages_.clear();
        markStale();
    }

private:
    void refreshDescriptor();
    void loadPageList();
    void writeDescriptor();
    void zeroTailOfLastPage(uint64_t newLength);
    void addPages(uint64_t length, uint64_t zeroUpTo);
    void checkWritable();
    uint32_t dataPage(uint64_t offset);

    core::InterfacePtr<EventLogFile> owner_;
    unsigned number_;
    log_layout::StreamDescriptor descriptor_;
    std::vector<uint32_t> pages_;
    bool descriptorValid_ = false;
    bool pagesValid_ = false;
};

class EventLogStream final : public core::Implements<IEventLogStream> {
public:
    EventLogStream() = default;
    void bind(std::shared_ptr<EventLogStreamData> data) { data_ = std::move(data); }

    core::URL url() override;
    uint32_t read(void* buffer, uint32_t count) override;
    void write(const void* buffer, uint32_t count) override;
    void flush() override;
    uint64_t seek(int64_t offset, int origin) override;
    void setEndOfFile() override;
    void logFile(core::InterfacePtr<IEventLogFile>& out) override;
    uint64_t generation() override;

protected:
    void* findInterface(const core::GUID& riid) override;

private:
    std::shared_ptr<EventLogStreamData> data_;
    uint64_t position_ = 0;
};

}  // namespace korvane

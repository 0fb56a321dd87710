// Helpers of the event log tests: a private temporary folder, file bytes, and opening logs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "eventlog/event_log_file.h"
#include "interfaces/event_log.h"
#include "platform/core/file_system.h"
#include "platform/core/object.h"

namespace korvane::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "evlogXXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

inline std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline uint64_t file_size(const std::string& path) { return std::filesystem::file_size(path); }

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline core::URL url_of(const std::string& path) { return core::URL::fromNativePath(path); }

// A new log file object opened on `path`.
inline core::InterfacePtr<IEventLogFile> open_log(const std::string& path, const core::GUID& id,
                                                  int mode) {
    auto opener = core::make_object<EventLogFile, IEventLogFileOpen>();
    opener->open(url_of(path), id, mode);
    return opener.query<IEventLogFile>();
}

inline core::InterfacePtr<IEventLogStream> stream_of(IEventLogFile* log, unsigned number) {
    core::InterfacePtr<IEventLogStream> stream;
    log->openStream(stream, number);
    return stream;
}

inline std::string read_all(core::IFile* file) {
    file->seek(0, core::seek_begin);
    std::string bytes;
    char buffer[4096];
    for (uint32_t got; (got = file->read(buffer, sizeof buffer)) != 0;) bytes.append(buffer, got);
    return bytes;
}

inline void write_string(core::IFile* file, const std::string& bytes) {
    file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

constexpr core::GUID id_a = core::make_guid("{11111111-2222-3333-4444-555555555555}");
constexpr core::GUID id_b = core::make_guid("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");

}  // namespace korvane::testing

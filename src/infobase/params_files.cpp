// Reading and writing the parameter files, waiting for a file in use.
#include "infobase/params_files.h"

#include <chrono>
#include <thread>

#include "infobase/files_gate_pass.h"
#include "infobase/infobase_exception.h"
#include "platform/core/file_system.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/utf8_input_file_stream.h"
#include "platform/core/utf8_output_file_stream.h"
#include "platform/engine/database_exception.h"

namespace korvane {

namespace {

constexpr auto retry_pause = std::chrono::milliseconds(20);
constexpr int locale_error = 20;
constexpr int log_error = 25;

// Opens the file, trying again while another open holds it (file error 5, or no file given back)
// until it opens. When `createMode` is not 0, a missing file (error 1) is opened again with it.
// Other file errors pass.
core::InterfacePtr<core::IFile> open_waiting(const core::URL& url, int mode, int createMode) {
    int openMode = mode;
    for (;;) {
        core::InterfacePtr<core::IFile> file;
        try {
            core::current_file_system()->open(file, url, openMode);
            if (file) return file;
        } catch (const core::FileException& e) {
            if (e.code() == 1 && createMode != 0 && openMode != createMode) {
                openMode = createMode;
                continue;
            }
            if (e.code() != 5) throw;
        }
        std::this_thread::sleep_for(retry_pause);
    }
}

void write_list(const core::URL& url, int code, const std::function<void(core::ListOutStream&)>& items) {
    // The data file's gate before the open: the open keeps other readers out of the file, and
    // the transaction this write may wait for could be one of theirs.
    const FilesGatePass pass(url);
    try {
        core::InterfacePtr<core::IFile> file =
            open_waiting(url, core::open_write, core::open_write | core::open_create);
        file->seek(0, core::seek_begin);
        core::UTF8_OutputFileStream text(file.get());
        core::ListOutStream out(text);
        out.putBeginOfList();
        items(out);
        out.putEndOfList();
        out.flush();
        text.close();
        file->flush();
    } catch (const core::FileException& e) {
        throw InfoBaseException::fromException(code, e);
    } catch (const lodrix::DatabaseException8& e) {
        throw InfoBaseException::fromException(code, e);
    }
}

// Reads the list into `items`; false when the file is missing, unreadable or malformed.
bool read_list(const core::URL& url, const std::function<void(core::ListInStream&)>& items) {
    core::InterfacePtr<core::IFile> file;
    try {
        file = open_waiting(url, core::open_read | core::open_share_read, 0);
    } catch (const core::Exception&) {
        return false;
    }
    try {
        core::UTF8_InputFileStream text(file.get());
        core::ListInStream in(text);
        in.getBeginOfList();
        items(in);
        in.getEndOfList();  // items a later version appended are skipped
        return true;
    } catch (const core::Exception&) {
        return false;
    }
}

}  // namespace

ParamsFiles::ParamsFiles(core::URL folder) : folder_(std::move(folder)) {}

InfoBaseParams ParamsFiles::readLocaleInfo(const std::function<std::string()>& dataLocaleName,
                                           bool* usedDefaults) const {
    InfoBaseParams params;
    const bool read = read_list(folder_.combine(locale_file), [&](core::ListInStream& in) {
        params.localeName = core::to_utf8(in.getString());
        params.decimalSeparator = static_cast<char16_t>(in.getUnsigned());
        params.groupSeparator = static_cast<char16_t>(in.getUnsigned());
        params.digitGrouping = in.getString();
        params.negativeOrder = in.getInt();
        params.falseName = in.getString();
        params.trueName = in.getString();
        params.dateFormat = in.getString();
        params.timeFormat = in.getString();
    });
    if (usedDefaults != nullptr) *usedDefaults = !read;
    if (read) return params;
    InfoBaseParams defaults;
    if (dataLocaleName) defaults.localeName = dataLocaleName();
    return defaults;
}

LogInfo ParamsFiles::readLogInfo(bool* usedDefaults) const {
    LogInfo info;
    const bool read = read_list(folder_.combine(log_file), [&](core::ListInStream& in) {
        info.infoBaseId = in.getGUID();
        info.eventLogSetting = in.getInt();
    });
    if (usedDefaults != nullptr) *usedDefaults = !read;
    return read ? info : LogInfo{};
}

void ParamsFiles::writeLocaleInfo(const InfoBaseParams& params) const {
    write_list(folder_.combine(locale_file), locale_error, [&](core::ListOutStream& out) {
        out.put(core::from_utf8(params.localeName));
        out.put(static_cast<unsigned>(params.decimalSeparator));
        out.put(static_cast<unsigned>(params.groupSeparator));
        out.put(params.digitGrouping);
        out.put(static_cast<int>(params.negativeOrder));
        out.put(params.falseName);
        out.put(params.trueName);
        out.put(params.dateFormat);
        out.put(params.timeFormat);
    });
}

void ParamsFiles::writeLogInfo(const LogInfo& info) const {
    write_list(folder_.combine(log_file), log_error, [&](core::ListOutStream& out) {
        out.put(info.infoBaseId);
        out.put(static_cast<int>(info.eventLogSetting));
    });
}

}  // namespace korvane

// "dump" and "restore" through the infobase's own dump (IInfoBase slots 54 and 55).
#include "platform/host/dump_command.h"

#include <filesystem>
#include <system_error>

#include "platform/core/file_system.h"
#include "platform/core/locale.h"
#include "platform/host/infobase_session.h"
#include "platform/host/progress_line.h"
#include "platform/host/staging_directory.h"
#include "platform/host/tool_texts.h"

namespace host {

namespace {

core::InterfacePtr<core::IFile> open_file(const std::filesystem::path& path, int mode) {
    core::InterfacePtr<core::IFile> file;
    core::current_file_system()->open(file, core::URL::fromNativePath(path.string()), mode);
    return file;
}

bool missing_or_empty(const std::filesystem::path& directory) {
    std::error_code error;
    if (!std::filesystem::exists(directory, error)) return true;
    return std::filesystem::is_directory(directory, error) && std::filesystem::is_empty(directory, error);
}

// Removes the partial dump however the dump ends, unless it was kept.
class PartFile {
public:
    explicit PartFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~PartFile() {
        if (kept_) return;
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

}  // namespace

int DumpCommand::dump(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    InfoBaseSession session(context, invocation.arguments.at(0));
    session.logIn();
    const std::filesystem::path target = std::filesystem::absolute(invocation.arguments.at(1));
    PartFile part(target.string() + ".part");
    ProgressLine progress = ProgressLine::onStandardError();
    progress.show(tool_text(ToolText::dumping));
    {
        std::error_code ignored;
        std::filesystem::remove(part.path(), ignored);  // a leftover of an interrupted dump
        auto file = open_file(part.path(), core::open_create | core::open_read | core::open_write);
        session.infoBase().dump(file.get());
        file->setEndOfFile();
        file->flush();
    }
    std::filesystem::rename(part.path(), target);
    part.keep();
    progress.clear();
    return 0;
}

int DumpCommand::restore(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    const std::filesystem::path directory = std::filesystem::absolute(invocation.arguments.at(0)).lexically_normal();
    const std::filesystem::path source = std::filesystem::absolute(invocation.arguments.at(1));
    // The dump is opened first: a missing dump creates no infobase.
    auto file = open_file(source, core::open_read | core::open_share_read);
    ProgressLine progress = ProgressLine::onStandardError();
    if (!missing_or_empty(directory)) {
        InfoBaseSession session(context, directory.string());
        session.logIn();
        progress.show(tool_text(ToolText::restoring));
        session.infoBase().restore(file.get());
        progress.clear();
        return 0;
    }
    // A new infobase is built whole in a directory beside DIR and takes DIR's place only when the
    // restore succeeded: a refused or interrupted restore leaves DIR as it was.
    StagingDirectory staging(directory);
    {
        InfoBaseSession session(context, staging.path().string(), true, core::Locale::global().name());
        session.logIn();
        progress.show(tool_text(ToolText::restoring));
        session.infoBase().restore(file.get());
    }
    staging.putInPlace();
    progress.clear();
    return 0;
}

}  // namespace host

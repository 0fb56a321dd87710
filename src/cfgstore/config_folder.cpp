// Folder operations of the configuration storage. Every whole file it writes is complete, has its
// end set and is flushed before the call returns, so that a later step (a move, a marker) never
// publishes a file that a crash could have left short.
#include "cfgstore/config_folder.h"

#include <cstring>

#include "cfgstore/config_entry_formats.h"
#include "cfgstore/config_file_modes.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/messages.h"
#include "platform/core/packed_format.h"
#include "platform/core/packing_filter.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/url_names.h"

namespace korvane {

namespace {

bool is_absence(const core::FileException& e) { return e.code() == 1 || e.code() == 2; }

// "The configuration file %s is damaged: %s".
constexpr unsigned message_damaged_file = 590;
// "its packed content does not unpack" (the cause of message 590).
constexpr unsigned message_packed_content_damaged = 593;

// Whether the whole of `file` reads (from its start): a packed entry that does not unpack although
// its file reads is damaged, not a failing disk.
bool reads_whole(core::IFile* file) {
    try {
        file->seek(0, core::seek_begin);
        char buffer[4096];
        while (file->read(buffer, sizeof buffer) > 0) {
        }
    } catch (const core::FileException&) {
        return false;
    }
    return true;
}

}  // namespace

core::InterfacePtr<core::IFile> list_file(const std::function<void(core::ListOutStream&)>& write) {
    auto file = core::create_memory_file();
    auto storage = core::open_out_persistence_storage(file.get());
    write(storage->stream());
    core::close_persistence_storage(storage.get());
    file->seek(0, core::seek_begin);
    return file;
}

void read_persisted_file(core::IFile* file, const core::URL& source,
                         const std::function<void(core::IInPersistenceStorage&)>& read) {
    file->seek(0, core::seek_begin);
    try {
        auto storage = core::open_in_persistence_storage(file);
        read(*storage);
        core::close_persistence_storage(storage.get());
    } catch (const core::ListStreamException& e) {
        // The list reader knows only a position: the error names the file too.
        throw core::Exception(
            core::format_message(message_damaged_file, {core::url_display_text(source.text()), e.text()}));
    } catch (const core::Exception& e) {
        // So does a plain error of the text beneath the list (bytes that are not UTF-8); errors of
        // a kind of their own pass as they are.
        if (e.kind() != core::generic_exception_kind) throw;
        throw core::Exception(
            core::format_message(message_damaged_file, {core::url_display_text(source.text()), e.text()}));
    }
}

void read_list_file(core::IFile* file, const core::URL& source, const std::function<void(core::ListInStream&)>& read) {
    read_persisted_file(file, source, [&](core::IInPersistenceStorage& storage) { read(storage.stream()); });
}

ConfigFolder::ConfigFolder(const core::URL& folder) : url_(folder) {
    if (!url_.empty() && !url_.endsWithSeparator()) url_ = core::URL(url_.scheme(), url_.path() + u"/");
}

core::URL ConfigFolder::fileURL(core::wstring_view name) const { return url_.combine(name); }

core::InterfacePtr<core::IFile> ConfigFolder::openRaw(core::wstring_view name) const {
    core::InterfacePtr<core::IFile> file;
    try {
        config_file_system().open(file, fileURL(name), config_mode_read);
    } catch (const core::FileException& e) {
        if (!is_absence(e)) throw;
        return nullptr;
    }
    return file;
}

core::InterfacePtr<core::IFile> ConfigFolder::readPacked(core::wstring_view name) const {
    const core::wstring file = resolve(name);
    if (file.empty()) return nullptr;
    auto source = openRaw(file);
    // The staged copy went between the look and the open: the commit moved it into place.
    if (!source && pending_ && file != name) source = openRaw(name);
    if (!source) return nullptr;
    auto content = core::create_memory_file();
    try {
        auto reader = core::open_unpacking_reader(source.get());
        core::copy_file(reader.get(), content.get());
    } catch (const core::FileException& e) {
        // An entry written unpacked (format 1) reads as it lies. One that begins with the packed
        // format's mark is packed: an error reading it (a failing seek or read of the file) is
        // its error, never an entry to be read as it lies.
        if (e.code() != 8 || content->size() != 0) throw;
        source->seek(0, core::seek_begin);
        uint8_t head[sizeof core::packed_format::magic] = {};
        if (source->read(head, sizeof head) == sizeof head &&
            std::memcmp(head, core::packed_format::magic, sizeof head) == 0) {
            if (!reads_whole(source.get())) throw;
            throw core::Exception(core::format_message(
                message_damaged_file,
                {core::url_display_text(fileURL(file).text()), core::load_message(message_packed_content_damaged)}));
        }
        source->seek(0, core::seek_begin);
        core::copy_file(source.get(), content.get());
    }
    content->seek(0, core::seek_begin);
    return content;
}

void ConfigFolder::writePacked(core::wstring_view name, core::IFile* source) const {
    core::InterfacePtr<core::IFile> target;
    config_file_system().open(target, fileURL(name), config_mode_write_create);
    target->seek(0, core::seek_begin);
    target->setEndOfFile();
    {
        auto writer = core::open_packing_writer(target.get(), -1);
        core::copy_file(source, writer.get());
        writer->flush();
    }
    target->setEndOfFile();
    target->flush();
}

void ConfigFolder::writeList(core::wstring_view name, const std::function<void(core::ListOutStream&)>& write) const {
    auto content = list_file(write);
    writePacked(name, content.get());
}

bool ConfigFolder::readList(core::wstring_view name, const std::function<void(core::ListInStream&)>& read) const {
    auto content = readPacked(name);
    if (!content) return false;
    read_list_file(content.get(), fileURL(name), read);
    return true;
}

bool ConfigFolder::hasFile(core::wstring_view name) const {
    core::InterfacePtr<core::IFileIterator> found;
    config_file_system().find(found, url_, core::wstring(name).c_str());
    return static_cast<bool>(found);
}

std::vector<core::wstring> ConfigFolder::files(const char16_t* mask) const {
    std::vector<core::wstring> names;
    core::InterfacePtr<core::IFileIterator> found;
    try {
        config_file_system().find(found, url_, mask);
    } catch (const core::FileException& e) {
        if (!is_absence(e)) throw;
        return names;
    }
    for (bool more = static_cast<bool>(found); more; more = found->next()) names.push_back(found->url().baseName());
    return names;
}

std::vector<core::wstring> ConfigFolder::entries(const char16_t* mask) const {
    std::vector<core::wstring> names;
    NameSet seen;
    for (const core::wstring& file : files(mask)) {
        core::wstring name = file;
        if (is_staged_name(file)) {
            if (!pending_) continue;
            name = unstaged_name(file);
        }
        if (resolve(name).empty()) continue;
        if (seen.insert(name).second) names.push_back(name);
    }
    return names;
}

bool ConfigFolder::hasEntry(core::wstring_view name) const {
    const core::wstring file = resolve(name);
    return !file.empty() && hasFile(file);
}

void ConfigFolder::remove(core::wstring_view name) const { config_file_system().remove(fileURL(name), nullptr); }

void ConfigFolder::removeMask(const char16_t* mask) const {
    try {
        config_file_system().remove(url_, mask);
    } catch (const core::FileException& e) {
        if (!is_absence(e)) throw;
    }
}

void ConfigFolder::move(core::wstring_view from, core::wstring_view to) const {
    config_file_system().move(fileURL(from), fileURL(to));
}

void ConfigFolder::moveStagedIntoPlace() const {
    for (const core::wstring& staged : files(config_entry::every_staged)) move(staged, unstaged_name(staged));
}

void ConfigFolder::createMarker(core::wstring_view name, int mode) const {
    const bool existed = hasFile(name);
    try {
        core::InterfacePtr<core::IFile> marker;
        config_file_system().open(marker, fileURL(name), mode);
        marker->flush();
    } catch (const core::FileException&) {
        // A marker that this call made is there (an open that failed after it made the file), or
        // there but not on disk (a flush that failed): readers would read the commit it marks
        // while the caller is told that it failed. It goes before the failure is reported.
        if (!existed) {
            try {
                remove(name);
            } catch (const core::FileException&) {
            }
        }
        throw;
    }
}

void ConfigFolder::clearView() {
    pending_ = false;
    erased_ = false;
    stagedEntries_.clear();
    pendingDeletions_.clear();
}

void ConfigFolder::viewPendingCommit(const std::vector<const char16_t*>& deletionLists, bool listsGo) {
    clearView();
    for (const core::wstring& staged : files(config_entry::every_staged)) stagedEntries_.insert(unstaged_name(staged));
    for (const char16_t* list : deletionLists)
        for (const auto& [name, flag] : readDeletedList(list)) pendingDeletions_.insert(name);
    if (listsGo) {
        stagedEntries_.erase(config_entry::deleted);
        pendingDeletions_.insert(config_entry::deleted);
    }
    pending_ = true;
}

void ConfigFolder::viewErased() {
    clearView();
    pending_ = true;
    erased_ = true;
}

NameMap<bool> ConfigFolder::readDeletedList(core::wstring_view name) const {
    NameMap<bool> names;
    readList(name, [&](core::ListInStream& in) { read_deleted_list(in, names); });
    return names;
}

void ConfigFolder::copyFileTo(core::wstring_view name, const ConfigFolder& target,
                              core::wstring_view targetName) const {
    auto source = openRaw(name);
    if (!source) return;
    core::InterfacePtr<core::IFile> copy;
    config_file_system().open(copy, target.fileURL(targetName), config_mode_write_create);
    copy->seek(0, core::seek_begin);
    copy->setEndOfFile();
    core::copy_file(source.get(), copy.get());
    copy->setEndOfFile();
    copy->flush();
}

core::wstring ConfigFolder::resolve(core::wstring_view name) const {
    if (!pending_) return core::wstring(name);
    if (erased_) return {};
    // A staged copy stands for its entry only while it is there: once another process finished
    // the commit, the entry lies under its own name.
    if (stagedEntries_.count(core::wstring(name))) {
        core::wstring staged = staged_name(name);
        if (hasFile(staged)) return staged;
        return core::wstring(name);
    }
    if (pendingDeletions_.count(core::wstring(name))) return {};
    return core::wstring(name);
}

}  // namespace korvane

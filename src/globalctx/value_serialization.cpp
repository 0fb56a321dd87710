// Value to and from persistent text: a memory file between the persistence storages and the
// UTF-8 streams for strings, the file system for files.
#include "globalctx/value_serialization.h"

#include <vector>

#include "globalctx/shared_routines.h"
#include "platform/core/disk_file.h"
#include "platform/core/exception.h"
#include "platform/core/file.h"
#include "platform/core/file_system.h"
#include "platform/core/guid_text.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/stack_room.h"
#include "platform/core/url.h"
#include "platform/core/utf8_input_file_stream.h"
#include "platform/core/utf8_output_file_stream.h"

namespace korvane {

namespace {

template <class I>
core::InterfacePtr<I> create_component(const core::GUID& classId) {
    core::InterfacePtr<I> object;
    core::SCOM_Process* process = core::current_process();
    if (process != nullptr) process->createObject(classId, nullptr, I::iid, object.putVoid());
    if (!object) throw core::Exception(u"the component " + core::to_string(classId) + u" is not available");
    return object;
}

void attach_storage(core::IUnknown* storage, core::IFile* file) {
    auto attach = core::query_interface<core::IPersistenceStorageAttach>(storage);
    if (!attach) throw core::Exception(u"a persistence storage cannot be attached");
    attach->attach(file);
}

core::InterfacePtr<core::IFile> open_file(const core::wstring& fileName, int mode) {
    core::IFileSystem* files = current_file_system();
    if (files == nullptr) throw core::Exception(u"the process has no file system");
    core::InterfacePtr<core::IFile> file;
    files->open(file, core::URL(u"file", fileName), mode);
    return file;
}

void write_value(core::IFile* file, const core::GenericValue& value) {
    auto writer = create_component<core::IOutPersistenceStorage>(core::CLSID_OutPersistenceStorage);
    attach_storage(writer.get(), file);
    value.serialize(writer.get());
    attach_storage(writer.get(), nullptr);
}

void read_value(core::IFile* file, core::GenericValue& out) {
    auto reader = create_component<core::IInPersistenceStorage>(core::CLSID_InPersistenceStorage);
    attach_storage(reader.get(), file);
    out.deserialize(reader.get());
}

// A reader needs more of the stack per level than a writer: a form that went deep is read back on
// this thread before it is kept, so that what is written here reads back on the same thread
// (the write refuses, in the reader's words, what the read would refuse).
void refuse_what_reads_refuse(core::IFile* memory) {
    if (core::value_levels_reached() <= core::stack_check_depth) return;
    memory->seek(0, core::seek_begin);
    core::GenericValue back;
    try {
        read_value(memory, back);
    } catch (const core::ListStreamException& e) {
        throw core::Exception(e.reason());
    }
}

}  // namespace

void value_to_string_internal(const core::GenericValue& value, core::wstring& out) {
    auto memory = create_component<core::IFile>(core::CLSID_MemoryFile);
    write_value(memory.get(), value);
    refuse_what_reads_refuse(memory.get());
    memory->seek(0, core::seek_begin);
    core::UTF8_InputFileStream input(memory.get());
    core::wstring text;
    for (int c = input.get(); c >= 0; c = input.get()) text.push_back(static_cast<char16_t>(c));
    out = std::move(text);
}

void value_from_string_internal(const core::wstring& text, core::GenericValue& out) {
    auto memory = create_component<core::IFile>(core::CLSID_MemoryFile);
    {
        core::UTF8_OutputFileStream output(memory.get());
        output.write(text);
        output.setFile(nullptr);
    }
    memory->seek(0, core::seek_begin);
    read_value(memory.get(), out);
}

bool value_to_file(const core::wstring& fileName, const core::GenericValue& value) {
    // The whole form is made first, then replaces the file in one rename: a writer killed at any
    // moment leaves the older value or the new one, never a cut file.
    auto memory = create_component<core::IFile>(core::CLSID_MemoryFile);
    write_value(memory.get(), value);
    refuse_what_reads_refuse(memory.get());
    memory->seek(0, core::seek_begin);
    std::vector<uint8_t> bytes;
    uint8_t buffer[16384];
    for (uint32_t n = memory->read(buffer, sizeof buffer); n != 0; n = memory->read(buffer, sizeof buffer))
        bytes.insert(bytes.end(), buffer, buffer + n);
    try {
        const core::URL url(u"file", fileName);
        const std::string path = url.nativePath();
        // A disk file is never rewritten in place: where it cannot be replaced whole (a folder
        // where no file can be made beside it) the write fails and the older value stays.
        // A named pipe or a device is written through as it is; only a regular file is replaced.
        // A regular file with other names is written through its open, so that every name reads
        // the new value.
        if (!path.empty()) {
            if (auto stream = core::open_stream_at(path, url)) {
                if (!bytes.empty()) stream->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
                return true;
            }
            if (!core::has_other_hard_links(path)) return core::replace_whole(path, url, bytes);
        }
        auto file = open_file(fileName, core::open_create | core::open_write);
        if (!file) return false;
        if (!bytes.empty()) file->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        file->setEndOfFile();
        return true;
    } catch (const core::FileException&) {
        return false;
    }
}

bool value_from_file(const core::wstring& fileName, core::GenericValue& out) {
    out = core::GenericValue();
    try {
        auto file = open_file(fileName, core::open_read | core::open_share_read);
        if (!file) return false;
        core::GenericValue read;
        read_value(file.get(), read);
        out = read;
        return true;
    } catch (const core::FileException&) {
        return false;
    } catch (const core::ListStreamException&) {
        return false;
    }
}

}  // namespace korvane

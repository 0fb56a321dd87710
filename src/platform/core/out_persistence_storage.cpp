// The writing persistence storage: a brace-list stream written as UTF-8 into the attached file,
// with binary objects kept aside and appended behind the text when the storage is detached.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/persistence_storage_format.h"
#include "platform/core/utf8_output_file_stream.h"

namespace core {

namespace {

// Writes a storage as a byte-order mark, UTF-8 text, the bytes of the binary objects and a closing
// directory. Attaching a file stacks a list stream on a text stream on that file, while binary
// objects collect in memory files. Detaching, which a new attach and the destructor also do,
// closes the text and then appends the objects and their directory. Directory numbers go low byte
// first: 0x0102 in four bytes becomes 02 01 00 00.
void put_le(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

class OutPersistenceStorage final : public Implements<IOutPersistenceStorage, IPersistenceStorageAttach> {
public:
    ~OutPersistenceStorage() override {
        try {
            detach();
        } catch (...) {
            // A destructor cannot report; callers detach first to see errors.
        }
    }

    ListOutStream& stream() override {
        if (!list_) throw Exception(u"persistence storage: no file is attached");
        return *list_;
    }

    InterfacePtr<IFile> newBinaryObject() override {
        if (!file_) throw Exception(u"persistence storage: no file is attached");
        // The caller and the storage share this memory file: what it holds at detach is what gets
        // saved, in order of creation.
        InterfacePtr<IFile> object = create_memory_file();
        objects_.push_back(object);
        return object;
    }

    void attach(IFile* file) override {
        detach();
        if (file == nullptr) return;
        file_ = InterfacePtr<IFile>(file);
        // Taken before the mark is written, so the text length in the directory counts the mark,
        // and a storage may begin in the middle of a file.
        start_ = file_->position();
        file_->write(persistence_format::bom, sizeof(persistence_format::bom));
        text_ = std::make_unique<UTF8_OutputFileStream>(file_.get());
        list_ = std::make_unique<ListOutStream>(*text_);
    }

private:
    void detach() {
        if (!file_) return;
        // Whatever happens below, the storage ends detached.
        InterfacePtr<IFile> file = std::move(file_);
        // The text stream is declared first so that it outlives the list stream writing into it.
        std::unique_ptr<UTF8_OutputFileStream> text = std::move(text_);
        std::unique_ptr<ListOutStream> list = std::move(list_);
        std::vector<InterfacePtr<IFile>> objects = std::move(objects_);
        objects_.clear();

        // Each layer is emptied into the one below it first; only then is the file position the
        // end of the text, which writeObjects measures.
        list->flush();
        text->close();
        if (!objects.empty()) writeObjects(file.get(), objects);
        file->flush();
    }

    void writeObjects(IFile* file, const std::vector<InterfacePtr<IFile>>& objects) {
        const uint64_t textLength = file->position() - start_;
        std::vector<uint8_t> directory;
        std::vector<uint8_t> block(64 * 1024);
        for (const auto& object : objects) {
            uint64_t length = 0;
            object->seek(0, seek_begin);
            // An object of 150000 bytes goes in blocks of 65536, 65536 and 18928, and a read of 0
            // ends the loop. An empty object still gets a length entry of 0.
            while (uint32_t n = object->read(block.data(), static_cast<uint32_t>(block.size()))) {
                file->write(block.data(), n);
                length += n;
            }
            put_le(directory, length, 8);
        }
        // The count, text length and magic have fixed sizes and come last, so a reader can work
        // back from the end of the file. Two objects give 16 + 4 + 8 bytes before the magic.
        put_le(directory, objects.size(), 4);
        put_le(directory, textLength, 8);
        directory.insert(directory.end(), std::begin(persistence_format::magic), std::end(persistence_format::magic));
        file->write(directory.data(), static_cast<uint32_t>(directory.size()));
    }

    InterfacePtr<IFile> file_;
    uint64_t start_ = 0;
    std::unique_ptr<UTF8_OutputFileStream> text_;
    std::unique_ptr<ListOutStream> list_;
    std::vector<InterfacePtr<IFile>> objects_;
};

}  // namespace

HRESULT create_out_persistence_storage(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<OutPersistenceStorage>(outer, riid, out);
}

InterfacePtr<IOutPersistenceStorage> open_out_persistence_storage(IFile* file) {
    InterfacePtr<IOutPersistenceStorage> storage;
    HRESULT hr = create_out_persistence_storage(nullptr, IOutPersistenceStorage::iid, storage.putVoid());
    if (failed(hr)) throw Exception(u"persistence storage: cannot create the writer");
    storage.query<IPersistenceStorageAttach>()->attach(file);
    return storage;
}

void close_persistence_storage(IUnknown* storage) {
    if (storage == nullptr) return;
    auto attach = query_interface<IPersistenceStorageAttach>(storage);
    // Attaching null runs the detach, and its errors reach the caller here, unlike in the
    // destructor.
    if (attach) attach->attach(nullptr);
}

}  // namespace core

// The reading persistence storage: the brace-list text of the attached file read as UTF-8 (after
// its byte-order mark), and the binary objects found through the directory at the file's end.
#include <memory>
#include <vector>

#include "platform/core/exception.h"
#include "platform/core/file_window.h"
#include "platform/core/language.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/messages.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/persistence_storage_format.h"
#include "platform/core/utf8_input_file_stream.h"

namespace core {

namespace {

// Serves a storage file as one brace-list stream plus a series of binary objects. attach measures
// the file from its current position, lets readDirectory work out where the text ends and where
// each object lies, then stacks a window, a UTF-8 reader and a list reader over the text part.
// After that, stream gives the list and nextBinaryObject hands out the objects in file order, one
// per call, so callers must ask for them in the order in which they were stored. Both throw until
// a file is attached.
uint64_t get_le(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    // Goes from the last byte to the first, so the first byte ends up lowest: bytes 10 02 (hex)
    // with count 2 give 0x0210, that is 528. count may be at most 8.
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// A read may return fewer bytes than asked, so it repeats until count is reached; a read of 0
// bytes means the file ended early and gives false.
bool read_exactly(IFile* file, uint64_t at, void* buffer, uint32_t count) {
    file->seek(static_cast<int64_t>(at), seek_begin);
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint32_t got = 0;
    while (got < count) {
        uint32_t n = file->read(bytes + got, count - got);
        if (n == 0) return false;
        got += n;
    }
    return true;
}

[[noreturn]] void damaged() { throw ListStreamException(u"the binary objects of the storage are damaged"); }

class InPersistenceStorage final : public Implements<IInPersistenceStorage, IPersistenceStorageAttach> {
public:
    ListInStream& stream() override {
        if (!list_) throw Exception(u"persistence storage: no file is attached");
        return *list_;
    }

    InterfacePtr<IFile> nextBinaryObject() override {
        if (!file_) throw Exception(u"persistence storage: no file is attached");
        if (next_ >= objects_.size()) {
            // The list asks for more than the file holds: a file cut short, never a missing one.
            FileException missing(1, u"binary object of the storage");
            // Any language but English tries the loaded message first; an empty one falls back to
            // the English text below.
            wstring text = current_language() != 0 ? load_message(796) : wstring();
            if (text.empty())
                text = u"the file holds fewer binary objects than its content names: it was cut short or is damaged";
            missing.setText(std::move(text));
            throw missing;
        }
        // The pair holds absolute file offsets, with end just past the object's last byte.
        const auto [begin, end] = objects_[next_++];
        return make_file_window(file_.get(), begin, end);
    }

    // The old file is let go first, and the members are set only after readDirectory has returned.
    // If the directory is damaged, the exception therefore leaves the storage with no file
    // attached. A null file just detaches.
    void attach(IFile* file) override {
        detach();
        if (file == nullptr) return;
        InterfacePtr<IFile> held(file);
        const uint64_t start = held->position();
        const uint64_t size = held->size();
        // Without a directory the text runs to the end of the file; the maximum keeps the window
        // from ending before it starts when the position is past the end.
        uint64_t textEnd = std::max(start, size);
        std::vector<std::pair<uint64_t, uint64_t>> objects;
        readDirectory(held.get(), start, size, textEnd, objects);

        file_ = std::move(held);
        objects_ = std::move(objects);
        next_ = 0;
        window_ = make_file_window(file_.get(), start, textEnd);
        text_ = std::make_unique<UTF8_InputFileStream>(window_.get());
        list_ = std::make_unique<ListInStream>(*text_);
    }

private:
    // Goes from the top reader down to the file, because each layer reads through the one below
    // it. The member order gives the same sequence on destruction.
    void detach() {
        list_.reset();
        text_.reset();
        window_ = nullptr;
        file_ = nullptr;
        objects_.clear();
        next_ = 0;
    }

    // Finds the binary objects behind the text, if the storage has any; checks that the directory
    // describes the file exactly, so a damaged file is reported instead of read wrongly.
    static void readDirectory(IFile* file, uint64_t start, uint64_t size, uint64_t& textEnd,
                              std::vector<std::pair<uint64_t, uint64_t>>& objects) {
        using namespace persistence_format;
        // A file too short for a tail and a byte-order mark can have no directory, so it is taken
        // as text only. Testing size < start first keeps the unsigned subtraction from wrapping.
        if (size < start || size - start < tail_size + sizeof(bom)) return;
        uint8_t tail[tail_size];
        if (!read_exactly(file, size - tail_size, tail, tail_size)) damaged();
        // No magic in the tail means plain text without objects, which is not an error; textEnd
        // stays as the caller set it.
        if (!std::equal(std::begin(magic), std::end(magic), tail + 12)) return;
        const uint64_t count = get_le(tail, 4);
        const uint64_t textLength = get_le(tail + 4, 8);
        const uint64_t room = size - start - tail_size;  // text, objects and their lengths
        // Dividing room avoids an overflow in count * 8, and the first test keeps the second
        // subtraction from wrapping. With room 100, a count of 13 is refused; a count of 2 leaves
        // at most 84 bytes for the text.
        if (count > room / 8 || textLength > room - count * 8) damaged();
        std::vector<uint8_t> lengths(count * 8);
        const uint64_t lengthsAt = size - tail_size - count * 8;
        if (count != 0 && !read_exactly(file, lengthsAt, lengths.data(), static_cast<uint32_t>(lengths.size())))
            damaged();
        uint64_t at = start + textLength;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t length = get_le(lengths.data() + 8 * i, 8);
            // at never passes lengthsAt, so the difference cannot wrap, and comparing with what is
            // left avoids overflowing at + length.
            if (length > lengthsAt - at) damaged();
            objects.emplace_back(at, at + length);
            at += length;
        }
        // The objects must fill the gap between text and lengths exactly. With start 0, a text of
        // 100 bytes and lengths 30 and 20, they lie at 100-130 and 130-150, and the lengths must
        // begin at 150.
        if (at != lengthsAt) damaged();
        textEnd = start + textLength;
        file->seek(static_cast<int64_t>(start), seek_begin);
    }

    InterfacePtr<IFile> file_;
    InterfacePtr<IFile> window_;
    std::unique_ptr<UTF8_InputFileStream> text_;
    std::unique_ptr<ListInStream> list_;
    std::vector<std::pair<uint64_t, uint64_t>> objects_;
    size_t next_ = 0;
};

}  // namespace

HRESULT create_in_persistence_storage(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<InPersistenceStorage>(outer, riid, out);
}

InterfacePtr<IInPersistenceStorage> open_in_persistence_storage(IFile* file) {
    InterfacePtr<IInPersistenceStorage> storage;
    HRESULT hr = create_in_persistence_storage(nullptr, IInPersistenceStorage::iid, storage.putVoid());
    if (failed(hr)) throw Exception(u"persistence storage: cannot create the reader");
    // An exception from attach passes to the caller, and the new storage is released on the way
    // out.
    storage.query<IPersistenceStorageAttach>()->attach(file);
    return storage;
}

}  // namespace core

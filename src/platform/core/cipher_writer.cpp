// The enciphering writer: enciphers what is written into it into the attached file.
#include <sodium.h>

#include <cassert>
#include <vector>

#include "platform/core/cipher_format.h"
#include "platform/core/cipher_stream.h"
#include "platform/core/crypto_library.h"
#include "platform/core/exception.h"
#include "platform/core/filter_writer_file.h"
#include "platform/core/object.h"

namespace core {

namespace {

// Enciphers a stream of bytes with libsodium's secretstream and passes it to another file. attach
// derives the key and writes the magic and the stream header; write gathers plaintext in plain_,
// and pushChunk turns what is buffered into one length-prefixed chunk. The chunk with the final
// tag goes out only on detaching, through a new attach or the destructor, so its presence marks a
// complete stream. attach, write and flush lock mutex_; the private helpers take no lock
// themselves.
class CipherWriter final : public Implements<FilterWriterFile, ICipherStream> {
public:
    CipherWriter() { kind_ = u"enciphering writer"; }

    HRESULT finalConstruct() override {
        try {
            ensure_crypto_library();
        } catch (const Exception&) {
            return E_FAIL;
        }
        // write never lets plain_ grow past one chunk, so this reservation avoids a reallocation
        // that would leave unwiped plaintext in freed memory.
        plain_.reserve(cipher_format::chunk_size);
        return S_OK;
    }

    ~CipherWriter() override {
        try {
            detach();
        } catch (...) {
            // A destructor cannot report; callers detach first to see errors.
        }
        wipe();
    }

    void attach(IFile* destination, const void* key, uint32_t keyLength) override {
        std::lock_guard lock(mutex_);
        // Completes the stream of the file attached before; if that throws, the new destination is
        // still untouched. With a null destination this is all that happens.
        detach();
        if (destination == nullptr) return;
        uint8_t cipherKey[cipher_format::key_size];
        if (!cipher_format::derive_key(key, keyLength, cipherKey)) throw FileException(8, url_text(destination));
        uint8_t header[cipher_format::header_size];
        crypto_secretstream_xchacha20poly1305_init_push(&state_, header, cipherKey);
        sodium_memzero(cipherKey, sizeof(cipherKey));
        destination->write(cipher_format::magic, sizeof(cipher_format::magic));
        destination->write(header, sizeof(header));
        // Set only once the magic and header are written: if either write throws, the writer stays
        // unattached and detach adds no final chunk to that file.
        destination_ = InterfacePtr<IFile>(destination);
        written_ = 0;
    }

    void write(const void* data, uint32_t count) override {
        std::lock_guard lock(mutex_);
        requireAttached();
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        while (count != 0) {
            // Room is 0 when an earlier call ended exactly on a full chunk; that pass takes
            // nothing, pushes the chunk and goes round again with an empty buffer.
            const uint32_t room = cipher_format::chunk_size - static_cast<uint32_t>(plain_.size());
            const uint32_t take = count < room ? count : room;
            plain_.insert(plain_.end(), bytes, bytes + take);
            bytes += take;
            count -= take;
            written_ += take;
            // A full chunk goes out only when more follows, so that the last one can carry the
            // final tag without an empty chunk after it.
            if (plain_.size() == cipher_format::chunk_size && count != 0)
                pushChunk(crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        }
    }

    void flush() override {
        std::lock_guard lock(mutex_);
        if (!destination_) return;
        // Chunks may therefore be shorter than chunk_size. If nothing is written afterwards,
        // detach pushes a final chunk that holds no plaintext.
        if (!plain_.empty()) pushChunk(crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        destination_->flush();
    }

private:
    void pushChunk(unsigned char tag) {
        assert(destination_);
        std::vector<uint8_t> chunk(4 + plain_.size() + cipher_format::chunk_overhead);
        unsigned long long length = 0;
        crypto_secretstream_xchacha20poly1305_push(&state_, chunk.data() + 4, &length, plain_.data(), plain_.size(),
                                                   nullptr, 0, tag);
        assert(length == plain_.size() + cipher_format::chunk_overhead);
        // The length covers ciphertext and overhead but not these 4 bytes, low byte first: 0x1234
        // is stored as 34 12 00 00.
        for (int i = 0; i < 4; ++i) chunk[i] = static_cast<uint8_t>(length >> (8 * i));
        // clear only resets the size, so the plaintext has to be zeroed while the size still
        // covers it.
        sodium_memzero(plain_.data(), plain_.size());
        plain_.clear();
        destination_->write(chunk.data(), static_cast<uint32_t>(chunk.size()));
    }

    // Completes the data with the final chunk and lets go of the file.
    void detach() {
        if (!destination_) return;
        // Keeps the file alive for the flush below, after destination_ has let go of it.
        InterfacePtr<IFile> destination = destination_;
        try {
            pushChunk(crypto_secretstream_xchacha20poly1305_TAG_FINAL);
        } catch (...) {
            // Dropped on failure too, so that the destructor does not push a second final chunk.
            destination_ = nullptr;
            wipe();
            throw;
        }
        destination_ = nullptr;
        wipe();
        destination->flush();
    }

    void wipe() {
        if (!plain_.empty()) sodium_memzero(plain_.data(), plain_.size());
        plain_.clear();
        sodium_memzero(&state_, sizeof(state_));
    }

    crypto_secretstream_xchacha20poly1305_state state_{};
    std::vector<uint8_t> plain_;
};

}  // namespace

HRESULT create_cipher_writer(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<CipherWriter>(outer, riid, out);
}

InterfacePtr<IFile> open_cipher_writer(IFile* destination, const void* key, uint32_t keyLength) {
    InterfacePtr<IFile> writer;
    if (failed(create_cipher_writer(nullptr, IFile::iid, writer.putVoid())))
        throw FileException(8, u"enciphering writer");
    writer.query<ICipherStream>()->attach(destination, key, keyLength);
    return writer;
}

}  // namespace core

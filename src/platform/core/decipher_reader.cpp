// The deciphering reader: the deciphered content of enciphered data in another file, read as a file.
#include <sodium.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "platform/core/cipher_format.h"
#include "platform/core/cipher_stream.h"
#include "platform/core/crypto_library.h"
#include "platform/core/exception.h"
#include "platform/core/filter_reader_file.h"
#include "platform/core/filter_writer_file.h"
#include "platform/core/object.h"

namespace core {

namespace {

// Serves the plaintext of a chunked libsodium secretstream, holding one deciphered chunk in memory
// at a time. attach derives the key and reads the header before it accepts the source. readContent
// and skipContent then consume plain_ from plainAt_ and call pullChunk whenever it is used up,
// until the final chunk sets finished_. The cipher state only moves forward, so restartContent
// rebuilds it from the stored key and header to begin again.
class DecipherReader final : public Implements<FilterReaderFile, ICipherStream> {
public:
    DecipherReader() { kind_ = u"deciphering reader"; }

    HRESULT finalConstruct() override {
        try {
            ensure_crypto_library();
        } catch (const Exception&) {
            return E_FAIL;
        }
        return S_OK;
    }

    ~DecipherReader() override { wipe(); }

    void attach(IFile* source, const void* key, uint32_t keyLength) override {
        std::lock_guard lock(mutex_);
        // Dropped before anything can fail, so an attach that throws over a bad key or header
        // leaves no earlier source or key in use. A null source simply detaches.
        source_ = nullptr;
        wipe();
        if (source == nullptr) return;
        if (!cipher_format::derive_key(key, keyLength, key_)) throw FileException(8, url_text(source));
        try {
            dataStart_ =
                read_header(source, cipher_format::magic, sizeof(cipher_format::magic), header_, sizeof(header_));
        } catch (...) {
            // The key is already derived when the header is read, so it must not outlive a failure
            // there.
            wipe();
            throw;
        }
        source_ = InterfacePtr<IFile>(source);
        rewind();
    }

private:
    void restartContent() override {
        if (crypto_secretstream_xchacha20poly1305_init_pull(&state_, header_, key_) != 0) damaged();
        clearPlain();
        finished_ = false;
    }

    uint32_t readContent(uint8_t* out, uint32_t count) override {
        uint32_t done = 0;
        while (done < count) {
            // Tested again after each pull, because a chunk may carry no plaintext at all. With 4
            // bytes left, a request for 10 copies 4, pulls a chunk and copies 6 more; the count
            // falls short only after the final chunk.
            if (plainAt_ == plain_.size()) {
                if (finished_) break;
                pullChunk();
                continue;
            }
            const size_t take = std::min<size_t>(count - done, plain_.size() - plainAt_);
            std::memcpy(out + done, plain_.data() + plainAt_, take);
            plainAt_ += take;
            done += static_cast<uint32_t>(take);
        }
        return done;
    }

    // Passes over deciphered bytes in place, so that none is copied where it is not wiped.
    uint64_t skipContent(uint64_t count) override {
        uint64_t skipped = 0;
        while (skipped < count) {
            if (plainAt_ == plain_.size()) {
                if (finished_) break;
                pullChunk();
                continue;
            }
            const uint64_t take = std::min<uint64_t>(count - skipped, plain_.size() - plainAt_);
            plainAt_ += static_cast<size_t>(take);
            skipped += take;
        }
        return skipped;
    }

    // Deciphers the next chunk into plain_; a chunk that fails authentication, a cut-off one, a
    // missing final chunk or bytes after it are damage.
    void pullChunk() {
        assert(!finished_);
        uint8_t size[4];
        if (read_fully(source_.get(), size, 4) != 4) damaged();
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(size[i]) << (8 * i);
        // Checked before any use: a smaller length would wrap around in the subtraction that sizes
        // plain_, and a larger one would let damaged data dictate the allocation.
        if (length < cipher_format::chunk_overhead ||
            length > cipher_format::chunk_size + cipher_format::chunk_overhead)
            damaged();
        cipher_.resize(length);
        if (read_fully(source_.get(), cipher_.data(), length) != length) damaged();
        // Wiped before resizing, since a vector that grows frees its old block with the contents
        // still in it.
        clearPlain();
        plain_.resize(length - cipher_format::chunk_overhead);
        unsigned long long plainLength = 0;
        unsigned char tag = 0;
        // Authenticates the chunk and advances state_, so chunks are accepted only in the order
        // they were written; one that is altered, dropped or moved fails here.
        if (crypto_secretstream_xchacha20poly1305_pull(&state_, plain_.data(), &plainLength, &tag, cipher_.data(),
                                                       length, nullptr, 0) != 0)
            damaged();
        assert(plainLength == plain_.size());
        // Only this tag ends the content. Data cut off exactly between two chunks never shows it,
        // and the next attempt to read a length finds too few bytes.
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            finished_ = true;
            uint8_t extra;
            if (source_->read(&extra, 1) != 0) damaged();
        } else if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) {
            damaged();
        }
    }

    void clearPlain() {
        // sodium_memzero is not optimised away, as a plain memset before clear() could be.
        if (!plain_.empty()) sodium_memzero(plain_.data(), plain_.size());
        plain_.clear();
        plainAt_ = 0;
    }

    void wipe() {
        clearPlain();
        sodium_memzero(key_, sizeof(key_));
        sodium_memzero(&state_, sizeof(state_));
    }

    uint8_t key_[cipher_format::key_size] = {};
    uint8_t header_[cipher_format::header_size] = {};
    crypto_secretstream_xchacha20poly1305_state state_{};
    std::vector<uint8_t> cipher_;
    std::vector<uint8_t> plain_;
    size_t plainAt_ = 0;
    bool finished_ = false;
};

}  // namespace

HRESULT create_decipher_reader(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<DecipherReader>(outer, riid, out);
}

InterfacePtr<IFile> open_decipher_reader(IFile* source, const void* key, uint32_t keyLength) {
    InterfacePtr<IFile> reader;
    if (failed(create_decipher_reader(nullptr, IFile::iid, reader.putVoid())))
        throw FileException(8, u"deciphering reader");
    // reader already owns the object, so it is released if attach throws.
    reader.query<ICipherStream>()->attach(source, key, keyLength);
    return reader;
}

}  // namespace core

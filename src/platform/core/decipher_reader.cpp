// The deciphering reader: the deciphered content of enciphered data in another file, read as a file.
#include <sodium.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/cipher_format.h"
#include "platform/core/cipher_stream.h"
#include "platform/core/crypto_library.h"
#include "platform/core/exception.h"
#include "platform/core/object.h"

namespace core {

namespace {

// Reads up to `count` bytes, fewer only at the end of the file.
uint32_t read_fully(IFile* file, uint8_t* buffer, uint32_t count) {
    uint32_t got = 0;
    while (got < count) {
        uint32_t n = file->read(buffer + got, count - got);
        if (n == 0) break;
        got += n;
    }
    return got;
}

class DecipherReader final : public Implements<IFile, ICipherStream> {
public:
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
        source_ = nullptr;
        wipe();
        if (source == nullptr) return;
        if (!cipher_format::derive_key(key, keyLength, key_)) throw FileException(8, urlOf(source));
        const uint64_t start = source->position();
        uint8_t head[sizeof(cipher_format::magic) + cipher_format::header_size];
        if (read_fully(source, head, sizeof(head)) != sizeof(head) ||
            std::memcmp(head, cipher_format::magic, sizeof(cipher_format::magic)) != 0) {
            // Not enciphered: the caller may read the content as it is, from where it was.
            source->seek(static_cast<int64_t>(start), seek_begin);
            wipe();
            throw FileException(8, urlOf(source));
        }
        std::memcpy(header_, head + sizeof(cipher_format::magic), sizeof(header_));
        source_ = InterfacePtr<IFile>(source);
        dataStart_ = start + sizeof(head);
        restart();
    }

    void getURL(URL& out) override {
        std::lock_guard lock(mutex_);
        out = URL();
        if (source_) source_->getURL(out);
    }

    uint32_t read(void* buffer, uint32_t count) override {
        std::lock_guard lock(mutex_);
        if (!source_) throw FileException(8, u"deciphering reader without a file");
        uint8_t* out = static_cast<uint8_t*>(buffer);
        uint32_t done = 0;
        while (done < count) {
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
        position_ += done;
        return done;
    }

    void write(const void*, uint32_t) override { throw FileException(4, url()); }
    void setEndOfFile() override { throw FileException(4, url()); }
    void flush() override {}

    // Positions are those of the deciphered content. Going forward deciphers and drops; going
    // back starts again from the beginning of the enciphered data.
    uint64_t seek(int64_t offset, int origin) override {
        std::lock_guard lock(mutex_);
        if (!source_) throw FileException(8, u"deciphering reader without a file");
        uint64_t base;
        switch (origin) {
            case seek_begin: base = 0; break;
            case seek_current: base = position_; break;
            case seek_end: base = skipTo(UINT64_MAX); break;
            default: return position_;
        }
        uint64_t target;
        if (offset < 0) {
            const uint64_t back = static_cast<uint64_t>(-(offset + 1)) + 1;
            target = back >= base ? 0 : base - back;
        } else {
            target = base + static_cast<uint64_t>(offset);
        }
        if (target < position_) restart();
        return skipTo(target);
    }

private:
    static wstring urlOf(IFile* file) {
        URL u;
        file->getURL(u);
        return u.text();
    }
    wstring url() { return source_ ? urlOf(source_.get()) : wstring(); }
    [[noreturn]] void damaged() { throw FileException(8, url()); }

    void restart() {
        source_->seek(static_cast<int64_t>(dataStart_), seek_begin);
        if (crypto_secretstream_xchacha20poly1305_init_pull(&state_, header_, key_) != 0) damaged();
        clearPlain();
        finished_ = false;
        position_ = 0;
    }

    // Deciphers the next chunk into plain_; a chunk that fails authentication, a cut-off one, a
    // missing final chunk or bytes after it are damage.
    void pullChunk() {
        assert(!finished_);
        uint8_t size[4];
        if (read_fully(source_.get(), size, 4) != 4) damaged();
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(size[i]) << (8 * i);
        if (length < cipher_format::chunk_overhead ||
            length > cipher_format::chunk_size + cipher_format::chunk_overhead)
            damaged();
        cipher_.resize(length);
        if (read_fully(source_.get(), cipher_.data(), length) != length) damaged();
        clearPlain();
        plain_.resize(length - cipher_format::chunk_overhead);
        unsigned long long plainLength = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(&state_, plain_.data(), &plainLength, &tag,
                                                       cipher_.data(), length, nullptr, 0) != 0)
            damaged();
        assert(plainLength == plain_.size());
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            finished_ = true;
            uint8_t extra;
            if (source_->read(&extra, 1) != 0) damaged();
        } else if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) {
            damaged();
        }
    }

    // Moves forward to `target` or the end, whichever comes first; the new position.
    uint64_t skipTo(uint64_t target) {
        while (position_ < target) {
            if (plainAt_ == plain_.size()) {
                if (finished_) break;
                pullChunk();
                continue;
            }
            const uint64_t take = std::min<uint64_t>(target - position_, plain_.size() - plainAt_);
            plainAt_ += static_cast<size_t>(take);
            position_ += take;
        }
        return position_;
    }

    void clearPlain() {
        if (!plain_.empty()) sodium_memzero(plain_.data(), plain_.size());
        plain_.clear();
        plainAt_ = 0;
    }

    void wipe() {
        clearPlain();
        sodium_memzero(key_, sizeof(key_));
        sodium_memzero(&state_, sizeof(state_));
    }

    std::recursive_mutex mutex_;
    InterfacePtr<IFile> source_;
    uint8_t key_[cipher_format::key_size] = {};
    uint8_t header_[cipher_format::header_size] = {};
    crypto_secretstream_xchacha20poly1305_state state_{};
    uint64_t dataStart_ = 0;
    std::vector<uint8_t> cipher_;
    std::vector<uint8_t> plain_;
    size_t plainAt_ = 0;
    bool finished_ = false;
    uint64_t position_ = 0;
};

}  // namespace

HRESULT create_decipher_reader(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<DecipherReader>(outer, riid, out);
}

InterfacePtr<IFile> open_decipher_reader(IFile* source, const void* key, uint32_t keyLength) {
    InterfacePtr<IFile> reader;
    if (failed(create_decipher_reader(nullptr, IFile::iid, reader.putVoid())))
        throw FileException(8, u"deciphering reader");
    reader.query<ICipherStream>()->attach(source, key, keyLength);
    return reader;
}

}  // namespace core

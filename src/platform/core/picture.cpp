// The picture class: opaque image bytes, saved as one Base64 string item of a list stream.
#include "platform/core/picture.h"

#include <sodium.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/binary_data.h"
#include "platform/core/crypto_library.h"
#include "platform/core/exception.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/object.h"

namespace core {

namespace {

// Keeps image bytes in memory under a mutex and moves them to and from list streams, as Base64
// text, and files, as raw bytes. Construction first makes sure the cryptographic library is ready,
// since its Base64 functions do the conversion. Both loading paths build the new contents in a
// local vector and take the lock only to move it in, so a failed load leaves the old picture in
// place and slow reading does not block other callers.
constexpr int base64_variant = sodium_base64_VARIANT_ORIGINAL;

class Picture final : public Implements<IPicture, IBinaryData> {
public:
    // The exception is turned into a result code here, so a library that cannot start shows up as
    // a failed creation.
    HRESULT finalConstruct() override {
        try {
            ensure_crypto_library();
        } catch (const Exception&) {
            return E_FAIL;
        }
        return S_OK;
    }

    void save(ListOutStream& out) override {
        std::lock_guard lock(mutex_);
        // The encoded length counts a terminating zero: 3 bytes need 4 characters plus 1, so the
        // string starts at 5 and is cut to 4 below. An empty picture starts at 1 and ends as "".
        std::string text(sodium_base64_encoded_len(data_.size(), base64_variant), '\0');
        sodium_bin2base64(text.data(), text.size(), data_.data(), data_.size(), base64_variant);
        text.resize(text.size() - 1);  // the encoder's terminating zero
        out.put(ascii_to_wide(text));
    }

    void load(ListInStream& in) override {
        // Taken before the read moves the stream on, so an error points at the picture's own item.
        const int64_t at = in.position();
        const wstring text = in.getString();
        std::string ascii;
        ascii.reserve(text.size());
        for (char16_t unit : text) {
            // The narrowing cast below would keep only the low byte, so U+0141 would pass as 'A'
            // without this check.
            if (unit > 0x7F) throw ListStreamException(u"a picture is Base64 text", at);
            ascii.push_back(static_cast<char>(unit));
        }
        // Four characters decode to three bytes, and the extra 3 cover a remainder lost in the
        // division: 8 characters reserve 9 bytes for at most 6. The real length replaces this
        // afterwards.
        std::vector<uint8_t> bytes(ascii.size() / 4 * 3 + 3);
        size_t length = 0;
        if (sodium_base642bin(bytes.data(), bytes.size(), ascii.data(), ascii.size(), nullptr, &length, nullptr,
                              base64_variant) != 0)
            throw ListStreamException(u"a picture is Base64 text", at);
        bytes.resize(length);
        std::lock_guard lock(mutex_);
        data_ = std::move(bytes);
    }

    uint64_t size() override {
        std::lock_guard lock(mutex_);
        return data_.size();
    }
    const std::vector<uint8_t>& bytes() override { return data_; }

    void saveToFile(IFile* file) override {
        if (file == nullptr) throw Exception(u"no file to save a picture into");
        std::lock_guard lock(mutex_);
        constexpr size_t piece = 1u << 30;  // writes take a 32-bit count
        for (size_t at = 0; at < data_.size(); at += piece)
            file->write(data_.data() + at, static_cast<uint32_t>(std::min(piece, data_.size() - at)));
    }

    void loadFromFile(IFile* file) override {
        if (file == nullptr) throw Exception(u"no file to load a picture from");
        std::vector<uint8_t> read;
        uint8_t buffer[16384];
        while (uint32_t n = file->read(buffer, sizeof buffer)) read.insert(read.end(), buffer, buffer + n);
        std::lock_guard lock(mutex_);
        data_ = std::move(read);  // only a complete read replaces the contents
    }

private:
    std::mutex mutex_;
    std::vector<uint8_t> data_;
};

}  // namespace

HRESULT create_picture_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<Picture>(outer, riid, out);
}

}  // namespace core

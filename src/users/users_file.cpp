// The users file's key, scrambling and list text.
#include "users/users_file.h"

#include <algorithm>
#include <cassert>

#include "platform/core/crt_random.h"
#include "platform/core/exception_object.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"

namespace korvane {

namespace {

// The text sink of the list writer, which the user records also write into directly.
class TextSink final : public core::WideOutput {
public:
    void write(core::wstring_view text) override { text_.append(text); }
    core::wstring& text() { return text_; }

private:
    core::wstring text_;
};

std::string draw_key(uint32_t seed) {
    core::CrtRandom random(seed);
    size_t length = 2 * static_cast<size_t>(random.next() % 16);
    if (length < 16) length += 16;
    std::string key(length, '\0');
    for (size_t i = 0; i < length; i += 2) {
        int value = random.next();
        key[i] = static_cast<char>(value & 0xFF);
        key[i + 1] = static_cast<char>((value >> 8) & 0xFF);
    }
    assert(key.size() % 2 == 0 && key.size() >= 16 && key.size() <= 30);
    return key;
}

void scramble(std::string& payload, std::string_view key) {
    for (size_t i = 0; i < payload.size(); ++i) payload[i] ^= key[i % key.size()];
}

[[noreturn]] void damaged(const char16_t* reason) {
    throw core::ListStreamException(core::wstring(u"the users file is damaged: ") + reason);
}

}  // namespace

core::wstring UsersFile::listText(const std::vector<InfoBaseUser>& users) {
    TextSink sink;
    core::ListOutStream out(sink);
    out.putBeginOfList();
    out.put(static_cast<unsigned>(users.size()));
    for (const InfoBaseUser& user : users) user.save(out, sink);
    out.putEndOfList();
    out.flush();
    return std::move(sink.text());
}

std::string UsersFile::encode(std::vector<InfoBaseUser> users, uint32_t seed) {
    for (InfoBaseUser& user : users) user.hashPassword();
    std::string payload = core::to_utf8(listText(users));
    std::string key = draw_key(seed);
    scramble(payload, key);
    std::string image;
    image.reserve(1 + key.size() + payload.size());
    image += static_cast<char>(key.size());
    image += key;
    image += payload;
    return image;
}

std::vector<InfoBaseUser> UsersFile::decode(std::string_view bytes) {
    std::vector<InfoBaseUser> users;
    // A users file that exists holds at least its key: an emptied one is damaged, never "no
    // users", since no users would admit anyone as the built-in user.
    if (bytes.empty()) damaged(u"the file is empty");
    size_t keyLength = static_cast<uint8_t>(bytes[0]);
    if (keyLength == 0) damaged(u"impossible key length");
    if (bytes.size() < 1 + keyLength) damaged(u"the file ends inside its key");
    std::string_view key = bytes.substr(1, keyLength);
    std::string payload(bytes.substr(1 + keyLength));
    scramble(payload, key);

    core::wstring text;
    try {
        text = core::from_utf8(payload);
    } catch (const core::Exception& e) {
        throw core::ListStreamException(u"the users file is damaged: its text is not UTF-8",
                                        core::ListStreamException::no_position, core::make_exception_object(e));
    }
    try {
        core::ListInStream in(mark_empty_items(text));
        in.getBeginOfList();
        users.reserve(std::min(in.getUnsigned(), 4096u));  // the count is only a hint
        while (in.hasMoreItems()) {
            InfoBaseUser user;
            user.load(in);
            users.push_back(std::move(user));
        }
        in.getEndOfList();
    } catch (const core::ListStreamException& e) {
        // Whoever is told must learn which file it is, not only what the list reader met.
        throw core::ListStreamException(u"the users file is damaged: " + e.reason(), e.position(),
                                        core::make_exception_object(e));
    }
    return users;
}

std::string UsersFile::readAll(core::IFile& file) {
    file.seek(0, core::seek_begin);
    std::string bytes;
    char block[16384];
    while (uint32_t got = file.read(block, sizeof block)) bytes.append(block, got);
    return bytes;
}

void UsersFile::writeAll(core::IFile& file, std::string_view bytes) {
    file.seek(0, core::seek_begin);
    // One write of the whole image, then the cut: the file never passes through an empty state.
    file.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.setEndOfFile();
    file.flush();
}

}  // namespace korvane

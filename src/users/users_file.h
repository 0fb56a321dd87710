// UsersFile: the bytes of "users.usr" (key length, key, scrambled list of users) and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/infobase_user.h"
#include "platform/core/file.h"

namespace korvane {

// The file is one byte d (the key length, written even and 16 to 30), d key bytes, then the users
// list in its brace-list form as UTF-8 with byte i XOR-ed with key byte i mod d. The key only keeps
// the text from being read at a glance; what protects the passwords is that only their hashes are
// stored.
class UsersFile {
public:
    // The file image of the users. Clear passwords are hashed first; the key is drawn from the
    // original runtime's random sequence seeded with `seed` (the save time in seconds).
    static std::string encode(std::vector<InfoBaseUser> users, uint32_t seed);
    // The users of a file image. No bytes give the empty list. A key length of 0 (no key to XOR with), a
    // file that ends inside its key, text that is not UTF-8 and malformed list text raise
    // core::ListStreamException: a damaged file never reads as "no users", which would admit
    // anyone as the built-in user.
    static std::vector<InfoBaseUser> decode(std::string_view bytes);

    // The brace-list text of the users list: {count, record, ...}.
    static core::wstring listText(const std::vector<InfoBaseUser>& users);

    // The whole content of an open file (from its start), and replacing it in one write.
    static std::string readAll(core::IFile& file);
    static void writeAll(core::IFile& file, std::string_view bytes);
};

}  // namespace korvane

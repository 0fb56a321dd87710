// The stand-ins for the host system: folders, computer name, account identity, ticks, CRT random.
#include "platform/core/system_info.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/core/crt_random.h"
#include "platform/core/special_folders.h"

namespace {

using namespace core;

// Checks the host-facing helpers mostly with tables of fixed inputs, such as an environment
// lookup, a host name, two identities, tick values or a seed, so those results do not depend on
// the machine. Where the live computer name and process identity are asked for, only their size or
// their equality with themselves is checked. The folder provider, the common data directory and
// the seed behind crt_rand are held outside the tests, so tests that use them set them first.
TEST(SpecialFoldersTest, PerUserAndCommonFoldersFromTheEnvironment) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        std::string common;
        std::optional<std::string> user;
        std::optional<std::string> allUsers;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME wins", {{"XDG_DATA_HOME", "/data/me"}, {"HOME", "/home/me"}}, "", "/data/me", std::nullopt},
        {"HOME without slash", {{"HOME", "/home/me"}}, "/srv/shared", "/home/me/.local/share", "/srv/shared"},
        {"HOME with slash", {{"HOME", "/home/me/"}}, "", "/home/me/.local/share", std::nullopt},
        {"relative XDG_DATA_HOME ignored",
         {{"XDG_DATA_HOME", "data"}, {"HOME", "/h"}},
         "",
         "/h/.local/share",
         std::nullopt},
        {"empty XDG_DATA_HOME ignored", {{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "", "/h/.local/share", std::nullopt},
        {"relative HOME is no folder", {{"HOME", "home"}}, "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvironmentSpecialFolders folders(
            [&](const char* name) -> const char* {
                auto it = c.environment.find(name);
                // A null pointer means the variable is unset, while a variable set to an empty
                // string gives a pointer to that string; the cases need both. The pointer refers
                // into the case's own map, which outlives folders.
                return it == c.environment.end() ? nullptr : it->second.c_str();
            },
            c.common);
        // With HOME as "/home/me/" the result has a single slash before ".local". A relative
        // XDG_DATA_HOME such as "data" falls back to HOME, and a relative HOME leaves no folder at
        // all.
        EXPECT_EQ(folders.applicationData(false), c.user);
        EXPECT_EQ(folders.applicationData(true), c.allUsers);
        EXPECT_FALSE(folders.systemDirectory().empty());
    }
}

// Gives a fixed system directory and no application data folder, so an answer from this provider
// can be told from the default one.
class FixedFolders : public SpecialFolders {
public:
    std::optional<std::string> applicationData(bool) override { return std::nullopt; }
    std::string systemDirectory() override { return "C:\\WINDOWS"; }
};

TEST(SpecialFoldersTest, ProviderCanBeReplacedAndRestored) {
    auto fixed = std::make_shared<FixedFolders>();
    set_special_folders(fixed);
    EXPECT_EQ(special_folders()->systemDirectory(), "C:\\WINDOWS");
    // Null brings the default provider back. The next check depends on it: FixedFolders would
    // answer nullopt, whereas the default gives the common directory just set.
    set_special_folders(nullptr);
    set_common_data_directory("/srv/korvane");
    EXPECT_EQ(special_folders()->applicationData(true), "/srv/korvane");
    set_common_data_directory("");
    EXPECT_EQ(special_folders()->applicationData(true), std::nullopt);
}

TEST(SystemInfoTest, ComputerNameIsCutToFifteenCharacters) {
    struct Case {
        const char* host;
        const char16_t* expected;
    };
    // The limit counts characters, not UTF-8 bytes: the 18-character Cyrillic name keeps 15,
    // though each letter takes two bytes. A dot does not end the name, so
    // "build-server.example.org" becomes "build-server.ex". Each invalid byte turns into one
    // question mark.
    const Case cases[] = {
        {"", u""},
        {"db", u"db"},
        {"exactly15chars_", u"exactly15chars_"},
        {"sixteen-chars-xy", u"sixteen-chars-x"},
        {"build-server.example.org", u"build-server.ex"},
        {"сервер-базы-данных", u"сервер-базы-дан"},
        {"bad\xff\xfename", u"bad??name"},
    };
    for (const Case& c : cases) EXPECT_EQ(computer_name_of(c.host), c.expected) << c.host;
    EXPECT_LE(computer_name().size(), 15u);
}

TEST(SystemInfoTest, AnEmptyStoredIdentityNeverMatches) {
    struct Case {
        SecurityId stored;
        SecurityId current;
        bool same;
    };
    // Plain equality would accept the first row, two empty identities; here a missing stored
    // identity must match nobody. The fourth row shows that a shorter identity with the same
    // leading bytes does not match either.
    const Case cases[] = {
        {{}, {}, false},
        {{}, {1, 0, 0, 0}, false},
        {{1, 0, 0, 0}, {1, 0, 0, 0}, true},
        {{1, 0, 0, 0}, {1, 0, 0}, false},
        {{1, 0, 0, 0}, {2, 0, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(same_identity(c.stored, c.current), c.same);
    SecurityId mine = os_identity()->processIdentity();
    EXPECT_EQ(mine.size(), 4u);
    EXPECT_TRUE(same_identity(mine, os_identity()->processIdentity()));
}

TEST(SystemInfoTest, TicksBetweenCountsAcrossTheWrap) {
    struct Case {
        uint32_t earlier, later, elapsed;
    };
    // The third row crosses the 32-bit wrap: 0x100 ticks from 0xFFFFFF00 up to the wrap and 0x10
    // after it make 0x110.
    const Case cases[] = {
        {0, 0, 0},
        {100, 250, 150},
        {0xFFFFFF00u, 0x00000010u, 0x110},
        {0xFFFFFFFFu, 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ticks_between(c.earlier, c.later), c.elapsed);
}

TEST(CrtRandomTest, TheSequenceOfTheOriginalRuntime) {
    struct Case {
        uint32_t seed;
        std::vector<int> draws;
    };
    // Seed 0 has a series of its own, starting with 38, and is not treated as seed 1, which starts
    // with 41.
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
        {0, {38, 7719, 21238, 2437, 8855}},
    };
    for (const Case& c : cases) {
        CrtRandom random(c.seed);
        std::vector<int> drawn;
        for (size_t i = 0; i < c.draws.size(); ++i) drawn.push_back(random.next());
        EXPECT_EQ(drawn, c.draws) << "seed " << c.seed;
    }
    // Seeding first makes the two draws repeatable; they must equal the start of the seed 1 row
    // above.
    crt_srand(1);
    EXPECT_EQ(crt_rand(), 41);
    EXPECT_EQ(crt_rand(), 18467);
}

}  // namespace

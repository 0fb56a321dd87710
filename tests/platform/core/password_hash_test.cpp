// Tests of the password hashes: salted, verifiable, never the secret itself.
#include "platform/core/password_hash.h"

#include <gtest/gtest.h>

namespace {

using core::PasswordHashCost;

// Makes hashes, checks attempts against them, and asks whether a stored hash still has the wanted
// cost. Each hash is a text that carries its own salt and cost, so checking needs just the text
// and the attempt. The minimum cost declared here serves the tests that do not depend on a
// particular level. One test changes the default cost of the whole process and must put it back
// for the tests that run after it.
const PasswordHashCost cheap = PasswordHashCost::minimum();

TEST(PasswordHash, VerifiesOnlyTheSecretItWasMadeFrom) {
    struct Case {
        std::u16string secret;
        std::u16string attempt;
        bool matches;
    };
    // The comparison is exact: letter case and a trailing space count, and an empty secret is a
    // valid one that matches only an empty attempt.
    const Case cases[] = {
        {u"SECRET", u"SECRET", true}, {u"SECRET", u"secret", false}, {u"SECRET", u"SECRET ", false}, {u"", u"", true},
        {u"", u"x", false},           {u"ПАРОЛЬ", u"ПАРОЛЬ", true},  {u"ПАРОЛЬ", u"ПАРОЛ", false},
    };
    for (const Case& c : cases) {
        std::string hash = core::hash_password(c.secret, cheap);
        EXPECT_TRUE(core::is_password_hash(hash));
        EXPECT_EQ(core::verify_password(hash, c.attempt), c.matches) << core::to_utf8(c.attempt);
    }
}

TEST(PasswordHash, SaltsEveryHashAndHidesTheSecret) {
    std::string first = core::hash_password(u"hunter2", cheap);
    std::string second = core::hash_password(u"hunter2", cheap);
    // Equal secrets give different texts, so two hashes cannot be compared to learn whether their
    // secrets agree; verify_password has to do it.
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find("hunter2"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(first.rfind("$argon2id$", 0), 0u);
}

TEST(PasswordHash, ForeignOrDamagedHashesNeverMatch) {
    std::string good = core::hash_password(u"a", cheap);
    std::string damaged = good;
    // The replacement depends on the old letter, so the text changes even when it already ends in
    // 'A'.
    damaged.back() = damaged.back() == 'A' ? 'B' : 'A';
    // The second text is the secret itself: a stored plain password does not match either.
    // Malformed texts must give false and not raise.
    const std::string texts[] = {"",
                                 "a",
                                 "$argon2id$",
                                 "$argon2i$v=19$m=8,t=1,p=1$xx$yy",
                                 damaged,
                                 good.substr(0, good.size() - 4),
                                 std::string(500, '$')};
    for (const std::string& text : texts) EXPECT_FALSE(core::verify_password(text, u"a")) << text;
}

// A hash string names its own cost: one beyond the library's highest level (from a damaged or
// hostile store) is refused before any work, however it is otherwise formed.
TEST(PasswordHash, HashesOfACostBeyondTheHighestLevelNeverMatch) {
    // The same well-formed salt and hash part follows each cost, so the texts differ in their
    // costs alone. 43 characters of unpadded Base64 hold 32 bytes.
    const std::string tail = "$c29tZXNhbHRzb21lc2FsdA$" + std::string(43, 'A');
    // Some values sit right at a limit: 1048577 is 1048576 + 1, and t=5 is one pass more than the
    // four that still verify below.
    const std::string texts[] = {
        "$argon2id$v=19$m=8,t=4294967295,p=1" + tail, "$argon2id$v=19$m=4294967295,t=1,p=1" + tail,
        "$argon2id$v=19$m=1048577,t=1,p=1" + tail,    "$argon2id$v=19$m=8,t=5,p=1" + tail,
        "$argon2id$v=19$m=64,t=1,p=8" + tail,
    };
    for (const std::string& text : texts) {
        // is_password_hash accepts these texts although they can never verify, so its answer says
        // nothing about whether the cost is acceptable.
        EXPECT_TRUE(core::is_password_hash(text)) << text;
        EXPECT_FALSE(core::verify_password(text, u"a")) << text;
    }
    // The highest level's passes are still checked.
    const std::string fourPasses = core::hash_password(u"a", {4, 1u << 20});
    EXPECT_TRUE(core::verify_password(fourPasses, u"a"));
}

TEST(PasswordHash, RenewalFollowsTheCost) {
    std::string hash = core::hash_password(u"a", cheap);
    EXPECT_FALSE(core::password_hash_needs_renewal(hash, cheap));
    EXPECT_TRUE(core::password_hash_needs_renewal(hash, PasswordHashCost::interactive()));
    // Text that is no hash at all also asks for renewal.
    EXPECT_TRUE(core::password_hash_needs_renewal("plain text", cheap));
}

// A hash whose caller names no cost is made at the interactive level unless the process chose
// another; the choice holds for the process until it chooses again.
TEST(PasswordHash, TheDefaultCostIsInteractiveUntilTheProcessChoosesAnother) {
    const std::string interactive = core::hash_password(u"a");
    EXPECT_FALSE(core::password_hash_needs_renewal(interactive, PasswordHashCost::interactive())) << interactive;
    core::use_password_hash_cost(cheap);
    const std::string chosen = core::hash_password(u"a");
    // The default goes back before the checks, which shows that the hash made meanwhile keeps its
    // own cost and verifies under another default.
    core::use_password_hash_cost(PasswordHashCost::interactive());
    EXPECT_FALSE(core::password_hash_needs_renewal(chosen, cheap)) << chosen;
    EXPECT_TRUE(core::verify_password(chosen, u"a"));
    EXPECT_FALSE(core::password_hash_needs_renewal(core::hash_password(u"a"), PasswordHashCost::interactive()));
}

TEST(PasswordHash, ConstantTimeEqualCompares) {
    EXPECT_TRUE(core::constant_time_equal("", ""));
    EXPECT_TRUE(core::constant_time_equal("abc", "abc"));
    EXPECT_FALSE(core::constant_time_equal("abc", "abd"));
    // Different lengths compare as unequal, even when one text begins with the other.
    EXPECT_FALSE(core::constant_time_equal("abc", "ab"));
}

}  // namespace

// core::Locale: names, number and date conventions, day and month names, and ordering by collator.
#include "platform/core/locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "support/watched_threads.h"

namespace {

using core::Locale;
using core::wstring;

// Checks that a Locale found by name gives its conventions, day and month names and text order,
// and that two helper parsers turn format texts into patterns and grouping bytes. The tests treat
// a Locale as a value: copies are used from several threads, and replacing conventions yields
// another Locale while the first stays as it was. The process-wide default is the one state shared
// between tests, so the test that changes it also restores it. Expected texts are written out for
// a few locales, while date formats of named locales are only required to be non-empty.
TEST(LocaleTest, ConventionsByName) {
    struct Case {
        const char* name;
        char16_t decimal;
        const char16_t* monday;
        const char16_t* january;
        const char16_t* trueName;
    } cases[] = {
        {"ru_RU", u',', u"понедельник", u"январь", u"Да"},
        {"en_US", u'.', u"Monday", u"January", u"Yes"},
        {"de_DE", u',', u"Montag", u"Januar", u"Yes"},
    };
    for (const Case& c : cases) {
        Locale locale(c.name);
        EXPECT_EQ(locale.name(), c.name);
        EXPECT_EQ(locale.numericPunct().decimalSeparator, c.decimal) << c.name;
        EXPECT_EQ(locale.dayName(1), c.monday) << c.name;
        EXPECT_EQ(locale.monthName(1), c.january) << c.name;
        EXPECT_EQ(locale.numericPunct().trueName, c.trueName) << c.name;
        EXPECT_FALSE(locale.datePunct().dateFormat.empty());
        EXPECT_FALSE(locale.datePunct().timeFormat.empty());
    }
}

TEST(LocaleTest, RussianWeek) {
    Locale ru("ru_RU");
    const char16_t* days[] = {u"понедельник", u"вторник", u"среда", u"четверг", u"пятница", u"суббота", u"воскресенье"};
    // Days count from 1 for Monday while the array counts from 0, hence day - 1. Numbers outside
    // the range give an empty name instead of an error.
    for (int day = 1; day <= 7; ++day) EXPECT_EQ(ru.dayName(day), days[day - 1]) << day;
    EXPECT_EQ(ru.dayName(0), u"");
    EXPECT_EQ(ru.dayName(8), u"");
    EXPECT_EQ(ru.monthName(13), u"");
    EXPECT_EQ(ru.numericPunct().grouping, "3;0");
}

// A locale's conventions and names are read when first asked for: threads that ask for them at
// once, each through its own copy of one new locale, all get the whole of them.
TEST(LocaleTest, ConventionsAndOrderAskedForByThreadsAtOnce) {
    // The starting values differ from the expected ones (0 against a comma, 0 against -1, 1
    // against 0), so a field that no thread filled in fails the checks.
    struct Seen {
        wstring description, dateFormat, monday, march;
        char16_t decimal = 0;
        int umlautOrder = 0, caseOrder = 1;
    };
    const Locale shared("de_AT");
    // The gate holds back the threads already started until set_value, so that their first
    // requests fall as close together as possible.
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    // Declared after the shared locale and so destroyed before it: a future from std::async waits
    // for its thread in its destructor, which keeps the locale captured by reference alive while a
    // reader still runs.
    std::vector<std::future<Seen>> readers;
    for (int i = 0; i < 8; ++i)
        readers.push_back(std::async(std::launch::async, [start, shared, i] {
            start.wait();
            const Locale locale = shared;
            Seen seen;
            // Each thread asks in another order, so that every part has a thread asking for it first.
            if (i % 2 == 0) seen.dateFormat = locale.datePunct().dateFormat;
            // Threads 0, 1, 4 and 5 compare with letter case first, the other four without it, so
            // both kinds of comparison have threads that begin with them.
            if (i % 4 < 2) seen.umlautOrder = locale.collate(u"Mädchen", u"Mazurka", false);
            seen.caseOrder = locale.collate(u"straße", u"STRAßE", true);
            if (i % 4 >= 2) seen.umlautOrder = locale.collate(u"Mädchen", u"Mazurka", false);
            seen.decimal = locale.numericPunct().decimalSeparator;
            seen.monday = locale.dayName(1);
            seen.march = locale.monthName(3);
            seen.description = locale.description();
            if (i % 2 != 0) seen.dateFormat = locale.datePunct().dateFormat;
            return seen;
        }));
    go.set_value();
    for (auto& reader : readers) {
        // get() would block without limit on a stuck reader, so the watched wait comes first and
        // names the failure.
        ASSERT_TRUE(test_support::wait_while_progressing(reader, std::chrono::seconds(60))) << "a reader hangs";
        const Seen seen = reader.get();
        EXPECT_EQ(seen.decimal, u',');
        EXPECT_EQ(seen.monday, u"Montag");
        EXPECT_EQ(seen.march, u"März");
        EXPECT_EQ(seen.description, u"German (Austria)");
        EXPECT_FALSE(seen.dateFormat.empty());
        EXPECT_EQ(seen.umlautOrder, -1) << "ä sorts with a, before z";
        EXPECT_EQ(seen.caseOrder, 0) << "letter case ignored";
    }
}

TEST(LocaleTest, NamesIgnoreLetterCase) {
    // A hyphen is accepted in place of the underscore, and name() returns the one normal spelling,
    // which makes the differently written locales equal.
    for (const char* name : {"RU_ru", "ru_ru", "Ru-Ru"}) {
        EXPECT_EQ(Locale(name).name(), "ru_RU") << name;
        EXPECT_EQ(Locale(name), Locale("ru_RU"));
    }
    EXPECT_EQ(Locale("EN").name(), "en");
}

TEST(LocaleTest, UnknownNamesRaiseLocaleException) {
    // Besides an unknown code, these are an empty name, a third part, an encoding suffix, and a
    // valid name followed by bytes outside ASCII.
    for (const char* name : {"xx_YY", "", "ru_RU_extra", "ru_RU.UTF-8", "en_US\xd0\x96"}) {
        EXPECT_THROW(Locale{name}, core::LocaleException) << name;
    }
    try {
        Locale("zz_ZZ");
    } catch (const core::LocaleException& e) {
        EXPECT_EQ(e.localeName(), u"zz_ZZ");
        EXPECT_EQ(e.clone()->text(), e.text());
        core::ListOutStream out;
        e.serialize(out);
        core::ListInStream in(out.text());
        // Starts with an empty name, so the name and text checked below can only come from the
        // serialized form.
        core::LocaleException read{core::wstring()};
        read.deserialize(in);
        EXPECT_EQ(read.localeName(), u"zz_ZZ");
        EXPECT_EQ(read.text(), e.text());
    }
}

TEST(LocaleTest, DescriptionAndGlobal) {
    EXPECT_EQ(Locale("en_US").description(), u"English (United States)");
    // The global locale belongs to the whole process. It is kept here and put back below, or later
    // tests that use a default-constructed Locale would get Russian.
    Locale before = Locale::global();
    Locale::setGlobal(Locale("ru_RU"));
    EXPECT_EQ(Locale().name(), "ru_RU");
    Locale::setGlobal(before);
    EXPECT_FALSE(Locale::system().name().empty());
}

TEST(LocaleTest, CollationOrdersByTheLocale) {
    Locale ru("ru_RU");
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool ignoreCase;
        int sign;
    } cases[] = {
        {u"абв", u"АБВ", true, 0},      {u"абв", u"АБВ", false, -1}, {u"ёж", u"жук", true, -1},
        {u"Яблоко", u"арбуз", true, 1}, {u"b", u"B", true, 0},       {u"a", u"b", false, -1},
        {u"", u"a", true, -1},
    };
    for (const Case& c : cases) {
        int result = ru.collate(c.a, c.b, c.ignoreCase);
        // Only the sign of a comparison has meaning, so both results are reduced to -1, 0 or 1: a
        // result of 5 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << core::to_utf8(c.a) << " / " << core::to_utf8(c.b);
        // Sort keys are compared as plain bytes, and must agree with collate when both are made
        // with the same ignoreCase.
        std::string ka = ru.sortKey(c.a, c.ignoreCase), kb = ru.sortKey(c.b, c.ignoreCase);
        int keyOrder = ka.compare(kb);
        EXPECT_EQ((keyOrder > 0) - (keyOrder < 0), c.sign) << "sort keys order as collate";
    }
    std::vector<wstring> words = {u"яма", u"Ёлка", u"арбуз", u"Банан", u"ель"};
    std::sort(words.begin(), words.end(),
              [&](const wstring& a, const wstring& b) { return ru.collate(a, b, true) < 0; });
    // "Ё" sorts with "Е": "Ёлка" goes before "ель" because "к" comes before "ь".
    EXPECT_EQ(words, (std::vector<wstring>{u"арбуз", u"Банан", u"Ёлка", u"ель", u"яма"}));
}

TEST(LocaleTest, ReplacedConventions) {
    Locale ru("ru_RU");
    core::NumericPunct numbers = ru.numericPunct();
    numbers.decimalSeparator = u'.';
    numbers.trueName = u"Истина";
    // Each call returns a new Locale, and the second must carry over the numbers replaced by the
    // first. The name and the day names stay those of ru_RU.
    Locale own = ru.withNumericPunct(numbers).withDatePunct({u"dd.MM.yyyy", u"HH:mm"});
    EXPECT_EQ(own.name(), "ru_RU");
    EXPECT_EQ(own.numericPunct().decimalSeparator, u'.');
    EXPECT_EQ(own.numericPunct().trueName, u"Истина");
    EXPECT_EQ(own.datePunct().dateFormat, u"dd.MM.yyyy");
    EXPECT_EQ(own.dayName(1), u"понедельник");
    EXPECT_EQ(ru.numericPunct().decimalSeparator, u',') << "the original keeps its conventions";
    // Conventions take part in equality, so the same name is not enough. Putting a locale's own
    // conventions back gives an equal one.
    EXPECT_FALSE(own == ru);
    EXPECT_TRUE(ru.withNumericPunct(ru.numericPunct()) == ru);
}

TEST(LocaleTest, DateFormatPatterns) {
    // An accepted pattern comes back unchanged, quoted text included. A stray percent sign, an
    // unclosed quote or an empty text gives an empty pattern.
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
    } cases[] = {{u"dd.MM.yyyy", u"dd.MM.yyyy"},
                 {u"H:mm:ss", u"H:mm:ss"},
                 {u"d 'de' MMMM", u"d 'de' MMMM"},
                 {u"dd%MM", u""},
                 {u"'open", u""},
                 {u"", u""}};
    for (const Case& c : cases) EXPECT_EQ(core::parse_date_format_pattern(c.text), c.pattern) << core::to_utf8(c.text);
}

TEST(LocaleTest, DigitGroupingText) {
    // Each number becomes one byte of that value, in the form std::numpunct uses. A closing 0 adds
    // no byte and lets the last group repeat, so "3;0" writes 1234567 as 1 234 567. Without it
    // CHAR_MAX is added to stop the grouping after the first three digits, giving 1234 567.
    // Malformed text gives no grouping.
    struct Case {
        const char* text;
        std::string grouping;
    } cases[] = {{"3;0", "\3"}, {"3;2;0", "\3\2"}, {"3", std::string("\3") + char(CHAR_MAX)}, {"0", ""}, {"x", ""},
                 {"3;;0", ""},  {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(core::parse_numeric_digit_grouping(c.text), c.grouping) << c.text;
}

}  // namespace

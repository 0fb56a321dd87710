// core::Locale: locale data read once per name from ICU and shared by every copy of the locale.
#include "platform/core/locale.h"

#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/decimfmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uloc.h>

#include <cassert>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/core/case_fold.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"

namespace core {

// The base is initialised before the member, so the message is built from localeName while it
// still holds its text; only then is it moved away.
LocaleException::LocaleException(wstring localeName)
    : Exception(kind_id, u"unknown locale: " + localeName), localeName_(std::move(localeName)) {}

void LocaleException::serialize(ListOutStream& out) const {
    out.putBeginOfList();
    Exception::serialize(out);
    out.put(localeName_);
    out.putEndOfList();
}

// Reads in the order serialize writes: the base's block, then the name. getEndOfList passes over
// items that a later form may have added behind them.
void LocaleException::deserialize(ListInStream& in) {
    in.getBeginOfList();
    Exception::deserialize(in);
    localeName_ = in.getString();
    in.getEndOfList();
}

// A locale is named only when ICU lists data of that name, and what ICU keeps of it (the English
// name, the number and date conventions and names, the collators) is read the first time something
// asks for it: a process that only needs the locale's name (an infobase's parameters, a read) then
// pays for none of ICU's formats and collation data, which were most of a tenth of what a short
// `ibtool` run spent. ICU makes a collator for every name it lists (a locale without rules of its
// own sorts by the root rules); should it fail, the first comparison raises the locale's error.
struct Locale::Data {
    std::string name;
    bool russian = false;

    // Each once_flag guards the fields declared under it, which may be read only after the
    // matching call_once (described, with_numbers, with_dates, with_collators). They are mutable
    // because every Locale holds its Data as const, yet the first reader fills it.
    mutable std::once_flag describedOnce;
    mutable wstring description;

    mutable std::once_flag numbersOnce;
    mutable NumericPunct numeric;

    mutable std::once_flag datesOnce;
    mutable DatePunct date;
    // Index 0 is Monday in both day arrays, and January in months.
    mutable wstring days[7];
    mutable wstring shortDays[7];
    mutable wstring months[12];

    mutable std::once_flag collatorsOnce;
    mutable std::unique_ptr<icu::Collator> exact;
    mutable std::unique_ptr<icu::Collator> noCase;
};

namespace {

using Data = Locale::Data;

wstring wide(const icu::UnicodeString& text) {
    return wstring(reinterpret_cast<const char16_t*>(text.getBuffer()), static_cast<size_t>(text.length()));
}

// Makes a read-only alias, not a copy: the characters behind `text` must outlive the result. The
// false says that the text need not end in a zero.
icu::UnicodeString unicode(wstring_view text) {
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
}

// Folds only A-Z and turns hyphens into underscores, so "ru-RU" and "ru_RU" both become "ru_ru".
// Other bytes pass unchanged, whatever the C locale says.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '-') c = '_';
    }
    return out;
}

// The name as ICU lists it, or empty when ICU has no data of that name.
std::string known_name(std::string_view requested) {
    std::string wanted = ascii_lower(requested);
    if (wanted.empty()) return {};
    // ICU's list of names, read as names: its list of Locale objects would make one of each of
    // the hundreds of locales first, which was a sixth of what a short process spent.
    const int32_t count = uloc_countAvailable();
    for (int32_t i = 0; i < count; ++i) {
        const char* name = uloc_getAvailable(i);
        // Both sides are folded for the comparison, but ICU's own spelling is returned: "EN-us"
        // gives "en_US". find_data relies on this to have one cache key per locale.
        if (name != nullptr && ascii_lower(name) == wanted) return name;
    }
    return {};
}

void fill_numbers(const Data& data, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(locale, status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString decimal = symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
        icu::UnicodeString group = symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
        // The fields hold a single UTF-16 unit, so a longer symbol is passed over and the default
        // of NumericPunct stays.
        if (decimal.length() == 1) data.numeric.decimalSeparator = decimal.charAt(0);
        if (group.length() == 1) data.numeric.groupSeparator = group.charAt(0);
    }
    // ICU calls do nothing when handed a status that already reports failure, so it is reset
    // before the next independent step.
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale, status));
    if (auto* decimalFormat = dynamic_cast<icu::DecimalFormat*>(format.get())) {
        int32_t primary = decimalFormat->getGroupingSize();
        int32_t secondary = decimalFormat->getSecondaryGroupingSize();
        // Builds the text form that parse_numeric_digit_grouping reads. Sizes 3 and 2 give
        // "3;2;0", a lone 3 gives "3;0"; the final 0 makes the last size repeat. A primary size of
        // zero or less is replaced by 3.
        std::string grouping = std::to_string(primary > 0 ? primary : 3);
        if (secondary > 0 && secondary != primary) grouping += ";" + std::to_string(secondary);
        data.numeric.grouping = grouping + ";0";
    }
}

void fill_dates(const Data& data, const icu::Locale& locale) {
    using Symbols = icu::DateFormatSymbols;
    UErrorCode status = U_ZERO_ERROR;
    Symbols symbols(locale, status);
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        // ICU's array has eight entries with index 0 unused, hence the count >= 8 tests. With day
        // % 7 + 1, day 1 reads index 2 (Monday) and day 7 reads index 1 (Sunday).
        const icu::UnicodeString* days = symbols.getWeekdays(count, Symbols::STANDALONE, Symbols::WIDE);
        // ICU counts from index 1 = Sunday; the platform's week starts on Monday.
        for (int day = 1; day <= 7 && count >= 8; ++day) data.days[day - 1] = wide(days[day % 7 + 1]);
        days = symbols.getWeekdays(count, Symbols::STANDALONE, Symbols::ABBREVIATED);
        for (int day = 1; day <= 7 && count >= 8; ++day) data.shortDays[day - 1] = wide(days[day % 7 + 1]);
        const icu::UnicodeString* months = symbols.getMonths(count, Symbols::STANDALONE, Symbols::WIDE);
        // Some calendars have a thirteenth month; the bound of 12 keeps the writes inside the
        // array.
        for (int month = 0; month < 12 && month < count; ++month) data.months[month] = wide(months[month]);
    }
    // Takes ownership of the format it is given. A null pointer, or a format that is not a
    // SimpleDateFormat, gives an empty pattern instead of an error.
    auto pattern = [&](icu::DateFormat* format) {
        std::unique_ptr<icu::DateFormat> owned(format);
        icu::UnicodeString text;
        if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(owned.get())) simple->toPattern(text);
        return wide(text);
    };
    data.date.dateFormat = pattern(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    data.date.timeFormat = pattern(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
}

void fill_collators(const Data& data, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    data.exact.reset(icu::Collator::createInstance(locale, status));
    // Raised from inside call_once, this leaves the flag unset, so the next comparison tries again
    // and raises again if ICU still fails.
    if (U_FAILURE(status) || !data.exact) throw LocaleException(ascii_to_wide(data.name));
    // The strength is changed on a clone, so that `exact` goes on telling upper from lower case.
    data.noCase.reset(data.exact->clone());
    // Secondary strength ignores letter case (a tertiary difference) but keeps accents.
    data.noCase->setStrength(icu::Collator::SECONDARY);
}

std::shared_ptr<const Locale::Data> load(const std::string& name) {
    auto data = std::make_shared<Locale::Data>();
    data->name = name;
    icu::Locale locale(name.c_str());
    // getLanguage gives a char pointer; comparing it with a string_view compares the characters,
    // not the addresses.
    data->russian = locale.getLanguage() == std::string_view("ru");
    return data;
}

const Data& described(const Data& data) {
    std::call_once(data.describedOnce, [&] {
        icu::UnicodeString description;
        icu::Locale(data.name.c_str()).getDisplayName(icu::Locale::getEnglish(), description);
        data.description = wide(description);
    });
    return data;
}

// Threads that arrive while the first one is filling the fields wait in call_once, so afterwards
// the fields are read without a lock. The other with_ functions and described work the same way.
const Data& with_numbers(const Data& data) {
    std::call_once(data.numbersOnce, [&] {
        data.numeric.falseName = data.russian ? u"Нет" : u"No";
        data.numeric.trueName = data.russian ? u"Да" : u"Yes";
        fill_numbers(data, icu::Locale(data.name.c_str()));
    });
    return data;
}

const Data& with_collators(const Data& data) {
    std::call_once(data.collatorsOnce, [&] { fill_collators(data, icu::Locale(data.name.c_str())); });
    return data;
}

const Data& with_dates(const Data& data) {
    std::call_once(data.datesOnce, [&] { fill_dates(data, icu::Locale(data.name.c_str())); });
    return data;
}

// Gives the one shared Data of a locale. The name is looked up before the lock is taken, since
// that search touches no shared state, and different spellings of a name end in the same cache
// entry.
std::shared_ptr<const Locale::Data> find_data(std::string_view requested) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Locale::Data>> cache;
    std::string name = known_name(requested);
    if (name.empty()) {
        std::string text(requested);
        wstring shown;
        for (unsigned char c : text) shown += c < 0x80 ? char16_t(c) : u'?';
        throw LocaleException(shown);
    }
    std::lock_guard guard(mutex);
    // If load raises, the slot stays behind as null and the next request for that name fills it.
    auto& slot = cache[name];
    if (!slot) slot = load(name);
    return slot;
}

// The first variable that is set and not empty decides alone: if it holds C, POSIX or a name ICU
// does not list, the later ones are not tried and the result is en_US. The encoding and modifier
// are cut off, so "ru_RU.UTF-8" gives "ru_RU".
std::string environment_locale_name() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == 0) continue;
        std::string name = value;
        name = name.substr(0, name.find_first_of(".@"));
        if (name == "C" || name == "POSIX") break;
        if (!known_name(name).empty()) return name;
        break;
    }
    return "en_US";
}

std::mutex global_mutex;
// Returns a reference to the shared pointer itself, so callers hold global_mutex for as long as
// they use it.
std::shared_ptr<const Locale::Data>& global_data() {
    static std::shared_ptr<const Locale::Data> data;
    return data;
}

}  // namespace

// Turns the text into a string whose bytes are the group sizes: "3;2;0" gives the bytes 3 and 2,
// the last one repeating, while "3" gives 3 and CHAR_MAX, so one group is split off and the rest
// stays whole. Malformed text gives an empty string, and so does a lone "0".
std::string parse_numeric_digit_grouping(std::string_view text) {
    std::string grouping;
    size_t start = 0;
    // With <= a trailing semicolon still yields one more, empty part, which is then refused: for
    // "3;" the second round starts at 2, the size of the text.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view part = text.substr(start, end - start);
        // Two digits at most keep a size to 99, below CHAR_MAX, so it fits a char and cannot be
        // taken for the end mark.
        if (part.empty() || part.size() > 2) return {};
        int size = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return {};
            size = size * 10 + (c - '0');
        }
        bool last = end == text.size();
        if (size == 0) return last ? grouping : std::string();  // a final 0 repeats the last size
        grouping += static_cast<char>(size);
        if (last) {
            // Without the final 0 the last group does not repeat.
            grouping += static_cast<char>(CHAR_MAX);
            return grouping;
        }
        start = end + 1;
    }
    return grouping;
}

// Checks a pattern and gives it back unchanged, or empty when it is refused. Inside single quotes
// any character passes: "d 'de' M" is accepted, "d de M" is not, because of the e. A doubled quote
// switches the state twice and so has no effect on the check.
wstring parse_date_format_pattern(wstring_view text) {
    static constexpr wstring_view letters = u"dMyHhmsaS";
    static constexpr wstring_view separators = u" .,:/-";
    bool quoted = false;
    for (char16_t c : text) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || letters.find(c) != wstring_view::npos || separators.find(c) != wstring_view::npos) continue;
        return {};
    }
    if (quoted) return {};
    return wstring(text);
}

// Takes only the data of the global locale; a default-made Locale starts without punctuation of
// its own.
Locale::Locale() : data_(global().data_) {}

Locale::Locale(std::string_view name) : data_(find_data(name)) {}

Locale Locale::system() { return Locale(environment_locale_name()); }

// The lock is released while system() reads the environment and searches ICU's names. Another
// thread may set the global locale meanwhile, so it is tested again under the second lock, and a
// value already there wins over the fallback.
Locale Locale::global() {
    {
        std::lock_guard guard(global_mutex);
        if (global_data()) return Locale(global_data());
    }
    Locale fallback = system();
    std::lock_guard guard(global_mutex);
    if (!global_data()) global_data() = fallback.data_;
    return Locale(global_data());
}

void Locale::setGlobal(const Locale& locale) {
    std::lock_guard guard(global_mutex);
    // Only the shared data is stored; punctuation given by withNumericPunct or withDatePunct does
    // not travel with it.
    global_data() = locale.data_;
}

const std::string& Locale::name() const { return data_->name; }
const wstring& Locale::description() const { return described(*data_).description; }
// Punctuation set on this copy wins, and then ICU's number data is not loaded at all. The
// reference points into that object or into the shared data, so it should not be kept beyond the
// locale.
const NumericPunct& Locale::numericPunct() const { return numeric_ ? *numeric_ : with_numbers(*data_).numeric; }
const DatePunct& Locale::datePunct() const { return date_ ? *date_ : with_dates(*data_).date; }

// The copy shares the Data, so names and collators are not loaded again and other holders of the
// locale see no change.
Locale Locale::withNumericPunct(const NumericPunct& punct) const {
    Locale copy = *this;
    copy.numeric_ = std::make_shared<const NumericPunct>(punct);
    return copy;
}

Locale Locale::withDatePunct(const DatePunct& punct) const {
    Locale copy = *this;
    copy.date_ = std::make_shared<const DatePunct>(punct);
    return copy;
}

// Compares the punctuation in effect, wherever it comes from. Names are compared first, so locales
// of different names do not make ICU load anything; equal names may load number and date data.
bool operator==(const Locale& a, const Locale& b) {
    return a.name() == b.name() && a.numericPunct() == b.numericPunct() && a.datePunct() == b.datePunct();
}

// Days run from 1 = Monday to 7 = Sunday; any other number gives an empty string without loading
// the date data.
wstring Locale::dayName(int day) const { return day >= 1 && day <= 7 ? with_dates(*data_).days[day - 1] : wstring(); }

wstring Locale::shortDayName(int day) const {
    return day >= 1 && day <= 7 ? with_dates(*data_).shortDays[day - 1] : wstring();
}

wstring Locale::monthName(int month) const {
    return month >= 1 && month <= 12 ? with_dates(*data_).months[month - 1] : wstring();
}

int Locale::collate(wstring_view a, wstring_view b, bool ignoreCase) const {
    const Data& data = with_collators(*data_);
    const icu::Collator& collator = ignoreCase ? *data.noCase : *data.exact;
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result =
        collator.compare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                         reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()), status);
    // A failed comparison falls back to the comparisons that need no locale, whereas a collator
    // that cannot be created raises LocaleException from with_collators above.
    if (U_FAILURE(status)) return ignoreCase ? compare_nocase(a, b) : compare(a, b);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

// Comparing two keys byte by byte gives the order collate gives, provided both come from the same
// locale and the same ignoreCase.
std::string Locale::sortKey(wstring_view text, bool ignoreCase) const {
    const Data& data = with_collators(*data_);
    const icu::Collator& collator = ignoreCase ? *data.noCase : *data.exact;
    icu::UnicodeString source = unicode(text);
    std::string key(64, '\0');
    for (;;) {
        int32_t needed =
            collator.getSortKey(source, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        // ICU reports a failure as length 0, which becomes an empty key.
        if (needed <= 0) return {};
        if (static_cast<size_t>(needed) <= key.size()) {
            key.resize(static_cast<size_t>(needed) - 1);  // without the terminating zero
            return key;
        }
        // getSortKey returns the length it needs even when the buffer is too small, so a key of
        // 100 bytes fails the first round with 64 and fits the second.
        key.assign(static_cast<size_t>(needed), '\0');
    }
}

}  // namespace core

// SQLite functions of translated statements (see sql_functions.h). A function that meets a value it
// cannot take reports an SQLite error with a message of its own, so the statement fails clearly
// instead of producing a wrong value.
#include "platform/engine/sql_functions.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/utf8.h>

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/sql_error.h"
#include "platform/engine/sql_types.h"
#include "platform/engine/sql_value_codec.h"
#include "platform/engine/text_compare.h"

namespace lodrix {

namespace {

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

// Runs a function body, turning its exceptions into SQLite errors.
template <typename Body>
void guarded_call(sqlite3_context* ctx, Body body) {
    try {
        body();
    } catch (const core::Exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    }
    return false;
}

SqlDecimal num(sqlite3_value* v) {
    auto d = numeric_from_sqlite(v);
    assert(d);
    return *d;
}

int64_t int64Arg(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_value_int64(v);
    SqlDecimal d = num(v);
    if (!d.fitsInt64()) throw SqlDecimalError("number too large for an integer argument");
    return d.toInt64();
}

std::string textArg(sqlite3_value* v) {
    auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return std::string(p ? p : "", size_t(sqlite3_value_bytes(v)));
}

std::string blobArg(sqlite3_value* v) {
    auto p = static_cast<const char*>(sqlite3_value_blob(v));
    return std::string(p ? p : "", size_t(sqlite3_value_bytes(v)));
}

// ---- numbers ----

SqlDecimal opAdd(const SqlDecimal& a, const SqlDecimal& b) { return a + b; }
SqlDecimal opSub(const SqlDecimal& a, const SqlDecimal& b) { return a - b; }
SqlDecimal opMul(const SqlDecimal& a, const SqlDecimal& b) { return a * b; }
SqlDecimal opDiv(const SqlDecimal& a, const SqlDecimal& b) { return a / b; }
using NumericOp = SqlDecimal (*)(const SqlDecimal&, const SqlDecimal&);

NumericOp operatorOf(char op) {
    switch (op) {
        case '+': return opAdd;
        case '-': return opSub;
        case '*': return opMul;
        case '/': return opDiv;
        default: return nullptr;
    }
}

// Terms combined from the left: f(a, b, c) is f(f(a, b), c) step by step, each step rounded and
// checked as a call of two terms is, so that a chain of operators is written as one call. A step
// meets NULL as the call of two would: the rest is NULL, and the steps before it have been
// computed (and may have failed). `program` names the steps: an operator takes the next term,
// "(p,s)" fits the value so far to NUMERIC(p, s) as lx_cast_numeric does.
struct ArithStep {
    NumericOp op = nullptr;  // else a cast
    int precision = 0;
    int scale = 0;
};

// The steps of a program, or nothing when it is not one.
std::optional<std::vector<ArithStep>> arith_program(std::string_view program) {
    std::vector<ArithStep> steps;
    for (size_t i = 0; i < program.size();) {
        ArithStep step;
        if (program[i] != '(') {
            step.op = operatorOf(program[i++]);
            if (!step.op) return std::nullopt;
        } else {
            const size_t end = program.find(')', i);
            int* field = &step.precision;
            for (size_t k = i + 1; k < end && end != std::string_view::npos; ++k) {
                const char c = program[k];
                if (c == ',' && field == &step.precision) {
                    field = &step.scale;
                } else if (c >= '0' && c <= '9' && *field < 1000) {
                    *field = *field * 10 + (c - '0');
                } else {
                    return std::nullopt;
                }
            }
            if (end == std::string_view::npos || field != &step.scale) return std::nullopt;
            i = end + 1;
        }
        steps.push_back(step);
    }
    return steps;
}

void foldTerms(sqlite3_context* ctx, sqlite3_value** terms, const std::vector<ArithStep>& steps) {
    guarded_call(ctx, [&] {
        if (sqlite3_value_type(terms[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
        SqlDecimal total = num(terms[0]);
        int next = 1;
        for (const ArithStep& step : steps) {
            if (!step.op) {
                total = total.fitted(step.precision, step.scale);
                continue;
            }
            if (sqlite3_value_type(terms[next]) == SQLITE_NULL) return sqlite3_result_null(ctx);
            total = step.op(total, num(terms[next++]));
        }
        numeric_to_sqlite(ctx, total);
    });
}

// lx_add, lx_sub, lx_mul, lx_div: one operator over two terms or more.
template <NumericOp Op>
void chainedNumeric(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 2) return sqlite3_result_error(ctx, "an arithmetic function takes two terms or more", -1);
    foldTerms(ctx, argv, std::vector<ArithStep>(size_t(argc - 1), ArithStep{Op}));
}

// A chain of mixed operators and casts as one call: lx_arith('+-*(20,10)', a, b, c, d) is
// CAST(((a + b) - c) * d AS NUMERIC(20, 10)).
void fnArith(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto steps = argc >= 3 ? arith_program(textArg(argv[0])) : std::nullopt;
    int operators = 0;
    if (steps) {
        for (const ArithStep& step : *steps) operators += step.op ? 1 : 0;
    }
    if (!steps || operators != argc - 2) {
        return sqlite3_result_error(ctx, "lx_arith takes its steps and one term more than its operators", -1);
    }
    foldTerms(ctx, argv + 1, *steps);
}

void fnNum(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    guarded_call(ctx, [&] { numeric_to_sqlite(ctx, num(argv[0])); });
}
void fnInt(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    guarded_call(ctx, [&] { sqlite3_result_int64(ctx, int64Arg(argv[0])); });
}
void fnNeg(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    guarded_call(ctx, [&] { numeric_to_sqlite(ctx, -num(argv[0])); });
}
void fnFloor(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    guarded_call(ctx, [&] { numeric_to_sqlite(ctx, num(argv[0]).floor()); });
}
void fnCastNumeric(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    (void)argc;
    guarded_call(ctx, [&] {
        int p = sqlite3_value_int(argv[1]), s = sqlite3_value_int(argv[2]);
        std::optional<SqlDecimal> d;
        if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
            std::string t = textArg(argv[0]);
            size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
            d = b == std::string::npos ? std::nullopt : SqlDecimal::parse(t.substr(b, e - b + 1));
            if (!d) throw SqlDecimalError("the text '" + t + "' is not a number");
        } else {
            d = num(argv[0]);
        }
        numeric_to_sqlite(ctx, d->fitted(p, s));
    });
}

// SUM and AVG keep an exact running total; NULLs are skipped, and no value at all gives NULL.
// While every value read fits it, the total is one word of units at the largest scale read so far
// (the texts of amounts read straight into it); the first value that does not fit, or a total that
// would overflow, moves it to the exact wide form for the rest of the group. Both give the same
// value, so the same text.
struct Accumulator {
    int64_t units = 0;  // the total while narrow: units x 10^-scale
    int scale = 0;
    bool wide = false;  // the total is in `sum`
    SqlDecimal sum;
    int64_t count = 0;
    bool failed = false;

    SqlDecimal total() const { return wide ? sum : SqlDecimal(core::Numeric::fromScaled(units, scale)); }
};

// Adds units x 10^-scale to the narrow total; false (the total unchanged) when the sum or either
// operand brought to the common scale does not fit 64 bits.
bool addNarrow(Accumulator& acc, int64_t units, int scale) {
    static constexpr int64_t kPowers[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000,
                                          10000000000000000,
                                          100000000000000000,
                                          1000000000000000000};
    int64_t total = acc.units;
    if (scale > acc.scale && __builtin_mul_overflow(total, kPowers[scale - acc.scale], &total)) return false;
    if (scale < acc.scale && __builtin_mul_overflow(units, kPowers[acc.scale - scale], &units)) return false;
    if (__builtin_add_overflow(total, units, &total)) return false;
    acc.units = total;
    if (scale > acc.scale) acc.scale = scale;
    return true;
}

// SQLite's aggregate memory is aligned to 8 bytes and zeroed on the first row; the accumulator
// is placed at an offset aligned for it behind a ready flag.
Accumulator* accumulator(sqlite3_context* ctx, bool create) {
    constexpr size_t kSize = sizeof(Accumulator) + alignof(Accumulator) + 1;
    auto* raw = static_cast<unsigned char*>(sqlite3_aggregate_context(ctx, create ? kSize : 0));
    if (!raw) return nullptr;
    auto at = reinterpret_cast<uintptr_t>(raw + 1);
    at = (at + alignof(Accumulator) - 1) & ~uintptr_t(alignof(Accumulator) - 1);
    auto* acc = reinterpret_cast<Accumulator*>(at);
    if (!raw[0]) {
        if (!create) return nullptr;
        new (acc) Accumulator();
        raw[0] = 1;
    }
    return acc;
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Accumulator* acc = accumulator(ctx, true);
    if (!acc) return sqlite3_result_error_nomem(ctx);
    const int type = sqlite3_value_type(argv[0]);
    if (acc->failed || type == SQLITE_NULL) return;
    try {
        if (!acc->wide) {
            int64_t units = 0;
            int scale = 0;
            bool read = false;
            if (type == SQLITE_TEXT) {
                auto p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
                read = p && sql_numeric_units(std::string_view(p, size_t(sqlite3_value_bytes(argv[0]))), units, scale);
            } else if (type == SQLITE_INTEGER) {
                units = sqlite3_value_int64(argv[0]);
                read = true;
            }
            if (read && addNarrow(*acc, units, scale)) {
                ++acc->count;
                return;
            }
            const SqlDecimal value = num(argv[0]);  // a value that is no number fails here
            acc->sum = acc->total() + value;
            acc->wide = true;
        } else {
            acc->sum = acc->sum + num(argv[0]);
        }
        ++acc->count;
    } catch (const core::Exception& e) {
        acc->failed = true;
        sqlite3_result_error(ctx, e.what(), -1);
    }
}
void sumFinal(sqlite3_context* ctx) {
    Accumulator* acc = accumulator(ctx, false);
    if (!acc || acc->count == 0) return sqlite3_result_null(ctx);
    if (acc->failed) return sqlite3_result_error(ctx, "numeric value out of range", -1);
    guarded_call(ctx, [&] { numeric_to_sqlite(ctx, acc->total()); });
}
void avgFinal(sqlite3_context* ctx) {
    Accumulator* acc = accumulator(ctx, false);
    if (!acc || acc->count == 0) return sqlite3_result_null(ctx);
    if (acc->failed) return sqlite3_result_error(ctx, "numeric value out of range", -1);
    guarded_call(ctx, [&] { numeric_to_sqlite(ctx, acc->total() / SqlDecimal::fromInt(acc->count)); });
}

// ---- bytes and text ----

// lx_group_key(text): a key that is equal for exactly the texts that compare equal without regard
// to case (the shared fold of each UTF-16 unit), so that GROUP BY sorts keys bytewise instead of
// calling a collation for every comparison.
//
// The key is a text of bytes (SQLite's sorter compares a first term of text bytewise on a short
// path of its own, a blob through its general record compare). Each folded unit is written in a
// code that keeps the order of the units' bytes taken low byte first (the order the groups of a
// GROUP BY without ORDER BY have always come in) and takes one byte for a printable ASCII unit, so
// the sorter's records stay small:
//   low byte 0x00-0x1F:                0x01, low, high
//   low byte 0x20-0x7F, high byte 0:   0x02 + 2 * (low - 0x20)
//   low byte 0x20-0x7F, high byte > 0: 0x03 + 2 * (low - 0x20), high
//   low byte 0x80-0xFF:                0xC2, low, high
// The codes are prefix-free and ordered as their units, so keys compare as the units did.
char* putGroupKeyUnit(char* out, char16_t unit) {
    const auto low = static_cast<unsigned char>(unit & 0xFF);
    const auto high = static_cast<unsigned char>(unit >> 8);
    if (low >= 0x20 && low <= 0x7F) {
        *out++ = static_cast<char>(0x02 + 2 * (low - 0x20) + (high != 0 ? 1 : 0));
        if (high != 0) *out++ = static_cast<char>(high);
        return out;
    }
    *out++ = static_cast<char>(low < 0x20 ? 0x01 : 0xC2);
    *out++ = static_cast<char>(low);
    *out++ = static_cast<char>(high);
    return out;
}

void fnGroupKey(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
    auto p = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
    const size_t n = size_t(sqlite3_value_bytes(argv[0]));
    // Some letters outside ASCII fold into it (KELVIN SIGN into "k"), so only an all-ASCII text is
    // folded directly.
    bool ascii = true;
    for (size_t i = 0; i < n && ascii; ++i) ascii = p[i] < 0x80;
    core::wstring folded;
    if (!ascii) {
        bool done = false;
        guarded_call(ctx, [&] {
            folded = fold_case(core::from_utf8(std::string_view(reinterpret_cast<const char*>(p), n)));
            done = true;
        });
        if (!done) return;
    }
    // A unit takes at most three bytes of key; a short text's key is made on the stack.
    const size_t units = ascii ? n : folded.size();
    char local[384];
    std::string large;
    char* key = local;
    if (units * 3 > sizeof local) {
        bool done = false;
        guarded_call(ctx, [&] {
            large.resize(units * 3);
            done = true;
        });
        if (!done) return;
        key = large.data();
    }
    char* end = key;
    if (ascii) {
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = p[i];
            end = putGroupKeyUnit(end, char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c));
        }
    } else {
        for (char16_t u : folded) end = putGroupKeyUnit(end, u);
    }
    // A key never meets a text of another form: every text argument becomes a key.
    sqlite3_result_text(ctx, key, int(end - key), SQLITE_TRANSIENT);
}

// Bytes of two or more terms joined.
void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    std::string r;
    for (int i = 0; i < argc; ++i) r += blobArg(argv[i]);
    sqlite3_result_blob(ctx, r.data(), int(r.size()), SQLITE_TRANSIENT);
}

// UTF-8 code points of a text.
std::u32string codePoints(const std::string& s) {
    std::u32string out;
    int32_t i = 0, n = int32_t(s.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, n, c);
        out.push_back(c < 0 ? 0xFFFD : char32_t(c));
    }
    return out;
}
std::string toUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        uint8_t buf[4];
        int32_t len = 0;
        UBool err = false;
        U8_APPEND(buf, len, 4, UChar32(c), err);
        if (err) continue;
        out.append(reinterpret_cast<char*>(buf), size_t(len));
    }
    return out;
}

// LIKE with % and _, the character sets [abc], [a-z] and [^…], and an optional escape character.
class LikeMatcher {
public:
    LikeMatcher(std::u32string pattern, char32_t escape, bool nocase)
        : p_(std::move(pattern)), esc_(escape), nocase_(nocase) {}

    bool match(const std::u32string& s) const { return at(s, 0, 0, 0); }

private:
    char32_t fold(char32_t c) const { return nocase_ ? char32_t(u_foldCase(UChar32(c), 0)) : c; }

    bool at(const std::u32string& s, size_t si, size_t pi, int depth) const {
        if (depth > 10000) throw SqlError(SqlError::Kind::Runtime, "LIKE pattern too complex");
        while (pi < p_.size()) {
            char32_t c = p_[pi];
            if (c == esc_ && esc_ != 0) {
                if (pi + 1 >= p_.size())
                    throw SqlError(SqlError::Kind::Runtime, "LIKE pattern ends with its escape character");
                if (si >= s.size() || fold(s[si]) != fold(p_[pi + 1])) return false;
                pi += 2;
                ++si;
                continue;
            }
            if (c == U'%') {
                while (pi < p_.size() && p_[pi] == U'%') ++pi;
                if (pi == p_.size()) return true;
                for (size_t k = si; k <= s.size(); ++k) {
                    if (at(s, k, pi, depth + 1)) return true;
                }
                return false;
            }
            if (si >= s.size()) return false;
            if (c == U'_') {
                ++pi;
                ++si;
                continue;
            }
            if (c == U'[') {
                size_t close = p_.find(U']', pi + 1);
                if (close != std::u32string::npos) {
                    if (!inSet(s[si], pi + 1, close)) return false;
                    pi = close + 1;
                    ++si;
                    continue;
                }
            }
            if (fold(c) != fold(s[si])) return false;
            ++pi;
            ++si;
        }
        return si == s.size();
    }

    bool inSet(char32_t ch, size_t from, size_t to) const {
        bool negate = from < to && p_[from] == U'^';
        if (negate) ++from;
        char32_t x = fold(ch);
        bool found = false;
        for (size_t i = from; i < to; ++i) {
            if (i + 2 < to && p_[i + 1] == U'-') {
                if (fold(p_[i]) <= x && x <= fold(p_[i + 2])) found = true;
                i += 2;
            } else if (fold(p_[i]) == x) {
                found = true;
            }
        }
        return found != negate;
    }

    std::u32string p_;
    char32_t esc_;
    bool nocase_;
};

void fnLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        return sqlite3_result_null(ctx);
    }
    guarded_call(ctx, [&] {
        char32_t esc = 0;
        if (sqlite3_value_type(argv[2]) != SQLITE_NULL) {
            std::u32string e = codePoints(textArg(argv[2]));
            if (e.size() != 1) {
                throw SqlError(SqlError::Kind::Runtime, "the ESCAPE of LIKE must be one character");
            }
            esc = e[0];
        }
        LikeMatcher m(codePoints(textArg(argv[1])), esc, sqlite3_value_int(argv[3]) != 0);
        sqlite3_result_int(ctx, m.match(codePoints(textArg(argv[0]))) ? 1 : 0);
    });
}

// ---- dates ----

int64_t ticksArg(sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_INTEGER) {
        throw SqlError(SqlError::Kind::Runtime, "a value that is not a date was used as DATETIME");
    }
    return sqlite3_value_int64(v);
}

// Day 0 (0001-01-01) was a Monday; weeks start on Monday, which is day 1.
int weekday(int64_t ticks) {
    int64_t days = ticks / ticks_per_day;
    return int(days % 7) + 1;
}

void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    guarded_call(ctx, [&] {
        std::string part = textArg(argv[0]);
        int64_t t = ticksArg(argv[1]);
        SqlDateParts p = date_parts(t);
        int64_t dayOfYear = days_from_civil(p.year, p.month, p.day) - days_from_civil(p.year, 1, 1) + 1;
        int64_t r;
        if (part == "YEAR") r = p.year;
        else if (part == "QUARTER") r = (p.month - 1) / 3 + 1;
        else if (part == "MONTH") r = p.month;
        else if (part == "DAYOFYEAR") r = dayOfYear;
        else if (part == "DAY") r = p.day;
        else if (part == "WEEK") {
            // Week 1 holds 1 January; a new week begins on every Monday.
            int jan1 = weekday(days_from_civil(p.year, 1, 1) * ticks_per_day);
            r = (dayOfYear - 1 + jan1 - 1) / 7 + 1;
        } else if (part == "WEEKDAY") r = weekday(t);
        else if (part == "HOUR") r = p.hour;
        else if (part == "MINUTE") r = p.minute;
        else if (part == "SECOND") r = p.second;
        else throw SqlError(SqlError::Kind::Runtime, "unknown date part " + part);
        sqlite3_result_int64(ctx, r);
    });
}

void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        return sqlite3_result_null(ctx);
    }
    guarded_call(ctx, [&] {
        std::string part = textArg(argv[0]);
        int64_t n = int64Arg(argv[1]);
        int64_t t = ticksArg(argv[2]);
        const int64_t kMax = 10000LL * 12;
        std::optional<int64_t> r;
        auto addTicks = [&](int64_t unit) -> std::optional<int64_t> {
            if (n > INT64_MAX / unit || n < INT64_MIN / unit) return std::nullopt;
            return t + n * unit;
        };
        if (part == "YEAR" || part == "QUARTER" || part == "MONTH") {
            int64_t months = part == "YEAR" ? 12 : part == "QUARTER" ? 3 : 1;
            if (n > kMax || n < -kMax) throw SqlError(SqlError::Kind::Runtime, "date out of range");
            SqlDateParts p = date_parts(t);
            int64_t m = int64_t(p.year) * 12 + (p.month - 1) + n * months;
            p.year = int(m / 12);
            p.month = int(m % 12) + 1;
            if (p.year >= 1 && p.year <= 9999) {
                // The day stays, or becomes the last day of a shorter month.
                while (!date_ticks(p) && p.day > 28) --p.day;
                r = date_ticks(p);
            }
        } else if (part == "WEEK") {
            r = addTicks(7 * ticks_per_day);
        } else if (part == "DAY") {
            r = addTicks(ticks_per_day);
        } else if (part == "HOUR") {
            r = addTicks(3600 * ticks_per_second);
        } else if (part == "MINUTE") {
            r = addTicks(60 * ticks_per_second);
        } else if (part == "SECOND") {
            r = addTicks(ticks_per_second);
        } else {
            throw SqlError(SqlError::Kind::Runtime, "unknown date part " + part);
        }
        const int64_t kEnd = days_from_civil(10000, 1, 1) * ticks_per_day;
        if (!r || *r < 0 || *r >= kEnd) throw SqlError(SqlError::Kind::Runtime, "date out of range");
        sqlite3_result_int64(ctx, *r);
    });
}

// ---- casts ----

void fnCastLogical(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL: return sqlite3_result_null(ctx);
        case SQLITE_INTEGER: return sqlite3_result_int(ctx, sqlite3_value_int64(argv[0]) != 0);
        case SQLITE_BLOB: {
            // A binary value is TRUE when any of its bytes is set.
            std::string b = blobArg(argv[0]);
            bool any = false;
            for (char c : b) any = any || c != 0;
            return sqlite3_result_int(ctx, any);
        }
        case SQLITE_TEXT:
            // A stored number is TRUE when it is not zero.
            if (auto d = sql_numeric_parse(textArg(argv[0]))) {
                return sqlite3_result_int(ctx, !d->isZero());
            }
            return sqlite3_result_error(ctx, "the text cannot be converted to LOGICAL", -1);
        default: return sqlite3_result_error(ctx, "the value cannot be converted to LOGICAL", -1);
    }
}

void fnCastDatetime(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL: return sqlite3_result_null(ctx);
        case SQLITE_INTEGER: return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        case SQLITE_TEXT: {
            std::string t = textArg(argv[0]);
            std::optional<int64_t> r;
            if (t.size() == 14 && t.find_first_not_of("0123456789") == std::string::npos) {
                SqlDateParts p;
                p.year = std::stoi(t.substr(0, 4));
                p.month = std::stoi(t.substr(4, 2));
                p.day = std::stoi(t.substr(6, 2));
                p.hour = std::stoi(t.substr(8, 2));
                p.minute = std::stoi(t.substr(10, 2));
                p.second = std::stoi(t.substr(12, 2));
                r = date_ticks(p);
            } else {
                r = parse_timestamp(t);
            }
            if (!r) return sqlite3_result_error(ctx, "the text is not a date", -1);
            return sqlite3_result_int64(ctx, *r);
        }
        default: return sqlite3_result_error(ctx, "the value cannot be converted to DATETIME", -1);
    }
}

void fnCastString(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    guarded_call(ctx, [&] {
        auto from = SqlTypeKind(sqlite3_value_int(argv[1]));
        int length = sqlite3_value_int(argv[2]);
        bool fixed = sqlite3_value_int(argv[3]) != 0;
        std::string text;
        switch (from) {
            case SqlTypeKind::Numeric: text = num(argv[0]).toString(); break;
            case SqlTypeKind::Logical: text.assign(1, sqlite3_value_int64(argv[0]) ? '1' : '0'); break;
            case SqlTypeKind::DateTime: {
                SqlDateParts p = date_parts(ticksArg(argv[0]));
                char buf[32];
                std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour, p.minute,
                              p.second);
                text = buf;
                break;
            }
            case SqlTypeKind::String:
            case SqlTypeKind::Unknown:
                if (sqlite3_value_type(argv[0]) == SQLITE_TEXT || sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
                    text = textArg(argv[0]);
                    break;
                }
                [[fallthrough]];
            default: throw SqlError(SqlError::Kind::Runtime, "the value cannot be converted to a string");
        }
        std::u32string cps = codePoints(text);
        if (length > 0 && int(cps.size()) > length) cps.resize(size_t(length));
        if (fixed && length > 0 && int(cps.size()) < length) cps.append(size_t(length) - cps.size(), U' ');
        std::string out = toUtf8(cps);
        sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
    });
}

void fnCastBinary(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (type != SQLITE_BLOB) {
        return sqlite3_result_error(ctx, "the value cannot be converted to a binary value", -1);
    }
    std::string b = blobArg(argv[0]);
    int length = sqlite3_value_int(argv[1]);
    bool fixed = sqlite3_value_int(argv[2]) != 0;
    if (length > 0 && int(b.size()) > length) b.resize(size_t(length));
    if (fixed && length > 0 && int(b.size()) < length) b.append(size_t(length) - b.size(), '\0');
    sqlite3_result_blob(ctx, b.data(), int(b.size()), SQLITE_TRANSIENT);
}

// A value written to a string column: longer than the column is refused, never cut; a fixed
// length is padded with blanks.
void fnFitString(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        return sqlite3_result_error(ctx, "a value that is not a string for a string column", -1);
    }
    int length = sqlite3_value_int(argv[1]);
    bool fixed = sqlite3_value_int(argv[2]) != 0;
    std::string text = textArg(argv[0]);
    if (length <= 0) return sqlite3_result_text(ctx, text.data(), int(text.size()), SQLITE_TRANSIENT);
    // Lengths count UTF-16 units, as the engine's strings do.
    int units = 0;
    for (char32_t c : codePoints(text)) units += c > 0xFFFF ? 2 : 1;
    if (units > length) {
        std::string m = "a string longer than " + std::to_string(length) + " characters";
        return sqlite3_result_error(ctx, m.c_str(), -1);
    }
    if (fixed) text.append(size_t(length - units), ' ');
    sqlite3_result_text(ctx, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// A value written to a binary column: refused when longer, padded with zero bytes when fixed.
void fnFitBinary(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) != SQLITE_BLOB) {
        return sqlite3_result_error(ctx, "a value that is not binary for a binary column", -1);
    }
    int length = sqlite3_value_int(argv[1]);
    bool fixed = sqlite3_value_int(argv[2]) != 0;
    std::string b = blobArg(argv[0]);
    if (length > 0 && int(b.size()) > length) {
        std::string m = "more than " + std::to_string(length) + " bytes";
        return sqlite3_result_error(ctx, m.c_str(), -1);
    }
    if (fixed && length > 0) b.append(size_t(length) - b.size(), '\0');
    sqlite3_result_blob(ctx, b.data(), int(b.size()), SQLITE_TRANSIENT);
}

// ---- NOCASE order ----

// Case-insensitive comparison in the locale's order; trailing blanks do not count, so a padded
// fixed-length value equals the same text without padding.
int compareNocase(void* arg, int na, const void* a, int nb, const void* b) {
    auto* coll = static_cast<UCollator*>(arg);
    auto pa = static_cast<const char*>(a);
    auto pb = static_cast<const char*>(b);
    while (na > 0 && pa[na - 1] == ' ') --na;
    while (nb > 0 && pb[nb - 1] == ' ') --nb;
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = ucol_strcollUTF8(coll, pa, na, pb, nb, &status);
    if (U_FAILURE(status)) {
        int c = std::memcmp(pa, pb, size_t(std::min(na, nb)));
        return c ? c : na - nb;
    }
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

void destroyCollator(void* arg) { ucol_close(static_cast<UCollator*>(arg)); }

// Case-insensitive comparison by folded code points (the order of strings not declared NOCASE);
// trailing blanks do not count.
int compareFold(void*, int na, const void* a, int nb, const void* b) {
    auto pa = static_cast<const char*>(a);
    auto pb = static_cast<const char*>(b);
    while (na > 0 && pa[na - 1] == ' ') --na;
    while (nb > 0 && pb[nb - 1] == ' ') --nb;
    std::u32string x = codePoints(std::string(pa, size_t(na)));
    std::u32string y = codePoints(std::string(pb, size_t(nb)));
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
        auto fx = char32_t(u_foldCase(UChar32(x[i]), 0));
        auto fy = char32_t(u_foldCase(UChar32(y[i]), 0));
        if (fx != fy) return fx < fy ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}

// Numeric order of decimal texts; texts that are not numbers sort after every number.
int compareNumeric(void*, int na, const void* a, int nb, const void* b) {
    std::string_view sa(static_cast<const char*>(a), size_t(na));
    std::string_view sb(static_cast<const char*>(b), size_t(nb));
    auto x = sql_numeric_parse(sa);
    auto y = sql_numeric_parse(sb);
    if (x && y) return x->compare(*y);
    if (x || y) return x ? -1 : 1;
    int c = sa.compare(sb);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void add(sqlite3* db, const char* name, int args, Fn fn) {
    int rc = sqlite3_create_function_v2(db, name, args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fn, nullptr,
                                        nullptr, nullptr);
    if (rc != SQLITE_OK) {
        throw SqlError(SqlError::Kind::Runtime, std::string("cannot register ") + name + ": " + sqlite3_errmsg(db));
    }
}

}  // namespace

void register_sql_functions(sqlite3* db, bool withCollation) {
    add(db, "lx_num", 1, fnNum);
    add(db, "lx_int", 1, fnInt);
    add(db, "lx_add", -1, chainedNumeric<opAdd>);
    add(db, "lx_sub", -1, chainedNumeric<opSub>);
    add(db, "lx_mul", -1, chainedNumeric<opMul>);
    add(db, "lx_div", -1, chainedNumeric<opDiv>);
    add(db, "lx_arith", -1, fnArith);
    add(db, "lx_neg", 1, fnNeg);
    add(db, "lx_floor", 1, fnFloor);
    add(db, "lx_cast_numeric", 3, fnCastNumeric);
    add(db, "lx_cast_logical", 1, fnCastLogical);
    add(db, "lx_cast_datetime", 1, fnCastDatetime);
    add(db, "lx_cast_string", 4, fnCastString);
    add(db, "lx_cast_binary", 3, fnCastBinary);
    add(db, "lx_concat", -1, fnConcat);
    add(db, "lx_group_key", 1, fnGroupKey);
    add(db, "lx_like", 4, fnLike);
    add(db, "lx_datepart", 2, fnDatePart);
    add(db, "lx_fit_string", 3, fnFitString);
    add(db, "lx_fit_binary", 3, fnFitBinary);
    add(db, "lx_dateadd", 3, fnDateAdd);
    using Final = void (*)(sqlite3_context*);
    const std::pair<const char*, Final> aggregates[] = {{"lx_sum", sumFinal}, {"lx_avg", avgFinal}};
    for (const auto& [name, final] : aggregates) {
        int rc = sqlite3_create_function_v2(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, sumStep,
                                            final, nullptr);
        if (rc != SQLITE_OK) throw SqlError(SqlError::Kind::Runtime, sqlite3_errmsg(db));
    }
    if (!withCollation) return;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* coll = ucol_open("", &status);
    if (U_FAILURE(status)) throw SqlError(SqlError::Kind::Runtime, "cannot open the collator");
    ucol_setStrength(coll, UCOL_SECONDARY);
    int rc = sqlite3_create_collation_v2(db, "LX_NOCASE", SQLITE_UTF8, coll, compareNocase, destroyCollator);
    if (rc != SQLITE_OK) throw SqlError(SqlError::Kind::Runtime, sqlite3_errmsg(db));
    rc = sqlite3_create_collation(db, "LX_FOLD", SQLITE_UTF8, nullptr, compareFold);
    if (rc == SQLITE_OK) rc = sqlite3_create_collation(db, "LX_NUMERIC", SQLITE_UTF8, nullptr, compareNumeric);
    if (rc != SQLITE_OK) throw SqlError(SqlError::Kind::Runtime, sqlite3_errmsg(db));
}

}  // namespace lodrix

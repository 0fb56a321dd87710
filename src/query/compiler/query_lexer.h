// The query-language lexer: QueryLexer cuts query text written with English or Russian keywords
// into QueryTokens, looking names up in a keyword dictionary chosen by the caller call by call.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/value.h"
#include "platform/core/wstring.h"

namespace korvane::query {

enum class QueryTokenKind : int32_t {
    Number = 0,     // value holds a core::Numeric
    String = 1,     // value holds the string, doubled quotes collapsed
    Boolean = 2,    // TRUE or FALSE in either language
    Name = 4,       // an identifier, a dotted path or a path ending in ".*"
    Keyword = 5,    // a keyword of the dictionary in use, or an operator; id tells which
    Parameter = 6,  // "&" and a name; text holds the name
    End = 7,
};

// The ids of keyword tokens. Single-character operators carry their character code instead.
enum QueryKeyword : int32_t {
    kwGreaterOrEqual = 1000,
    kwLessOrEqual = 1001,
    kwNotEqual = 1002,
    kwSelect = 1003,
    kwFrom = 1004,
    kwWhere = 1005,
    kwAnd = 1006,
    kwOr = 1007,
    kwOrder = 1008,
    kwBy = 1009,
    kwDesc = 1010,
    kwAsc = 1011,
    kwHierarchyRu = 1012,  // "ИЕРАРХИЯ" (after BY and ONLY)
    kwHierarchy = 1013,
    kwGroup = 1014,
    kwSum = 1015,
    kwCount = 1016,
    kwMin = 1017,
    kwMax = 1018,
    kwAvg = 1019,
    kwDistinct = 1020,
    kwIn = 1021,
    kwInHierarchyRu = 1022,  // "ИЕРАРХИИ" (in IN HIERARCHY)
    kwHaving = 1023,
    kwNot = 1024,
    kwNotIn = 1025,
    kwBetween = 1026,
    kwNotBetween = 1027,
    kwLeft = 1028,
    kwRight = 1029,
    kwInner = 1030,
    kwOuter = 1031,
    kwFull = 1032,
    kwJoin = 1033,
    kwOn = 1034,
    kwLike = 1035,
    kwNotLike = 1036,
    kwUnion = 1037,
    kwAll = 1038,
    kwIs = 1039,
    kwNull = 1040,
    kwIsNull = 1041,
    kwIsNotNull = 1042,
    kwNotNull = 1043,
    kwTop = 1044,
    kwNumber = 1045,
    kwBoolean = 1046,
    kwString = 1047,
    kwDate = 1048,
    kwAs = 1049,
    kwEscape = 1050,
    kwCase = 1051,
    kwWhen = 1052,
    kwThen = 1053,
    kwElse = 1054,
    kwEnd = 1055,
    kwRefs = 1056,
    kwCast = 1057,
    kwDateTime = 1058,
    kwTrue = 1059,
    kwFalse = 1060,
    kwByOrOnRu = 1061,  // "ПО": BY and ON in Russian
    kwTotals = 1062,
    kwOverall = 1063,
    kwAutoOrder = 1064,
    kwUndefined = 1065,
    kwYear = 1066,
    kwQuarter = 1067,
    kwSecond = 1068,
    kwDay = 1069,
    kwMonth = 1070,
    kwMinute = 1071,
    kwWeek = 1072,
    kwHour = 1073,
    kwTenDays = 1074,
    kwHalfYear = 1075,
    kwBeginOfPeriod = 1076,
    kwEndOfPeriod = 1077,
    kwPeriods = 1078,
    kwEmptyTable = 1079,  // "EMPTYTABLE." with its full stop
    kwFor = 1080,
    kwUpdate = 1081,
    kwOf = 1082,
    kwOnly = 1083,
};

struct QueryToken {
    QueryTokenKind kind = QueryTokenKind::End;
    core::wstring text;  // as written; a compound keyword keeps its first word only
    core::Value value;   // empty except for Number, String and Boolean
    int32_t id = 0;      // keyword id or operator character code; 0 otherwise

    // The text when the token may serve as an alias (a name, or SELECT, SUM, COUNT, MIN, MAX,
    // AVG, END, REFS as written); else empty.
    core::wstring aliasWord() const;
};

struct QueryKeywordEntry {
    int32_t id;
    const char16_t* word;
};

// Two constant arrays sorted by core::compare_nocase of their words: English, then Russian.
struct QueryKeywordDictionary {
    const QueryKeywordEntry* englishFirst;
    const QueryKeywordEntry* russianFirst;
    const QueryKeywordEntry* englishEnd;
    const QueryKeywordEntry* russianEnd;
};

// The main dictionary of query keywords (58 English, 57 Russian words).
extern const QueryKeywordDictionary keywordDictionary;
// NUMBER, BOOLEAN, STRING, DATE: where a type name is expected.
extern const QueryKeywordDictionary typeNameDictionary;
// The ten period words: the periods of TOTALS ... BY ... PERIODS.
extern const QueryKeywordDictionary periodDictionary;
// The period words without SECOND: the period argument of BEGINOFPERIOD and ENDOFPERIOD.
extern const QueryKeywordDictionary periodDictionaryNoSecond;

// The scanning state. The text is the caller's zero-terminated string and is not copied; `end`
// is where it ends (its terminating zero): a zero character before it is refused with error 1
// at its place, so that no text is cut short silently. The look-ahead after NOT and IS saves and
// restores the scanning state without copying the kept braced texts.
class QueryLexer {
public:
    QueryToken nextToken(const QueryKeywordDictionary& dictionary);

    // Without `end` the text ends at its first zero character.
    void reset(const char16_t* text, const char16_t* end = nullptr);
    void reset(const core::wstring& text) { reset(text.c_str(), text.c_str() + text.size()); }
    const char16_t* end() const { return end_; }
    void advance(int32_t n) {
        position += n;
        tokenStart = position;
    }

    // Switching on allows one section; switching off inside an open section skips the rest of it
    // (keeping its text) and answers true. A section whose "}" never comes is error 57.
    bool setBraceMode(bool on);
    bool braceMode() const { return braceMode_; }
    bool inSection() const { return sectionDepth_ > 0; }
    int32_t sectionCount() const { return sectionCount_; }
    bool braceTextsOff() const { return braceTextsOff_; }
    void setBraceTextsOff(bool off) { braceTextsOff_ = off; }
    bool sectionsSuppressed() const { return sectionsSuppressed_; }
    void setSectionsSuppressed(bool suppressed) { sectionsSuppressed_ = suppressed; }
    std::vector<core::wstring>& braceTexts() { return braceTexts_; }
    const std::vector<core::wstring>& braceTexts() const { return braceTexts_; }

    const char16_t* position = nullptr;    // the next character to scan
    const char16_t* tokenStart = nullptr;  // the first character of the last token

private:
    void skipBlanksAndComments();
    void skipBracedText();
    QueryToken scanNumber();
    QueryToken scanName(const QueryKeywordDictionary& dictionary);
    void combineCompound(QueryToken& token, const QueryKeywordDictionary& dictionary);
    // At a zero character: true at the end of the text; one before it is error 1 placed there.
    bool atEnd(const char16_t* p);

    bool braceTextsOff_ = false;
    std::vector<core::wstring> braceTexts_;
    bool braceMode_ = false;
    int32_t sectionsAllowed_ = 0;
    int32_t sectionDepth_ = 0;
    int32_t sectionCount_ = 0;
    const char16_t* sectionStart_ = nullptr;
    bool sectionsSuppressed_ = false;
    const char16_t* end_ = nullptr;
    bool afterNot_ = false;  // scanning the token after a NOT
    bool afterIs_ = false;   // scanning the token after an IS
};

// True when every character of the zero-terminated text is white space or U+00B6 (also for "").
bool is_blank_text(const char16_t* text);
// The text from `position` up to a line feed, a blank, U+00B6 or the end: what errors quote.
core::wstring first_word_text(const char16_t* position);

}  // namespace korvane::query

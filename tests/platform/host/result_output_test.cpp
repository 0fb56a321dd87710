// The host tool's result output: whole expected texts of the table, CSV and JSON forms.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/core/language.h"
#include "platform/host/cell_text.h"
#include "platform/host/csv_writer.h"
#include "platform/host/json_writer.h"
#include "platform/host/result_writer.h"
#include "platform/host/table_printer.h"

namespace {

using host::ResultCell;
using host::ResultTable;

// A cell made this way is plain text even when it holds digits. JSON still writes it bare in a
// column flagged numeric, as with "3" under qty, but quotes it elsewhere, as with "0" under s.
ResultCell text(const char16_t* value) { return ResultCell::of(value); }
ResultCell null() { return ResultCell::nullCell(); }

// Names in two scripts, a number column with NULL, and a text column with an empty value.
ResultTable goods() {
    ResultTable table;
    // The flag after each name marks a numeric column. It right-aligns the header and cells in the
    // table form and lets JSON write text cells without quotes.
    table.columns = {{u"name", false}, {u"qty", true}, {u"note", false}};
    // The empty note and the NULL note must stay distinguishable: CSV writes "" for the first and
    // nothing for the second, JSON writes "" and null.
    table.rows = {
        {text(u"Apple"), text(u"3"), text(u"")},
        {text(u"Яблоко"), null(), text(u"красное, \"сладкое\"")},
        {text(u"\u6F22\u5B57"), text(u"-1250.75"), null()},
    };
    return table;
}

TEST(ResultOutputTest, TablesLineUpInTerminalColumns) {
    struct Case {
        const char* what;
        ResultTable table;
        const char* expected;
    };
    ResultTable empty;
    empty.columns = {{u"id", true}, {u"title", false}};
    // Here the data sets the width: "12345" needs five columns, so the header n gets four blanks
    // before it. With one column there is no separator, and the rule is exactly five dashes.
    ResultTable oneColumn;
    oneColumn.columns = {{u"n", true}};
    oneColumn.rows = {{text(u"7")}, {text(u"12345")}};
    // Width is measured on the escaped text. The line break in "line1\nline2" prints as two
    // characters, giving 12 columns and a rule of 13 dashes with the blank before the separator.
    // Raw control characters would break the row apart or recolour the terminal.
    ResultTable controls;
    controls.columns = {{u"a\tb", false}, {u"v", false}};
    controls.rows = {{text(u"line1\nline2"), text(u"\x1b[31mred\r")}};
    // The accent U+0301 is a code unit of its own but takes no terminal column, so this word is 4
    // wide, not 5, and gets no extra padding beside "tea".
    ResultTable marks;
    marks.columns = {{u"word", false}, {u"x", false}};
    marks.rows = {{text(u"cafe\u0301"), text(u"1")}, {text(u"tea"), text(u"2")}};
    // In the first case 漢字 counts as 4 columns and is padded to the 6 of Яблоко. The last column
    // is not padded, and an empty last cell ends its row right after the bar, with no trailing
    // blank.
    const Case cases[] = {
        {"mixed scripts, NULL and empty", goods(),
         "name   |      qty | note\n"
         "-------+----------+-------------------\n"
         "Apple  |        3 |\n"
         "Яблоко |     NULL | красное, \"сладкое\"\n"
         "漢字   | -1250.75 | NULL\n"},
        {"no rows", empty,
         "id | title\n"
         "---+------\n"},
        {"numbers wider than the header", oneColumn,
         "    n\n"
         "-----\n"
         "    7\n"
         "12345\n"},
        {"control characters as escapes", controls,
         "a\\tb         | v\n"
         "-------------+--------------\n"
         "line1\\nline2 | \\x1B[31mred\\r\n"},
        {"combining marks take no column", marks,
         "word | x\n"
         "-----+--\n"
         "cafe\xCC\x81 | 1\n"
         "tea  | 2\n"},
        {"no columns", ResultTable{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(host::TablePrinter::print(c.table), c.expected) << c.what;
}

TEST(ResultOutputTest, CsvQuotesAsRfc4180AndKeepsNullApartFromEmpty) {
    struct Case {
        const char* what;
        ResultTable table;
        const char* expected;
    };
    ResultTable breaks;
    // A comma forces quotes around the first header, and the empty second header is written as ""
    // just like an empty cell.
    breaks.columns = {{u"a,b", false}, {u"", false}};
    // Blanks at the ends of a value are kept without quoting. A lone quote becomes four
    // characters: two for the doubled quote and two around it.
    breaks.rows = {{text(u"x\r\ny"), text(u" spaced ")}, {null(), text(u"\"")}};
    const Case cases[] = {
        {"goods", goods(),
         "name,qty,note\r\n"
         "Apple,3,\"\"\r\n"
         "Яблоко,,\"красное, \"\"сладкое\"\"\"\r\n"
         "漢字,-1250.75,\r\n"},
        {"line breaks, blanks, quotes, empty header", breaks,
         "\"a,b\",\"\"\r\n"
         "\"x\r\ny\", spaced \r\n"
         ",\"\"\"\"\r\n"},
        {"no columns", ResultTable{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(host::CsvWriter::write(c.table), c.expected) << c.what;
}

TEST(ResultOutputTest, JsonEscapesStringsAndWritesExactNumbers) {
    struct Case {
        const char* what;
        ResultTable table;
        const char* expected;
    };
    ResultTable tricky;
    // The repeated name s is deliberate: rows are written as arrays, so both columns survive,
    // where objects keyed by name would clash.
    tricky.columns = {{u"s", false}, {u"n", true}, {u"s", false}};
    // The long number has more digits than a double holds, so it passes through digit by digit. In
    // the numeric column 1e5 is valid JSON and stays bare, while .5 and 007 are not and fall back
    // to strings.
    tricky.rows = {
        {text(u"q\"b\\s/\n\t\x01\x7f\u2028"), text(u"12345678901234567890123456789.123456789"), text(u"")},
        {text(u"Ж"), text(u"1e5"), null()},
        {text(u"x"), text(u".5"), text(u"0")},
        {text(u"y"), text(u"007"), text(u"-0")},
    };
    ResultTable empty;
    empty.columns = {{u"id", true}};
    // Each row stands on its own line with the comma at its end. Without rows the brackets close
    // at once as [], with no line break between them.
    const Case cases[] = {
        {"goods", goods(),
         "{\"columns\":[\"name\",\"qty\",\"note\"],\"rows\":[\n"
         "[\"Apple\",3,\"\"],\n"
         "[\"Яблоко\",null,\"красное, \\\"сладкое\\\"\"],\n"
         "[\"漢字\",-1250.75,null]\n"
         "]}\n"},
        {"escapes, repeated names, numbers that JSON cannot write bare", tricky,
         "{\"columns\":[\"s\",\"n\",\"s\"],\"rows\":[\n"
         "[\"q\\\"b\\\\s/\\n\\t\\u0001\\u007f\\u2028\",12345678901234567890123456789.123456789,\"\"],\n"
         "[\"Ж\",1e5,null],\n"
         "[\"x\",\".5\",\"0\"],\n"
         "[\"y\",\"007\",\"-0\"]\n"
         "]}\n"},
        {"no rows", empty, "{\"columns\":[\"id\"],\"rows\":[]}\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::JsonWriter::write(c.table), c.expected) << c.what;
}

// A result as a SELECT gives it: a NUMERIC column, a BOOLEAN column, a composite column holding a
// number and a text, a date, a reference, bytes, UNDEFINED, and a column of nested record sets.
ResultTable kinds() {
    auto lines = std::make_shared<ResultTable>();
    lines->columns = {{u"Item", false}, {u"Qty", true}};
    lines->rows = {{text(u"nails"), ResultCell::number(u"1.50")}, {text(u"boards"), ResultCell::number(u"2.25")}};
    // An empty nested set still has its columns. The three rows below that hold one all share this
    // single object.
    auto none = std::make_shared<ResultTable>();
    none->columns = lines->columns;
    ResultTable table;
    // The numeric flag of V is false although its first cell is a number, so that column tests the
    // kind of the cell rather than that of the column. The last entry also carries the nested
    // columns, which JSON lists in its header.
    table.columns = {{u"Price", true},
                     {u"Active", false},
                     {u"V", false},
                     {u"Other", false},
                     {u"Lines", false, true, lines->columns}};
    // Under V, the number 5.00 is written bare in JSON and the text 5 is quoted. The row-count
    // text given to a nested cell is what the table and CSV show, while JSON writes the rows
    // themselves.
    table.rows = {
        {ResultCell::number(u"12.50"), ResultCell::boolean(true), ResultCell::number(u"5.00"),
         text(u"2024-02-29 10:00:00"), ResultCell::nested(u"(2 rows)", lines)},
        {null(), ResultCell::boolean(false), text(u"5"), text(u"1:000102030405060708090A0B0C0D0E0F"),
         ResultCell::nested(u"(0 rows)", none)},
        {ResultCell::number(u"-0.01"), null(), null(), text(u"0x00FF"), ResultCell::nested(u"(0 rows)", none)},
        {ResultCell::number(u"0.00"), ResultCell::boolean(false), text(u"-3"), text(u"undefined"),
         ResultCell::nested(u"(0 rows)", none)},
    };
    return table;
}

TEST(ResultOutputTest, EachValueKeepsItsKindInJsonAndNestedSetsShowTheirRowCountElsewhere) {
    const ResultTable table = kinds();
    EXPECT_EQ(host::JsonWriter::write(table),
              "{\"columns\":[\"Price\",\"Active\",\"V\",\"Other\",{\"name\":\"Lines\",\"columns\":[\"Item\",\"Qty\"]}],"
              "\"rows\":[\n"
              "[12.50,true,5.00,\"2024-02-29 10:00:00\",[[\"nails\",1.50],[\"boards\",2.25]]],\n"
              "[null,false,\"5\",\"1:000102030405060708090A0B0C0D0E0F\",[]],\n"
              "[-0.01,null,null,\"0x00FF\",[]],\n"
              "[0.00,false,\"-3\",\"undefined\",[]]\n"
              "]}\n");
    // V stays left-aligned even for its number, since alignment follows the column. Other is 34
    // wide because of the reference, which makes its rule 36 dashes with a blank on both sides.
    EXPECT_EQ(host::TablePrinter::print(table),
              "Price | Active | V    | Other                              | Lines\n"
              "------+--------+------+------------------------------------+---------\n"
              "12.50 | true   | 5.00 | 2024-02-29 10:00:00                | (2 rows)\n"
              " NULL | false  | 5    | 1:000102030405060708090A0B0C0D0E0F | (0 rows)\n"
              "-0.01 | NULL   | NULL | 0x00FF                             | (0 rows)\n"
              " 0.00 | false  | -3   | undefined                          | (0 rows)\n");
    EXPECT_EQ(host::CsvWriter::write(table),
              "Price,Active,V,Other,Lines\r\n"
              "12.50,true,5.00,2024-02-29 10:00:00,(2 rows)\r\n"
              ",false,5,1:000102030405060708090A0B0C0D0E0F,(0 rows)\r\n"
              "-0.01,,,0x00FF,(0 rows)\r\n"
              "0.00,false,-3,undefined,(0 rows)\r\n");
}

TEST(ResultOutputTest, NumbersPrintAtTheScaleOfTheirType) {
    struct Case {
        const char* value;
        int32_t scale;
        const char16_t* expected;
    };
    // The scale only adds zeros: 12.5 at scale 2 becomes 12.50. Scale 0 adds no decimal point, and
    // -1 leaves the digits as they are. The last two cases reach 38 digits, one before the point
    // and one mostly after it.
    const Case cases[] = {
        {"12.5", 2, u"12.50"},
        {"5", 2, u"5.00"},
        {"-0.5", 3, u"-0.500"},
        {"0", 2, u"0.00"},
        {"1.2345", 2, u"1.2345"},  // digits beyond the scale are never dropped
        {"7", 0, u"7"},
        {"7.25", -1, u"7.25"},
        {"-12345678901234567890123456789012345678", 0, u"-12345678901234567890123456789012345678"},
        {"1", 37, u"1.0000000000000000000000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::numeric_text(core::Numeric::fromAscii(c.value), c.scale), c.expected)
            << c.value << " " << c.scale;
}

TEST(ResultOutputTest, TheWriterSeparatesResultsAndCountsRowsInTheProcessLanguage) {
    ResultTable first;
    first.columns = {{u"n", true}};
    first.rows = {{text(u"1")}};
    ResultTable second;
    second.columns = {{u"s", false}};
    struct Case {
        host::OutputFormat format;
        int language;
        const char* expected;
    };
    // Table and CSV put an empty line between two results, while JSON needs none because each
    // result is a complete document ending in a line break. The row count appears in the table
    // form alone, so the other formats are tried in one language.
    const Case cases[] = {
        {host::OutputFormat::table, 0, "n\n-\n1\n(1 row)\n\ns\n-\n(0 rows)\n"},
        {host::OutputFormat::table, 1, "n\n-\n1\n(строк: 1)\n\ns\n-\n(строк: 0)\n"},
        {host::OutputFormat::csv, 0, "n\r\n1\r\n\r\ns\r\n"},
        {host::OutputFormat::json, 0, "{\"columns\":[\"n\"],\"rows\":[\n[1]\n]}\n{\"columns\":[\"s\"],\"rows\":[]}\n"},
    };
    // The language is shared by the whole process, so it is put back after the loop to keep later
    // tests unaffected.
    const int saved = core::current_language();
    for (const Case& c : cases) {
        core::set_current_language(c.language);
        char* buffer = nullptr;
        size_t size = 0;
        std::FILE* stream = open_memstream(&buffer, &size);
        ASSERT_NE(stream, nullptr);
        host::ResultWriter writer(stream, c.format);
        writer.write(first);
        writer.write(second);
        // The buffer and size of a memory stream are valid only after a flush or close, so closing
        // must come before the comparison. The buffer then belongs to the caller, who frees it.
        std::fclose(stream);
        EXPECT_EQ(std::string(buffer, size), c.expected) << static_cast<int>(c.format) << " " << c.language;
        std::free(buffer);
    }
    core::set_current_language(saved);
}

// Rows given in pieces (as the commands give a large result's rows) print exactly as the whole
// table does, in every format, held or written at once, within a piece and across pieces.
class TableRows : public host::ResultRows {
public:
    // The table is kept by reference and must outlive this object.
    explicit TableRows(const ResultTable& table) : table_(table) {}
    // Measuring walks all the rows without moving the read position, so next() still starts at the
    // first row afterwards.
    std::vector<host::ResultColumn> columns(const Measure* measure) override {
        if (measure != nullptr)
            for (const auto& row : table_.rows) (*measure)(row);
        return table_.columns;
    }
    // Replaces the contents of rows with at most count further rows and returns false when there
    // are none left. Asked for 1000 at a time, 2500 rows come as 1000, 1000 and 500, then false.
    bool next(std::vector<std::vector<ResultCell>>& rows, size_t count) override {
        rows.clear();
        for (; rows.size() < count && at_ < table_.rows.size(); ++at_) rows.push_back(table_.rows[at_]);
        return !rows.empty();
    }

private:
    const ResultTable& table_;
    size_t at_ = 0;
};

TEST(ResultOutputTest, RowsInPiecesPrintAsTheWholeTable) {
    // Numbers run from 0 to 17493 and first reach five digits at row index 1429, so a width taken
    // from the early rows alone would misalign the table. Names vary from 1 to 13 characters, with
    // a NULL at index 3 of each hundred.
    ResultTable many;
    many.columns = {{u"n", true}, {u"name", false}};
    for (int i = 0; i < 2500; ++i)
        many.rows.push_back(
            {text(core::from_utf8(std::to_string(i * 7)).c_str()),
             i % 100 == 3 ? null() : text(core::from_utf8("x" + std::string(size_t(i % 13), 'y')).c_str())});
    ResultTable empty;
    empty.columns = {{u"id", true}, {u"title", false}};
    // All tables go through one writer in turn, so the separators between results are compared
    // too, including those around empty tables.
    const ResultTable tables[] = {goods(), kinds(), empty, many, ResultTable{}};
    for (const host::OutputFormat format :
         {host::OutputFormat::table, host::OutputFormat::csv, host::OutputFormat::json}) {
        for (const bool held : {false, true}) {
            const auto printed = [&](bool pieces) {
                char* buffer = nullptr;
                size_t size = 0;
                std::FILE* stream = open_memstream(&buffer, &size);
                host::ResultWriter writer(stream, format, held);
                for (const ResultTable& table : tables) {
                    // A new source for each table starts reading at its first row.
                    TableRows rows(table);
                    if (pieces) writer.write(rows);
                    else writer.write(table);
                }
                // Output that is still held must reach the stream before it is closed, or it would
                // be missing from the buffer.
                writer.flush();
                std::fclose(stream);
                std::string out(buffer, size);
                std::free(buffer);
                return out;
            };
            const std::string whole = printed(false);
            // Two empty outputs would compare equal, so this first makes sure that the large table
            // was really printed.
            EXPECT_GT(whole.size(), 2500u * 3);
            EXPECT_EQ(printed(true), whole) << static_cast<int>(format) << " " << held;
        }
    }
}

}  // namespace

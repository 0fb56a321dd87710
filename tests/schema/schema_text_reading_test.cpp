// The schema text reads back as the same schema: a small reader of the CREATE grammar with the
// engine SQL lexer's rules (comments from "--" to the end of the line, keywords without regard to
// case) parses what the writer wrote, and the result is compared with the original table by table.
#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>

#include "platform/core/case_fold.h"
#include "schema/schema_text.h"
#include "schema_builders.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// A recursive-descent reader with one token of lookahead: token_ holds the next unread token, and
// the accept and expect methods test it and step past it on a match. readCreate drives readTable,
// which calls readField, readIndex and itself for nested tables, building DBTable objects as it
// goes. A wrong token, or an item that the schema classes refuse, throws std::runtime_error, so a
// half-read table never reaches the comparison.
class CreateReader {
public:
    // Loads the first token, since each reading method starts by looking at token_.
    explicit CreateReader(core::wstring text) : text_(std::move(text)) { advance(); }

    // Needs at least one table: the loop reads a TABLE before it looks for a comma. The empty text
    // written for an empty schema therefore throws at CREATE.
    std::vector<core::InterfacePtr<DBTable>> readCreate() {
        expectWord(u"CREATE");
        expect(u"(");
        std::vector<core::InterfacePtr<DBTable>> tables;
        do {
            expectWord(u"TABLE");
            tables.push_back(readTable(nullptr));
        } while (accept(u","));
        expect(u")");
        // An empty token_ means the end of the text, so anything left after the closing
        // parenthesis is an error.
        if (!token_.empty()) throw std::runtime_error("text after the statement");
        return tables;
    }

private:
    // The caller has already taken the word TABLE. The owner is null for a table of the schema
    // itself. Fields, indexes and nested tables may come in any order, but a body without items
    // throws, because the last branch insists on TABLE.
    core::InterfacePtr<DBTable> readTable(DBTable* owner) {
        auto table = DBTable::create();
        table->setName(name());
        if (owner != nullptr) table->setParent(owner);
        if (acceptWord(u"REF")) table->setTableNumber(number());
        expect(u"(");
        do {
            if (acceptWord(u"FIELD")) {
                readField(table.get());
            } else if (acceptWord(u"INDEX")) {
                readIndex(table.get());
            } else {
                expectWord(u"TABLE");
                auto nested = readTable(table.get());
                // Zero means success here, while the checked calls for fields and indexes answer
                // true for success.
                if (table->addNestedTableChecked(nested.get()) != 0) throw std::runtime_error("nested table refused");
            }
        } while (accept(u","));
        expect(u")");
        return table;
    }

    void readField(DBTable* table) {
        auto field = DBField::create();
        field->init(name(), table);
        expect(u"(");
        do {
            if (!field->addTypeComponent(component(table))) throw std::runtime_error("component refused");
        } while (accept(u","));
        expect(u")");
        // setNullable is called only when the word NULL is there, so a field without it is never
        // refused here.
        if (acceptWord(u"NULL") && !field->setNullable()) throw std::runtime_error("NULL refused");
        if (!table->addFieldChecked(field.get())) throw std::runtime_error("field refused");
    }

    // Tries the type words one after another; a failed acceptWord leaves the token in place for
    // the next try.
    SqlTypeComponent component(DBTable* table) {
        if (acceptWord(u"UNDEFINED")) return undefined_t();
        if (acceptWord(u"BOOLEAN")) return boolean_t();
        if (acceptWord(u"DATETIME")) return datetime_t();
        if (acceptWord(u"ROWVERSION")) return rowversion_t();
        if (acceptWord(u"NUMERIC")) {
            // Both parts are optional: NUMERIC gives 0 and 0, NUMERIC(5) gives 5 and 0,
            // NUMERIC(10,2) gives 10 and 2.
            int32_t digits = 0, scale = 0;
            if (accept(u"(")) {
                digits = number();
                if (accept(u",")) scale = number();
                expect(u")");
            }
            return numeric_t(digits, scale);
        }
        // STRING and BINARY share one grammar. The final choice looks at the first letter of the
        // listed keyword, not of the text, so the case used in the text does not matter.
        for (const char16_t* word : {u"STRING", u"BINARY"}) {
            if (!acceptWord(word)) continue;
            // Stays 0 when no length is written: STRING VARYING becomes string_t(0, true).
            int32_t length = 0;
            if (accept(u"(")) {
                length = number();
                expect(u")");
            }
            bool varying = acceptWord(u"VARYING");
            return word[0] == u'S' ? string_t(length, varying) : binary_t(length, varying);
        }
        expectWord(u"REF");
        if (acceptWord(u"ANY")) return any_t();
        // SELF carries no name in the text, so it takes that of the table directly holding the
        // field: inside Prices it means Prices, not Goods.
        if (acceptWord(u"SELF")) return self_t(table->name());
        expect(u"(");
        core::wstring target = name();
        expect(u")");
        return ref_t(target);
    }

    void readIndex(DBTable* table) {
        auto index = DBIndex::create();
        index->init(name(), table);
        expect(u"(");
        do {
            if (!index->addFieldByName(name())) throw std::runtime_error("index field refused");
        } while (accept(u","));
        expect(u")");
        if (acceptWord(u"UNIQUE")) index->setUnique();
        if (!table->addIndexChecked(index.get())) throw std::runtime_error("index refused");
    }

    // ---- tokens ----
    static bool is_letter(char16_t c) { return std::isalpha(c) || c == u'_' || c == u'#' || c >= 128; }
    static bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

    // Moves to the next token: a word, a run of digits, or one character of punctuation.
    // NUMERIC(10,2) comes out as six tokens: NUMERIC ( 10 , 2 and the closing parenthesis. At the
    // end of the text token_ stays empty, as cleared here.
    void advance() {
        token_.clear();
        isName_ = false;
        // Blanks and comments can alternate, so both are skipped until neither is found. A comment
        // stops before its newline, which the next round skips as a blank.
        for (;;) {
            while (at_ < text_.size() && (text_[at_] == u' ' || text_[at_] == u'\n' || text_[at_] == u'\t')) ++at_;
            if (text_.compare(at_, 2, u"--") != 0) break;
            while (at_ < text_.size() && text_[at_] != u'\n') ++at_;
        }
        if (at_ >= text_.size()) return;
        const size_t start = at_;
        if (is_letter(text_[at_])) {
            while (at_ < text_.size() && (is_letter(text_[at_]) || is_digit(text_[at_]))) ++at_;
            isName_ = true;
        } else if (is_digit(text_[at_])) {
            while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
        } else {
            // Takes one character whatever it is, so the reader moves forward on unknown input
            // too; the mismatch is reported by the method that expected something else.
            ++at_;
        }
        token_ = text_.substr(start, at_ - start);
    }
    // Punctuation tokens are one character long, so only a one-character argument can match.
    bool accept(const char16_t* punctuation) {
        if (token_ != punctuation) return false;
        advance();
        return true;
    }
    void expect(const char16_t* punctuation) {
        if (!accept(punctuation)) throw std::runtime_error("punctuation expected: " + core::to_utf8(token_));
    }
    // The isName_ test keeps digits and punctuation from being compared as words. On a mismatch
    // nothing is consumed, so expectWord can name the offending token.
    bool acceptWord(const char16_t* keyword) {
        if (!isName_ || !core::equals_nocase(token_, keyword)) return false;
        advance();
        return true;
    }
    void expectWord(const char16_t* keyword) {
        if (!acceptWord(keyword)) throw std::runtime_error("keyword expected: " + core::to_utf8(token_));
    }
    // Takes any word, keywords included, which is how the field called Any is read back. The copy
    // is made before advance() overwrites token_.
    core::wstring name() {
        if (!isName_) throw std::runtime_error("name expected: " + core::to_utf8(token_));
        core::wstring result = token_;
        advance();
        return result;
    }
    // Reads unsigned decimal digits only; a minus sign is a punctuation token and throws.
    int32_t number() {
        if (token_.empty() || !is_digit(token_[0])) throw std::runtime_error("number expected");
        int32_t value = std::stoi(core::to_utf8(token_));
        advance();
        return value;
    }

    core::wstring text_;
    // The position just past token_, where the next advance() starts.
    size_t at_ = 0;
    core::wstring token_;
    bool isName_ = false;
};

// Turns a table into its saved text, so that two tables can be compared in one step and a failure
// shows both.
core::wstring saved_table(IDBTable* table) {
    core::ListOutStream out;
    DBTable::from(table)->saveTo(out);
    return out.text();
}

}  // namespace

TEST(SchemaTextReading, EveryFormReadsBackAsTheSameSchema) {
    auto schema = DBSchema::create();
    auto goods = make_table(u"Goods");
    add_field(goods.get(), u"ID", {self_t(u"Goods")});
    add_field(goods.get(), u"Flag", {boolean_t()}, true);
    add_field(goods.get(), u"Name", {string_t(0, true)});
    add_field(goods.get(), u"Code", {string_t(10, true)});
    add_field(goods.get(), u"Raw", {binary_t(0, true)});
    add_field(goods.get(), u"Blob", {binary_t(16)});
    add_field(goods.get(), u"Any", {undefined_t(), numeric_t(0, 0), datetime_t(), any_t()}, true);
    add_field(goods.get(), u"Lost", {ref_t(u"Orders", ref_dangling)}, true);
    add_field(goods.get(), u"Version", {rowversion_t()});
    DBTable* prices = add_nested(goods.get(), u"Prices");
    add_field(prices, u"Price", {numeric_t(15, 2)});
    DBTable* deeper = add_nested(prices, u"Deeper");
    (void)deeper;
    add_index(prices, u"ByPrice", {u"Price"}, true);
    add_index(goods.get(), u"ByName", {u"Name", u"Any"});
    goods->setTableNumber(12);
    auto orders = make_table(u"Orders");
    add_field(orders.get(), u"ID", {self_t(u"Orders")});
    add_field(orders.get(), u"Item", {ref_t(u"Goods")});
    schema->addTable(goods.get());
    schema->addTable(orders.get());
    // A nested table needs an item to be written as a table (an empty body is not a table).
    add_field(deeper, u"X", {boolean_t()});
    // A nested table of a nested table needs its owner's self reference to exist at all.
    add_field(prices, u"Key", {self_t(u"Prices")});

    const core::wstring text = writeSchemaText(schema.get());
    // A "--" in the output would make the lexer drop the rest of that line.
    EXPECT_EQ(core::wstring::npos, text.find(u"--"));
    std::vector<core::InterfacePtr<DBTable>> read;
    ASSERT_NO_THROW(read = CreateReader(text).readCreate()) << core::to_utf8(text);
    ASSERT_EQ(2u, read.size());

    // The written forms that change on the way: NUMERIC of length 0 comes back with length 1, and
    // the dangling reference comes back as a reference to its table.
    DBField::from(goods->fieldByName(u"Any"))->mutableType()[1].length = 1;
    // The originals are adjusted only after the text was written from them; done earlier, the
    // change would hide what the writer does with a length of 0 and a dangling reference.
    DBField::from(goods->fieldByName(u"Lost"))->mutableType()[0].refKind = ref_table;
    EXPECT_EQ(saved_table(goods.get()), saved_table(read[0].get()));
    EXPECT_EQ(saved_table(orders.get()), saved_table(read[1].get()));
    EXPECT_EQ(12, read[0]->tableNumber());
}

// A small schema and a parser run over one statement text, for the statement parser tests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/parser/error_position.h"
#include "database/parser/lexer.h"
#include "database/parser/statement_parser.h"
#include "fakes/marked_messages.h"
#include "schema/database_exception.h"
#include "schema/name_fold.h"
#include "schema/schema_builders.h"

namespace korvane::testing {

// T: ID (key), A N(10,2), B N(5,0), C N(35,5), S STRING(10), W unlimited STRING, D DATETIME,
//    R REF(U) nullable, RA REF ANY, RC (REF(U) or N(5,0)), BL BOOLEAN, F N(3,0), nested Lines(L).
// U: ID (key), F N(3,0), G STRING(5), Q N(1,0).
inline core::InterfacePtr<DBSchema> parser_test_schema() {
    auto schema = DBSchema::create();
    auto t = make_table(u"T");
    add_field(t.get(), u"ID", {self_t(u"T")});
    add_field(t.get(), u"A", {numeric_t(10, 2)});
    add_field(t.get(), u"B", {numeric_t(5, 0)});
    add_field(t.get(), u"C", {numeric_t(35, 5)});
    add_field(t.get(), u"S", {string_t(10)});
    add_field(t.get(), u"W", {string_t(0)});
    add_field(t.get(), u"D", {datetime_t()});
    add_field(t.get(), u"R", {ref_t(u"U")}, true);
    add_field(t.get(), u"RA", {any_t()});
    add_field(t.get(), u"RC", {numeric_t(5, 0), ref_t(u"U")});
    add_field(t.get(), u"BL", {boolean_t()});
    add_field(t.get(), u"F", {numeric_t(3, 0)});
    DBTable* lines = add_nested(t.get(), u"Lines");
    DBTable::from(lines)->setNestedFlag(1);
    add_field(lines, u"L", {numeric_t(5, 0)});
    auto u = make_table(u"U");
    add_field(u.get(), u"ID", {self_t(u"U")});
    add_field(u.get(), u"F", {numeric_t(3, 0)});
    add_field(u.get(), u"G", {string_t(5)});
    add_field(u.get(), u"Q", {numeric_t(1, 0)});
    // Numbered before they are added, so that the schema finds them by number (T 1, U 2).
    schema->assignTableNumber(t.get());
    schema->addTable(t.get());
    schema->assignTableNumber(u.get());
    schema->addTable(u.get());
    return schema;
}

// Counts the characters the lexer takes from the stream.
class CountingStream : public core::WideInputStream {
public:
    explicit CountingStream(core::wstring text) : text_(std::move(text)) {}
    int get() override {
        if (pos_ >= text_.size()) return kEnd;
        ++reads;
        return text_[pos_++];
    }
    int peek() override { return pos_ < text_.size() ? text_[pos_] : kEnd; }
    size_t reads = 0;

private:
    core::wstring text_;
    size_t pos_ = 0;
};

// One statement text read by a parser over the test schema; the first token is read.
struct ParseRun {
    explicit ParseRun(core::wstring text, int32_t scopes = 0)
        : schema(parser_test_schema()), stream(std::move(text)), lexer(reader) {
        position = SqlErrorPosition::create(&lexer);
        lexer.setPositionSource(position.get());
        reader.setSource(&stream);
        lexer.reset();
        parser = std::make_unique<SqlStatementParser>(lexer, position.get());
        parser->setCurrentSchema(schema.get());
        parser->setScopeCount(scopes);
        parser->setParameters(&parameters);
    }

    // Parses the SELECT; the context stays current for the checks.
    SqlStatementContext* select() {
        parser->next();
        context = parser->parseSelectStatement();
        return context.get();
    }
    SqlQueryBlock* first() const { return context->parts.front().get(); }
    SqlExpr* item(size_t i) const { return first()->selectItems.at(i).get(); }

    core::InterfacePtr<DBSchema> schema;
    CountingStream stream;
    SqlInputReader reader;
    SqlLexer lexer;
    core::InterfacePtr<SqlErrorPosition> position;
    std::unordered_map<core::wstring, SqlParameterValue> parameters;
    std::unique_ptr<SqlStatementParser> parser;
    SqlPtr<SqlStatementContext> context;
};

// The message id of the statement error that fn raises, or 0.
template <class Fn>
int32_t message_of(Fn&& fn) {
    try {
        fn();
    } catch (const DataBaseException& e) {
        EXPECT_EQ(e.code(), db_error_statement);
        return e.messageId();
    }
    return 0;
}

// The message id that parsing the SELECT raises, or 0.
inline int32_t select_error(const core::wstring& text, int32_t scopes = 0) {
    ParseRun run(text, scopes);
    return message_of([&] { run.select(); });
}

inline SqlTypeComponent numeric(int32_t precision, int32_t scale) { return numeric_t(precision, scale); }

}  // namespace korvane::testing

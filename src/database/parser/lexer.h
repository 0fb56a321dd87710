// SqlLexer: the engine SQL lexer, a table-driven state machine over the characters of the input
// reader, with keyword lookup, the folding of DATETIME(...) into one date-time token, and one token
// of pushback. It keeps the position that every statement error shows.
#pragma once

#include <cstdint>
#include <string>

#include "database/parser/input_reader.h"
#include "database/parser/token.h"
#include "interfaces/statement_position.h"
#include "platform/core/wstring.h"

namespace korvane {

class SqlLexer {
public:
    // Errors are raised with this position source (not owned; null raises without a position).
    explicit SqlLexer(SqlInputReader& reader, IStatementPosition* position = nullptr)
        : reader_(reader), position_(position) {}
    void setPositionSource(IStatementPosition* position) { position_ = position; }

    // Before a batch: no token waiting, position 0.
    void reset();

    // The next token, with DATETIME(...) folded into one token 124 and the one-token pushback.
    int32_t nextToken();
    // Makes the current token the one that the next nextToken returns again.
    void pushBack(int32_t token);
    int32_t token() const { return token_; }
    // The exact text of the current token (a string without its quotes, a date-time as 14 digits).
    const core::wstring& tokenText() const { return text_; }
    int32_t errorPosition() const { return errorPosition_; }
    void setErrorPosition(int32_t position) { errorPosition_ = position; }
    // Leaves the lexer as after the last token of its input, at that error position: a batch
    // whose one statement was planned before is not read again.
    void finishAt(int32_t errorPosition) {
        tokenPushedBack_ = false;
        token_ = tok_end;
        text_.clear();
        errorPosition_ = errorPosition;
    }

    // The integer part of the last number; false when it is above 2^32-1.
    bool numberValue(uint32_t& out) const;
    // The last number as written has no sign and no fraction.
    bool numberIsPlainInteger() const;
    uint32_t referenceTable() const { return referenceTable_; }
    const uint8_t (&referenceId() const)[16] { return referenceId_; }
    // The parts of the last date-time literal.
    uint32_t dateYear() const { return date_[0]; }
    uint32_t dateMonth() const { return date_[1]; }
    uint32_t dateDay() const { return date_[2]; }
    uint32_t dateHour() const { return date_[3]; }
    uint32_t dateMinute() const { return date_[4]; }
    uint32_t dateSecond() const { return date_[5]; }

    // Reads one raw token (no date-time folding, no pushback).
    void scanToken();

    [[noreturn]] void raise(int32_t messageId) const;
    // Message 115 for the character `c`, which is named on a line of its own.
    [[noreturn]] void raiseCharacter(int32_t c) const;

private:
    void start() { errorPosition_ = reader_.readCount() - 1; }
    void append();
    void lookUp();
    void startNumber();
    void addDigit();
    void addFractionDigit();
    void readDateTime();
    uint32_t readDatePart(uint32_t limit);
    void expectDateToken(int32_t code);

    SqlInputReader& reader_;
    IStatementPosition* position_;
    core::wstring text_;
    core::wstring fold_;  // upper case of the first 1024 units
    int32_t token_ = tok_end;
    int32_t lexState_ = 0;
    uint64_t numberValue_ = 0;  // saturates above 2^32-1
    uint32_t referenceTable_ = 0;
    uint8_t referenceId_[16] = {};
    uint32_t date_[6] = {};
    int32_t hexDigitCount_ = 0;
    int32_t integerDigits_ = 0;
    bool tokenPushedBack_ = false;
    int32_t pushedToken_ = 0;
    int32_t errorPosition_ = 0;
};

}  // namespace korvane

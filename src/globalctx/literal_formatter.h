// korvane::LiteralFormatter: a statement text built from plain text and the literals of values.
#pragma once

#include "interfaces/value_literal_codec.h"
#include "platform/core/object.h"

namespace korvane {

class IDataBase;
class IRecordReader;

// Made on the stack for one statement. The codec is the database component's (created by class
// id through the current process); without one, text still appends and every value append raises
// core::Exception, so that no statement is built with values left out.
class LiteralFormatter {
public:
    LiteralFormatter();
    LiteralFormatter(const LiteralFormatter&) = delete;
    LiteralFormatter& operator=(const LiteralFormatter&) = delete;
    // A moved-from formatter has neither codec nor text; only assigning to it is allowed.
    LiteralFormatter(LiteralFormatter&&) = default;
    LiteralFormatter& operator=(LiteralFormatter&&) = default;

    // Appends another formatter's text and takes over its binary parameters and cache entries.
    void appendFormatter(const LiteralFormatter& other);
    // Drops the text written so far (parameters and cache stay).
    void clearText() { buffer_.text.reset(); }

    // The first append makes the text, an empty one too.
    void appendText(core::wstring_view text) { buffer_.append(text); }
    void appendLiteral(const core::Value& value) { codec().writeValue(buffer_, value); }
    void appendRefLiteral(const TableRecordRef& ref) { codec().writeReference(buffer_, ref); }
    void appendInt32(int32_t value) { codec().writeInt32(buffer_, value); }
    void appendBoolLiteral(bool value) { codec().writeBoolean(buffer_, value); }
    // A text longer than the codec's lengths reach (2^31 - 1 units) raises core::Exception.
    void appendStringLiteral(core::wstring_view text);

    // What the database component takes to prepare a statement.
    LiteralTextBuffer& buffer() { return buffer_; }
    bool hasText() const { return buffer_.text != nullptr; }
    core::wstring text() const { return buffer_.text ? buffer_.text->str() : core::wstring(); }

private:
    // The codec; core::Exception when there is none.
    IValueLiteralCodec& codec();

    core::InterfacePtr<IValueLiteralCodec> codec_;
    LiteralTextBuffer buffer_;
};

// Runs a SELECT through the database component and answers its rows. The component answers a
// batch, one row per statement, whose first cell holds that statement's record set; null when the
// batch holds none.
core::InterfacePtr<IRecordReader> run_select(IDataBase& db, LiteralFormatter& statement);

}  // namespace korvane

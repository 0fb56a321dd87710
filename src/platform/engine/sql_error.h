// The error the SQL executor raises for a statement it cannot read, translate or run.
#pragma once

#include <memory>
#include <string>

#include "platform/core/exception.h"

namespace lodrix {

// A statement error: the text says what and where (the construct, the offset or SQLite's message).
// The engine maps it onto its own exception class where it meets its callers.
class SqlError : public core::Exception {
public:
    // Limit: the statement goes beyond a limit of the engine or of SQLite (nesting, columns,
    // tables in a join), however it is written.
    enum class Kind { Syntax, Unsupported, Semantic, Runtime, Limit };

    SqlError(Kind kind, const std::string& message);

    Kind errorKind() const { return kind_; }
    std::unique_ptr<core::Exception> clone() const override { return std::make_unique<SqlError>(*this); }
    void assignFrom(const core::Exception& e) override { core::assign_by_class<SqlError, core::Exception>(*this, e); }
    [[noreturn]] void rethrow() const override { throw *this; }

private:
    Kind kind_;
};

// A string that holds U+0000, bound as a parameter or written in the text (a LIKE pattern is
// written as a literal): SQLite would cut the text there, so either is refused in these words.
inline constexpr const char* string_holds_nul = "a string holds the character U+0000";

}  // namespace lodrix

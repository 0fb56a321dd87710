// SqlErrorPosition: the IStatementPosition of a lexer, " (pos=N)" with the start of the token being
// read, for the raise operations of statement errors.
#pragma once

#include "database/parser/lexer.h"
#include "interfaces/statement_position.h"
#include "platform/core/object.h"

namespace korvane {

class SqlErrorPosition : public core::Implements<IStatementPosition> {
public:
    // The lexer must outlive every use of this object (its owner keeps both).
    static core::InterfacePtr<SqlErrorPosition> create(const SqlLexer* lexer);
    void positionText(core::wstring& out) override;

private:
    const SqlLexer* lexer_ = nullptr;
};

}  // namespace korvane

// Statements parsed by the real statement parser over the parser tests' schema and translated
// into storage-column fragments in both dialects, for the statement text tests.
#pragma once

#include <string>
#include <vector>

#include "database/parser/parse_support.h"
#include "fakes/fake_date_converter.h"
#include "infobase/file_date_converter.h"
#include "stmtmodel/sql_text_writer.h"
#include "stmttext/schema_table_numbers.h"
#include "stmttext/sql_dialect.h"
#include "stmttext/sql_expr_translator.h"

namespace korvane::testing {

// One SELECT parsed and translated in one dialect; the model stays alive with it.
struct TranslatedSelect {
    TranslatedSelect(const core::wstring& text, int32_t dbmsKind)
        : run(text),
          dates(dbmsKind == dbms_sql_server ? core::InterfacePtr<IDateConverter>(FakeDateConverter::create(2000).get())
                                            : core::make_object<FileDateConverter, IDateConverter>()),
          dialect(dbmsKind, dates.get(), 2000) {
        run.select();
        numbers = std::make_unique<SchemaTableNumbers>(run.schema.get(), nullptr);
        translator = std::make_unique<SqlExprTranslator>(dialect, *numbers);
        translator->setSubqueryText([](SqlExpr& e) { return u"SUBQUERY " + e.text(); });
        translator->translateBlock(*run.first());
    }

    // The storage columns of a select item (or of the WHERE condition), written in full and
    // joined with " | ".
    std::string columns(const SqlExpr& e) const {
        std::string out;
        for (size_t i = 0; i < e.storageColumns.size(); ++i) {
            if (i > 0) out += " | ";
            out += core::to_utf8(writeFragment(e.storageColumns[i]));
        }
        return out;
    }
    std::string item(size_t i) const { return columns(*run.item(i)); }
    std::string where() const { return columns(*run.first()->whereExpr); }

    ParseRun run;
    core::InterfacePtr<IDateConverter> dates;
    SqlDialect dialect;
    std::unique_ptr<SchemaTableNumbers> numbers;
    std::unique_ptr<SqlExprTranslator> translator;
};

struct BothTexts {
    std::string engine;
    std::string server;
};

// The columns of select item 0 (or of the WHERE condition) in both dialects.
inline BothTexts item_texts(const core::wstring& select, size_t item = 0) {
    TranslatedSelect e(select, dbms_file_engine);
    TranslatedSelect s(select, dbms_sql_server);
    return {e.item(item), s.item(item)};
}
inline BothTexts where_texts(const core::wstring& select) {
    TranslatedSelect e(select, dbms_file_engine);
    TranslatedSelect s(select, dbms_sql_server);
    return {e.where(), s.where()};
}

}  // namespace korvane::testing

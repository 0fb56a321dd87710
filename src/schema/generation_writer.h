// korvane::GenerationWriter: writes the table definitions of a "CREATE NEW GENERATION" statement
// (tables, fields, indexes, comments, four blanks per level) into its literal formatter's text.
#pragma once

#include <memory>
#include <vector>

#include "globalctx/literal_formatter.h"
#include "interfaces/restructure.h"
#include "platform/core/object.h"

namespace korvane {

class GenerationWriter : public core::Implements<IGenerationWriter> {
public:
    static constexpr core::GUID clsid = CLSID_GenerationWriter;

    GenerationWriter();
    ~GenerationWriter() override;

    LiteralFormatter& formatter() override;
    void begin() override;
    void end() override;
    void beginTable(const core::wstring& name, int32_t number, bool withNumber, const core::wstring& comment) override;
    void endTable(const core::wstring& comment) override;
    void refField(const core::wstring& name, const core::wstring& table, bool self,
                  const core::wstring& comment) override;
    void versionField() override;
    void field(const core::wstring& name, const core::wstring& typeText, const core::wstring& comment) override;
    void index(const core::wstring& name, const core::wstring& fields, bool unique,
               const core::wstring& comment) override;

private:
    void append(core::wstring_view text) { formatter().appendText(text); }
    void indent();
    void separator();
    void commentLine(const core::wstring& comment);
    void enterLevel();

    // Made on first use: the formatter needs the database component's codec.
    std::unique_ptr<LiteralFormatter> formatter_;
    int32_t depth_ = 0;
    std::vector<uint8_t> firstAtLevel_{1};
};

}  // namespace korvane

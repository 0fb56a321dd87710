// The writer of new-generation table definitions.
#include "schema/generation_writer.h"

#include <cassert>
#include <string>

namespace korvane {

// Builds the text of a new-generation statement piece by piece in the formatter's text. begin
// opens the statement, beginTable and endTable bracket a table that may hold further tables, and
// end closes it, so the calls must be balanced for the parentheses to match. depth_ drives the
// indentation, while firstAtLevel_ remembers per level whether an element was written, so that
// commas stand between neighbours and not before the first or after the last.
GenerationWriter::GenerationWriter() = default;
GenerationWriter::~GenerationWriter() = default;

LiteralFormatter& GenerationWriter::formatter() {
    if (!formatter_) formatter_ = std::make_unique<LiteralFormatter>();
    return *formatter_;
}

void GenerationWriter::indent() {
    for (int32_t i = 0; i < depth_; ++i) append(u"    ");
}

void GenerationWriter::separator() {
    // `end` and `endTable` without their openers may leave the depth below 0; level 0 stands in.
    const size_t level = depth_ > 0 ? static_cast<size_t>(depth_) : 0;
    // A level not seen before starts with 1: its next element is the first and takes no comma.
    if (firstAtLevel_.size() <= level) firstAtLevel_.resize(level + 1, 1);
    // The comma is written only once a neighbour follows; together with the line break below it
    // leaves a blank line between the two.
    if (!firstAtLevel_[level]) append(u",\n");
    firstAtLevel_[level] = 0;
    append(u"\n");
}

void GenerationWriter::commentLine(const core::wstring& comment) {
    indent();
    append(u"--");
    append(comment);
    append(u"\n");
}

void GenerationWriter::enterLevel() {
    ++depth_;
    firstAtLevel_.resize(static_cast<size_t>(depth_) + 1, 1);
    // A second table at the same depth reuses the slot that its sibling's elements cleared;
    // without this reset its first field would get a comma.
    firstAtLevel_[static_cast<size_t>(depth_)] = 1;
}

void GenerationWriter::begin() {
    depth_ = 0;
    firstAtLevel_.assign(1, 1);
    append(u"CREATE NEW GENERATION\n(");
    enterLevel();
}

void GenerationWriter::end() {
    --depth_;
    append(u"\n");
    indent();
    append(u");\n");
}

void GenerationWriter::beginTable(const core::wstring& name, int32_t number, bool withNumber,
                                  const core::wstring& comment) {
    separator();
    commentLine(comment);
    indent();
    append(u"TABLE ");
    append(name);
    if (withNumber) {
        std::string digits = std::to_string(number);
        append(u" REF ");
        append(core::wstring(digits.begin(), digits.end()));
    }
    append(u"\n");
    indent();
    append(u"(");
    enterLevel();
}

void GenerationWriter::endTable(const core::wstring& comment) {
    --depth_;
    append(u"\n");
    commentLine(comment);
    indent();
    // No line break follows, so that a comma from the next separator lands directly behind the
    // parenthesis.
    append(u")");
}

void GenerationWriter::refField(const core::wstring& name, const core::wstring& table, bool self,
                                const core::wstring& comment) {
    separator();
    commentLine(comment);
    indent();
    append(u"FIELD ");
    append(name);
    append(u" ");
    if (self) {
        append(u"REF SELF");
        return;
    }
    append(u"REF(");
    append(table);
    append(u")");
}

void GenerationWriter::versionField() {
    separator();
    indent();
    append(u"-- Object version\n");
    indent();
    append(u"FIELD Version ROWVERSION");
}

void GenerationWriter::field(const core::wstring& name, const core::wstring& typeText, const core::wstring& comment) {
    separator();
    commentLine(comment);
    indent();
    append(u"FIELD ");
    append(name);
    append(u" ");
    append(typeText);
}

void GenerationWriter::index(const core::wstring& name, const core::wstring& fields, bool unique,
                             const core::wstring& comment) {
    separator();
    commentLine(comment);
    indent();
    append(u"INDEX ");
    append(name);
    append(u"(");
    append(fields);
    append(u")");
    if (unique) append(u" UNIQUE");
}

}  // namespace korvane

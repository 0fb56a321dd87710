// The fragment record, its counted holder, its builders and the precedence-driven writer.
#include "stmtmodel/sql_fragment.h"

#include <cassert>
#include <utility>
#include <vector>

#include "platform/core/exception.h"
#include "stmtmodel/sql_text_writer.h"

namespace korvane {

namespace {

using K = SqlFragmentKind;

// The numbers matter only against each other and against the minimum that writeChild is given: an
// operand below the minimum gets brackets. An Add (5) under a Multiply (6) is bracketed, a
// Multiply under an Add is not. Calls, names, literals and CASE fall to 8, above every minimum
// used here, so they stay bare.
int32_t kindPrecedence(K kind) {
    switch (kind) {
        case K::Add:
        case K::Subtract: return 5;
        case K::Negate: return 7;
        case K::Multiply:
        case K::Divide: return 6;
        case K::Or: return 1;
        case K::And: return 2;
        case K::Not: return 3;
        case K::Cast: return 7;
        case K::Greater:
        case K::Less:
        case K::Equal:
        case K::GreaterOrEqual:
        case K::LessOrEqual:
        case K::NotEqual:
        case K::In:
        case K::NotIn:
        case K::IsNull:
        case K::IsNotNull:
        case K::Like: return 4;
        default: return 8;
    }
}

// Appends text; a text that begins with "-" right after a "-" gets a blank between them, so that
// no comment opener "--" can ever be written.
void appendText(core::wstring& out, core::wstring_view text) {
    if (!text.empty() && text.front() == u'-' && !out.empty() && out.back() == u'-') out.push_back(u' ');
    out.append(text);
}

// Widens byte by byte, so it is right for ASCII only. It skips the "--" check of appendText: the
// fixed texts passed here never begin with "-" right after a "-", and " - " and "- " end in a
// blank that keeps the next sign apart.
void appendAscii(core::wstring& out, const char* ascii) {
    for (; *ascii != 0; ++ascii) out.push_back(static_cast<char16_t>(*ascii));
}

// The operator text of a kind written as "left op right", or null for the other kinds.
const char* binaryOperator(K kind) {
    // The null answer is also the test for a chain link in chainedLeft and isNullValue. A kind
    // added here takes part in both, and writeBinary relies on a non-null text for every kind that
    // write sends to it.
    switch (kind) {
        case K::Add: return " + ";
        case K::Subtract: return " - ";
        case K::Multiply: return " * ";
        case K::Divide: return " / ";
        case K::Or: return " OR\n";
        case K::And: return " AND ";
        case K::Greater: return " > ";
        case K::Less: return " < ";
        case K::Equal: return " = ";
        case K::GreaterOrEqual: return " >= ";
        case K::LessOrEqual: return " <= ";
        case K::NotEqual: return " <> ";
        default: return nullptr;
    }
}

// The whole text must be the four letters, in any mix of case. Blanks are not trimmed, and a
// quoted 'NULL' has six characters, so a string constant is not taken for the NULL keyword.
bool equalsNullNoCase(const core::wstring& text) {
    static constexpr char16_t upper[] = u"NULL";
    if (text.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != upper[i]) return false;
    }
    return true;
}

}  // namespace

// Equal and NotEqual have no direction to keep, so they answer None like the kinds that are no
// comparison.
SqlFragmentKind strictComparisonKind(SqlFragmentKind kind) {
    switch (kind) {
        case K::Greater:
        case K::GreaterOrEqual: return K::Greater;
        case K::Less:
        case K::LessOrEqual: return K::Less;
        default: return K::None;
    }
}

// Further wins over everything and constant is neutral, so the order of operands does not matter:
// constant, main, constant gives main (0), and one further operand anywhere gives further (1).
int32_t combineScope(int32_t running, int32_t scope) {
    assert(running >= 0 && running <= 2 && scope >= 0 && scope <= 2);
    if (running == scope_further || scope == scope_further) return scope_further;
    if (running == scope_constant && scope == scope_constant) return scope_constant;
    return scope_main;
}

// ---- SqlFragmentRef ----

SqlFragmentRef::SqlFragmentRef(SqlFragment* fragment) : fragment_(fragment) {
    // The count starts at 0 in a new fragment, so the first holder brings it to 1. It must have
    // been made with new, because the last release deletes it.
    if (fragment_ != nullptr) fragment_->addRef();
}

SqlFragmentRef::SqlFragmentRef(const SqlFragmentRef& other) : fragment_(other.fragment_) {
    if (fragment_ != nullptr) fragment_->addRef();
}

SqlFragmentRef& SqlFragmentRef::operator=(const SqlFragmentRef& other) {
    // Raise first: the fragment may be assigned to itself.
    if (other.fragment_ != nullptr) other.fragment_->addRef();
    SqlFragment* old = fragment_;
    fragment_ = other.fragment_;
    if (old != nullptr) old->release();
    return *this;
}

// The reference changes hands without touching the count. Moving a holder onto itself has to
// return early, or clearing the source would drop its own fragment. The old fragment is released
// last, since the source may be a holder inside it: by then the source is already emptied and its
// fragment survives.
SqlFragmentRef& SqlFragmentRef::operator=(SqlFragmentRef&& other) noexcept {
    if (this == &other) return *this;
    SqlFragment* old = fragment_;
    fragment_ = other.fragment_;
    other.fragment_ = nullptr;
    if (old != nullptr) old->release();
    return *this;
}

SqlFragmentRef::~SqlFragmentRef() {
    if (fragment_ != nullptr) fragment_->release();
}

// ---- SqlFragment ----

SqlFragment::SqlFragment(SqlFragmentKind kind, int32_t scope) : kind_(kind), scope_(scope) {}

// hasText_ is set even for an empty text, so sameAs tells such a fragment from one built without
// text.
SqlFragment::SqlFragment(SqlFragmentKind kind, int32_t scope, core::wstring_view text)
    : kind_(kind), scope_(scope), hasText_(true), text_(text) {}

SqlFragment::SqlFragment(SqlFragmentKind kind, int32_t scope, uint32_t childCount)
    : kind_(kind), scope_(scope), children_(childCount) {}

// Child 2 is the condition: precedence and writeExists read it there, and the caller puts it in
// with setChild. The scope is further from the start and does not depend on the children added
// later.
SqlFragmentRef SqlFragment::makeExists(int32_t outerLevel, int32_t innerLevel, bool isHaving) {
    auto* f = new SqlFragment(K::Exists, scope_further, 3u);
    f->outerLevel_ = outerLevel;
    f->innerLevel_ = innerLevel;
    f->isHaving_ = isHaving;
    return SqlFragmentRef(f);
}

// An index past the end answers a shared null holder, so callers can ask for an optional operand
// without checking the child count first.
const SqlFragmentRef& SqlFragment::child(size_t i) const {
    static const SqlFragmentRef none;
    return i < children_.size() ? children_[i] : none;
}

// A child already in the slot is released. The fragment must not be put below itself: counted
// references in a ring would never reach 0.
void SqlFragment::setChild(size_t index, SqlFragmentRef child) {
    assert(index < children_.size());
    children_[index] = std::move(child);
}

// The release half of the ordering publishes this thread's use of the fragment; the acquire half
// lets the thread that drops the last reference see the other threads' use before it deletes.
void SqlFragment::release() {
    if (refCount_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // The fragment of a long chain holds the fragments of its steps inside one another: those that
    // die with it are freed in a loop, so that freeing them costs no stack.
    std::vector<SqlFragment*> dying{this};
    while (!dying.empty()) {
        SqlFragment* f = dying.back();
        dying.pop_back();
        for (SqlFragmentRef& c : f->children_) {
            // The child is taken out of its holder before its count is lowered. Otherwise the
            // holder's destructor, run by the delete below, would lower the count a second time
            // and recurse down the chain.
            SqlFragment* child = std::exchange(c.fragment_, nullptr);
            if (child != nullptr && child->refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1)
                dying.push_back(child);
        }
        delete f;
    }
}

// Looking through the wrapper keeps brackets right: a Pass over an Or answers 1, so under an And
// (2) it is bracketed just as the bare Or would be. A wrapper without its child answers 8 and gets
// no brackets. For Exists the answer is the same whichever form writeExists later chooses.
int32_t SqlFragment::precedence() const {
    const SqlFragment* f = this;
    // Exists stands for its condition, Pass for its operand.
    while (f->kind_ == K::Exists || f->kind_ == K::Pass) {
        const SqlFragmentRef& next = f->child(f->kind_ == K::Exists ? 2 : 0);
        if (!next) return 8;
        f = next.get();
    }
    return kindPrecedence(f->kind_);
}

// A missing child writes nothing. A minimum of 0 never brackets, which suits places already
// delimited by commas, keywords or the brackets of a call.
void SqlFragment::writeChild(size_t index, SqlTextWriter& ctx, int32_t minPrecedence) const {
    const SqlFragmentRef& c = child(index);
    if (!c) return;
    if (c->precedence() < minPrecedence) {
        ctx.out->push_back(u'(');
        c->write(ctx);
        ctx.out->push_back(u')');
        return;
    }
    c->write(ctx);
}

// The bar is the one writeBinary passes for a first operand, so a link is unrolled exactly where
// writeChild would have left out the brackets. In (a + b) * c the Add (5) is below 6: the chain
// stops at the Multiply and the sum is written in brackets.
const SqlFragment* SqlFragment::chainedLeft() const {
    const SqlFragmentRef& left = child(0);
    if (!left || binaryOperator(left->kind_) == nullptr || left->precedence() < kindPrecedence(kind_)) return nullptr;
    return left.get();
}

void SqlFragment::writeBinary(SqlTextWriter& ctx) const {
    // A chain (a + b - c, a OR b OR c) holds its first operands inside one another as deep as it
    // is long: the operators written on the left without brackets are gathered in a loop and
    // written from the first term on, so that writing a chain costs no stack per term.
    std::vector<const SqlFragment*> links{this};
    // The links do not pass through write, which loses nothing: under a mode that writes
    // everything by alias the top fragment has already returned, and in the other modes the alias
    // rule touches only Column fragments, which are no links.
    for (const SqlFragment* left = chainedLeft(); left != nullptr; left = left->chainedLeft()) links.push_back(left);
    links.back()->writeChild(0, ctx, kindPrecedence(links.back()->kind_));
    // For a + b - c the links are Subtract, Add. The innermost one wrote a above; going backwards,
    // Add writes " + b" and Subtract then writes " - c".
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
        const K kind = (*link)->kind_;
        appendAscii(*ctx.out, binaryOperator(kind));
        // Subtract and Divide are not associative on the right: a - (b - c) keeps its parentheses.
        const int32_t own = kindPrecedence(kind);
        // One more than the own precedence brackets an equal operand: a - (b + c) compares 5 with
        // 6 and keeps its brackets, while a + (b + c) compares 5 with 5 and is written a + b + c.
        const bool rightStrict = kind == K::Subtract || kind == K::Divide;
        (*link)->writeChild(1, ctx, rightStrict ? own + 1 : own);
    }
}

// The opening text carries the bracket and whatever follows it, which is how "COUNT(DISTINCT "
// fits in; only the closing bracket is added here.
void SqlFragment::writeCall(SqlTextWriter& ctx, const char* open) const {
    appendAscii(*ctx.out, open);
    for (size_t i = 0; i < children_.size(); ++i) {
        if (i > 0) appendAscii(*ctx.out, ", ");
        writeChild(i, ctx, 0);
    }
    ctx.out->push_back(u')');
}

void SqlFragment::writeExists(SqlTextWriter& ctx) const {
    if (!ctx.withCorrelation) {
        writeChild(2, ctx, 0);
        return;
    }
    // A level gets a source in the FROM only when it is above 1 and is not the level the writer's
    // mode already stands for. With levels 2 and 3, mode 0 uses both and mode 2 only level 3; mode
    // 1 uses neither. Equal levels are listed once, through the outer one.
    const uint32_t m = ctx.mode;
    const auto a = static_cast<uint32_t>(outerLevel_ > 0 ? outerLevel_ : 0);
    const auto b = static_cast<uint32_t>(innerLevel_ > 0 ? innerLevel_ : 0);
    const bool useOuter = a > 1 && (m == 0 || (m > 1 && m != a));
    const bool useInner = b > 1 && (m == 0 || (m > 1 && m != b)) && a != b;
    if ((!useOuter && !useInner) || ctx.host == nullptr) {
        // Nothing to correlate with: the test is its condition alone (a FROM-less EXISTS would
        // not be a statement).
        writeChild(2, ctx, 0);
        return;
    }
    core::wstring& out = *ctx.out;
    appendAscii(out, "EXISTS(SELECT 1 FROM ");
    if (useOuter) ctx.host->writeCorrelatedFrom(outerLevel_, out);
    if (useOuter && useInner) appendAscii(out, ", ");
    if (useInner) ctx.host->writeCorrelatedFrom(innerLevel_, out);
    std::vector<SqlFragmentRef> joins;
    if (useOuter) joins.push_back(ctx.host->levelJoinCondition(outerLevel_));
    if (useInner) joins.push_back(ctx.host->levelJoinCondition(innerLevel_));
    // Tells whether a WHERE is already open. A level may have no join condition, so the number of
    // levels used cannot decide between WHERE and AND.
    bool wroteCondition = false;
    for (const SqlFragmentRef& j : joins) {
        if (!j) continue;
        appendAscii(out, wroteCondition ? " AND\n" : " WHERE ");
        j->write(ctx);
        wroteCondition = true;
    }
    // A HAVING condition starts its own clause after the joins, whether or not they opened a
    // WHERE.
    if (isHaving_) appendAscii(out, "\nHAVING ");
    else appendAscii(out, wroteCondition ? " AND\n" : " WHERE ");
    writeChild(2, ctx, 0);
    out.push_back(u')');
}

// The WHEN/THEN pairs from child `first` on, then the ELSE value when one is left, and END.
void SqlFragment::writeCaseBranches(SqlTextWriter& ctx, size_t first) const {
    // The number of children alone decides on an ELSE: five children from 0 are the pairs (0,1)
    // and (2,3) with child 4 as ELSE. A simple CASE starts at 1 because child 0 is its operand, so
    // four children give one pair (1,2) and the ELSE 3.
    core::wstring& out = *ctx.out;
    size_t i = first;
    for (; i + 1 < children_.size(); i += 2) {
        appendAscii(out, "WHEN ");
        writeChild(i, ctx, 0);
        appendAscii(out, "\nTHEN ");
        writeChild(i + 1, ctx, 0);
        out.push_back(u'\n');
    }
    if (i < children_.size()) {
        appendAscii(out, "ELSE ");
        writeChild(i, ctx, 0);
        out.push_back(u'\n');
    }
    appendAscii(out, "END");
}

// Every THEN value of the pairs from child `first` on, and the ELSE value when there is one, is NULL.
bool SqlFragment::caseResultsNull(size_t first) const {
    // The WHEN parts are not looked at, since they only choose a branch. A missing ELSE counts as
    // NULL because SQL answers NULL when no branch matches.
    auto childNull = [this](size_t i) { return child(i) && child(i)->isNullValue(); };
    size_t i = first;
    for (; i + 1 < children_.size(); i += 2)
        if (!childNull(i + 1)) return false;
    return i >= children_.size() || childNull(i);
}

bool SqlFragment::sameAs(const SqlFragment& other) const {
    // Pairs still to compare, walked in a loop: a chain nests its fragments as deep as it is long.
    std::vector<std::pair<const SqlFragment*, const SqlFragment*>> pending{{this, &other}};
    while (!pending.empty()) {
        const auto [mine, theirs] = pending.back();
        pending.pop_back();
        // Operands shared by both trees are settled by their address, without walking down into
        // them.
        if (mine == theirs) continue;
        if (mine->kind_ != theirs->kind_ || mine->scope_ != theirs->scope_ || mine->hasText_ != theirs->hasText_ ||
            mine->text_ != theirs->text_ || mine->outerLevel_ != theirs->outerLevel_ ||
            mine->innerLevel_ != theirs->innerLevel_ || mine->isHaving_ != theirs->isHaving_ ||
            mine->children_.size() != theirs->children_.size())
            return false;
        for (size_t i = 0; i < mine->children_.size(); ++i) {
            const SqlFragment* a = mine->children_[i].get();
            const SqlFragment* b = theirs->children_[i].get();
            // A null child matches only a null child; a slot filled on one side alone makes the
            // trees differ.
            if (a == nullptr || b == nullptr) {
                if (a != b) return false;
                continue;
            }
            pending.emplace_back(a, b);
        }
    }
    return true;
}

void SqlFragment::write(SqlTextWriter& ctx) const {
    assert(ctx.out != nullptr);
    core::wstring& out = *ctx.out;
    // Alias rule.
    if (ctx.mode == write_by_alias || (ctx.mode > write_by_alias && kind_ == K::Column && scope_ == scope_main)) {
        // The alias is made once and kept in the fragment, so writing the same fragment again
        // repeats the name instead of drawing a new one from the host. A name given by the writer
        // goes before the host's.
        if (!alias_) {
            if (ctx.aliasName != nullptr) alias_ = std::make_unique<core::wstring>(*ctx.aliasName);
            else if (ctx.host != nullptr) alias_ = std::make_unique<core::wstring>(ctx.host->newColumnAlias());
            else throw core::Exception(u"A fragment is written by alias without an alias source");
        }
        appendText(out, *alias_);
        return;
    }
    switch (kind_) {
        // These texts come from outside and may begin with a minus sign, so they go through
        // appendText.
        case K::Column:
        case K::Name:
        case K::Literal: appendText(out, text_); return;
        case K::Identity: appendAscii(out, "IDENTITY (INT, 1, 1)"); return;
        case K::CountAll: appendAscii(out, "COUNT(*)"); return;
        case K::Sum: writeCall(ctx, "SUM("); return;
        case K::Avg: writeCall(ctx, "AVG("); return;
        case K::Min: writeCall(ctx, "MIN("); return;
        case K::Max: writeCall(ctx, "MAX("); return;
        case K::Count: writeCall(ctx, "COUNT("); return;
        case K::CountDistinct: writeCall(ctx, "COUNT(DISTINCT "); return;
        case K::Floor: writeCall(ctx, "FLOOR("); return;
        case K::Substring: writeCall(ctx, "SUBSTRING("); return;
        case K::DateAdd: writeCall(ctx, "DATEADD("); return;
        case K::DatePart: writeCall(ctx, "DATEPART("); return;
        case K::Case:
            appendAscii(out, "CASE\n");
            writeCaseBranches(ctx, 0);
            return;
        case K::SimpleCase:
            appendAscii(out, "CASE ");
            writeChild(0, ctx, 0);
            out.push_back(u'\n');
            writeCaseBranches(ctx, 1);
            return;
        case K::Add:
        case K::Subtract:
        case K::Multiply:
        case K::Divide:
        case K::Or:
        case K::And:
        case K::Greater:
        case K::Less:
        case K::Equal:
        case K::GreaterOrEqual:
        case K::LessOrEqual:
        case K::NotEqual: writeBinary(ctx); return;
        // The minimum of 7 brackets sums and products: - (a + b). A nested Negate (7) stays bare,
        // and the blank after the sign makes it "- - a" rather than a comment opener.
        case K::Negate:
            appendAscii(out, "- ");
            writeChild(0, ctx, 7);
            return;
        // The minimum of 3 leaves a comparison (4) or another NOT bare, while AND (2) and OR (1)
        // are bracketed: NOT (a AND b).
        case K::Not:
            appendAscii(out, "NOT ");
            writeChild(0, ctx, 3);
            return;
        case K::Cast:
            appendAscii(out, "CAST(");
            writeChild(0, ctx, 0);
            appendAscii(out, " AS ");
            writeChild(1, ctx, 0);
            out.push_back(u')');
            return;
        case K::In:
        case K::NotIn:
            writeChild(0, ctx, 4);
            appendAscii(out, kind_ == K::In ? " IN (" : " NOT IN (");
            // Child 0 is the tested value, so item i of the list is child i; the comma comes
            // before the line feed, at the end of the full line.
            for (size_t i = 1; i < children_.size(); ++i) {
                if (i > 1) out.push_back(u',');
                // A line feed before the 9th, 17th, ... list item keeps long lists readable.
                if (i > 1 && (i - 1) % 8 == 0) out.push_back(u'\n');
                writeChild(i, ctx, 0);
            }
            out.push_back(u')');
            return;
        case K::IsNull:
        case K::IsNotNull:
            writeChild(0, ctx, 4);
            appendAscii(out, kind_ == K::IsNull ? " IS NULL" : " IS NOT NULL");
            return;
        case K::Like:
            writeChild(0, ctx, 4);
            appendAscii(out, " LIKE ");
            writeChild(1, ctx, 0);
            // Only the child count tells that there is an escape character, so a LIKE without one
            // is built with two children.
            if (children_.size() == 3) {
                appendAscii(out, " ESCAPE ");
                writeChild(2, ctx, 0);
            }
            return;
        case K::Exists: writeExists(ctx); return;
        case K::Pass: writeChild(0, ctx, 0); return;
        case K::None: return;
    }
}

bool SqlFragment::isNullValue() const {
    // Down the first operands of a chain in a loop (a chain nests them as deep as it is long).
    const SqlFragment* f = this;
    while (binaryOperator(f->kind_) != nullptr) {
        // A right operand is tested by a call of its own, the left one by going on in the loop.
        // For a + NULL - c the Subtract finds nothing in c, goes down to the Add and finds NULL on
        // its right.
        if (f->child(1) && f->child(1)->isNullValue()) return true;
        if (!f->child(0)) return false;
        f = f->child(0).get();
    }
    return f->ownNullValue();
}

bool SqlFragment::ownNullValue() const {
    auto childNull = [this](size_t i) { return child(i) && child(i)->isNullValue(); };
    switch (kind_) {
        case K::Column:
        case K::Name:
        case K::Identity:
        case K::CountAll:
        // False means only that the text does not show a NULL: a column may still hold one when
        // the statement runs.
        case K::None: return false;
        case K::Literal: return equalsNullNoCase(text_);
        case K::Substring:
        // One NULL argument among the three is enough. An absent argument does not count as NULL.
        case K::DateAdd: return childNull(0) || childNull(1) || childNull(2);
        case K::DatePart:
        case K::Add:
        case K::Subtract:
        case K::Multiply:
        case K::Divide:
        case K::Or:
        case K::And:
        case K::Greater:
        case K::Less:
        case K::Equal:
        case K::GreaterOrEqual:
        case K::LessOrEqual:
        case K::NotEqual: return childNull(0) || childNull(1);
        case K::Case: return caseResultsNull(0);
        case K::SimpleCase: return caseResultsNull(1);
        default: return childNull(0);
    }
}

// ---- builders ----

SqlFragmentRef makeTextFragment(SqlFragmentKind kind, int32_t scope, core::wstring_view text) {
    return SqlFragmentRef(new SqlFragment(kind, scope, text));
}

SqlFragmentRef makeLiteral(core::wstring_view text) { return makeTextFragment(K::Literal, scope_constant, text); }

SqlFragmentRef makeLiteral(const char* ascii) {
    core::wstring text;
    appendAscii(text, ascii);
    return makeLiteral(text);
}

// Constant is the neutral start, so a column of the main level with a literal gives main. The
// scopes are read before the children are moved out, and a null child keeps its slot, so the
// positions the writer reads do not shift.
SqlFragmentRef makeFragment(SqlFragmentKind kind, std::vector<SqlFragmentRef> children) {
    int32_t scope = scope_constant;
    for (const SqlFragmentRef& c : children)
        if (c) scope = combineScope(scope, c->scope());
    auto* f = new SqlFragment(kind, scope, static_cast<uint32_t>(children.size()));
    SqlFragmentRef ref(f);
    for (size_t i = 0; i < children.size(); ++i) f->setChild(i, std::move(children[i]));
    return ref;
}

// The elements of an initializer list are const and can only be copied, so each count goes up for
// the vector, whose holders are then moved in.
SqlFragmentRef makeFragment(SqlFragmentKind kind, std::initializer_list<SqlFragmentRef> children) {
    return makeFragment(kind, std::vector<SqlFragmentRef>(children));
}

// A null fragment gives an empty text. The host may be null too: an Exists is then written as its
// condition alone.
core::wstring writeFragment(const SqlFragmentRef& fragment, SqlWriterHost* host) {
    core::wstring out;
    if (!fragment) return out;
    SqlTextWriter ctx;
    ctx.host = host;
    ctx.out = &out;
    fragment->write(ctx);
    return out;
}

}  // namespace korvane

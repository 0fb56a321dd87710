// One node of generated statement text: an operator, function call, literal or name with its
// operands; immutable once built and shared by counted references (SqlFragmentRef).
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/core/wstring.h"

namespace korvane {

// The kinds; the numbers are fixed (the comparison kinds 25-30 are mapped by number).
enum class SqlFragmentKind : int32_t {
    Column = 0,
    Name = 1,
    Literal = 2,
    Identity = 3,
    Sum = 4,
    Avg = 5,
    Min = 6,
    Max = 7,
    Count = 8,
    CountDistinct = 9,
    CountAll = 10,
    Substring = 11,
    DatePart = 12,
    Case = 13,
    Add = 14,
    Subtract = 15,
    Negate = 16,
    Multiply = 17,
    Divide = 18,
    DateAdd = 19,
    Floor = 20,
    Or = 21,
    And = 22,
    Not = 23,
    Cast = 24,
    Greater = 25,
    Less = 26,
    Equal = 27,
    GreaterOrEqual = 28,
    LessOrEqual = 29,
    NotEqual = 30,
    In = 31,
    NotIn = 32,
    IsNull = 33,
    IsNotNull = 34,
    Like = 35,
    Exists = 36,
    Pass = 37,
    None = 38,
    SimpleCase = 39,  // CASE operand WHEN value THEN result ... [ELSE result] END
};

// Where a fragment's value comes from.
enum SqlFragmentScope : int32_t {
    scope_main = 0,      // a value of the main query level
    scope_further = 1,   // reads a source of a further query level
    scope_constant = 2,  // literal, type code, type text, name
};

// The strict form of an ordered comparison kind (>= -> >, <= -> <); None for any other kind.
SqlFragmentKind strictComparisonKind(SqlFragmentKind kind);

// The scope table: 1 when either is 1, 2 when both are 2, else 0.
int32_t combineScope(int32_t running, int32_t scope);

class SqlFragment;
struct SqlTextWriter;

// A counted holder of a fragment (null allowed).
class SqlFragmentRef {
public:
    SqlFragmentRef() = default;
    SqlFragmentRef(SqlFragment* fragment);  // NOLINT: a new fragment is taken over by its first holder
    SqlFragmentRef(const SqlFragmentRef& other);
    SqlFragmentRef(SqlFragmentRef&& other) noexcept : fragment_(other.fragment_) { other.fragment_ = nullptr; }
    SqlFragmentRef& operator=(const SqlFragmentRef& other);
    SqlFragmentRef& operator=(SqlFragmentRef&& other) noexcept;
    ~SqlFragmentRef();

    SqlFragment* get() const { return fragment_; }
    SqlFragment* operator->() const { return fragment_; }
    SqlFragment& operator*() const { return *fragment_; }
    explicit operator bool() const { return fragment_ != nullptr; }

private:
    friend class SqlFragment;  // frees the children of a dying fragment
    SqlFragment* fragment_ = nullptr;
};

class SqlFragment {
public:
    // An empty fragment: no text, no children.
    SqlFragment(SqlFragmentKind kind, int32_t scope);
    // A text fragment (Column, Name, Literal) holding a copy of the text.
    SqlFragment(SqlFragmentKind kind, int32_t scope, core::wstring_view text);
    // A fragment with childCount null children, filled by setChild.
    SqlFragment(SqlFragmentKind kind, int32_t scope, uint32_t childCount);
    SqlFragment(const SqlFragment&) = delete;
    SqlFragment& operator=(const SqlFragment&) = delete;

    // An existence test correlated with two source levels (their level numbers); three null children.
    static SqlFragmentRef makeExists(int32_t outerLevel, int32_t innerLevel, bool isHaving);

    SqlFragmentKind kind() const { return kind_; }
    int32_t scope() const { return scope_; }
    const core::wstring& text() const { return text_; }
    bool hasText() const { return hasText_; }
    const std::vector<SqlFragmentRef>& children() const { return children_; }
    const SqlFragmentRef& child(size_t i) const;
    int32_t outerLevel() const { return outerLevel_; }
    int32_t innerLevel() const { return innerLevel_; }
    bool isHaving() const { return isHaving_; }
    const core::wstring* alias() const { return alias_.get(); }

    void setChild(size_t index, SqlFragmentRef child);

    // Higher binds tighter; Exists and Pass take that of the child they stand for.
    int32_t precedence() const;
    void write(SqlTextWriter& ctx) const;
    // The value is NULL by its literals alone.
    bool isNullValue() const;
    // The same text is written for both: kinds, scopes, texts and children alike.
    bool sameAs(const SqlFragment& other) const;

    void addRef() { refCount_.fetch_add(1, std::memory_order_relaxed); }
    void release();

private:
    ~SqlFragment() = default;
    void writeChild(size_t index, SqlTextWriter& ctx, int32_t minPrecedence) const;
    // The left operand when it is written as the next link of a chain, without brackets.
    const SqlFragment* chainedLeft() const;
    void writeBinary(SqlTextWriter& ctx) const;
    // isNullValue of a fragment that is no chain link.
    bool ownNullValue() const;
    void writeCall(SqlTextWriter& ctx, const char* open) const;
    void writeExists(SqlTextWriter& ctx) const;
    void writeCaseBranches(SqlTextWriter& ctx, size_t first) const;
    bool caseResultsNull(size_t first) const;

    std::atomic<int32_t> refCount_{0};
    SqlFragmentKind kind_;
    int32_t scope_;
    bool hasText_ = false;
    core::wstring text_;
    mutable std::unique_ptr<core::wstring> alias_;  // made by the writer on first need
    std::vector<SqlFragmentRef> children_;
    int32_t outerLevel_ = 0;
    int32_t innerLevel_ = 0;
    bool isHaving_ = false;
};

// Builders. A text fragment of the given kind and scope.
SqlFragmentRef makeTextFragment(SqlFragmentKind kind, int32_t scope, core::wstring_view text);
SqlFragmentRef makeLiteral(core::wstring_view text);  // scope 2
SqlFragmentRef makeLiteral(const char* ascii);        // scope 2
// A fragment over operands with the combined scope of the non-null operands (2 when none).
SqlFragmentRef makeFragment(SqlFragmentKind kind, std::initializer_list<SqlFragmentRef> children);
SqlFragmentRef makeFragment(SqlFragmentKind kind, std::vector<SqlFragmentRef> children);

}  // namespace korvane

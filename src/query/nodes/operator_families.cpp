// The unary and binary families.
#include "query/nodes/operator_families.h"

#include "query/nodes/comparison_nodes.h"
#include "query/nodes/constant_node.h"

namespace korvane::query {

namespace {

// The pair counts as equal when it is (from, to); else the two must be equal.
bool operands_equal(const ExprNode* mine, const ExprNode* theirs, const ExprNode* from, const ExprNode* to) {
    return (mine == from && theirs == to) || ExprNode::isEqual(mine, theirs, from, to);
}

// A match is swapped whole and the walk stops there, so a from inside the new operand is not
// replaced again. The node given as to is put in without a clone, so several matches share it. The
// null pair makes the test a plain comparison.
void replace_in(ExprNodeRef& operand, ExprNode* from, ExprNode* to) {
    if (!operand) return;
    if (ExprNode::isEqual(operand.get(), from, nullptr, nullptr)) operand = ExprNodeRef(to);
    else operand->replace(from, to);
}

// The identifier that only one of both sides has.
core::CompositeID only_one(const core::CompositeID& a, const core::CompositeID& b) {
    const bool hasA = !a.isEmpty();
    const bool hasB = !b.isEmpty();
    // Two identifiers give an empty result even when they are the same one: the answer stands only
    // while a single side has it.
    if (hasA == hasB) return {};
    return hasA ? a : b;
}

// The traits of a binary node from those of its operands.
FieldTraits joined_traits(const FieldTraits& l, const FieldTraits& r) {
    FieldTraits out;
    out.flag = l.flag | r.flag;
    out.ids[0] = only_one(l.ids[0], r.ids[0]);
    out.ids[1] = only_one(l.ids[1], r.ids[1]);
    return out;
}

// uniqueFieldOfKind of a binary node from its operands' answers (neither 2).
int32_t joined_unique(int32_t l, int32_t r) {
    // The answers read as 0 for none, 1 for one and 2 for more: 0 and 1 give 1, and 1 and 1 give
    // 2. A right answer of 2 after a left 1 would come out as 1, which is why callers must deal
    // with 2 before they come here.
    if (l == 0) return r;
    return r == 1 ? 2 : 1;
}

// dependenceOn of a binary node from its operands' answers (neither 2).
int32_t joined_dependence(int32_t l, int32_t r) { return l == 1 && r == 1 ? 1 : 0; }

}  // namespace

// A node cannot put a constant in its own place, so the holder of the reference does it here. In 2
// * 3 + a the operand 2 * 3 becomes 6, while the root of a wholly constant tree only has its
// operands folded and is left to its own holder.
void fold_operand(ExprNodeRef& operand) {
    if (!operand || operand->kindId() == node_kind::constant) return;
    operand->foldConstants();
    if (operand->isConstant()) operand = folded_constant(*operand);
}

// --- unary family

void UnaryExprNode::destroy(int32_t flags) {
    operand_.reset();
    ExprNode::destroy(flags);
}

void UnaryExprNode::collectSourceAliases(std::set<core::wstring>& aliases) const {
    if (operand_) operand_->collectSourceAliases(aliases);
}

void UnaryExprNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    if (operand_) operand_->check(translator, scope, flag);
}

void UnaryExprNode::attachToQuery(ExprNode* columnSet) {
    if (operand_) operand_->attachToQuery(columnSet);
}

void UnaryExprNode::foldConstants() { fold_operand(operand_); }

void UnaryExprNode::fieldTraits(FieldTraits& out) {
    if (operand_) operand_->fieldTraits(out);
    else ExprNode::fieldTraits(out);
}

int32_t UnaryExprNode::uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) {
    return operand_ ? operand_->uniqueFieldOfKind(kind, out) : 0;
}

core::CompositeID UnaryExprNode::fieldId() const { return operand_ ? operand_->fieldId() : core::CompositeID(); }

// A missing operand answers 1 because joined_dependence then returns what the other side says: 1
// with 1 gives 1, and 1 with 0 gives 0.
int32_t UnaryExprNode::dependenceOn(ExprNode* field) { return operand_ ? operand_->dependenceOn(field) : 1; }

void UnaryExprNode::replace(ExprNode* from, ExprNode* to) { replace_in(operand_, from, to); }

bool UnaryExprNode::equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const {
    // Two nodes without an operand are equal, and one without is never equal to one with it.
    const ExprNode* theirs = other.operand(0);
    if (!operand_) return theirs == nullptr;
    return operands_equal(operand_.get(), theirs, from, to);
}

// --- binary family

void BinaryExprNode::destroy(int32_t flags) {
    left_.reset();
    right_.reset();
    ExprNode::destroy(flags);
}

void BinaryExprNode::collectSourceAliases(std::set<core::wstring>& aliases) const {
    if (left_) left_->collectSourceAliases(aliases);
    if (right_) right_->collectSourceAliases(aliases);
}

void BinaryExprNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    if (left_) left_->check(translator, scope, flag);
    if (right_) right_->check(translator, scope, flag);
}

void BinaryExprNode::attachToQuery(ExprNode* columnSet) {
    if (left_) left_->attachToQuery(columnSet);
    if (right_) right_->attachToQuery(columnSet);
}

bool BinaryExprNode::containsAggregate() const {
    return (left_ && left_->containsAggregate()) || (right_ && right_->containsAggregate());
}

bool BinaryExprNode::isConstant() const { return (!left_ || left_->isConstant()) && (!right_ || right_->isConstant()); }

void BinaryExprNode::foldConstants() {
    fold_operand(left_);
    fold_operand(right_);
}

// Needs both operands, as do uniqueFieldOfKind and dependenceOn below; the visiting passes above
// skip a missing one instead.
void BinaryExprNode::fieldTraits(FieldTraits& out) {
    FieldTraits l, r;
    left_->fieldTraits(l);
    right_->fieldTraits(r);
    out = joined_traits(l, r);
}

int32_t BinaryExprNode::uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) {
    const int32_t l = left_->uniqueFieldOfKind(kind, out);
    // A 2 is final, so the right operand is not asked, and joined_unique keeps its precondition.
    if (l == 2) return 2;
    const int32_t r = right_->uniqueFieldOfKind(kind, out);
    if (r == 2) return 2;
    return joined_unique(l, r);
}

int32_t BinaryExprNode::dependenceOn(ExprNode* field) {
    const int32_t l = left_->dependenceOn(field);
    if (l == 2) return 2;
    const int32_t r = right_->dependenceOn(field);
    if (r == 2) return 2;
    return joined_dependence(l, r);
}

void BinaryExprNode::replace(ExprNode* from, ExprNode* to) {
    replace_in(left_, from, to);
    replace_in(right_, from, to);
}

bool BinaryExprNode::equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const {
    // The cast holds only for a node of the same kind, so the kinds have to be compared before the
    // call. Operands are matched by position: a = b and b = a do not count as equal on their own.
    const auto& theirs = static_cast<const BinaryExprNode&>(other);
    return operands_equal(left_.get(), theirs.left_.get(), from, to) &&
           operands_equal(right_.get(), theirs.right_.get(), from, to);
}

core::InterfacePtr<IQueryExpression> BinaryExprNode::asValue() {
    return wrap_node(this, WrapperKind::binary,
                     [](ExprNode& node) { return static_cast<BinaryExprNode&>(node).operatorCode(); });
}

core::wstring emit_run_term(ExprNode& node, int32_t usage, int32_t runPrecedence) {
    // A comparison is bare as a term of a run of conditions (alone it keeps its bracket).
    if (runPrecedence > 0 && (usage & usageConditionMask) && dynamic_cast<ComparisonNode*>(&node) != nullptr)
        return node.emitSql(usage, nullptr, false, emit_chain_term);
    // Only a chain that binds at least as tightly as the run loses its bracket. In a run of AND
    // (2), a chain of lower precedence goes on to emitSql, where ChainNode leaves the bracket in
    // place; with 0 every chain is written bare.
    auto* binary = dynamic_cast<BinaryExprNode*>(&node);
    if (binary != nullptr && binary->chainOperator() != nullptr && binary->precedence() >= runPrecedence)
        return binary->emitOperator(usage, nullptr, 0, false);
    return node.emitSql(usage, nullptr, false, 0);
}

core::wstring BinaryExprNode::emitOperator(int32_t usage, SqlSources* sources, uint32_t options, bool bracketed) {
    // The steps of a chain of one level read from the left (a + b - c, a AND b AND c), gathered
    // without recursion: the engine SQL reads the run from the left as the query language does.
    std::vector<const BinaryExprNode*> steps{this};
    for (;;) {
        // Only left operands of the same precedence join the run, so + and - mix in one. A right
        // operand is left to its own emitSql, which keeps the inner bracket of a - (b - c).
        const auto* left = dynamic_cast<const BinaryExprNode*>(steps.back()->left_.get());
        if (!left || !left->chainOperator() || left->precedence() != precedence()) break;
        steps.push_back(left);
    }
    // The terms of AND and OR that are comparisons are written without brackets of their own.
    const bool logical = precedence() <= 2;
    const auto term = [&](ExprNode& node) {
        const bool comparison = logical && dynamic_cast<ComparisonNode*>(&node) != nullptr;
        // The option is cleared for every other term, so that one received from an enclosing run
        // does not reach a node that is not a comparison in this run.
        return node.emitSql(usage, sources, false, comparison ? options | emit_chain_term : options & ~emit_chain_term);
    };
    core::wstring text = bracketed ? u"(" : u"";
    text += term(*steps.back()->left_);
    // The steps were gathered from the top, so they are written in reverse. For a + b - c they are
    // held as -, +; the text grows from "(a" to "(a + b" and then "(a + b - c", before the closing
    // bracket.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        text += u' ';
        text += (*step)->chainOperator();
        text += u' ';
        text += term(*(*step)->right_);
    }
    if (bracketed) text += u')';
    return text;
}

core::wstring BinaryExprNode::printOperator(const core::wstring& op, int32_t language, uint32_t options) {
    const int32_t own = precedence();
    core::wstring l = left_->print(language, options);
    core::wstring r = right_->print(language, options);
    // The two tests differ because operators of one level read from the left: (a - b) - c can lose
    // its brackets, a - (b - c) cannot.
    if (left_->precedence() < own) l = u"(" + l + u")";
    if (right_->precedence() <= own) r = u"(" + r + u")";
    return l + u" " + op + u" " + r;
}

// --- chains

// The links of a chain from a node down its left operands, the node first: the last link's left
// operand is the chain's first term. Short chains are held without an allocation.
class ChainNode::Links {
public:
    // Follows any chain node on the left whatever its operator, so (a + b) * c is one chain of two
    // links, the * first and the + last; emitOperator, by contrast, stops where the precedence
    // changes. The top must not be null, since bottom() relies on at least one link. The cast lets
    // const passes share the class, and those must only read through the links.
    explicit Links(const ChainNode* top) {
        for (ChainNode* link = const_cast<ChainNode*>(top); link != nullptr;
             link = link->left_ ? link->left_->asChain() : nullptr)
            push(link);
    }
    Links(const Links&) = delete;
    Links& operator=(const Links&) = delete;

    size_t size() const { return count_; }
    // The first eight links are in the array and the rest in the vector, so index 9 reads
    // more_[1].
    ChainNode* operator[](size_t i) const { return i < inline_links ? first_[i] : more_[i - inline_links]; }
    ChainNode* bottom() const { return (*this)[count_ - 1]; }
    ExprNode* firstTerm() const { return bottom()->left_.get(); }

private:
    static constexpr size_t inline_links = 8;
    void push(ChainNode* link) {
        if (count_ < inline_links) first_[count_] = link;
        else more_.push_back(link);
        ++count_;
    }
    // Plain pointers that hold no reference, set only below count_. A pass that relinks the tree
    // must not read a link it has released.
    ChainNode* first_[inline_links];
    std::vector<ChainNode*> more_;
    size_t count_ = 0;
};

ExprNodeRef ChainNode::clone() const {
    const Links links(this);
    ExprNodeRef made = links.firstTerm() ? links.firstTerm()->clone() : nullptr;
    // Going from the last link to the first builds the copy from the inside out: for a + b - c
    // first a, then a + b, then the whole. The test comes before the decrement, so the unsigned
    // index ends cleanly after link 0. Right operands are cloned by their own clone, so only
    // nesting on the left is free of recursion.
    for (size_t i = links.size(); i-- > 0;) {
        const ChainNode* link = links[i];
        const ExprNodeRef right = link->right_ ? link->right_->clone() : nullptr;
        made = link->withOperands(made.get(), right.get());
    }
    return made;
}

void ChainNode::collectSourceAliases(std::set<core::wstring>& aliases) const {
    const Links links(this);
    if (ExprNode* first = links.firstTerm()) first->collectSourceAliases(aliases);
    for (size_t i = links.size(); i-- > 0;)
        if (links[i]->right_) links[i]->right_->collectSourceAliases(aliases);
}

void ChainNode::check(QueryTranslator& translator, QueryScope* scope, int32_t flag) {
    // Each link's type is worked out once from its left operand's, so that the types of a chain
    // cost work linear in its length.
    const Links links(this);
    ExprNode* first = links.firstTerm();
    if (first) first->check(translator, scope, flag);
    // Read after the first term's check, so that the type reflects what the check settled.
    core::TypeDomainPattern left = first ? first->resultType() : core::TypeDomainPattern();
    for (size_t i = links.size(); i-- > 0;) {
        ChainNode* link = links[i];
        if (link->right_) link->right_->check(translator, scope, flag);
        link->checkOver(translator, left);
        // The top link's type is not needed by any link above it, so it is not worked out. Asking
        // each link for resultType instead would walk the rest of the chain every time: 999 links
        // would cost 499,500 steps.
        if (i > 0) left = link->resultOver(std::move(left));
    }
}

bool ChainNode::checkUsage(int32_t usage, QueryTranslator& translator) {
    const Links links(this);
    // The usage each link stands in, from the top down.
    std::vector<int32_t> usages(links.size() + 1, usage);
    for (size_t i = 0; i < links.size(); ++i) usages[i + 1] = links[i]->operandUsage(usages[i]);
    ExprNode* first = links.firstTerm();
    bool accepted = first != nullptr && first->checkUsage(usages[links.size()], translator);
    // A refusal does not end the loop: each link gets the answer from below and decides for itself
    // in usageOver, which is also where the right operand has to be dealt with, as it is not
    // visited here.
    for (size_t i = links.size(); i-- > 0;) accepted = links[i]->usageOver(accepted, usages[i], translator);
    return accepted;
}

// The literal flag is dropped, as emitOperator writes its terms with false, and the bracket stays
// on by default.
core::wstring ChainNode::emitSql(int32_t usage, SqlSources* sources, bool, uint32_t options) {
    return emitOperator(usage, sources, options);
}

void ChainNode::attachToQuery(ExprNode* columnSet) {
    const Links links(this);
    if (ExprNode* first = links.firstTerm()) first->attachToQuery(columnSet);
    for (size_t i = links.size(); i-- > 0;)
        if (links[i]->right_) links[i]->right_->attachToQuery(columnSet);
}

core::TypeDomainPattern ChainNode::resultType() {
    const Links links(this);
    ExprNode* first = links.firstTerm();
    core::TypeDomainPattern type = first ? first->resultType() : core::TypeDomainPattern();
    for (size_t i = links.size(); i-- > 0;) type = links[i]->resultOver(std::move(type));
    return type;
}

bool ChainNode::containsAggregate() const {
    const Links links(this);
    if (ExprNode* first = links.firstTerm(); first && first->containsAggregate()) return true;
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i]->right_ && links[i]->right_->containsAggregate()) return true;
    return false;
}

bool ChainNode::isConstant() const {
    const Links links(this);
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i]->right_ && !links[i]->right_->isConstant()) return false;
    ExprNode* first = links.firstTerm();
    return !first || first->isConstant();
}

core::Value ChainNode::evaluate() {
    const Links links(this);
    core::Value value = links.firstTerm() ? links.firstTerm()->evaluate() : core::Value();
    // The value runs up the links, so 10 - 4 - 3 goes through 10 and 6 to 3. Right operands are
    // left to evaluateOver, which can decide whether it needs them.
    for (size_t i = links.size(); i-- > 0;) value = links[i]->evaluateOver(value);
    return value;
}

void ChainNode::foldConstants() {
    // As fold_operand on each operand from the first term up: a link whose operands are both
    // constant becomes the constant of its value in the link above it.
    const Links links(this);
    ChainNode* bottom = links.bottom();
    fold_operand(bottom->left_);
    // Says whether everything below the link at hand is constant. Once false it stays false, so a
    // + 1 + 2 keeps both additions, while 1 + 2 + a becomes 3 + a.
    bool constant = !bottom->left_ || bottom->left_->isConstant();
    for (size_t i = links.size(); i-- > 0;) {
        ChainNode* link = links[i];
        // The bottom link is excluded because its left operand was folded above. Calling
        // fold_operand here would walk the lower links again for every link. The assignment may
        // release the link below, which is harmless only because the loop moves upward and does
        // not read it again.
        if (i + 1 < links.size() && constant) link->left_ = folded_constant(*link->left_);
        fold_operand(link->right_);
        constant = constant && (!link->right_ || link->right_->isConstant());
    }
}

void ChainNode::fieldTraits(FieldTraits& out) {
    const Links links(this);
    FieldTraits traits;
    links.firstTerm()->fieldTraits(traits);
    for (size_t i = links.size(); i-- > 0;) {
        FieldTraits right;
        links[i]->right_->fieldTraits(right);
        traits = joined_traits(traits, right);
    }
    out = traits;
}

int32_t ChainNode::uniqueFieldOfKind(int32_t kind, ExprNodeRef& out) {
    const Links links(this);
    int32_t found = links.firstTerm()->uniqueFieldOfKind(kind, out);
    // Stops at 2 before the next operand is asked, which also keeps 2 out of joined_unique.
    for (size_t i = links.size(); found != 2 && i-- > 0;) {
        const int32_t right = links[i]->right_->uniqueFieldOfKind(kind, out);
        found = right == 2 ? 2 : joined_unique(found, right);
    }
    return found;
}

int32_t ChainNode::dependenceOn(ExprNode* field) {
    const Links links(this);
    int32_t found = links.firstTerm()->dependenceOn(field);
    // A 0 does not end the walk, although it can no longer become 1: a later operand may still
    // answer 2, which overrides it.
    for (size_t i = links.size(); found != 2 && i-- > 0;) {
        const int32_t right = links[i]->right_->dependenceOn(field);
        found = right == 2 ? 2 : joined_dependence(found, right);
    }
    return found;
}

void ChainNode::replace(ExprNode* from, ExprNode* to) {
    for (ChainNode* link = this; link != nullptr;) {
        replace_in(link->right_, from, to);
        ChainNode* next = link->left_ ? link->left_->asChain() : nullptr;
        // A lower link equal to from is replaced whole through replace_in; otherwise the loop
        // steps into it, since replace_in would recurse. Replacing a + b by x in a + b + c gives x
        // + c. The node the call starts on is not itself compared with from.
        if (next == nullptr || ExprNode::isEqual(next, from, nullptr, nullptr)) {
            replace_in(link->left_, from, to);
            return;
        }
        link = next;
    }
}

bool ChainNode::equalsSameKind(const ExprNode& other, const ExprNode* from, const ExprNode* to) const {
    // As isEqual on the left operands, down the chain in a loop.
    const ChainNode* mine = this;
    const auto* theirs = static_cast<const ChainNode*>(&other);
    for (;;) {
        if (!operands_equal(mine->right_.get(), theirs->right_.get(), from, to)) return false;
        ExprNode* left = mine->left_.get();
        const ExprNode* theirLeft = theirs->left_.get();
        if (left == from && theirLeft == to) return true;
        if (!left || !theirLeft) return left == theirLeft;
        // This test makes the cast of theirLeft below valid: a left operand of the same kind as a
        // chain node is one too. It also ends the comparison of chains of unequal length, where a
        // term meets a link.
        if (left->kindId() != theirLeft->kindId()) return false;
        const ChainNode* next = left->asChain();
        if (next == nullptr) return left->equalsSameKind(*theirLeft, from, to);
        mine = next;
        theirs = static_cast<const ChainNode*>(theirLeft);
    }
}

core::wstring ChainNode::print(int32_t language, uint32_t options) {
    const Links links(this);
    core::wstring text = links.firstTerm()->print(language, options);
    for (size_t i = links.size(); i-- > 0;) {
        ChainNode* link = links[i];
        const int32_t own = link->precedence();
        // The text so far is the printed left operand, so it is bracketed as a whole. For (a + b)
        // * c the first round gives a + b, and the second brackets it before adding * c.
        if (link->left_->precedence() < own) text = u"(" + text + u")";
        core::wstring right = link->right_->print(language, options);
        if (link->right_->precedence() <= own) right = u"(" + right + u")";
        text += u' ';
        text += link->printedOperator(language);
        text += u' ';
        text += right;
    }
    return text;
}

}  // namespace korvane::query

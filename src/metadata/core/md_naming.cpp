// Naming rules. Case-insensitive comparisons use core::compare_nocase, which folds Latin and
// Cyrillic the same way in every process.
#include "metadata/core/md_naming.h"

#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"
#include "platform/core/case_fold.h"
#include "platform/core/text.h"

namespace korvane {

namespace {

// Only the ten ASCII digits count, which is what lets LargestNumber compare and increment the
// characters directly.
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The digits at the start of the text, without leading zeros ("" for none or for zero).
core::wstring leading_number(core::wstring_view text) {
    // For "007a" the run ends at 3 and the zeros at 2, giving "7"; "000" gives an empty text.
    size_t end = 0;
    while (end < text.size() && is_digit(text[end])) ++end;
    size_t start = 0;
    while (start < end && text[start] == u'0') ++start;
    return core::wstring(text.substr(start, end - start));
}

// The largest of the numbers offered, kept as digits.
class LargestNumber {
public:
    void offer(const core::wstring& digits) {
        // Without leading zeros a longer run is the larger number, so "10" beats "9"; runs of
        // equal length compare as text, so "21" beats "19".
        if (digits.size() > largest_.size() || (digits.size() == largest_.size() && digits > largest_))
            largest_ = digits;
    }
    // One more than the largest, in decimal.
    core::wstring next() const {
        core::wstring digits = largest_.empty() ? core::wstring(u"0") : largest_;
        size_t i = digits.size();
        // Carries from the right: "199" turns its nines to zeros and becomes "200". When every
        // digit was a nine, as in "99", the loop runs out and a 1 is put in front: "100".
        while (i > 0) {
            --i;
            if (digits[i] != u'9') {
                ++digits[i];
                return digits;
            }
            digits[i] = u'0';
        }
        return u"1" + digits;
    }

private:
    core::wstring largest_;  // no leading zeros; empty for 0
};

bool equal_nocase(core::wstring_view a, core::wstring_view b) { return core::compare_nocase(a, b) == 0; }

}  // namespace

core::wstring name_check_text(int32_t code) {
    switch (code) {
        case 1: return load_message(38);
        case 2: return load_message(64);
        case 3: return load_message(5044);
        default: return {};
    }
}

bool starts_with_nocase(core::wstring_view text, core::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    return equal_nocase(text.substr(0, prefix.size()), prefix);
}

core::wstring next_numbered_text(const core::wstring& base, const std::vector<core::wstring>& texts) {
    LargestNumber largest;
    for (const core::wstring& text : texts) {
        if (text.empty() || !starts_with_nocase(text, base)) continue;
        // With base "Item", the texts "Item", "item3" and "Item10x" offer nothing, 3 and 10, so
        // the result is "Item11". Gaps in the numbering are not filled.
        largest.offer(leading_number(core::wstring_view(text).substr(base.size())));
    }
    return base + largest.next();
}

bool check_name_value(const core::Value& value, core::wstring& message) {
    const core::wstring name = value.toText();
    // Tested before validity, so that a blank name gets its own message and not the one for an
    // invalid name.
    if (is_blank(name)) {
        message = name_check_text(1);
        return false;
    }
    if (!core::is_valid_name(name)) {
        message = name_check_text(2);
        return false;
    }
    return true;
}

bool validate_unique_text(IMDObject* child, const std::vector<IMDObject*>& siblings, core::Value& value,
                          core::wstring& message, bool allowFix, unsigned duplicateMessage,
                          const std::function<core::wstring(IMDObject*)>& textOf) {
    const core::wstring newText = value.toText();
    // Lets an object keep its text or change only its letter case, without looking at the
    // siblings.
    if (child != nullptr && equal_nocase(newText, textOf(child))) return true;
    const core::GUID childId = child != nullptr ? child->id() : core::GUID{};
    // An equal id also marks the child itself, but a null id does not, or objects without an id
    // would be taken for one another.
    auto isChild = [&](IMDObject* sibling) {
        return sibling == child || (!core::is_null(childId) && sibling->id() == childId);
    };
    IMDObject* colliding = nullptr;
    for (IMDObject* sibling : siblings) {
        if (isChild(sibling) || !equal_nocase(textOf(sibling), newText)) continue;
        colliding = sibling;
        break;
    }
    if (colliding == nullptr) return true;
    if (!allowFix) {
        message = load_message(duplicateMessage);
        return false;
    }
    const core::wstring collidingText = textOf(colliding);
    // Only trailing digits are cut: "Item5" leaves "Item", and a text made of digits leaves an
    // empty base.
    size_t baseLength = collidingText.size();
    while (baseLength > 0 && is_digit(collidingText[baseLength - 1])) --baseLength;
    const core::wstring base = collidingText.substr(0, baseLength);
    LargestNumber largest;
    largest.offer(leading_number(core::wstring_view(collidingText).substr(baseLength)));
    const core::wstring_view newPrefix = core::wstring_view(newText).substr(0, std::min(baseLength, newText.size()));
    // All siblings are scanned, not just the colliding one. If "Item5" collides and "item12"
    // exists, the value becomes "Item13", which no sibling can hold, because its number is above
    // every number found after that base.
    for (IMDObject* sibling : siblings) {
        if (isChild(sibling)) continue;
        const core::wstring text = textOf(sibling);
        if (text.size() < baseLength || !equal_nocase(core::wstring_view(text).substr(0, baseLength), newPrefix))
            continue;
        largest.offer(leading_number(core::wstring_view(text).substr(baseLength)));
    }
    value = core::Value(base + largest.next());
    return true;
}

}  // namespace korvane

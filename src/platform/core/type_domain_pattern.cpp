// core::TypeDomainPattern: type lists, qualifier-aware equality and the brace-list form.
#include "platform/core/type_domain_pattern.h"

#include <algorithm>

#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/type_ids.h"

namespace core {

namespace {
// Keeps an ordered, duplicate-free list of type ids with three qualifier blocks, compares such
// patterns and moves them through list streams. The ways of filling the list go through add, which
// upholds uniqueness, and operator== depends on that. serialize and deserialize must visit the
// same groups in the same order: version, ids, number, string, date.
constexpr int form_version = 1;
}  // namespace

TypeDomainPattern::TypeDomainPattern(std::initializer_list<GUID> typeIds) {
    for (const GUID& id : typeIds) add(id);
}

bool TypeDomainPattern::add(const GUID& typeId) {
    if (contains(typeId)) return false;
    types_.push_back(typeId);
    return true;
}

void TypeDomainPattern::addTypes(const std::vector<GUID>& typeIds) {
    for (const GUID& id : typeIds) add(id);
}

// Erasing keeps the order of the remaining ids and leaves the qualifiers alone, even when the last
// type of their kind goes.
bool TypeDomainPattern::remove(const GUID& typeId) {
    auto it = std::find(types_.begin(), types_.end(), typeId);
    if (it == types_.end()) return false;
    types_.erase(it);
    return true;
}

bool TypeDomainPattern::contains(const GUID& typeId) const {
    return std::find(types_.begin(), types_.end(), typeId) != types_.end();
}

void TypeDomainPattern::setQualifiers(const TypeDomainPattern& from) {
    numeric_ = from.numeric_;
    string_ = from.string_;
    date_ = from.date_;
}

bool operator==(const TypeDomainPattern& a, const TypeDomainPattern& b) {
    if (a.types_.size() != b.types_.size()) return false;
    // Checking one direction is enough: both lists have the same size and no duplicates, so if
    // each id of `a` is in `b`, the sets are equal.
    for (const GUID& id : a.types_)
        if (!b.contains(id)) return false;
    if (a.contains(type_id_number) && a.numeric_ != b.numeric_) return false;
    if (a.contains(type_id_string) && a.string_ != b.string_) return false;
    // Dates are compared by meaning, not by the stored number: parts 0 and parts 3 both answer
    // true to hasDate and hasTime, so they count as equal here, though DateQualifiers' own
    // operator== tells them apart.
    if (a.contains(type_id_date) && a.date_.hasDate() != b.date_.hasDate()) return false;
    if (a.contains(type_id_date) && a.date_.hasTime() != b.date_.hasTime()) return false;
    return true;
}

void TypeDomainPattern::serialize(ListOutStream& out) const {
    out.putBeginOfList();
    out.put(form_version);
    out.putBeginOfList();
    for (const GUID& id : types_) out.put(id);
    out.putEndOfList();
    // The qualifier groups are written even when the pattern holds no type of their kind, because
    // the reader finds them by position.
    out.putBeginOfList();
    out.put(static_cast<unsigned>(numeric_.digits));
    out.put(static_cast<unsigned>(numeric_.fractionDigits));
    out.put(numeric_.nonNegative);
    out.putEndOfList();
    out.putBeginOfList();
    out.put(static_cast<unsigned>(string_.length));
    out.put(string_.variable);
    out.putEndOfList();
    out.putBeginOfList();
    out.put(static_cast<unsigned>(date_.parts));
    out.putEndOfList();
    out.putEndOfList();
}

void TypeDomainPattern::deserialize(ListInStream& in) {
    // Everything is read into a local pattern and moved into this one at the very end, so an
    // exception at any step leaves the current contents intact. Repeated ids in the input collapse
    // in add.
    TypeDomainPattern read;
    in.getBeginOfList();
    int64_t versionAt = in.position();
    int version = in.getInt();
    // Only versions below 1 are refused; a higher number is read by the same steps.
    if (version < 1) throw ListStreamException(u"unknown version of a type description", versionAt);
    in.getBeginOfList();
    while (in.hasMoreItems()) read.add(in.getGUID());
    in.getEndOfList();
    in.getBeginOfList();
    // The position is taken before the fields are read, so the exception points at the start of
    // the group although the check comes after its end.
    int64_t qualifiersAt = in.position();
    read.numeric_.digits = in.getUnsigned();
    read.numeric_.fractionDigits = in.getUnsigned();
    read.numeric_.nonNegative = in.getBool();
    in.getEndOfList();
    // Digits 10 with 12 fraction digits fail here, while digits 0 with 12 pass, since 0 leaves the
    // total unspecified.
    if (!read.numeric_.isValid()) throw ListStreamException(u"number qualifiers out of range", qualifiersAt);
    in.getBeginOfList();
    read.string_.length = in.getUnsigned();
    read.string_.variable = in.getBool();
    in.getEndOfList();
    in.getBeginOfList();
    qualifiersAt = in.position();
    read.date_.parts = in.getUnsigned();
    in.getEndOfList();
    if (!read.date_.isValid()) throw ListStreamException(u"date qualifiers out of range", qualifiersAt);
    in.getEndOfList();
    *this = std::move(read);
}

}  // namespace core

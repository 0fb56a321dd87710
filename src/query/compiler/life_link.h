// LifeLink: a pointer that a node keeps to an object it does not own (its translator, its FROM
// source), which answers null once that object is gone. A translator drops its life token when it
// is destroyed; a source made by std::make_shared ends with its last holder (a reset of its query
// frees its sources). A node handed out to a caller (a condition of a query's description) may
// outlive both: it then answers as a detached node instead of reading freed memory. An object
// that has no life token (a source made on the stack by a test) is linked plainly.
#pragma once

#include <memory>

#include "platform/core/life_link.h"

namespace korvane::query {

class QuerySource;
class QueryTranslator;

// The life token of an object: expires when the object is gone.
std::weak_ptr<const void> life_of(QuerySource* source);
std::weak_ptr<const void> life_of(QueryTranslator* translator);

using core::LifeLink;

}  // namespace korvane::query

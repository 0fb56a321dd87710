// LifeLink: a pointer that a node keeps to an object it does not own (its translator, its FROM
// source), which answers null once that object is gone. A translator drops its life token when it
// is destroyed; a source made by std::make_shared ends with its last holder (a reset of its query
// frees its sources). A node handed out to a caller (a condition of a query's description) may
// outlive both: it then answers as a detached node instead of reading freed memory. An object
// that has no life token (a source made on the stack by a test) is linked plainly.
#pragma once

#include <memory>

namespace korvane::query {

class QuerySource;
class QueryTranslator;

// The life token of an object: expires when the object is gone.
std::weak_ptr<const void> life_of(QuerySource* source);
std::weak_ptr<const void> life_of(QueryTranslator* translator);

template <class T>
class LifeLink {
  public:
    LifeLink() = default;
    LifeLink(T* object) { *this = object; }  // NOLINT: a pointer converts as the raw one did
    LifeLink& operator=(T* object) {
        object_ = object;
        life_ = object ? life_of(object) : std::weak_ptr<const void>();
        const std::weak_ptr<const void> none;
        tracked_ = life_.owner_before(none) || none.owner_before(life_);
        return *this;
    }

    // The object, or null once it is gone.
    T* get() const { return object_ && (!tracked_ || !life_.expired()) ? object_ : nullptr; }
    // Whether the link was set to an object that is gone since.
    bool lost() const { return object_ && !get(); }
    T* operator->() const { return get(); }
    operator T*() const { return get(); }  // NOLINT: reads as the raw pointer did

  private:
    T* object_ = nullptr;
    std::weak_ptr<const void> life_;
    bool tracked_ = false;
};

}  // namespace korvane::query

// core::LifeLink: a pointer that an object keeps to another it does not own, which answers null
// once that object is gone. The linked class tells its life by a token: `life_of(T*)`, found by
// argument-dependent lookup, gives a weak pointer that expires when the object goes (an object
// that gives an empty one is linked plainly, as a raw pointer would be).
#pragma once

#include <memory>

namespace core {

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

}  // namespace core

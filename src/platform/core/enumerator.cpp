// The enumerator over indexed values: a position, and the change count it was started at.
#include "platform/core/enumerator.h"

#include "platform/core/object.h"
#include "platform/core/parameter_reports.h"

namespace core {

namespace {

// Walks an indexed collection by position and refuses to go on once the collection has changed.
// attach() must come first, since without values next() and skip() just return false. Attaching or
// resetting records the collection's change count, and each later step compares it before touching
// the items.
class Enumerator final : public Implements<IValueIterator, IIndexedEnumerator> {
public:
    void attach(IIndexedValues* values) override {
        values_ = InterfacePtr<IIndexedValues>(values);
        // Values that offer no change count leave changes_ null, and the walk then runs unchecked.
        changes_ = query_interface<ICollectionChangeCount>(values);
        // Has to follow the line above, because reset() reads the starting count through changes_.
        reset();
    }

    HRESULT clone(IValueIterator** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        InterfacePtr<IValueIterator> copy = make_object<Enumerator, IValueIterator>();
        if (!copy) return E_OUTOFMEMORY;
        auto* other = static_cast<Enumerator*>(copy.get());
        other->values_ = values_;
        other->changes_ = changes_;
        other->position_ = position_;
        // The original's starting count is copied rather than read anew, so a clone of an outdated
        // enumerator is outdated too.
        other->startCount_ = startCount_;
        *out = copy.detach();
        return S_OK;
    }

    bool next(Value& out) override {
        if (!values_) return false;
        checkUnchanged();
        if (position_ >= values_->count()) return false;
        // The position moves only after a successful read, so a failed one leaves it on the same
        // item.
        if (!values_->item(out, position_)) return false;
        ++position_;
        return true;
    }

    bool reset() override {
        position_ = 0;
        startCount_ = changes_ ? changes_->changeCount() : 0;
        return true;
    }

    bool skip(int32_t count) override {
        if (!values_ || count < 0) return false;
        checkUnchanged();
        // The 64-bit sum cannot overflow for a large count. From position 3 with count 5 and size
        // 6, target is 8, the position stops at 6 and the result is false; count 3 lands on 6 and
        // gives true, though next() then finds nothing.
        const int64_t target = static_cast<int64_t>(position_) + count;
        const int32_t size = values_->count();
        position_ = static_cast<int32_t>(target > size ? size : target);
        return target <= size;
    }

private:
    void checkUnchanged() {
        if (changes_ && changes_->changeCount() != startCount_) raise_collection_changed();
    }

    InterfacePtr<IIndexedValues> values_;
    InterfacePtr<ICollectionChangeCount> changes_;
    int32_t position_ = 0;
    uint64_t startCount_ = 0;
};

}  // namespace

HRESULT create_enumerator_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<Enumerator>(outer, riid, out);
}

InterfacePtr<IValueIterator> make_enumerator(IIndexedValues* values) {
    InterfacePtr<IIndexedEnumerator> enumerator = make_object<Enumerator, IIndexedEnumerator>();
    if (!enumerator) return nullptr;
    enumerator->attach(values);
    return enumerator.query<IValueIterator>();
}

}  // namespace core

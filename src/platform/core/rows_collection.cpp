// The rows collection of a value table and the property iterator of script objects.
#include "platform/core/rows_collection.h"

#include "platform/core/enumerator.h"
#include "platform/core/generic_value.h"
#include "platform/core/object.h"
#include "platform/core/value_table_interfaces.h"

namespace core {

namespace {

// Provides two walks over values: one over the rows of a table, the other over the readable
// properties of a script object. The rows collection answers counts and indexed access from the
// table itself, but leaves stepping to an enumerator built at initialisation; before that it is
// empty and its steps return false. The property iterator keeps its own index into the object.
// Both give out clones, so a caller can walk on separately from the same source.
class RowsCollection final : public Implements<IRowsCollectionInit, IValueIterator, IIndexedValues> {
public:
    void init(IValueTableBaseRO* table, IUnknown* line, int32_t) override {
        // A flat table's rows have no rows of their own: only the first level has any.
        table_ = line == nullptr ? InterfacePtr<IValueTableBaseRO>(table) : nullptr;
        InterfacePtr<IIndexedValues> rows = query_interface<IIndexedValues>(table_.get());
        // Over the table's own indexed rows (watched for changes); empty without them.
        iterator_ = make_enumerator(rows.get());
    }

    int32_t count() override { return table_ ? table_->rowCount() : 0; }
    bool item(Value& out, int32_t index) override {
        InterfacePtr<IValueTableRow> row = table_ ? table_->row(index) : nullptr;
        if (!row) return false;
        out = Value(row);
        return true;
    }

    HRESULT clone(IValueIterator** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        // The clone comes from the inner enumerator, so the caller gets a plain iterator and not a
        // second rows collection.
        return iterator_ ? iterator_->clone(out) : E_FAIL;
    }
    bool next(Value& out) override { return iterator_ && iterator_->next(out); }
    bool reset() override { return iterator_ && iterator_->reset(); }
    bool skip(int32_t count) override { return iterator_ && iterator_->skip(count); }

private:
    InterfacePtr<IValueTableBaseRO> table_;
    InterfacePtr<IValueIterator> iterator_;
};

// Walks an object's properties by index, passing over those that cannot be read. The position is
// that of the next property to try, not the number of values given out.
class ContextIterator final : public Implements<IContextIteratorAttach, IValueIterator> {
public:
    void attach(IContext* context) override {
        context_ = InterfacePtr<IContext>(context);
        position_ = 0;
    }
    HRESULT clone(IValueIterator** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        InterfacePtr<IValueIterator> copy = make_object<ContextIterator, IValueIterator>();
        if (!copy) return E_OUTOFMEMORY;
        // The interface pointer has no access to the fields; the cast holds because the object was
        // created as this very class just above.
        auto* other = static_cast<ContextIterator*>(copy.get());
        other->context_ = context_;
        other->position_ = position_;
        *out = copy.detach();
        return S_OK;
    }
    bool next(Value& out) override {
        if (!context_) return false;
        // Properties are asked for by index each time, so a count that shrinks ends the walk.
        while (position_ < context_->getNProps()) {
            // The position moves on before the property is tried, so one that is unreadable or
            // fails is passed over and not met again.
            const int32_t prop = position_++;
            // A fresh local receives the value, so a failed read leaves the caller's variable
            // untouched.
            GenericValue value;
            if (context_->isPropReadable(prop) && context_->getPropVal(prop, value)) {
                out = value;
                return true;
            }
        }
        return false;
    }
    bool reset() override {
        position_ = 0;
        return true;
    }
    bool skip(int32_t count) override {
        if (!context_ || count < 0) return false;
        // The sum is made in 64 bits because a large count added to the position could overflow
        // 32.
        const int64_t target = static_cast<int64_t>(position_) + count;
        const int32_t size = context_->getNProps();
        // With 5 properties and position 2, skipping 3 lands on 5 and succeeds; skipping 4 also
        // stops at 5 but returns false. Unreadable properties count towards the skip.
        position_ = static_cast<int32_t>(target > size ? size : target);
        return target <= size;
    }

private:
    InterfacePtr<IContext> context_;
    int32_t position_ = 0;
};

}  // namespace

HRESULT create_rows_collection_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<RowsCollection>(outer, riid, out);
}

HRESULT create_context_iterator_instance(IUnknown* outer, const GUID& riid, void** out) {
    return create_instance<ContextIterator>(outer, riid, out);
}

}  // namespace core

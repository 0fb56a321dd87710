// The local-string value object: texts by language, presentation, equality and persistence.
#include "platform/core/local_string.h"

#include <mutex>

#include "platform/core/date.h"
#include "platform/core/exception.h"
#include "platform/core/ivalue.h"
#include "platform/core/numeric.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/serializable_object.h"
#include "platform/core/type.h"
#include "platform/core/type_ids.h"

namespace core {

namespace {

// Loading replaces the texts while other holders may read them, so reads and writes take the lock.
class LocalStringValue final : public Implements<ILocalString, IValue, ISerializableObject> {
public:
    // A language stored with an empty text counts as having none, and out is overwritten even when
    // the result is false.
    bool synonym(wstring& out, std::string_view code) override {
        std::lock_guard lock(mutex_);
        out = text_.getString(code);
        return !out.empty();
    }
    BasicLocalString localString() override {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void set(const BasicLocalString& text) {
        std::lock_guard lock(mutex_);
        text_ = text;
    }

    InterfacePtr<IType> getIType() override { return Type(type_id_local_string).getIType(); }
    void* getDataPtr() override { return nullptr; }
    bool getBoolean(bool&) override { return false; }
    bool getNumeric(Numeric&) override { return false; }
    bool getString(wstring& out) override {
        SCOM_Process* process = current_process();
        int language = process ? process->currentLanguage() : 0;
        std::lock_guard lock(mutex_);
        // Language 1 picks "ru"; other numbers, and a thread with no current process (taken as 0),
        // pick "en".
        out = text_.getString(language == 1 ? "ru" : "en");
        // front() needs at least one entry, so the isEmpty test has to stay in front of it.
        if (out.empty() && !text_.isEmpty()) out = text_.entries().front().second;
        return true;
    }
    bool getDate(Date&) override { return false; }
    // The other object's texts are copied before this object's lock is taken, so two locks are
    // never held at once. Two threads comparing a with b and b with a therefore cannot block each
    // other.
    bool isEqual(IValue* other) override {
        InterfacePtr<ILocalString> o = query_interface<ILocalString>(other);
        if (!o) return false;
        if (o.get() == static_cast<ILocalString*>(this)) return true;
        BasicLocalString theirs = o->localString();
        std::lock_guard lock(mutex_);
        return text_ == theirs;
    }

    const GUID* classId() override { return &CLSID_LocalString; }
    // Works on a copy taken under the lock, so a slow storage does not hold up readers and the
    // block written is one consistent state.
    void save(IOutPersistenceStorage* storage) override {
        if (storage == nullptr) throw Exception(u"no storage to save a local string into");
        BasicLocalString copy = localString();
        copy.serialize(storage->stream());
    }
    // Reads into a local value first: if the text is malformed and deserialize raises, the texts
    // held so far stay as they were. Only the finished value is put in place, under the lock.
    void load(IInPersistenceStorage* storage) override {
        if (storage == nullptr) throw Exception(u"no storage to load a local string from");
        BasicLocalString read;
        read.deserialize(storage->stream());
        set(read);
    }

private:
    std::mutex mutex_;
    BasicLocalString text_;
};

}  // namespace

InterfacePtr<ILocalString> create_local_str_val(const BasicLocalString& text) {
    InterfacePtr<ILocalString> result = make_object<LocalStringValue, ILocalString>();
    // The cast down is valid because make_object has just built exactly this class.
    if (result) static_cast<LocalStringValue*>(result.get())->set(text);
    return result;
}

HRESULT create_local_string_instance(IUnknown* outer, const GUID& riid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // *out is already null here, so a caller refused aggregation does not keep a stale pointer.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return create_instance<LocalStringValue>(nullptr, riid, out);
}

}  // namespace core

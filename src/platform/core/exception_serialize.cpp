// The saved form of exceptions in brace lists, the registry of exception kinds, and the platform's
// own kinds registered in it.
#include <map>
#include <mutex>

#include "platform/core/context_exception.h"
#include "platform/core/exception_kinds.h"
#include "platform/core/exception_object.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/locale_exception.h"
#include "platform/core/numeric.h"
#include "platform/core/storage_exception.h"

namespace core {

namespace {

// The version of the base form; readers accept every version up to this one.
constexpr int exception_form_version = 1;

// Maps each kind to the function that makes an empty exception of its class. The mutex guards the
// map, and the functions below hold it for every lookup or change.
struct KindRegistry {
    std::mutex mutex;
    std::map<GUID, ExceptionFactory> factories;
};

// Built on the first call, so a registrar running during static initialization in another source
// file finds the platform's kinds already in place. The map is filled without the lock because no
// other thread gets the reference until the static is initialized.
KindRegistry& kind_registry() {
    static KindRegistry* instance = [] {
        auto* r = new KindRegistry;  // never destroyed: exceptions may be loaded during shutdown
        r->factories[generic_exception_kind] = [] { return std::make_unique<Exception>(); };
        r->factories[FileException::kind_id] = []() -> std::unique_ptr<Exception> {
            return std::make_unique<FileException>(0, wstring());
        };
        r->factories[ListStreamException::kind_id] = []() -> std::unique_ptr<Exception> {
            return std::make_unique<ListStreamException>();
        };
        r->factories[ContextException::kind_id] = []() -> std::unique_ptr<Exception> {
            return std::make_unique<ContextException>(wstring());
        };
        // The same class serves a second kind, so the kind is passed to the constructor to tell
        // the two apart.
        r->factories[ContextException::bad_index_kind] = []() -> std::unique_ptr<Exception> {
            return std::make_unique<ContextException>(ContextException::bad_index_kind, wstring());
        };
        r->factories[LocaleException::kind_id] = []() -> std::unique_ptr<Exception> {
            return std::make_unique<LocaleException>(wstring());
        };
        r->factories[StorageException::kind_id] = []() -> std::unique_ptr<Exception> {
            return std::make_unique<StorageException>(0);
        };
        r->factories[NumericException::kind_id] = []() -> std::unique_ptr<Exception> {
            return std::make_unique<NumericException>(0, wstring());
        };
        return r;
    }();
    return *instance;
}

}  // namespace

void register_exception_kind(const GUID& kind, ExceptionFactory factory) {
    KindRegistry& r = kind_registry();
    std::lock_guard lock(r.mutex);
    // A kind registered twice keeps the later factory.
    r.factories[kind] = factory;
}

void unregister_exception_kind(const GUID& kind) {
    KindRegistry& r = kind_registry();
    std::lock_guard lock(r.mutex);
    r.factories.erase(kind);
}

bool is_exception_kind_registered(const GUID& kind) {
    KindRegistry& r = kind_registry();
    std::lock_guard lock(r.mutex);
    return r.factories.count(kind) != 0;
}

// Never returns null: a kind without a factory gives a plain Exception that still carries the
// kind.
std::unique_ptr<Exception> create_exception_of_kind(const GUID& kind) {
    // The factory is copied out under the lock and called after it is dropped, so a factory may
    // itself use the registry without deadlocking on the non-recursive mutex.
    ExceptionFactory factory = nullptr;
    {
        KindRegistry& r = kind_registry();
        std::lock_guard lock(r.mutex);
        auto it = r.factories.find(kind);
        if (it != r.factories.end()) factory = it->second;
    }
    if (factory != nullptr) return factory();
    return std::make_unique<Exception>(kind, wstring());
}

ExceptionKindRegistrar::ExceptionKindRegistrar(const GUID& kind, ExceptionFactory factory) : kind_(kind) {
    register_exception_kind(kind, factory);
}

ExceptionKindRegistrar::~ExceptionKindRegistrar() { unregister_exception_kind(kind_); }

// Writes version, kind, text and a nested list for the inner exception. That list is written even
// when there is no inner exception, so the item count stays fixed and the reader needs no flag.
void Exception::writeBaseItems(ListOutStream& out) const {
    out.put(exception_form_version);
    out.put(kind_);
    out.put(text_);
    out.putBeginOfList();
    const Exception* inner = inner_ ? inner_->exception() : nullptr;
    if (inner != nullptr) save_exception(out, *inner);
    out.putEndOfList();
}

// Everything is read into locals first, so a list that fails partway leaves the kind, text and
// inner exception as they were.
void Exception::readBaseItems(ListInStream& in) {
    // Taken before the version is read, so the error points at the version itself and not past it.
    const int64_t at = in.position();
    int version = in.getInt();
    if (version < 1 || version > exception_form_version)
        throw ListStreamException(u"unknown version of a saved exception", at);
    GUID kind = in.getGUID();
    wstring text = in.getString();
    InterfacePtr<IExceptionObject> inner;
    in.getBeginOfList();
    // Recurses through load_exception, whose depth guard bounds the chain. The exception object
    // keeps its own copy, so the loaded temporary can go at the end of the statement.
    if (in.hasMoreItems()) inner = make_exception_object(*load_exception(in));
    in.getEndOfList();
    kind_ = kind;
    setText(std::move(text));
    inner_ = std::move(inner);
}

void Exception::serialize(ListOutStream& out) const {
    out.putBeginOfList();
    writeBaseItems(out);
    out.putEndOfList();
}

void Exception::deserialize(ListInStream& in) {
    in.getBeginOfList();
    readBaseItems(in);
    in.getEndOfList();
}

void deserialize_base_part(ListInStream& in, Exception& e) {
    // A derived form nests the base form as the first item of its list, once per level of
    // derivation: go down until the list's first item is no list, read the base there, and let
    // getEndOfList skip the derived items on the way back up.
    in.getBeginOfList();
    // For a saved StorageException, ( ( 1 kind text ( ) ) code ), the loop enters one more list
    // and stops at the version 1 with levels at 2. The first getEndOfList then closes the base
    // form, and the second skips the code.
    int levels = 1;
    while (in.peekItemKind() == ListItemKind::list) {
        in.getBeginOfList();
        ++levels;
    }
    e.readBaseItems(in);
    for (; levels > 0; --levels) in.getEndOfList();
}

// The kind goes ahead of the form so that load_exception can choose the class before it opens the
// list.
void save_exception(ListOutStream& out, const Exception& e) {
    out.put(e.kind());
    e.serialize(out);
}

namespace {
// Inner exceptions nest through recursion; a bound keeps hostile text from exhausting the stack.
constexpr int max_inner_depth = 64;
// Counted per thread, so loads running in parallel do not use up each other's depth.
thread_local int inner_depth = 0;

struct DepthGuard {
    explicit DepthGuard(int64_t at) {
        // Tested before counting: the 64th nested load raises the count from 63 to 64, and the
        // 65th throws. A throwing constructor runs no destructor, so the count stays balanced.
        if (inner_depth >= max_inner_depth) throw ListStreamException(u"inner exceptions nested too deeply", at);
        ++inner_depth;
    }
    ~DepthGuard() { --inner_depth; }
};
}  // namespace

std::unique_ptr<Exception> load_exception(ListInStream& in) {
    DepthGuard guard(in.position());
    GUID kind = in.getGUID();
    if (!is_exception_kind_registered(kind)) {
        // The derived items of an unknown class cannot be interpreted, so only the base part is
        // kept, under the original kind.
        auto e = std::make_unique<Exception>(kind, wstring());
        deserialize_base_part(in, *e);
        return e;
    }
    std::unique_ptr<Exception> e = create_exception_of_kind(kind);
    e->deserialize(in);
    return e;
}

// The base form must stay the first item, since deserialize_base_part finds it by descending
// through first items.
void FileException::serialize(ListOutStream& out) const {
    out.putBeginOfList();
    Exception::serialize(out);
    out.put(code_);
    out.put(urlText_);
    out.putEndOfList();
}

void FileException::deserialize(ListInStream& in) {
    in.getBeginOfList();
    // The qualified call reads the base's own nested list; a virtual call would come back to this
    // method.
    Exception::deserialize(in);
    code_ = in.getInt();
    urlText_ = in.getString();
    in.getEndOfList();
}

void ListStreamException::serialize(ListOutStream& out) const {
    out.putBeginOfList();
    Exception::serialize(out);
    out.put(reason_);
    out.put(static_cast<long>(position_));
    out.putEndOfList();
}

void ListStreamException::deserialize(ListInStream& in) {
    in.getBeginOfList();
    Exception::deserialize(in);
    reason_ = in.getString();
    position_ = in.getLong();
    in.getEndOfList();
}

void StorageException::serialize(ListOutStream& out) const {
    out.putBeginOfList();
    Exception::serialize(out);
    out.put(code_);
    out.putEndOfList();
}

// Reads in the order serialize wrote: the base list, then the code.
void StorageException::deserialize(ListInStream& in) {
    in.getBeginOfList();
    Exception::deserialize(in);
    code_ = in.getInt();
    in.getEndOfList();
}

}  // namespace core

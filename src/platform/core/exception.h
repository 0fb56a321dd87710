// The root of every error of the system: a kind GUID, a message text and an inner exception object.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "platform/core/guid.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace core {

class Exception;
class ListOutStream;
class ListInStream;

// An exception held as a counted component object (the inner exception of another, or a saved one).
class IExceptionObject : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{DBDA5603-3CC9-44DA-B3C6-8CAC82FC095F}");
    // slot 3: copies e into the held exception, which keeps its class: the kind, text and inner
    // object, and the fields of the held class where e has them (see Exception::assignFrom)
    virtual void setException(const Exception& e) = 0;
    [[noreturn]] virtual void raise() = 0;           // slot 4: throws the held exception as its own class
    virtual const Exception* exception() const = 0;  // slot 5: the held exception (null when empty)
};

// The kind of an Exception made without one: a plain platform error.
inline constexpr GUID generic_exception_kind = make_guid("{5E2B6B4C-0C55-4B9C-9D0E-6B0E3B8C1A01}");

void deserialize_base_part(ListInStream& in, Exception& e);

class Exception : public std::exception {
public:
    Exception();
    explicit Exception(wstring text);
    Exception(const GUID& kind, wstring text, InterfacePtr<IExceptionObject> inner = {});
    Exception(const Exception&);
    Exception& operator=(const Exception&);
    ~Exception() override;

    const GUID& kind() const { return kind_; }
    const wstring& text() const { return text_; }
    const InterfacePtr<IExceptionObject>& inner() const { return inner_; }
    void setText(wstring text);
    void setInner(InterfacePtr<IExceptionObject> inner) { inner_ = std::move(inner); }

    const char* what() const noexcept override;

    // Copies of the exception as its most-derived class; every derived class overrides both.
    virtual std::unique_ptr<Exception> clone() const { return std::make_unique<Exception>(*this); }
    [[noreturn]] virtual void rethrow() const { throw *this; }
    // Copies e into this exception, which keeps its class: the base part (kind, text, inner), and
    // each derived class's own fields where e is of that class. Every derived class overrides it
    // with assign_by_class.
    virtual void assignFrom(const Exception& e) { Exception::operator=(e); }

    // The saved form: one list {1, kind, text, inner}, where inner is {} or {kind of the inner
    // exception, its saved form}. A derived class that adds data writes one list of the base form
    // followed by its own items, {{1, kind, text, inner}, code, ...}, and reads it back the same
    // way; readers skip items they do not know. Malformed text raises ListStreamException.
    virtual void serialize(ListOutStream& out) const;
    virtual void deserialize(ListInStream& in);

protected:
    void setKind(const GUID& kind) { kind_ = kind; }
    // The items of the base form inside its list: version, kind, text, inner.
    void readBaseItems(ListInStream& in);
    void writeBaseItems(ListOutStream& out) const;

    friend void deserialize_base_part(ListInStream& in, Exception& e);

private:
    GUID kind_ = generic_exception_kind;
    wstring text_;
    InterfacePtr<IExceptionObject> inner_;
    mutable std::string what_;  // UTF-8 copy of text_, made on demand
};

// The assignFrom of a class Self derived from Base: all of e where e is a Self, else what Base
// takes.
template <class Self, class Base>
void assign_by_class(Self& self, const Exception& e) {
    if (const auto* same = dynamic_cast<const Self*>(&e)) {
        self = *same;
    } else {
        self.Base::assignFrom(e);
    }
}

// Called inside a handler at a component's face: the system's own exceptions leave as they are;
// memory that ran out leaves as the system's "Not enough memory" (message 521), and any other
// standard exception as an Exception with its text, so that no bare C++ exception reaches a host.
[[noreturn]] void rethrow_as_system_exception();

// Runs `body` at a component's face (see rethrow_as_system_exception).
template <class Body>
decltype(auto) at_component_face(Body&& body) {
    try {
        return body();
    } catch (...) {
        rethrow_as_system_exception();
    }
}

}  // namespace core

namespace core {

// A file-system error with the platform's code:
//   1 no such file, 2 path not found, 3 empty path, 4 access denied or in use, 5 sharing violation,
//   6 file lock busy, 7 exists, 8 general failure (also: not packed, unsupported mode).
class FileException : public Exception {
public:
    static constexpr GUID kind_id = make_guid("{7C1D4E2A-9B3F-4C61-A0E7-2F5D8B6C4A10}");

    FileException(int code, wstring urlText, InterfacePtr<IExceptionObject> inner = {});
    // The failure of a write for want of room (no space left on the disk, or a quota reached):
    // code 8, with a text that says so and names the file.
    static FileException diskFull(wstring urlText);
    // The failure of a write or a flush with the system's error: diskFull for a full disk or a
    // quota, else code 8.
    static FileException writeFailure(int error, wstring urlText);

    int code() const { return code_; }
    const wstring& urlText() const { return urlText_; }

    std::unique_ptr<Exception> clone() const override { return std::make_unique<FileException>(*this); }
    void assignFrom(const core::Exception& e) override { core::assign_by_class<FileException, Exception>(*this, e); }
    [[noreturn]] void rethrow() const override { throw *this; }
    // {<base form>, code, url text}
    void serialize(ListOutStream& out) const override;
    void deserialize(ListInStream& in) override;

private:
    int code_;
    wstring urlText_;
};

}  // namespace core

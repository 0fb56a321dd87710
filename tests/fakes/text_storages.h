// Persistence storages over a list text: a writer whose text is read back, and a reader of a text.
#pragma once

#include "platform/core/file.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"

namespace korvane::testing {

// A writing storage whose list text is read back with text().
class TextOutStorage final : public core::Implements<core::IOutPersistenceStorage> {
public:
    core::ListOutStream& stream() override { return out_; }
    core::InterfacePtr<core::IFile> newBinaryObject() override { return core::create_memory_file(); }
    const core::wstring& text() const { return out_.text(); }

private:
    core::ListOutStream out_;
};

// A reading storage over a list text.
class TextInStorage final : public core::Implements<core::IInPersistenceStorage> {
public:
    explicit TextInStorage(core::wstring text) : in_(std::move(text)) {}
    core::ListInStream& stream() override { return in_; }
    core::InterfacePtr<core::IFile> nextBinaryObject() override { return nullptr; }

private:
    core::ListInStream in_;
};

inline core::InterfacePtr<TextOutStorage> out_storage() {
    return core::InterfacePtr<TextOutStorage>(new TextOutStorage());
}
inline core::InterfacePtr<TextInStorage> in_storage(const core::wstring& text) {
    return core::InterfacePtr<TextInStorage>(new TextInStorage(text));
}

}  // namespace korvane::testing

// Row and key binders of the file engine whose lifetime is their row's: the engine calls them on
// every move, seek and post, and counting them would change nothing.
#pragma once

#include <functional>

#include "platform/core/temp_file.h"
#include "platform/engine/interfaces.h"

namespace korvane {

// A temporary file for image content, kept in memory up to 64 KB.
inline core::InterfacePtr<core::IFile> new_image_content_file() {
    core::InterfacePtr<core::IFile> file = core::create_temp_file();
    if (auto temp = file.query<core::ITempFile>()) temp->setMemoryThreshold(65536);
    return file;
}

class RowBinder final : public lodrix::IRowBinder {
public:
    using Bind = std::function<void(lodrix::IRecordExchange& exchange, bool toRecord)>;
    explicit RowBinder(Bind bind) : bind_(std::move(bind)) {}
    RowBinder(const RowBinder&) = delete;
    RowBinder& operator=(const RowBinder&) = delete;

    core::HRESULT queryInterface(const core::GUID& riid, void** out) override {
        if (out == nullptr) return core::E_POINTER;
        *out = riid == lodrix::IRowBinder::iid || riid == core::IUnknown::iid ? static_cast<lodrix::IRowBinder*>(this)
                                                                              : nullptr;
        return *out != nullptr ? core::S_OK : core::E_NOINTERFACE;
    }
    uint32_t addRef() override { return 0; }
    uint32_t release() override { return 0; }
    void bind(lodrix::IRecordExchange* exchange, bool toRecord) override { bind_(*exchange, toRecord); }

private:
    Bind bind_;
};

class KeyBinder final : public lodrix::IKeyBinder {
public:
    using Bind = std::function<void(lodrix::IRecordExchange& exchange)>;
    explicit KeyBinder(Bind bind) : bind_(std::move(bind)) {}
    KeyBinder(const KeyBinder&) = delete;
    KeyBinder& operator=(const KeyBinder&) = delete;

    core::HRESULT queryInterface(const core::GUID& riid, void** out) override {
        if (out == nullptr) return core::E_POINTER;
        *out = riid == lodrix::IKeyBinder::iid || riid == core::IUnknown::iid ? static_cast<lodrix::IKeyBinder*>(this)
                                                                              : nullptr;
        return *out != nullptr ? core::S_OK : core::E_NOINTERFACE;
    }
    uint32_t addRef() override { return 0; }
    uint32_t release() override { return 0; }
    void bind(lodrix::IRecordExchange* exchange) override { bind_(*exchange); }

private:
    Bind bind_;
};

// Fills the records of ITable::appendRecords; answers false when the rows are done.
class RecordFeed final : public lodrix::IRecordFeed {
public:
    using Fill = std::function<bool(lodrix::IRecordExchange& exchange)>;
    explicit RecordFeed(Fill fill) : fill_(std::move(fill)) {}
    RecordFeed(const RecordFeed&) = delete;
    RecordFeed& operator=(const RecordFeed&) = delete;

    core::HRESULT queryInterface(const core::GUID& riid, void** out) override {
        if (out == nullptr) return core::E_POINTER;
        *out = riid == lodrix::IRecordFeed::iid || riid == core::IUnknown::iid ? static_cast<lodrix::IRecordFeed*>(this)
                                                                               : nullptr;
        return *out != nullptr ? core::S_OK : core::E_NOINTERFACE;
    }
    uint32_t addRef() override { return 0; }
    uint32_t release() override { return 0; }
    bool nextRecord(lodrix::IRecordExchange* exchange) override { return fill_(*exchange); }

private:
    Fill fill_;
};

// A cursor with its binder: the binder is given back (null) before the cursor goes, so the engine
// never keeps a pointer to a binder that is gone.
class BoundCursor {
public:
    BoundCursor(lodrix::ITable& table, lodrix::IRowBinder* binder) {
        table.openCursor(cursor_);
        cursor_->setBinder(binder);
    }
    ~BoundCursor() {
        if (cursor_) cursor_->setBinder(nullptr);
    }
    BoundCursor(const BoundCursor&) = delete;
    BoundCursor& operator=(const BoundCursor&) = delete;
    lodrix::ICursor* operator->() const { return cursor_.get(); }
    lodrix::ICursor* get() const { return cursor_.get(); }

private:
    core::InterfacePtr<lodrix::ICursor> cursor_;
};

}  // namespace korvane

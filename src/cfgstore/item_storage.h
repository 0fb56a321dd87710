// Item files: korvane::ItemStorage keeps a text, a picture or a password-protected text (with an
// optional picture) as the streams "info", "text" and "image" of a container file;
// korvane::PlainTextItem takes a whole file as UTF-8 text; korvane::ItemStorageView shows the text
// or the picture of an item file.
#pragma once

#include "interfaces/config_storage.h"
#include "interfaces/item_storage.h"
#include "platform/core/cloneable.h"
#include "platform/core/container_file.h"
#include "platform/core/object.h"

namespace korvane {

class ItemStorage final : public core::Implements<IItemStorage, IFilePersistent, core::ICloneable> {
public:
    // A new item holds an empty container in a temporary file.
    ItemStorage();

    // IFilePersistent: the container with its "info" (version 2), or (load) a file that is not a
    // container taken as the text.
    void save(core::IFile* file) override;
    void load(core::IFile* file) override;

    // ICloneable: the copy takes the content and the record.
    core::HRESULT clone(core::IUnknown** out) override;

    // IItemStorage
    uint32_t kind() override { return kind_; }
    uint32_t protectionVersion() override { return protectionVersion_; }
    bool getText(core::TextManager& out) override;
    bool getText(core::wstring& out) override;
    bool getProtectedText(const core::wstring& password, core::TextManager& out) override;
    bool getProtectedText(const core::wstring& password, core::wstring& out) override;
    bool hasImage() override;
    core::InterfacePtr<core::IPicture> getPicture() override;
    core::InterfacePtr<core::IFile> getPictureFile() override;
    void setText(core::TextManager& text) override;
    void setText(const core::wstring& text) override;
    void setPicture(core::IPicture* picture) override;
    void removeImage() override;
    void setProtectedText(uint32_t version, const core::wstring& password, core::TextManager& text,
                          core::IPicture* picture) override;
    void setProtectedText(uint32_t version, const core::wstring& password, const core::wstring& text,
                          core::IPicture* picture) override;

protected:
    void* findInterface(const core::GUID& riid) override;

private:
    // A stream for reading, or null when the container has none of that name.
    core::InterfacePtr<core::IFile> openForReading(const core::wstring& name);
    // A stream written anew.
    core::InterfacePtr<core::IFile> openForWriting(const core::wstring& name);
    void writePicture(core::IPicture* picture);
    void setRecord(uint32_t kind, uint32_t protectionVersion, const core::wstring& salt, uint32_t iterations);
    void readRecord(core::IFile* info);

    core::InterfacePtr<core::IFile> working_;
    core::InterfacePtr<core::IContainerFile> container_;
    uint32_t kind_ = item_empty;
    uint32_t protectionVersion_ = 0;
    core::wstring salt_;
    uint32_t iterations_ = 0;
};

class PlainTextItem final : public core::Implements<IItemText, IFilePersistent> {
public:
    void save(core::IFile*) override {}
    void load(core::IFile* file) override;
    bool getText(core::TextManager& out) override;
    bool getText(core::wstring& out) override;

private:
    core::TextManager text_;
    bool loaded_ = false;
};

class ItemStorageView final : public core::Implements<IItemText, IItemPicture, IFilePersistent> {
public:
    void save(core::IFile*) override {}
    void load(core::IFile* file) override;
    // The text of an item holding nothing or a text.
    bool getText(core::TextManager& out) override;
    bool getText(core::wstring& out) override;
    // The picture of an item holding a picture or a protected text.
    core::InterfacePtr<core::IPicture> getPicture() override;

    // Makes the held item; fails when the item class cannot be made.
    core::HRESULT finalConstruct() override;

private:
    core::InterfacePtr<IItemStorage> item_;
};

}  // namespace korvane

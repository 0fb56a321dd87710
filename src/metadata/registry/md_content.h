// The content value of a metadata object's content property (MDContent) and the text content
// object (TextContent) that a storage entry may hold.
#pragma once

#include "cfgstore/content_object.h"
#include "interfaces/config_storage.h"
#include "interfaces/md_object.h"
#include "metadata/core/md_object.h"
#include "metadata/registry/md_values.h"

namespace korvane {

class MDContentType final : public MDValueType {
public:
    MDContentType();
};

// The entry "<owner id>.<number in lower-case hexadecimal>" of the owner's configuration storage.
// The owner is not counted (it holds the value); the owner tells the part when it goes
// (IMDContentBinding), and the part, when still bound to it, answers as an unowned one from then
// on. Without an owner under a configuration with a storage the loads answer null and the other
// entry operations do nothing (false, the null GUID). Not saved with its owner: the entry is.
class MDContent final : public core::Implements<core::ValueImplBase, IMDContent, IMDContentBinding> {
public:
    MDContent();
    void ownerGone(IMDObject* owner) override {
        if (owner_ == owner) owner_ = nullptr;
    }

    void attach(IMDObject* owner, uint32_t number) override;
    MDContentOut& loadObject(MDContentOut& out, const core::GUID& classId, bool* created) override;
    bool saveObject() override;
    MDContentOut& readObject(MDContentOut& out, const core::GUID& classId) override;
    bool writeObject(core::IUnknown* object) override;
    bool removeEntry() override;
    core::InterfacePtr<core::IFile>& openEntry(core::InterfacePtr<core::IFile>& out) override;
    bool writeEntry(core::IFile* file) override;
    bool entryExists() override;
    core::GUID entryVersion() override;
    void setEntryVersion(const core::GUID& version) override;
    core::URL url() override;

private:
    // The storage of the configuration above the owner, with that configuration held in `root`
    // for the operation; null when there is none.
    IConfigStorage* storage(core::InterfacePtr<IConfiguration>& root);

    IMDObject* owner_ = nullptr;
    uint32_t number_ = 0;
};

// One text, read from a file as UTF-8 (its save writes nothing).
class TextContent final : public ContentObject<ITextContent, IFilePersistent> {
public:
    const core::wstring* text() override { return &text_; }
    void setText(const core::wstring& text) override { text_ = text; }
    void save(core::IFile* file) override;
    // Reads blocks of 1024 code units until a shorter one; each block counts up to its first zero
    // unit. A reader error leaves the text as it was.
    void load(core::IFile* file) override;

private:
    core::wstring text_;
};

}  // namespace korvane

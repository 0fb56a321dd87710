// Item files: a text, a picture or a password-protected text (with an optional picture) kept as a
// file of its own in the configuration storage, and the read-only faces of such a file.
#pragma once

#include <cstdint>

#include "platform/core/file.h"
#include "platform/core/picture.h"
#include "platform/core/text_manager.h"
#include "platform/core/unknown.h"
#include "platform/core/wstring.h"

namespace korvane {

// The item file that reads and writes all three kinds.
inline constexpr core::GUID CLSID_ItemStorage = core::make_guid("{FB3DA589-506A-4782-A825-9DAF71BC7351}");
// Load only: a whole file taken as UTF-8 text.
inline constexpr core::GUID CLSID_PlainTextItem = core::make_guid("{E697436F-9BB5-4E0C-8EE5-DA1C7B6EA84C}");
// Load only: the text or the picture of an item file (the kind of compiled module texts).
inline constexpr core::GUID CLSID_ItemStorageView = core::make_guid("{C1D5791F-3225-4FF2-BC87-5BC03AEB2495}");

// The kinds of an item file.
enum ItemKind : uint32_t { item_empty = 0, item_text = 1, item_picture = 2, item_protected_text = 3 };

// Also answered under iid_alias. Slots from 3 on, in order.
class IItemStorage : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{F5126122-CE45-4736-ACCC-A2C03DCA11BF}");
    static constexpr core::GUID iid_alias = core::make_guid("{CDF649C0-5487-49AC-84D3-85AEE9BBB621}");

    virtual uint32_t kind() = 0;
    virtual uint32_t protectionVersion() = 0;
    // The plain text; an item without text answers true with an empty text when it holds nothing
    // (kind 0), else false. A protected item answers false.
    virtual bool getText(core::TextManager& out) = 0;
    virtual bool getText(core::wstring& out) = 0;
    // The protected text; false (and an empty text) for another kind or protection version and for
    // a wrong password.
    virtual bool getProtectedText(const core::wstring& password, core::TextManager& out) = 0;
    virtual bool getProtectedText(const core::wstring& password, core::wstring& out) = 0;
    virtual bool hasImage() = 0;
    virtual core::InterfacePtr<core::IPicture> getPicture() = 0;   // null without a picture
    virtual core::InterfacePtr<core::IFile> getPictureFile() = 0;  // the saved picture; null without one
    virtual void setText(core::TextManager& text) = 0;
    virtual void setText(const core::wstring& text) = 0;
    virtual void setPicture(core::IPicture* picture) = 0;
    virtual void removeImage() = 0;
    virtual void setProtectedText(uint32_t version, const core::wstring& password, core::TextManager& text,
                                  core::IPicture* picture) = 0;
    virtual void setProtectedText(uint32_t version, const core::wstring& password, const core::wstring& text,
                                  core::IPicture* picture) = 0;
};

class IItemText : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{652D2A86-FD85-4156-9DFD-DA569944C400}");
    virtual bool getText(core::TextManager& out) = 0;  // slot 3
    virtual bool getText(core::wstring& out) = 0;      // slot 4
};

class IItemPicture : public core::IUnknown {
public:
    static constexpr core::GUID iid = core::make_guid("{7D25AA58-50CA-41E1-ABAF-FDBBEF1713A6}");
    virtual core::InterfacePtr<core::IPicture> getPicture() = 0;  // slot 3: null without a picture
};

}  // namespace korvane

/*
 * Reads and writes one storage entry on behalf of a content value, and loads a text object from a
 * UTF-8 file. attach() has to run first, because the owner and number it stores decide both which
 * storage is used and which entry is addressed. Each entry operation then takes the same path:
 * storage() finds the configuration above the owner, url() builds the entry's address, and the
 * call is passed on. The text loader shares none of this state and works on the file alone.
 */
#include "metadata/registry/md_content.h"

#include <algorithm>

#include "globalctx/service_accessors.h"
#include "interfaces/md_service.h"
#include "platform/core/guid_text.h"
#include "platform/core/utf8_input_file_stream.h"

namespace korvane {

namespace {

// The new content has no owner, so it reaches no storage until attach() is called.
core::InterfacePtr<core::IValue> new_content() {
    return core::InterfacePtr<core::IValue>(static_cast<core::IValue*>(new MDContent()));
}

// Digits are taken from the low end and put in front, so 26 gives 'a' (26 % 16 = 10), then '1',
// making "1a". The loop tests after its body so that 0 gives "0" and not an empty text.
core::wstring lower_hex(uint32_t number) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    core::wstring text;
    do {
        text.insert(text.begin(), digits[number % 16]);
        number /= 16;
    } while (number != 0);
    return text;
}

}  // namespace

MDContentType::MDContentType() : MDValueType(MDContentTypeId, &new_content) {}

// ---- MDContent ----

MDContent::MDContent() { setTypeId(MDContentTypeId); }

// A second call redirects all later operations to the new owner and number; nothing already stored
// under the old address is moved.
void MDContent::attach(IMDObject* owner, uint32_t number) {
    owner_ = owner;
    number_ = number;
}

// `root` belongs to the caller so that the configuration outlives this call. With a local pointer
// here the reference would be dropped while the caller still uses the raw storage pointer.
IConfigStorage* MDContent::storage(core::InterfacePtr<IConfiguration>& root) {
    if (owner_ == nullptr) return nullptr;
    root = core::InterfacePtr<IConfiguration>(get_metadata_root(owner_));
    return root ? root->contentStorage() : nullptr;
}

core::URL MDContent::url() {
    if (owner_ == nullptr) return core::URL();
    return core::URL::parse(core::to_string(owner_->id()) + u"." + lower_hex(number_), false);
}

MDContentOut& MDContent::loadObject(MDContentOut& out, const core::GUID& classId, bool* created) {
    // Cleared before the storage is looked up, so the caller also reads false when there is no
    // storage.
    if (created != nullptr) *created = false;
    core::InterfacePtr<IConfiguration> root;
    IConfigStorage* found = storage(root);
    return out = found != nullptr ? found->loadObject(url(), classId, created) : nullptr;
}

bool MDContent::saveObject() {
    core::InterfacePtr<IConfiguration> root;
    if (IConfigStorage* found = storage(root)) {
        found->saveObject(url());
        // True says that a storage was found and called, not what the storage made of the request.
        // writeObject, removeEntry and writeEntry answer in the same way.
        return true;
    }
    return false;
}

MDContentOut& MDContent::readObject(MDContentOut& out, const core::GUID& classId) {
    core::InterfacePtr<IConfiguration> root;
    IConfigStorage* found = storage(root);
    return out = found != nullptr ? found->readObject(url(), classId) : nullptr;
}

bool MDContent::writeObject(core::IUnknown* object) {
    core::InterfacePtr<IConfiguration> root;
    if (IConfigStorage* found = storage(root)) {
        found->writeObject(url(), object);
        return true;
    }
    return false;
}

bool MDContent::removeEntry() {
    core::InterfacePtr<IConfiguration> root;
    if (IConfigStorage* found = storage(root)) {
        found->removeEntry(url());
        return true;
    }
    return false;
}

core::InterfacePtr<core::IFile>& MDContent::openEntry(core::InterfacePtr<core::IFile>& out) {
    core::InterfacePtr<IConfiguration> root;
    IConfigStorage* found = storage(root);
    return out = found != nullptr ? found->openEntry(url()) : nullptr;
}

bool MDContent::writeEntry(core::IFile* handedOver) {
    // The caller's reference is taken over before the storage lookup, so the file is released on
    // the path that returns false too.
    auto file = core::InterfacePtr<core::IFile>::adopt(handedOver);
    core::InterfacePtr<IConfiguration> root;
    if (IConfigStorage* found = storage(root)) {
        found->writeEntry(url(), file.get());
        return true;
    }
    return false;
}

bool MDContent::entryExists() {
    core::InterfacePtr<IConfiguration> root;
    IConfigStorage* found = storage(root);
    return found != nullptr && found->entryExists(url());
}

core::GUID MDContent::entryVersion() {
    core::InterfacePtr<IConfiguration> root;
    IConfigStorage* found = storage(root);
    return found != nullptr ? found->entryVersion(url()) : core::null_guid;
}

void MDContent::setEntryVersion(const core::GUID& version) {
    core::InterfacePtr<IConfiguration> root;
    if (IConfigStorage* found = storage(root)) found->setEntryVersion(url(), version);
}

// ---- TextContent ----

void TextContent::save(core::IFile*) {}

void TextContent::load(core::IFile* file) {
    core::UTF8_InputFileStream reader(file);
    constexpr size_t block = core::UTF8_InputFileStream::block_size;
    char16_t buffer[block];
    core::wstring collected;
    for (;;) {
        const size_t count = reader.read(buffer, block);
        // A zero unit cuts only its own block: "ab", zero, "cd" adds "ab", and later blocks are
        // still appended.
        collected.append(buffer, std::find(buffer, buffer + count, u'\0'));
        // The end is judged by the units read, not by the units kept. A text of exactly 1024 units
        // therefore takes a second read, which returns 0 and ends the loop.
        if (count < block) break;
    }
    text_ = std::move(collected);
}

}  // namespace korvane

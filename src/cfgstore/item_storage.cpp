// The item files: the container's streams, the item record, plain and protected text, pictures,
// and the two load-only faces. Protected text: a key derived from the password and a random salt
// through the digest, a check value (the digest continued over the text) before the packed text,
// the whole enciphered. No password, key or deciphered text ever reaches an error or a log.
#include "cfgstore/item_storage.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/core/cipher_stream.h"
#include "platform/core/digest.h"
#include "platform/core/exception.h"
#include "platform/core/file_system.h"
#include "platform/core/packing_filter.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/random_service.h"
#include "platform/core/scom_process.h"
#include "platform/core/storage_exception.h"
#include "platform/core/temp_file.h"
#include "platform/core/utf8_input_file_stream.h"
#include "platform/core/utf8_output_file_stream.h"

namespace korvane {

namespace {

const core::wstring info_stream = u"info";
const core::wstring text_stream = u"text";
const core::wstring image_stream = u"image";

constexpr uint32_t record_version = 2;
constexpr uint32_t protection_iterations = 1000;
// The key loop's counts that a stored record may hold (the writer uses 1000 and 8 units): the
// record gives them, so a record past them reads as damaged instead of sizing the loop.
constexpr uint32_t max_protection_iterations = 10000;
constexpr size_t salt_units = 8;
constexpr size_t max_salt_units = 64;
constexpr uint32_t supported_protection = 1;
constexpr int read_mode = core::open_read | core::open_share_read;                  // 264
constexpr int write_mode = core::open_create | core::open_read | core::open_write;  // 26

core::InterfacePtr<core::IContainerFile> new_container(core::IFile* file) {
    auto container = core::create_container_file();
    container->create(file, 1, 512);
    return container;
}

// The whole of a UTF-8 stream, read in blocks of 1024 units until a shorter one.
core::wstring read_utf8(core::IFile* file) {
    core::UTF8_InputFileStream in(file);
    core::wstring text;
    char16_t block[core::UTF8_InputFileStream::block_size];
    for (;;) {
        const size_t n = in.read(block, std::size(block));
        text.append(block, n);
        if (n < std::size(block)) return text;
    }
}

void write_utf8(core::IFile* file, const core::wstring& text) {
    core::UTF8_OutputFileStream out(file);
    out.write(text);
    out.close();
}

// The key text of a password: the digest of the password and `iterations` times the salt, as 32
// lowercase hexadecimal digits; the cipher takes its 64 bytes of UTF-16 units. The digest goes on
// to make the check value.
struct ProtectionKey {
    core::InterfacePtr<core::IDigest> digest;
    std::array<char16_t, 32> units{};

    ProtectionKey(const core::wstring& password, const core::wstring& salt, uint32_t iterations)
        : digest(core::create_digest()) {
        digest->update(password);
        for (uint32_t i = 0; i < iterations; ++i) digest->update(salt);
        const core::DigestResult bytes = digest->result();
        static const char hex[] = "0123456789abcdef";
        for (size_t i = 0; i < bytes.size(); ++i) {
            units[2 * i] = static_cast<char16_t>(hex[bytes[i] >> 4]);
            units[2 * i + 1] = static_cast<char16_t>(hex[bytes[i] & 0xF]);
        }
    }
    ~ProtectionKey() { std::fill(units.begin(), units.end(), u'\0'); }
    ProtectionKey(const ProtectionKey&) = delete;
    ProtectionKey& operator=(const ProtectionKey&) = delete;

    const void* data() const { return units.data(); }
    static constexpr uint32_t size = sizeof(char16_t) * 32;
    core::DigestResult checkValue(const core::wstring& text) {
        digest->update(text);
        return digest->result();
    }
};

// Eight UTF-16 units from four random numbers, the low half of each first.
core::wstring new_salt() {
    auto random = core::current_service<core::IRandom>();
    if (!random) throw core::Exception(u"the random-number service is not available");
    core::wstring salt;
    for (size_t i = 0; i < salt_units / 2; ++i) {
        const uint32_t value = random->random();
        salt.push_back(static_cast<char16_t>(value & 0xFFFF));
        salt.push_back(static_cast<char16_t>(value >> 16));
    }
    return salt;
}

void copy_whole(core::IFile* from, core::IFile* to) {
    from->seek(0, core::seek_begin);
    to->seek(0, core::seek_begin);
    core::copy_file(from, to);
    to->setEndOfFile();
    to->seek(0, core::seek_begin);
}

}  // namespace

// ---- ItemStorage ----

ItemStorage::ItemStorage() : working_(core::create_temp_file()), container_(new_container(working_.get())) {}

void* ItemStorage::findInterface(const core::GUID& riid) {
    if (riid == IItemStorage::iid_alias) return static_cast<IItemStorage*>(this);
    return Implements::findInterface(riid);
}

core::InterfacePtr<core::IFile> ItemStorage::openForReading(const core::wstring& name) {
    core::InterfacePtr<core::IFile> stream;
    try {
        container_->openStream(stream, name, read_mode);
    } catch (const core::FileException& e) {
        if (e.code() != 1) throw;
        return {};
    } catch (const core::StorageException& e) {
        if (e.code() != core::StorageException::no_such_stream) throw;
        return {};
    }
    return stream;
}

core::InterfacePtr<core::IFile> ItemStorage::openForWriting(const core::wstring& name) {
    container_->removeStream(name);
    core::InterfacePtr<core::IFile> stream;
    container_->openStream(stream, name, write_mode);
    return stream;
}

void ItemStorage::setRecord(uint32_t kind, uint32_t protectionVersion, const core::wstring& salt, uint32_t iterations) {
    kind_ = kind;
    protectionVersion_ = protectionVersion;
    salt_ = salt;
    iterations_ = iterations;
}

void ItemStorage::save(core::IFile* file) {
    {
        auto info = openForWriting(info_stream);
        auto storage = core::open_out_persistence_storage(info.get());
        core::ListOutStream& out = storage->stream();
        out.putBeginOfList();
        out.put(record_version);
        out.put(kind_);
        out.put(protectionVersion_);
        out.put(salt_);
        out.put(iterations_);
        out.putEndOfList();
        core::close_persistence_storage(storage.get());
        info->flush();
    }
    auto image = core::create_memory_file();
    container_->saveTo(image.get(), 512);
    image->seek(0, core::seek_begin);
    core::copy_file(image.get(), file);
}

// {v, kind, protection version, salt, iterations} from version 2 on; before it {v, kind,
// protection version, one more number} with the salt and the iterations left as they were.
void ItemStorage::readRecord(core::IFile* info) {
    auto storage = core::open_in_persistence_storage(info);
    core::ListInStream& in = storage->stream();
    in.getBeginOfList();
    const uint32_t version = in.getUnsigned();
    const uint32_t kind = in.getUnsigned();
    const uint32_t protectionVersion = in.getUnsigned();
    core::wstring salt = salt_;
    uint32_t iterations = iterations_;
    if (version >= 2) {
        salt = in.getString();
        iterations = in.getUnsigned();
    } else {
        in.getUnsigned();
    }
    in.getEndOfList();
    if (version >= 2 && (iterations > max_protection_iterations || salt.size() > max_salt_units))
        throw core::StorageException(core::StorageException::damaged);
    setRecord(kind, protectionVersion, salt, iterations);
}

void ItemStorage::load(core::IFile* file) {
    working_->seek(0, core::seek_begin);
    core::copy_file(file, working_.get());
    working_->setEndOfFile();
    working_->seek(0, core::seek_begin);
    auto container = core::create_container_file();
    try {
        container->attach(working_.get(), 1);
    } catch (const core::StorageException& e) {
        if (e.code() != core::StorageException::not_a_container) throw;
        // Not a container: the whole file is the text.
        auto working = core::create_temp_file();
        auto plain = new_container(working.get());
        core::InterfacePtr<core::IFile> text;
        plain->openStream(text, text_stream, write_mode);
        working_->seek(0, core::seek_begin);
        core::copy_file(working_.get(), text.get());
        text->flush();
        working_ = working;
        container_ = plain;
        kind_ = item_text;
        return;
    }
    container_ = container;
    try {
        if (auto info = openForReading(info_stream)) readRecord(info.get());
        else setRecord(item_empty, 0, {}, 0);
    } catch (...) {
        // A damaged record leaves an empty item, never content read under another record.
        working_ = core::create_temp_file();
        container_ = new_container(working_.get());
        setRecord(item_empty, 0, {}, 0);
        throw;
    }
}

core::HRESULT ItemStorage::clone(core::IUnknown** out) {
    if (out == nullptr) return core::E_POINTER;
    *out = nullptr;
    core::InterfacePtr<IItemStorage> copy;
    core::HRESULT result = core::create_instance<ItemStorage>(nullptr, IItemStorage::iid, copy.putVoid());
    if (core::failed(result)) return result;
    auto* other = static_cast<ItemStorage*>(copy.get());
    // The container's own image: the file it works on may have been replaced since it was given.
    auto image = core::create_memory_file();
    container_->saveTo(image.get(), 512);
    copy_whole(image.get(), other->working_.get());
    auto container = core::create_container_file();
    container->attach(other->working_.get(), 1);
    other->container_ = container;
    // Without the record a protected text could not be deciphered again.
    other->setRecord(kind_, protectionVersion_, salt_, iterations_);
    *out = copy.detach();
    return core::S_OK;
}

bool ItemStorage::getText(core::TextManager& out) {
    if (kind_ == item_protected_text) return false;
    if (auto text = openForReading(text_stream)) {
        core::UTF8_InputFileStream in(text.get());
        out.load(in);
        out.afterLoad();
        return true;
    }
    if (kind_ != item_empty) return false;
    out.clearText();
    out.afterClear();
    return true;
}

bool ItemStorage::getText(core::wstring& out) {
    if (kind_ == item_protected_text) return false;
    if (auto text = openForReading(text_stream)) {
        out = read_utf8(text.get());
        return true;
    }
    if (kind_ != item_empty) return false;
    out.clear();
    return true;
}

bool ItemStorage::getProtectedText(const core::wstring& password, core::TextManager& out) {
    core::wstring text;
    if (!getProtectedText(password, text)) return false;
    const bool loaded = out.load(text);
    std::fill(text.begin(), text.end(), u'\0');
    return loaded;
}

bool ItemStorage::getProtectedText(const core::wstring& password, core::wstring& out) {
    if (kind_ != item_protected_text || protectionVersion_ != supported_protection) return false;
    auto stream = openForReading(text_stream);
    if (!stream) return false;
    ProtectionKey key(password, salt_, iterations_);
    // Data deciphered with a wrong key seldom unpacks: the unpacking reader's error then passes to
    // the caller as it is (it names the reader, never the data). What does unpack is checked below.
    auto plain = core::create_memory_file();
    core::copy_file(core::open_decipher_reader(stream.get(), key.data(), ProtectionKey::size).get(), plain.get());
    plain->seek(0, core::seek_begin);
    core::DigestResult stored{};
    plain->read(stored.data(), static_cast<uint32_t>(stored.size()));
    out = read_utf8(core::open_unpacking_reader(plain.get()).get());
    return key.checkValue(out) == stored;
}

bool ItemStorage::hasImage() { return !container_->findStreams(image_stream).empty(); }

core::InterfacePtr<core::IPicture> ItemStorage::getPicture() {
    auto image = openForReading(image_stream);
    if (!image) return {};
    auto picture = core::current_process()->createObject<core::IPicture>(core::CLSID_Picture);
    if (!picture) return {};
    auto storage = core::open_in_persistence_storage(image.get());
    picture->load(storage->stream());
    return picture;
}

core::InterfacePtr<core::IFile> ItemStorage::getPictureFile() {
    auto image = openForReading(image_stream);
    if (!image) return {};
    auto copy = core::create_memory_file();
    core::copy_file(image.get(), copy.get());
    copy->seek(0, core::seek_begin);
    return copy;
}

void ItemStorage::setText(core::TextManager& text) {
    core::wstring content;
    text.save(content);
    setText(content);
}

void ItemStorage::setText(const core::wstring& text) {
    setRecord(item_text, 0, {}, 0);
    removeImage();
    auto stream = openForWriting(text_stream);
    write_utf8(stream.get(), text);
    stream->flush();
}

void ItemStorage::writePicture(core::IPicture* picture) {
    auto image = openForWriting(image_stream);
    auto storage = core::open_out_persistence_storage(image.get());
    picture->save(storage->stream());
    core::close_persistence_storage(storage.get());
    image->flush();
}

void ItemStorage::setPicture(core::IPicture* picture) {
    setRecord(item_picture, 0, {}, 0);
    container_->removeStream(text_stream);
    if (picture != nullptr) writePicture(picture);
    else removeImage();
}

void ItemStorage::removeImage() { container_->removeStream(image_stream); }

void ItemStorage::setProtectedText(uint32_t version, const core::wstring& password, core::TextManager& text,
                                   core::IPicture* picture) {
    core::wstring content;
    text.save(content);
    setProtectedText(version, password, content, picture);
    std::fill(content.begin(), content.end(), u'\0');
}

void ItemStorage::setProtectedText(uint32_t version, const core::wstring& password, const core::wstring& text,
                                   core::IPicture* picture) {
    setRecord(item_protected_text, version, new_salt(), protection_iterations);
    ProtectionKey key(password, salt_, iterations_);
    const core::DigestResult check = key.checkValue(text);

    auto plain = core::create_memory_file();
    plain->write(check.data(), static_cast<uint32_t>(check.size()));
    {
        auto packer = core::open_packing_writer(plain.get(), -1);
        write_utf8(packer.get(), text);
        packer->flush();
    }
    plain->seek(0, core::seek_begin);

    auto stream = openForWriting(text_stream);
    auto cipher = core::open_cipher_writer(stream.get(), key.data(), ProtectionKey::size);
    core::copy_file(plain.get(), cipher.get());
    cipher.query<core::ICipherStream>()->attach(nullptr, nullptr, 0);  // completes the data
    stream->flush();
    // The plain block held the text: it is overwritten before it goes.
    const uint64_t size = plain->size();
    plain->seek(0, core::seek_begin);
    const std::array<uint8_t, 4096> zeros{};
    for (uint64_t left = size; left > 0;) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, zeros.size()));
        plain->write(zeros.data(), n);
        left -= n;
    }

    if (picture != nullptr) writePicture(picture);
    else removeImage();
}

// ---- PlainTextItem ----

void PlainTextItem::load(core::IFile* file) {
    core::UTF8_InputFileStream in(file);
    loaded_ = text_.load(in);
}

bool PlainTextItem::getText(core::wstring& out) { return loaded_ && text_.save(out); }

bool PlainTextItem::getText(core::TextManager& out) {
    core::wstring text;
    if (!loaded_ || !text_.save(text)) return false;
    return out.load(text);
}

// ---- ItemStorageView ----

core::HRESULT ItemStorageView::finalConstruct() {
    item_ = core::current_process()->createObject<IItemStorage>(CLSID_ItemStorage);
    return item_ ? core::S_OK : core::E_FAIL;
}

void ItemStorageView::load(core::IFile* file) {
    if (auto persistent = core::query_interface<IFilePersistent>(item_.get())) persistent->load(file);
}

bool ItemStorageView::getText(core::TextManager& out) {
    const uint32_t kind = item_->kind();
    return (kind == item_empty || kind == item_text) && item_->getText(out);
}

bool ItemStorageView::getText(core::wstring& out) {
    const uint32_t kind = item_->kind();
    return (kind == item_empty || kind == item_text) && item_->getText(out);
}

core::InterfacePtr<core::IPicture> ItemStorageView::getPicture() {
    const uint32_t kind = item_->kind();
    if (kind != item_picture && kind != item_protected_text) return {};
    return item_->getPicture();
}

}  // namespace korvane

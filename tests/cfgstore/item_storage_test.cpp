// Item files: plain text, pictures and protected text kept in a container file, their saved record,
// copies, and the two load-only faces.
#include "interfaces/item_storage.h"

#include <gtest/gtest.h>

#include "cfgstore/config_storage_test_support.h"
#include "interfaces/config_storage.h"
#include "interfaces/content_object.h"
#include "interfaces/object_id_index.h"
#include "interfaces/stored_list.h"
#include "platform/core/binary_data.h"
#include "platform/core/cloneable.h"
#include "platform/core/container_file.h"
#include "platform/core/guid_text.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/serializable_object.h"
#include "platform/core/storage_exception.h"

using namespace korvane;
using namespace cfgstore_test;

namespace {

// Checks item files mostly by round trips: a test fills an item through its setters, saves it into
// a memory file and loads that file into a new object, so the values compared have passed through
// the stored bytes. The saving and loading helpers form that path, while the stream helpers open
// the same bytes as a container to read a single stream or to put another record in place of
// "info". Crafted records reach states that the setters do not produce, such as an older version
// or counts past the bounds. Files are shared between steps and keep their read position, so the
// helpers rewind them before use.
class ItemStorageTest : public test_support::StartedModuleTest {
protected:
    core::InterfacePtr<IItemStorage> newItem() { return process_->createObject<IItemStorage>(CLSID_ItemStorage); }
    // The bytes are loaded and later compared as they are, so a short marker such as "PNG1" is
    // enough; it need not be a decodable image.
    core::InterfacePtr<core::IPicture> newPicture(const std::string& bytes) {
        auto picture = process_->createObject<core::IPicture>(core::CLSID_Picture);
        core::query_interface<core::IBinaryData>(picture.get())->loadFromFile(memory_file(bytes).get());
        return picture;
    }
    static std::string pictureBytes(core::IPicture* picture) {
        // An absent picture becomes text too, so a test can expect it by value and a mismatch is
        // reported instead of dereferencing null.
        if (picture == nullptr) return "(none)";
        auto data = core::query_interface<core::IBinaryData>(picture);
        return std::string(data->bytes().begin(), data->bytes().end());
    }
    // The item's saved file.
    static core::InterfacePtr<core::IFile> saved(core::IUnknown* item) {
        auto file = core::create_memory_file();
        core::query_interface<IFilePersistent>(item)->save(file.get());
        // Rewound so that the caller can read the result from its beginning.
        file->seek(0, core::seek_begin);
        return file;
    }
    // A new object of the class, loaded from the file.
    template <class I>
    core::InterfacePtr<I> loaded(const core::GUID& classId, core::IFile* file) {
        // The object is made by its loading interface and only then asked for I, so one helper
        // serves the full item as well as the load-only classes.
        auto object = process_->createObject<IFilePersistent>(classId);
        // One file may be loaded several times, and an earlier load or stream read has moved its
        // position.
        file->seek(0, core::seek_begin);
        object->load(file);
        return core::query_interface<I>(object.get());
    }
    // The bytes of a stream of a saved item file, "(none)" without it.
    static std::string streamOf(core::IFile* file, const char16_t* name) {
        file->seek(0, core::seek_begin);
        // The container is opened on a copy, so looking into a saved file leaves its bytes as they
        // were for later loads.
        auto copy = core::create_memory_file();
        core::copy_file(file, copy.get());
        copy->seek(0, core::seek_begin);
        auto container = core::create_container_file();
        container->attach(copy.get(), 1);
        // A negative size means there is no such stream; a stream of length 0 passes this check
        // and gives an empty string, so the two cases stay apart.
        if (container->streamSize(name) < 0) return "(none)";
        core::InterfacePtr<core::IFile> stream;
        container->openStream(stream, name, core::open_read);
        return read_all(stream.get());
    }
    // An item file whose "info" is the list of the given numbers, with the other streams of `base`.
    static core::InterfacePtr<core::IFile> withInfo(core::IFile* base, std::initializer_list<unsigned> info) {
        base->seek(0, core::seek_begin);
        auto file = core::create_memory_file();
        core::copy_file(base, file.get());
        file->seek(0, core::seek_begin);
        auto container = core::create_container_file();
        container->attach(file.get(), 1);
        // The old record goes first, so that the new one is written into a fresh stream and no
        // tail of a longer record can follow it.
        container->removeStream(u"info");
        core::InterfacePtr<core::IFile> stream;
        container->openStream(stream, u"info", core::open_read | core::open_write | core::open_create);
        auto storage = core::open_out_persistence_storage(stream.get());
        // The numbers become one flat list: {1, 3, 1, 7} is written as a record of four numbers
        // with no salt string. A record with a salt needs its own writer, as in
        // StoredKeyCountsAreBounded.
        storage->stream().putBeginOfList();
        for (unsigned number : info) storage->stream().put(number);
        storage->stream().putEndOfList();
        // The list writer is closed before the stream beneath it is flushed, so the whole list has
        // reached the stream by then.
        core::close_persistence_storage(storage.get());
        stream->flush();
        return file;
    }
};

TEST_F(ItemStorageTest, EmptyContainerAndPlainFile) {
    auto empty = core::create_memory_file();
    // A container without streams has neither record nor text, yet it must load as an item of kind
    // 0 whose text is readable and empty.
    core::create_container_file()->create(empty.get(), 1, 512);
    auto item = loaded<IItemStorage>(CLSID_ItemStorage, empty.get());
    EXPECT_EQ(0u, item->kind());
    // The earlier value shows that a true answer also overwrites the output; a call that answered
    // true without writing would leave "previous" here.
    core::wstring text = u"previous";
    EXPECT_TRUE(item->getText(text));
    EXPECT_EQ(u"", text);
    core::TextManager manager;
    manager.load(core::wstring_view(u"previous"));
    EXPECT_TRUE(item->getText(manager));
    core::wstring managerText;
    manager.save(managerText);
    EXPECT_EQ(u"", managerText);

    // A file that is no container is taken whole as text. The Cyrillic letters show that its bytes
    // are read as UTF-8 although no byte order mark precedes them.
    auto plain = loaded<IItemStorage>(CLSID_ItemStorage, memory_file("Строка\nline").get());
    EXPECT_EQ(1u, plain->kind());
    EXPECT_TRUE(plain->getText(text));
    EXPECT_EQ(u"Строка\nline", text);
    EXPECT_FALSE(plain->hasImage());
}

TEST_F(ItemStorageTest, TextAndPictureReplaceEachOther) {
    auto item = newItem();
    item->setPicture(newPicture("PNG1").get());
    EXPECT_EQ(2u, item->kind());
    EXPECT_TRUE(item->hasImage());
    // Setting text over a picture changes the kind from 2 to 1 and drops the picture in both its
    // forms, the object and the file.
    item->setText(u"text");
    EXPECT_EQ(1u, item->kind());
    EXPECT_FALSE(item->hasImage());
    EXPECT_EQ("(none)", pictureBytes(item->getPicture().get()));
    EXPECT_FALSE(item->getPictureFile());

    item->setPicture(newPicture("PNG2").get());
    core::wstring text;
    EXPECT_FALSE(item->getText(text)) << "a picture has no text";
    // The reloaded item must report a picture although the item held text before it, so the
    // replaced text may not decide the saved kind.
    auto back = loaded<IItemStorage>(CLSID_ItemStorage, saved(item.get()).get());
    EXPECT_EQ(2u, back->kind());
    EXPECT_EQ("PNG2", pictureBytes(back->getPicture().get()));
    EXPECT_FALSE(read_all(back->getPictureFile().get()).empty());
    back->removeImage();
    EXPECT_FALSE(back->hasImage());
}

TEST_F(ItemStorageTest, SavedRecord) {
    auto item = newItem();
    item->setText(u"text");
    auto file = saved(item.get());
    // After the UTF-8 byte order mark the record lists its version 2, the kind 1 (text), the
    // protection version 0, then the salt and the iterations, which are empty and 0 for
    // unprotected text.
    EXPECT_EQ("\xEF\xBB\xBF{2,1,0,\"\",0}", streamOf(file.get(), u"info"));
    EXPECT_EQ("text", streamOf(file.get(), u"text"));
    // An item without a picture has no "image" stream at all, rather than an empty one.
    EXPECT_EQ("(none)", streamOf(file.get(), u"image"));
}

TEST_F(ItemStorageTest, ProtectedText) {
    auto item = newItem();
    item->setProtectedText(1, u"pw", u"secret", nullptr);
    EXPECT_EQ(3u, item->kind());
    auto file = saved(item.get());
    EXPECT_EQ(std::string::npos, streamOf(file.get(), u"text").find("secret"));
    // A new object knows only what the file holds, so deciphering below proves that the salt and
    // the iterations were saved with the text.
    auto back = loaded<IItemStorage>(CLSID_ItemStorage, file.get());
    ASSERT_EQ(3u, back->kind());
    EXPECT_EQ(1u, back->protectionVersion());
    EXPECT_FALSE(back->hasImage());

    core::wstring read = u"previous";
    EXPECT_TRUE(back->getProtectedText(u"pw", read));
    EXPECT_EQ(u"secret", read);
    // A wrong password: the text does not decipher, and the deciphering reader's error reaches
    // the caller as it is (code 8, naming the reader, never the data); the text is left alone.
    for (const char16_t* password : {u"bad", u"", u"PW"}) {
        core::wstring text = u"previous";
        try {
            back->getProtectedText(password, text);
            // This records a failure without throwing, so the loop goes on to the remaining
            // passwords.
            ADD_FAILURE() << "no error for " << core::to_utf8(password);
        } catch (const core::FileException& error) {
            EXPECT_EQ(8, error.code()) << core::to_utf8(password);
            EXPECT_EQ(std::string::npos, core::to_utf8(error.text()).find("secret"));
        }
        EXPECT_EQ(u"previous", text) << core::to_utf8(password);
    }
    // An item that is not protected answers false and leaves the text alone.
    auto plain = newItem();
    plain->setText(u"open");
    core::wstring untouched = u"previous";
    EXPECT_FALSE(plain->getProtectedText(u"pw", untouched));
    EXPECT_EQ(u"previous", untouched);
    core::TextManager manager;
    EXPECT_TRUE(back->getProtectedText(u"pw", manager));
    core::wstring managerText;
    manager.save(managerText);
    EXPECT_EQ(u"secret", managerText);
    core::wstring text;
    EXPECT_FALSE(back->getText(text)) << "the enciphered text is no plain text";
    EXPECT_FALSE(back->getText(manager));

    // Another protection version is not read.
    auto other = newItem();
    // Version 2 is accepted when set, and its picture stays readable; only reading the text is
    // refused, by a false answer and not by an exception as with a wrong password.
    other->setProtectedText(2, u"pw", u"secret", newPicture("PNG").get());
    EXPECT_FALSE(other->getProtectedText(u"pw", text));
    EXPECT_EQ("PNG", pictureBytes(other->getPicture().get()));
}

TEST_F(ItemStorageTest, OlderRecords) {
    auto item = newItem();
    item->setProtectedText(1, u"pw", u"secret", nullptr);
    auto file = saved(item.get());
    // Version 1 keeps the salt and the iterations the object holds.
    auto older = withInfo(file.get(), {1, 3, 1, 7});
    core::wstring text;
    older->seek(0, core::seek_begin);
    // The older record is loaded into the very item that enciphered the text. Having no salt of
    // its own, it leaves the item's salt and iterations in place, and the password still works.
    core::query_interface<IFilePersistent>(item.get())->load(older.get());
    EXPECT_TRUE(item->getProtectedText(u"pw", text));
    EXPECT_EQ(u"secret", text);
    auto fresh = loaded<IItemStorage>(CLSID_ItemStorage, older.get());
    // A new object has no salt: the key differs and the text does not decipher.
    EXPECT_THROW(fresh->getProtectedText(u"pw", text), core::FileException);

    // The "text" stream is still the enciphered one, but the record says kind 1 and protection
    // version 0. The kind therefore follows the record and not the content of the stream.
    auto plain = loaded<IItemStorage>(CLSID_ItemStorage, withInfo(file.get(), {1, 1, 0, 7}).get());
    EXPECT_EQ(1u, plain->kind());
    EXPECT_EQ(0u, plain->protectionVersion());
}

TEST_F(ItemStorageTest, StoredKeyCountsAreBounded) {
    auto item = newItem();
    item->setProtectedText(1, u"pw", u"secret", nullptr);
    auto file = saved(item.get());
    // An item file whose record is {2, protected text, 1, salt, iterations}.
    auto withRecord = [&](size_t saltUnits, unsigned iterations) {
        // The lambda runs once per case over the same saved file, and the previous copy has moved
        // its position.
        file->seek(0, core::seek_begin);
        auto crafted = core::create_memory_file();
        core::copy_file(file.get(), crafted.get());
        auto container = core::create_container_file();
        container->attach(crafted.get(), 1);
        container->removeStream(u"info");
        core::InterfacePtr<core::IFile> stream;
        container->openStream(stream, u"info", core::open_read | core::open_write | core::open_create);
        auto storage = core::open_out_persistence_storage(stream.get());
        core::ListOutStream& out = storage->stream();
        out.putBeginOfList();
        out.put(2u);
        out.put(3u);
        out.put(1u);
        // The salt is a run of the letter s in the wanted length; only its length matters to the
        // bounds, and its value differs from the salt used for enciphering.
        out.put(core::wstring(saltUnits, u's'));
        out.put(iterations);
        out.putEndOfList();
        core::close_persistence_storage(storage.get());
        stream->flush();
        return crafted;
    };
    // The limits are inclusive: 64 units and 10000 iterations load, while 65 units or 10001
    // iterations are refused. 4000000000 fits an unsigned 32-bit number but would turn negative in
    // a signed one, where a check of the upper limit alone would let it pass.
    const struct {
        size_t saltUnits;
        unsigned iterations;
        bool accepted;
    } cases[] = {
        {8, 1000, true},         {64, 10000, true}, {8, 10001, false},
        {8, 4000000000u, false}, {65, 1000, false}, {200000, 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.saltUnits) + " units, " + std::to_string(c.iterations) + " iterations");
        auto crafted = withRecord(c.saltUnits, c.iterations);
        // The object is made here and not by loaded(), because a throwing load would take the
        // object with it, and its state after the failure is examined below.
        auto object = process_->createObject<IFilePersistent>(CLSID_ItemStorage);
        crafted->seek(0, core::seek_begin);
        if (!c.accepted) {
            try {
                object->load(crafted.get());
                ADD_FAILURE() << "a record past the bounds was read";
            } catch (const core::StorageException& e) {
                EXPECT_EQ(core::StorageException::damaged, e.code());
            }
            auto damaged = core::query_interface<IItemStorage>(object.get());
            // By now the kind 3 has been read from the record, or could have been; a refused load
            // must still leave the item as empty as a new one, so no half-read protection remains.
            EXPECT_EQ(0u, damaged->kind()) << "nothing of the damaged item stays";
            core::wstring text = u"previous";
            EXPECT_FALSE(damaged->getProtectedText(u"pw", text));
            continue;
        }
        object->load(crafted.get());
        auto read = core::query_interface<IItemStorage>(object.get());
        EXPECT_EQ(3u, read->kind());
        core::wstring text;
        // Another salt gives another key: the text does not decipher.
        EXPECT_THROW(read->getProtectedText(u"pw", text), core::FileException);
    }
}

TEST_F(ItemStorageTest, CopiesKeepContentAndRecord) {
    auto item = newItem();
    item->setProtectedText(1, u"pw", u"secret", newPicture("PNG").get());
    core::InterfacePtr<core::IUnknown> copy = core::clone_object(item.get());
    ASSERT_TRUE(copy);
    // The original is changed after copying, so a copy that shared its content would lose the
    // protected text and the picture.
    item->setText(u"changed after the copy");
    // The copy is checked through its saved file, which shows that it carries the salt and the
    // iterations as well as the streams.
    auto back = loaded<IItemStorage>(CLSID_ItemStorage, saved(copy.get()).get());
    core::wstring text;
    EXPECT_TRUE(back->getProtectedText(u"pw", text));
    EXPECT_EQ(u"secret", text);
    EXPECT_EQ("PNG", pictureBytes(back->getPicture().get()));
    EXPECT_TRUE(item->getText(text));
    EXPECT_EQ(u"changed after the copy", text);
}

TEST_F(ItemStorageTest, LoadOnlyFaces) {
    auto textItem = newItem();
    textItem->setText(u"module text");
    auto pictureItem = newItem();
    pictureItem->setPicture(newPicture("PNG").get());
    auto protectedItem = newItem();
    protectedItem->setProtectedText(1, u"pw", u"secret", newPicture("PNG3").get());
    auto empty = newItem();

    // The table holds plain pointers; the items above own the objects and outlive the loop. An
    // empty item answers true with empty text, while picture and protected items answer false, and
    // a protected item still shows its picture.
    const struct {
        IItemStorage* item;
        bool hasText;
        const char16_t* text;
        const char* picture;
    } cases[] = {{empty.get(), true, u"", "(none)"},
                 {textItem.get(), true, u"module text", "(none)"},
                 {pictureItem.get(), false, u"", "PNG"},
                 {protectedItem.get(), false, u"", "PNG3"}};
    for (const auto& c : cases) {
        // The full item class writes the file and the view class reads it, so both must agree on
        // the format.
        auto file = saved(c.item);
        auto view = loaded<IItemText>(CLSID_ItemStorageView, file.get());
        ASSERT_TRUE(view);
        core::wstring text;
        EXPECT_EQ(c.hasText, view->getText(text)) << c.item->kind();
        EXPECT_EQ(c.text, text);
        // Text and picture are two interfaces of one loaded object, so a single load has to serve
        // both.
        auto picture = core::query_interface<IItemPicture>(view.get());
        EXPECT_EQ(c.picture, pictureBytes(picture->getPicture().get())) << c.item->kind();
    }

    auto plain = loaded<IItemText>(CLSID_PlainTextItem, memory_file("whole\nfile").get());
    core::wstring text;
    EXPECT_TRUE(plain->getText(text));
    EXPECT_EQ(u"whole\nfile", text);
    core::TextManager manager;
    EXPECT_TRUE(plain->getText(manager));
    // Before a load there is no text to give and the answer is false, unlike an empty item, which
    // answers true with empty text.
    auto unloaded = process_->createObject<IItemText>(CLSID_PlainTextItem);
    EXPECT_FALSE(unloaded->getText(text));
}

TEST_F(ItemStorageTest, ClassesAreMadeByClassId) {
    // A row pairs a class with an interface that must be obtainable directly at creation. Classes
    // recur where they offer several, and the item class must answer to both ids of IItemStorage.
    const struct {
        core::GUID classId;
        core::GUID iid;
    } cases[] = {{CLSID_ItemStorage, IItemStorage::iid},
                 {CLSID_ItemStorage, IItemStorage::iid_alias},
                 {CLSID_ItemStorage, core::ICloneable::iid},
                 {CLSID_PlainTextItem, IItemText::iid},
                 {CLSID_ItemStorageView, IItemPicture::iid},
                 {CLSID_ObjectIdIndex, IObjectIdIndex::iid},
                 {CLSID_ObjectIdIndex, IConfigStorageClient::iid},
                 {CLSID_ObjectIdIndex, IContentLifetime::iid},
                 {CLSID_StoredList, IStoredList::iid},
                 {CLSID_StoredList, core::ISerializableObject::iid}};
    for (const auto& c : cases) {
        core::InterfacePtr<core::IUnknown> object;
        EXPECT_EQ(core::S_OK, process_->createObject(c.classId, c.iid, object.putVoid()))
            << core::to_utf8(core::to_string(c.classId));
        // The pointer is checked apart from the status, so a success code with no object would
        // fail too.
        EXPECT_TRUE(object);
    }
}

TEST_F(ItemStorageTest, TextManagerForms) {
    core::TextManager source;
    source.load(core::wstring_view(u"line one\nline two"));
    auto item = newItem();
    item->setText(source);
    core::TextManager out;
    EXPECT_TRUE(item->getText(out));
    core::wstring text;
    out.save(text);
    EXPECT_EQ(u"line one\nline two", text);

    item->setProtectedText(1, u"pw", source, nullptr);
    core::TextManager deciphered;
    // The wrong password comes first and the same manager is used again afterwards, so a failed
    // deciphering must not keep it from taking the right text.
    EXPECT_THROW(item->getProtectedText(u"wrong", deciphered), core::FileException);
    EXPECT_TRUE(item->getProtectedText(u"pw", deciphered));
    deciphered.save(text);
    EXPECT_EQ(u"line one\nline two", text);
}

}  // namespace

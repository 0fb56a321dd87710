// Metadata values kept in a real file infobase: a reference list saved in the generic value form
// into a file of the "Files" storage reads back after the infobase is opened again, and a text
// file loads into a text content made by class id.
#include <gtest/gtest.h>

#include "infobase/infobase_test_support.h"
#include "interfaces/config_storage.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/file_system.h"
#include "platform/core/generic_value.h"
#include "platform/core/persistence_storage.h"

using namespace korvane;

namespace {

// Writes a reference list and a text into the files storage of an infobase on disk, lets
// everything go, opens the infobase again and compares what comes back. Each open() connects to
// the same path inside dir_, so the second connection sees what the first one wrote. The storage
// is mounted on each connection before its URL is asked for, and files are then opened by URLs
// combined from it.
class ValuesInInfoBaseTest : public metadata_test::MetadataTest {
protected:
    core::InterfacePtr<IInfoBase> open(int32_t mode) {
        return metadata_test::connect_file_infobase(dir_.file("ib"), mode);
    }
    core::InterfacePtr<core::IFile> openFile(const core::URL& url, uint32_t mode) {
        core::InterfacePtr<core::IFile> file;
        core::current_file_system()->open(file, url, mode);
        return file;
    }
    core::Value reference(const core::GUID& id) {
        core::InterfacePtr<IMDObjectRefValue> value;
        process_->createObject<IMDObjectRefFactory>(CLSID_MDObjectRefFactory)->create(value, id);
        return core::Value(value.query<core::IValue>());
    }
    infobase_test::TempDir dir_;
};

TEST_F(ValuesInInfoBaseTest, AListAndATextKeptInTheFilesStorageComeBack) {
    const core::GUID first = core::make_guid("{5E1F0001-0000-4000-8000-000000000001}");
    const core::GUID second = core::make_guid("{5E1F0002-0000-4000-8000-000000000002}");
    core::wstring text;
    // Each round of three steps adds 6 + 5 + 5 = 16 characters. After 187 rounds there are 2992,
    // two more steps give 3003, and the resize cuts that to 3000.
    for (int i = 0; text.size() < 3000; ++i) text += (i % 3 == 0) ? u"Текст " : u"text\n";
    text.resize(3000);
    // Connects in mode 2 and drops the connection at once; the later calls use mode 0 on the same
    // path.
    open(2) = nullptr;
    {
        // Being declared first, the connection is released last when the block ends, after the
        // files and the storage opened through it.
        auto infoBase = open(0);
        ASSERT_TRUE(infoBase);
        infoBase->mountFilesStorage();
        const core::URL files = infoBase->filesStorageURL();
        ASSERT_EQ(u"k5srvr", files.scheme());
        core::InterfacePtr<IMDRefList> list;
        process_->createObject<IMDObjectRefListFactory>(CLSID_MDObjectRefListFactory)
            ->create(list, {reference(first), reference(second)});
        auto file = openFile(files.combine(u"Subsystems.lst"), core::open_write | core::open_create);
        auto out = core::open_out_persistence_storage(file.get());
        core::GenericValue::serialize(out.get(), core::Value(list));
        // Finishes the list's stream before the block ends, so that the whole value is in the file
        // when it is read back.
        core::close_persistence_storage(out.get());
        auto textFile = openFile(files.combine(u"Help.txt"), core::open_write | core::open_create);
        const std::string bytes = core::to_utf8(text);
        // The length is counted in bytes, not characters: 188 Cyrillic words of 5 letters, at two
        // bytes a letter, make 3940 bytes out of 3000 characters.
        textFile->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    auto infoBase = open(0);
    infoBase->mountFilesStorage();
    const core::URL files = infoBase->filesStorageURL();

    auto file = openFile(files.combine(u"Subsystems.lst"), core::open_read);
    ASSERT_TRUE(file);
    core::Value back;
    core::GenericValue::deserialize(core::open_in_persistence_storage(file.get()).get(), back);
    auto list = back.getObject<IMDRefList>();
    ASSERT_TRUE(list);
    ASSERT_EQ(2, list->count());
    // The items come back as new objects, so they are compared by value with freshly made
    // references, first against 0 and second against 1.
    EXPECT_TRUE(reference(first).getObject<core::IValue>()->isEqual(list->itemAt(0).getObject<core::IValue>().get()));
    EXPECT_TRUE(reference(second).getObject<core::IValue>()->isEqual(list->itemAt(1).getObject<core::IValue>().get()));

    auto content = process_->createObject<IFilePersistent>(CLSID_TextContent);
    ASSERT_TRUE(content);
    content->load(openFile(files.combine(u"Help.txt"), core::open_read).get());
    // Compares the whole text, so the UTF-8 has to decode back exactly, with the line breaks kept
    // and the cut last line not completed.
    EXPECT_EQ(text, *core::query_interface<ITextContent>(content.get())->text());
}

}  // namespace

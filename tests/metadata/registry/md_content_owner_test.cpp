// Content parts kept after the object that bound them is gone: the part answers as an unowned one
// (empty URL, no loads, no storage reached) instead of reading the freed owner.
#include <gtest/gtest.h>

#include "metadata/metadata_test_support.h"
#include "platform/core/uuid.h"

using namespace korvane;

namespace {

const core::GUID unowned_part_class = core::make_guid("{12345678-1234-1234-1234-123456789ABC}");

class ContentOwnerTest : public metadata_test::ValuesTest {
protected:
    void SetUp() override {
        ValuesTest::SetUp();
        root_ = storedRoot();
    }
    void TearDown() override {
        root_ = nullptr;
        ValuesTest::TearDown();
    }
    // A new object of the class under the root (adding gives it an id); the root keeps it.
    IMDObject* addObject(const core::GUID& classId) { return add(korvane::md_object_of(root_.get()), classId); }
    static core::InterfacePtr<IMDContent> part(IMDObject* object, int32_t ordinal) {
        core::Value value;
        object->getProperty(ordinal, value);
        return value.getObject<IMDContent>();
    }
    // The root lets the object go; nothing else holds it, so it is freed.
    void removeObject(IMDObject* object) {
        const core::GUID classId = object->getClass()->classGuid();
        root_->removeChildById(classId, object->id());
    }
    static void expectUnowned(IMDContent& part) {
        EXPECT_TRUE(part.url().empty());
        bool created = true;
        EXPECT_FALSE(part.cachedObject(unowned_part_class, &created));
        EXPECT_FALSE(created);
        EXPECT_FALSE(part.uncachedObject(unowned_part_class));
        EXPECT_FALSE(part.saveObject());
        EXPECT_FALSE(part.entryExists());
    }

    core::InterfacePtr<IConfiguration> root_;
};

TEST_F(ContentOwnerTest, APartKeptAfterItsOwnerGoesAnswersAsUnowned) {
    struct Case {
        const char* name;
        core::GUID classId;
        int32_t ordinal;
        bool underRoot;  // removed from the root, else an object of its own released
    };
    const Case cases[] = {
        {"common module text", CLSID_MDCommonModule, 4, true},
        {"common template", CLSID_MDCommonTemplate, 4, true},
        {"common picture", CLSID_MDCommonPicture, 3, true},
        {"interface", CLSID_MDInterface, 3, true},
        {"role", CLSID_MDRole, 3, true},
        {"form content", CLSID_MDForm, 3, false},
        {"form help", CLSID_MDForm, 4, false},
        {"template", CLSID_MDTemplate, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::InterfacePtr<IMDContent> kept;
        if (c.underRoot) {
            IMDObject* object = addObject(c.classId);
            ASSERT_NE(object, nullptr);
            ASSERT_EQ(root_->findChild(c.classId, object->id()), object);
            kept = part(object, c.ordinal);
            ASSERT_TRUE(kept);
            EXPECT_FALSE(kept->url().empty());
            removeObject(object);
        } else {
            core::InterfacePtr<IMDObject> object = md_create_object(service(), c.classId);
            ASSERT_TRUE(object);
            object->setId(core::create_UUID());
            kept = part(object.get(), c.ordinal);
            ASSERT_TRUE(kept);
            EXPECT_FALSE(kept->url().empty());
        }
        expectUnowned(*kept);
    }
}

// CommonPicture's Picture may take another object's part: removing that other object is enough
// for the part to lose its owner; the picture still holds the part. The picture's own part, which
// it no longer holds, loses its owner when the picture goes.
TEST_F(ContentOwnerTest, APartTakenByAnotherPictureOutlivesItsOwner) {
    IMDObject* lender = addObject(CLSID_MDCommonPicture);
    IMDObject* taker = addObject(CLSID_MDCommonPicture);
    core::InterfacePtr<IMDContent> lent = part(lender, 3);
    core::InterfacePtr<IMDContent> own = part(taker, 3);
    ASSERT_TRUE(lent && own);
    ASSERT_TRUE(taker->setProperty(3, core::Value(lent)));
    EXPECT_EQ(part(taker, 3).get(), lent.get());

    removeObject(lender);
    core::InterfacePtr<IMDContent> held = part(taker, 3);
    ASSERT_TRUE(held);
    expectUnowned(*held);
    EXPECT_FALSE(own->url().empty());  // still bound to the living taker

    removeObject(taker);
    expectUnowned(*own);
}

// The main part's six parts lose their owner when the configuration goes.
TEST_F(ContentOwnerTest, TheMainPartsPartsOutliveTheConfiguration) {
    auto main = core::query_interface<IMDObject>(root_->findPart(CLSID_MDMainPart));
    ASSERT_TRUE(main);
    std::vector<core::InterfacePtr<IMDContent>> kept;
    for (int32_t ordinal = 0; ordinal < 40; ++ordinal)
        if (auto found = part(main.get(), ordinal)) kept.push_back(found);
    EXPECT_EQ(kept.size(), 6u);
    main = nullptr;
    root_ = nullptr;
    for (const auto& found : kept) expectUnowned(*found);
}

}  // namespace

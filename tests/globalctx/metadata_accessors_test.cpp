// The metadata and message-output accessors, reaching fakes of the services through the process.
#include <gtest/gtest.h>

#include "fakes/fake_metadata.h"
#include "globalctx/service_accessors.h"
#include "globalctx/shared_routines.h"

namespace {

using namespace korvane;
using korvane::testing::FakeMDNavigator;
using korvane::testing::FakeMDNode;
using korvane::testing::FakeMDRoot;

// SetUp builds the chain root_id, part_id, attr_id, each the parent of the next; unknown_id is
// given to no node, so a lookup for it has to miss.
const core::GUID root_id = core::make_guid("{10000000-0000-0000-0000-000000000001}");
const core::GUID part_id = core::make_guid("{10000000-0000-0000-0000-000000000002}");
const core::GUID attr_id = core::make_guid("{10000000-0000-0000-0000-000000000003}");
const core::GUID unknown_id = core::make_guid("{10000000-0000-0000-0000-0000000000FF}");
const core::GUID enum_type = core::make_guid("{20000000-0000-0000-0000-000000000001}");

// Every test gets a new process with the fake services and a three-level metadata tree. The fakes
// keep their roots, messages and enums in static members, which outlive a test unless they are
// cleared here.
class MetadataAccessorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = core::SCOM_Process::create();
        core::set_current_process(process_.get());
        korvane::testing::register_fake_metadata(*process_);
        root_ = core::InterfacePtr<FakeMDRoot>(new FakeMDRoot());
        root_->tree->id_ = root_id;
        part_ = root_->tree->add(part_id);
        attr_ = part_->add(attr_id);
        FakeMDNavigator::roots = {root_.get()};
        korvane::testing::FakeMessageOutput::messages.clear();
    }
    void TearDown() override {
        FakeMDNavigator::roots.clear();
        korvane::testing::FakeMDService::enums.clear();
        // The services go while the process is still the current one, so whatever they do as they
        // end can still reach it.
        process_->releaseServices();
        core::set_current_process(nullptr);
    }
    core::InterfacePtr<core::SCOM_Process> process_;
    core::InterfacePtr<FakeMDRoot> root_;
    core::InterfacePtr<FakeMDNode> part_, attr_;
};

TEST_F(MetadataAccessorsTest, EveryNavigatorIsANewInstanceReleasedAfterUse) {
    // The counters are static and may not start at zero, so the test compares differences rather
    // than absolute values.
    const int before = FakeMDNavigator::live;
    auto first = get_metadata_service();
    auto second = get_metadata_service();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(FakeMDNavigator::live, before + 2);
    // Both pointers are dropped first, so that the last check on live counts only navigators made
    // inside the two accessor calls below.
    first = nullptr;
    second = nullptr;
    const int made = FakeMDNavigator::made;
    get_metadata_root(attr_.get());
    find_metadata_object(root_.get(), &attr_id);
    EXPECT_EQ(FakeMDNavigator::made, made + 2) << "each accessor call asks a navigator of its own";
    EXPECT_EQ(FakeMDNavigator::live, before) << "and releases it";
}

TEST_F(MetadataAccessorsTest, RootAndObjectLookups) {
    EXPECT_EQ(get_metadata_root(attr_.get()), static_cast<IConfiguration*>(root_.get()));
    EXPECT_EQ(get_metadata_root(root_.get()), static_cast<IConfiguration*>(root_.get()))
        << "the configuration is its own root";
    EXPECT_EQ(get_metadata_root(nullptr), nullptr);
    core::InterfacePtr<FakeMDNode> orphan(new FakeMDNode());  // a tree whose top is no configuration
    EXPECT_EQ(get_metadata_root(orphan->add(attr_id).get()), nullptr);

    EXPECT_EQ(find_metadata_object(root_.get(), &attr_id), static_cast<IMDObject*>(attr_.get()));
    // An ancestor is found from a node below it: the object passed in selects the configuration
    // and does not limit the search to its own subtree.
    EXPECT_EQ(find_metadata_object(part_.get(), &root_id), static_cast<IMDObject*>(root_.get()));
    EXPECT_EQ(find_metadata_object(root_.get(), &unknown_id), nullptr);
    EXPECT_EQ(find_metadata_object(root_.get(), nullptr), nullptr);
}

TEST_F(MetadataAccessorsTest, RegistryIsTheProcessServiceWithoutAReference) {
    IMDService* first = current_metadata_registry();
    ASSERT_NE(first, nullptr);
    // addRef returns the count after the increment, so one less is the count before it, and the
    // release below restores it. A reference leaked by the accessor would show as count + 1 in the
    // second reading.
    const uint32_t count = first->addRef() - 1;
    first->release();
    EXPECT_EQ(current_metadata_registry(), first);
    EXPECT_EQ(first->addRef() - 1, count) << "the call leaves no reference behind";
    first->release();
}

TEST_F(MetadataAccessorsTest, MessageOutputIsTheProcessService) {
    IMessageOutput* output = current_message_output();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(current_message_output(), output);
    output->message(u"Готово", 5);
    // The fake stores the second argument in front of the text, so one comparison checks both, and
    // also that exactly one message arrived.
    EXPECT_EQ(korvane::testing::FakeMessageOutput::messages, std::vector<std::string>{"5:Готово"});
}

TEST_F(MetadataAccessorsTest, ValuesByTypeIdComeFromTheValueFactory) {
    MDEnumInfo info;
    info.typeId = enum_type;
    for (int32_t ordinal : {0, 1}) {
        auto* v = new MDEnumValue();
        // The object comes from a bare new, so a reference is taken by hand before the pointer
        // goes into the list.
        v->addRef();
        v->ordinal = ordinal;
        v->names[0] = ordinal == 0 ? u"English" : u"Russian";
        info.values.push_back(v);
    }
    korvane::testing::FakeMDService::enums.push_back(info);

    const int before = korvane::testing::FakeEnumValueFactory::live;
    // Only ordinals 0 and 1 exist, so 7 misses within a known type, while unknown_id misses at the
    // type itself; both give an undefined value.
    const struct {
        core::GUID type;
        int32_t ordinal;
        core::Value expected;
    } cases[] = {{enum_type, 1, core::Value(u"Russian")},
                 {enum_type, 0, core::Value(u"English")},
                 {enum_type, 7, core::Value()},
                 {unknown_id, 0, core::Value()}};
    for (const auto& c : cases) {
        // The old content makes a miss visible: an accessor that left out untouched would still
        // hold "stale" instead of an undefined value.
        core::Value out(u"stale");
        // The accessor returns the very object it was given, so calls can be chained as in the
        // test without services.
        EXPECT_EQ(&create_value_by_type_id(out, c.type, &c.ordinal), &out);
        EXPECT_EQ(out, c.expected) << c.ordinal;
    }
    EXPECT_EQ(korvane::testing::FakeEnumValueFactory::live, before) << "the factory is released";
}

// No fixture here: the process exists but nothing is registered in it, so each accessor has to
// cope with a service that cannot be found.
TEST(MetadataAccessorsWithoutServicesTest, EverythingIsNull) {
    auto process = core::SCOM_Process::create();
    core::set_current_process(process.get());
    EXPECT_FALSE(get_metadata_service());
    const core::GUID id{};
    EXPECT_EQ(find_metadata_object(nullptr, &id), nullptr);
    EXPECT_EQ(get_metadata_root(nullptr), nullptr);
    EXPECT_EQ(current_metadata_registry(), nullptr);
    EXPECT_EQ(current_message_output(), nullptr);
    core::Value out(u"stale");
    const int32_t ordinal = 0;
    EXPECT_TRUE(create_value_by_type_id(out, enum_type, &ordinal).isUndefined());
    // Clears the pointer before the local process object goes, and sets up the last check, where
    // there is no current process at all.
    core::set_current_process(nullptr);
    EXPECT_FALSE(get_metadata_service()) << "no process";
}

}  // namespace

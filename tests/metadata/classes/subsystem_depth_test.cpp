// How deep a subsystem tree may grow: through the object operations and from a stored text. Every
// walk of a tree recurses once per level, so neither may pass the system's limit.
#include <gtest/gtest.h>

#include <functional>

#include "metadata/core/md_object.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/exception.h"
#include "platform/core/list_stream_exception.h"
#include "platform/core/serializable_object.h"

using namespace korvane;

namespace {

class SubsystemDepthTest : public metadata_test::MetadataTest {
protected:
    core::InterfacePtr<IMDObject> newSubsystem() { return md_create_object(service(), CLSID_MDSubsystem); }
    // `levels` new subsystems under `parent`, each under the one before; the deepest one.
    IMDObject* addChain(IMDObject* parent, int32_t levels) {
        for (int32_t i = 0; i < levels; ++i) {
            core::InterfacePtr<IMDObject> next = newSubsystem();
            parent->addChild(next.get());
            parent = next.get();
        }
        return parent;
    }
    static IMDObject* firstSubsystem(IMDObject* parent) { return parent->child(CLSID_MDSubsystem, 0); }
    // The number of subsystems from the root's first one down its first children.
    static int32_t chainLength(IConfiguration* root) {
        int32_t length = 0;
        for (IMDObject* s = firstSubsystem(korvane::md_object_of(root)); s != nullptr; s = firstSubsystem(s)) ++length;
        return length;
    }
    static core::wstring saved(IMDObject* object) {
        auto storage = metadata_test::out_storage();
        core::query_interface<core::ISerializableObject>(object)->save(storage.get());
        return storage->text();
    }
};

TEST_F(SubsystemDepthTest, TheOperationsBuildNoTreeDeeperThanTheLimit) {
    auto root = newRoot();
    IMDObject* deepest = addChain(korvane::md_object_of(root.get()), md_tree_depth_limit);
    EXPECT_EQ(md_levels_above(deepest), md_tree_depth_limit);
    EXPECT_EQ(chainLength(root.get()), md_tree_depth_limit);

    struct Case {
        const char* name;
        std::function<void()> step;
        const char16_t* message;  // the marked text: 752 with the limit, or 751
    };
    IMDObject* above =
        md_levels_above(deepest) > 2 ? firstSubsystem(firstSubsystem(korvane::md_object_of(root.get()))) : nullptr;
    core::InterfacePtr<IMDObject> pair = newSubsystem();
    addChain(pair.get(), 1);  // a subsystem with one below it: two levels
    const Case refused[] = {
        {"a level below the deepest", [&] { deepest->addChild(newSubsystem().get()); }, u"M752 1000"},
        {"inserted below the deepest", [&] { deepest->insertChild(0, newSubsystem().get()); }, u"M752 1000"},
        {"two levels below the level above the deepest", [&] { deepest->getOwner()->owner()->addChild(pair.get()); },
         u"M752 1000"},
        {"an object below itself", [&] { deepest->addChild(deepest); }, u"M751"},
        {"an object below one under it", [&] { deepest->addChild(above); }, u"M751"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            c.step();
            ADD_FAILURE() << "placed";
        } catch (const core::Exception& e) {
            EXPECT_EQ(core::wstring(c.message), e.text());
        }
        EXPECT_EQ(chainLength(root.get()), md_tree_depth_limit);
        EXPECT_EQ(deepest->childCount(CLSID_MDSubsystem), 0);
        EXPECT_EQ(deepest->getOwner()->owner()->childCount(CLSID_MDSubsystem), 1);
    }
    // Two levels fit below the level two above the deepest.
    deepest->getOwner()->owner()->getOwner()->owner()->addChild(pair.get());
    EXPECT_EQ(md_levels_above(firstSubsystem(pair.get())), md_tree_depth_limit);
}

// A stored chain of subsystems loads up to the limit; a deeper one, of any depth, is refused as
// damaged without recursing through it.
TEST_F(SubsystemDepthTest, AStoredTreeDeeperThanTheLimitIsRefusedAsDamaged) {
    const auto chain_text = [this](int32_t levels) { return subsystemChainText(levels); };
    const struct {
        int32_t levels;
        bool refused;
    } cases[] = {{md_tree_depth_limit, false}, {md_tree_depth_limit + 1, true}, {30000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        auto root = newRoot();
        auto persist = core::query_interface<core::ISerializableObject>(root.get());
        const core::wstring text = chain_text(c.levels);
        if (!c.refused) {
            persist->load(metadata_test::in_storage(text).get());
            EXPECT_EQ(chainLength(root.get()), c.levels);
            EXPECT_EQ(saved(korvane::md_object_of(root.get())), text);
            continue;
        }
        try {
            persist->load(metadata_test::in_storage(text).get());
            ADD_FAILURE() << "loaded";
        } catch (const core::ListStreamException& e) {
            // The marked text of message 753, with the limit.
            EXPECT_EQ(e.text(), u"Brace list error: M753 1000");
        }
    }
}

}  // namespace

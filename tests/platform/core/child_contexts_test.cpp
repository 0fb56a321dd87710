// The descriptive interfaces of definitions: child contexts and binding, with the part of
// definitions that have no children.
#include "platform/core/child_contexts.h"

#include <gtest/gtest.h>

#include "platform/core/child_contexts_core.h"
#include "platform/core/context_core.h"
#include "platform/core/object.h"

namespace {

using namespace core;

// Checks a definition that has no children, and how it takes on its object id and configuration.
// The tests create it as a plain unknown object and query for the interface they need, as a caller
// would. ChildContextsCore supplies the answers about children, while the class below adds the
// lookup and the binding. This id selects which bound object the definition keeps.
const GUID configuration_iid = make_guid("{12BFDDD2-36CC-11D4-940F-008048DA11F9}");

// A definition without children that keeps what it is bound to.
class Definition final : public Implements<ChildContextsCore, IChildContextLookup, IBindObjectId, IBindConfiguration> {
public:
    void childContext(InterfacePtr<IUnknown>& out, const CompositeID&) override { out = nullptr; }
    void setObjectId(const GUID& id) override { objectId = id; }
    // The id tells what the object is to the definition; for another id the call has no effect and
    // an earlier configuration stays.
    void bindObject(const GUID& riid, IUnknown* object) override {
        if (riid == configuration_iid) configuration = InterfacePtr<IUnknown>(object);
    }
    GUID objectId{};
    InterfacePtr<IUnknown> configuration;
};

class Configuration final : public Implements<ContextCore> {};

TEST(ChildContextsTest, ADefinitionWithoutChildrenAnswersNone) {
    auto definition = make_object<Definition, IUnknown>();
    auto children = definition.query<IChildContexts>();
    ASSERT_TRUE(children);
    EXPECT_EQ(children->count(), 0);
    // With a count of 0 even index 0 is out of range. Such an index yields the no-child id instead
    // of an error.
    for (int32_t index : {-1, 0, 1}) EXPECT_EQ(children->childId(index), CompositeID(-1)) << index;
    EXPECT_EQ(children->noChildId(), CompositeID(-1));
    // Filled in beforehand, so a write on the failing path would show.
    ContextValueInfo info{u"keep", u"", {}, false};
    EXPECT_FALSE(children->childInfo(CompositeID(0), info));
    EXPECT_EQ(info.englishName, u"keep") << "untouched";

    auto lookup = definition.query<IChildContextLookup>();
    ASSERT_TRUE(lookup);
    // Starts non-null, so the lookup has to clear the pointer and not merely leave it alone.
    InterfacePtr<IUnknown> child = definition;
    lookup->childContext(child, CompositeID(-60001));
    EXPECT_FALSE(child);
}

TEST(ChildContextsTest, BindingKeepsTheObjectIdAndTheConfiguration) {
    auto definition = make_object<Definition, IUnknown>();
    // The fields are not reachable through an interface, hence the cast. The raw pointer stays
    // valid after the temporary is gone because definition still holds the object.
    auto* impl = static_cast<Definition*>(definition.query<IBindObjectId>().get());
    const GUID id = make_guid("{00000000-0000-0000-0000-0000000000AB}");
    definition.query<IBindObjectId>()->setObjectId(id);
    EXPECT_EQ(impl->objectId, id);

    auto configuration = make_object<Configuration, IUnknown>();
    auto bind = definition.query<IBindConfiguration>();
    // The same object is offered under two ids, so it is the id that decides and not the type of
    // the object.
    bind->bindObject(IContext::iid, configuration.get());
    EXPECT_FALSE(impl->configuration) << "an interface the definition does not keep";
    bind->bindObject(configuration_iid, configuration.get());
    EXPECT_EQ(impl->configuration.get(), configuration.get());
}

}  // namespace

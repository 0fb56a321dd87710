// The descriptor factories and the names of metadata objects.
#include "metadata/registry/class_factories.h"

#include <gtest/gtest.h>

#include "fakes/md_object_stub.h"
#include "metadata/metadata_test_support.h"
#include "metadata/registry/md_object_names.h"
#include "platform/core/object.h"

using namespace korvane;
using korvane::testing::MDClassStub;
using korvane::testing::MDObjectStub;

namespace {

class ClassFactoryTest : public metadata_test::MetadataTest {};

TEST_F(ClassFactoryTest, EachResultHoldsOneReference) {
    struct Case {
        MDClassFactory factory;
        core::GUID classId;
    };
    const Case cases[] = {
        {&create_ConfigurationClass, CLSID_MDConfiguration},
        {&create_ConfigurationMainClass, CLSID_MDMainPart},
        {&create_LanguageClass, CLSID_MDLanguage},
    };
    for (const Case& c : cases) {
        // Baseline for both counts below: one more object while the descriptor lives, and none
        // once it is released.
        const int32_t before = core::living_object_count();
        core::InterfacePtr<IMDClass> out;
        // The factory returns the very pointer it was given, not a copy.
        EXPECT_EQ(&out, &c.factory(out));
        ASSERT_TRUE(out);
        EXPECT_EQ(c.classId, out->classGuid());
        EXPECT_EQ(before + 1, core::living_object_count());
        // Adds a second reference and drops the pointer's own. The last release() then returns 0,
        // which holds only if the factory left a single reference behind.
        IMDClass* descriptor = out.get();
        descriptor->addRef();
        out = nullptr;
        EXPECT_EQ(0u, descriptor->release());
        EXPECT_EQ(before, core::living_object_count());
    }
}

// A stand-in object with a class name, a Name property and an owner.
class NamedNode final : public core::Implements<MDObjectStub<IMDObject>, IMDOwner> {
public:
    NamedNode(const char16_t* className, const char16_t* name, NamedNode* parent)
        : className_(className), name_(name), parent_(parent) {}
    IMDClass* getClass() override { return &mdClass_; }
    // Null for the topmost node, which is where the walk towards the root ends.
    IMDOwner* getOwner() override { return parent_; }
    void getPropertyById(const core::GUID& id, core::Value& out) override {
        if (id == md_property::name) out = core::Value(name_);
    }
    IMDObject* owner() override { return this; }
    bool validateChildProperty(IMDObject*, const core::GUID&, core::Value&, core::wstring&, bool) override {
        return true;
    }

private:
    class NamedClass final : public MDClassStub {
    public:
        explicit NamedClass(const core::wstring& name) : name_(name) {}
        const core::wstring& name(int32_t) override { return name_; }

    private:
        core::wstring name_;
    };
    core::wstring className_;
    core::wstring name_;
    // Not counted, so the test must keep the parents alive as long as their children.
    NamedNode* parent_;
    // Initialised from className_ and so has to stay declared after it, since members are built in
    // declaration order.
    NamedClass mdClass_{className_};
};

TEST(MDObjectNamesTest, FullNames) {
    core::InterfacePtr<NamedNode> root(new NamedNode(u"Configuration", u"Shop", nullptr));
    core::InterfacePtr<NamedNode> catalog(new NamedNode(u"C", u"N", root.get()));
    core::InterfacePtr<NamedNode> part(new NamedNode(u"D", u"M", catalog.get()));
    core::InterfacePtr<NamedNode> unnamed(new NamedNode(u"C", u"", root.get()));
    struct Case {
        NamedNode* object;
        const char16_t* expected;
    };
    // The root gives its bare name. Below it each level adds class and name, and the root is left
    // out: "C.N" and then "D.M" give "C.N.D.M". An empty name keeps the dot, as in "C.".
    const Case cases[] = {
        {root.get(), u"Shop"},
        {catalog.get(), u"C.N"},
        {part.get(), u"C.N.D.M"},
        {unnamed.get(), u"C."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, full_name(c.object, 0));
    EXPECT_EQ(u"M", object_name(part.get()));
}

// The language argument changes only the class part of the full name. The object's own name stays
// the same.
TEST_F(ClassFactoryTest, RealObjectsAreNamedThroughTheirNamedFace) {
    auto root = newRoot();
    IMDObject* language = addLanguage(root.get());
    language->setName(u"English");
    EXPECT_EQ(u"English", object_name(language));
    EXPECT_EQ(u"Language.English", full_name(language, 0));
    EXPECT_EQ(u"Язык.English", full_name(language, 1));
}

}  // namespace

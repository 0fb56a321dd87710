// The infobase's combined script context: precedence of later contexts, whole members hidden,
// forwarding by number, and the fixed answers out of range.
#include "infobase/information_base_context.h"

#include <gtest/gtest.h>

#include "module/module_instance.h"
#include "platform/core/generic_value.h"
#include "platform/core/itype.h"

namespace {

using core::GenericValue;
using korvane::InformationBaseContext;

// A script context with named properties and methods; property values are the context's tag and
// the index, and calls are recorded.
class FakeContext final : public core::Implements<core::IContext> {
public:
    // The position of a name is its language number: 0 gives the English name and 1 the Russian
    // one. Either may be null, which stands for a member without a name in that language, whereas
    // an empty string is still a name.
    struct Names {
        const char16_t* english;
        const char16_t* russian;
    };
    FakeContext(int32_t tag, std::vector<Names> props, std::vector<Names> methods)
        : tag_(tag), props_(std::move(props)), methods_(std::move(methods)) {}

    int32_t getNProps() override { return static_cast<int32_t>(props_.size()); }
    const char16_t* getPropName(int32_t prop, int32_t lang) override { return name(props_, prop, lang); }
    // The fixed flags here are the opposite of what the combined context answers for an index out
    // of range. A false here against a true there shows whether a call reached the member's own
    // context.
    bool isPropReadable(int32_t) override { return false; }
    bool isPropWritable(int32_t) override { return false; }
    // Name lookup in the fake always fails, so a successful lookup through the combined context
    // can only come from names it gathered through getPropName and getMethodName.
    int32_t findProp(core::wstring_view) override { return -1; }
    int32_t getNMethods() override { return static_cast<int32_t>(methods_.size()); }
    const char16_t* getMethodName(int32_t method, int32_t lang) override { return name(methods_, method, lang); }
    // Encodes both the context and its own method index: method 0 of context 2 answers 20, method
    // 1 of context 1 answers 11.
    int32_t getNParams(int32_t method) override { return 10 * tag_ + method; }
    bool isParamIn(int32_t, int32_t) override { return false; }
    bool isParamOut(int32_t, int32_t) override { return false; }
    bool getParamDefValue(int32_t, int32_t, GenericValue*) override { return true; }
    bool hasRetVal(int32_t) override { return true; }
    int32_t findMethod(core::wstring_view) override { return -1; }
    core::IContextDefBase* getContextDef() override { return nullptr; }
    bool getPropVal(int32_t prop, GenericValue& out) override {
        // The same idea with a factor of 100, so property 1 of context 1 reads as 101. The result
        // identifies the source as long as a context has fewer than 100 properties.
        out = core::Value(100 * tag_ + prop);
        return true;
    }
    bool setPropVal(int32_t prop, const GenericValue&) override {
        lastSet = prop;
        return true;
    }
    bool call(int32_t method, GenericValue*, std::vector<GenericValue*>&) override {
        // Records the index as the fake received it, which lets a test check that the combined
        // number was translated back to the member's own index.
        lastCall = method;
        return true;
    }

    int32_t lastSet = -1;
    int32_t lastCall = -1;
    // Answers its Russian name for every language after the first, as a context that picks its
    // name by `language == 0` does.
    bool answersEveryLanguage = false;

private:
    const char16_t* name(const std::vector<Names>& list, int32_t i, int32_t lang) const {
        // The sign is tested before the cast, since a negative index turned into size_t would
        // become a huge value.
        if (i < 0 || static_cast<size_t>(i) >= list.size()) return nullptr;
        if (lang == 0) return list[i].english;
        if (lang == 1 || (lang > 1 && answersEveryLanguage)) return list[i].russian;
        return nullptr;
    }
    int32_t tag_;
    std::vector<Names> props_;
    std::vector<Names> methods_;
};

core::InterfacePtr<FakeContext> context(int32_t tag, std::vector<FakeContext::Names> props,
                                        std::vector<FakeContext::Names> methods = {}) {
    return core::InterfacePtr<FakeContext>(new FakeContext(tag, std::move(props), std::move(methods)));
}

class InformationBaseContextTest : public ::testing::Test {
protected:
    void SetUp() override { object_ = core::InterfacePtr<InformationBaseContext>(new InformationBaseContext()); }
    // List order is precedence order, as a later context wins within one call. Callers may pass
    // temporaries: the list built here is gone on return, so the combined context has to hold its
    // own references.
    void add(std::initializer_list<core::InterfacePtr<FakeContext>> list) {
        korvane::ContextList contexts;
        for (const auto& c : list) contexts.emplace_back(c.get());
        object_->addContexts(contexts);
    }
    // Takes a combined property number, not a member's own index. A failed findProp passes -1
    // straight through and comes back as -1, which no fake with a positive tag produces as a
    // value.
    int32_t valueOf(int32_t prop) {
        GenericValue v;
        if (!object_->getPropVal(prop, v)) return -1;
        return static_cast<int32_t>(v.toNumeric().toInt64());
    }
    core::InterfacePtr<InformationBaseContext> object_;
};

TEST_F(InformationBaseContextTest, TheLaterContextWinsAndHidesTheEarlierMemberEntirely) {
    auto first = context(1, {{u"Shared", u"ОбщееПервого"}, {u"OnlyFirst", u"ТолькоПервый"}});
    auto second = context(2, {{u"Shared", u"ОбщееВторого"}});
    add({first, second});
    ASSERT_EQ(object_->getNProps(), 2);
    // 200 is 100 * 2 + 0, the second context's property. The first context's "Shared" would have
    // given 100.
    EXPECT_EQ(valueOf(object_->findProp(u"Shared")), 200);
    EXPECT_EQ(valueOf(object_->findProp(u"ОбщееВторого")), 200);
    EXPECT_EQ(object_->findProp(u"ОбщееПервого"), -1) << "the hidden member's Russian name finds nothing";
    EXPECT_EQ(valueOf(object_->findProp(u"onlyfirst")), 101) << "names ignore letter case";
    // The hidden member is not among the numbered properties either.
    for (int32_t i = 0; i < object_->getNProps(); ++i) EXPECT_NE(valueOf(i), 100);
}

TEST_F(InformationBaseContextTest, ACollisionInOneLanguageSkipsTheWholeMember) {
    // "Alpha" clashes with "Beta" only in Russian, yet it has to vanish under its English name
    // too. The property with two empty names clashes with nothing and stays, so the merged count
    // is one from each of the first two contexts.
    auto first = context(1, {{u"Alpha", u"Бета"}, {u"", u""}});
    auto second = context(2, {{u"Beta", u"Бета"}});
    auto unnamed = context(3, {{nullptr, u"БезИмени"}});
    add({first, second, unnamed});
    EXPECT_EQ(object_->getNProps(), 2) << "the member without an English name is not merged";
    EXPECT_EQ(object_->findProp(u"Alpha"), -1);
    EXPECT_EQ(object_->findProp(u"БезИмени"), -1);
    EXPECT_EQ(valueOf(object_->findProp(u"Бета")), 200);
    EXPECT_EQ(valueOf(object_->findProp(u"")), 101) << "an empty name is a name as any other";
}

TEST_F(InformationBaseContextTest, AContextThatNamesEveryLanguageIsMerged) {
    auto first = context(1, {{u"Alpha", u"Альфа"}}, {{u"Run", u"Выполнить"}});
    // With this flag no language number above 0 ever yields null for a valid index, so a merge
    // that asked for names until it met null would not end. The Russian name repeated by one
    // member must not count as a clash either.
    first->answersEveryLanguage = true;
    auto second = context(2, {{u"Beta", u"Бета"}});
    add({first, second});
    ASSERT_EQ(object_->getNProps(), 2);
    EXPECT_EQ(valueOf(object_->findProp(u"Альфа")), 100);
    EXPECT_EQ(valueOf(object_->findProp(u"Beta")), 200);
    ASSERT_EQ(object_->getNMethods(), 1);
    EXPECT_EQ(object_->findMethod(u"Выполнить"), 0);
}

TEST_F(InformationBaseContextTest, MethodsForwardWithTheMembersIndex) {
    // "Stop" has index 1 here but index 0 in the second context, so a mix-up of context or index
    // shows in the parameter count: 20 is right, 11 would be the hidden method.
    auto first = context(1, {}, {{u"Run", u"Выполнить"}, {u"Stop", u"Стоп"}});
    auto second = context(2, {}, {{u"Stop", u"Остановить"}});
    add({first, second});
    ASSERT_EQ(object_->getNMethods(), 2);
    const int32_t stop = object_->findMethod(u"STOP");
    const int32_t run = object_->findMethod(u"выполнить");
    ASSERT_GE(stop, 0);
    ASSERT_GE(run, 0);
    EXPECT_EQ(object_->getNParams(stop), 20);
    EXPECT_EQ(object_->getNParams(run), 10);
    std::vector<GenericValue*> params;
    EXPECT_TRUE(object_->call(run, nullptr, params));
    EXPECT_EQ(first->lastCall, 0);
    EXPECT_EQ(core::wstring(object_->getMethodName(stop, 1)), u"Остановить");
    EXPECT_FALSE(object_->isParamIn(run, 0)) << "forwarded, not the fixed answer";
    EXPECT_TRUE(object_->hasRetVal(run));
    EXPECT_EQ(object_->findMethod(u"Nothing"), -1);
}

TEST_F(InformationBaseContextTest, OutOfRangeAnswersAreFixed) {
    add({context(1, {{u"P", u"П"}}, {{u"M", u"М"}})});
    GenericValue v;
    std::vector<GenericValue*> params;
    // With one property and one method, these are below the range, the first number past its end,
    // and far beyond it.
    for (int32_t bad : {-1, 1, 1000}) {
        EXPECT_EQ(object_->getPropName(bad, 0), nullptr);
        EXPECT_TRUE(object_->isPropReadable(bad));
        EXPECT_TRUE(object_->isPropWritable(bad));
        EXPECT_FALSE(object_->getPropVal(bad, v));
        EXPECT_FALSE(object_->setPropVal(bad, v));
        EXPECT_EQ(object_->getMethodName(bad, 0), nullptr);
        EXPECT_EQ(object_->getNParams(bad), 0);
        EXPECT_TRUE(object_->isParamIn(bad, 0));
        EXPECT_TRUE(object_->isParamOut(bad, 0));
        EXPECT_FALSE(object_->getParamDefValue(bad, 0, &v));
        EXPECT_FALSE(object_->hasRetVal(bad));
        EXPECT_FALSE(object_->call(bad, &v, params)) << bad;
    }
    EXPECT_FALSE(object_->isPropReadable(0)) << "in range the member's own context answers";
}

TEST_F(InformationBaseContextTest, ClearEmptiesAndASecondAddKeepsTheFirstNames) {
    auto first = context(1, {{u"A", u"А"}});
    add({first});
    // Precedence between separate calls is the reverse of that within one call: "A" still reads
    // 100 rather than 200, and only "B" is added.
    add({context(2, {{u"A", u"А2"}, {u"B", u"Б"}})});
    EXPECT_EQ(object_->getNProps(), 2);
    EXPECT_EQ(valueOf(object_->findProp(u"A")), 100) << "members already present keep their names";
    object_->clearContexts();
    EXPECT_EQ(object_->getNProps(), 0);
    EXPECT_EQ(object_->getNMethods(), 0);
    EXPECT_EQ(object_->findProp(u"A"), -1);
    EXPECT_EQ(object_->findProp(u"B"), -1);
    // One reference is left, the one held by the local variable, because the lists built for the
    // call no longer exist.
    EXPECT_EQ(first->referenceCount(), 1u) << "the context's reference was given back";
}

TEST(InformationBaseContextType, NamesAndValuesByClassId) {
    auto type = korvane::create_module_instance<core::IType>(korvane::type_id_information_base_context);
    ASSERT_TRUE(type);
    EXPECT_EQ(core::wstring(type->getTypeString(0)), u"InformationBaseContext");
    EXPECT_EQ(core::wstring(type->getTypeString(1)), u"КонтекстИнформационнойБазы");
    EXPECT_EQ(*type->getTypeID(), korvane::type_id_information_base_context);
    EXPECT_FALSE(type->hasCtor(0));
    EXPECT_FALSE(type->ctor(nullptr, 0));
    auto value = type->createIValue();
    ASSERT_TRUE(value);
    EXPECT_TRUE(core::query_interface<korvane::IContextComposite>(value.get()));
    EXPECT_TRUE(core::query_interface<core::IContext>(value.get()));
    // The class id creates the value directly, without going through its type object, and the new
    // instance starts with nothing merged.
    auto made = korvane::create_module_instance<korvane::IContextComposite>(korvane::CLSID_InformationBaseContext);
    ASSERT_TRUE(made);
    EXPECT_EQ(core::query_interface<core::IContext>(made.get())->getNProps(), 0);
}

}  // namespace

// The script view of metadata over a small real tree: a root "Shop" with the subsystems Goods and
// Prices and a role Manager whose Subsystems list names Goods, a deleted object and Prices.
#include <gtest/gtest.h>

#include "fakes/fake_restructure.h"
#include "fakes/md_object_stub.h"
#include "globalctx/service_accessors.h"
#include "infobase/infobase_exception.h"
#include "interfaces/md_script_object.h"
#include "metadata/metadata_test_support.h"
#include "platform/core/collection_interfaces.h"
#include "platform/core/context_exception.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/itype.h"
#include "platform/core/local_string.h"
#include "support/definition_text.h"

using namespace korvane;

namespace {

const core::GUID property_help = core::make_guid("{038B5C85-FB1C-4082-9C4C-E69F8928BF3A}");
const core::GUID property_default_language = core::make_guid("{15E3462B-BC9B-40CD-9D9F-DC0922F84560}");
const core::GUID property_password = core::make_guid("{B06A28C6-99A5-45A2-8DC2-60CDC9713281}");
// No object in the tree is given this id, so a reference to it dangles from the start; no test
// really deletes anything.
const core::GUID deleted_id = core::make_guid("{0D0D0D0D-0000-4000-8000-00000000DEAD}");

// An infobase that answers a language code, or fails like one that nobody has logged in to.
class LanguageInfoBase final : public korvane::testing::FakeInfoBase {
public:
    core::wstring userLanguageCode() override {
        // The same code is the key under which tests store the Russian synonym, which is how a
        // wrapper picks that one over "en".
        if (loggedIn) return u"ru";
        // The presentation test expects code 18 back, so the wrapper has to let this exception
        // through unchanged.
        throw InfoBaseException(18, u"");
    }
    bool loggedIn = true;
};

// Holds the tree through root_ and keeps plain, non-owning pointers to the three objects the tests
// compare against.
class ScriptObjectsTest : public metadata_test::MetadataTest {
protected:
    void SetUp() override {
        MetadataTest::SetUp();
        root_ = newRoot();
        md_object_of(root_.get())->setName(u"Shop");
        // Goods has to be added before Prices: the collection tests expect them at index 0 and 1,
        // in the order they were added.
        goods_ = add(korvane::md_object_of(root_.get()), CLSID_MDSubsystem, u"Goods");
        prices_ = add(korvane::md_object_of(root_.get()), CLSID_MDSubsystem, u"Prices");
        manager_ = add(korvane::md_object_of(root_.get()), CLSID_MDRole, u"Manager");
        core::InterfacePtr<IMDRefList> list;
        // The middle reference resolves to nothing and sits between two good ones, so a walk that
        // dropped or stopped at a dangling item would show up as a wrong count or order.
        process_->createObject<IMDObjectRefListFactory>(CLSID_MDObjectRefListFactory)
            ->create(list, {reference(goods_->id()), reference(deleted_id), reference(prices_->id())});
        manager_->setPropertyById(md_property::subsystems, core::Value(list));
        infoBase_ = core::make_object<LanguageInfoBase, core::IUnknown>();
    }
    void TearDown() override {
        // The infobase and the tree are let go before the base class tears down, the reverse of
        // the order in SetUp.
        infoBase_ = nullptr;
        root_ = nullptr;
        MetadataTest::TearDown();
    }
    IMDObject* add(IMDObject* parent, const core::GUID& classId, const core::wstring& name) {
        return metadata_test::add_named(service(), parent, classId, name);
    }
    // Makes a reference from the id alone without looking it up in the tree, which is why it works
    // for deleted_id too.
    core::Value reference(const core::GUID& id) {
        core::InterfacePtr<IMDObjectRefValue> value;
        process_->createObject<IMDObjectRefFactory>(CLSID_MDObjectRefFactory)->create(value, id);
        return core::Value(value.query<core::IValue>());
    }
    // The wrapper the navigator makes, as scripts get it.
    core::InterfacePtr<core::IContext> wrap(IMDObject* object) {
        core::InterfacePtr<core::IUnknown> out;
        // Compares addresses, not contents: the call must return a reference to the very pointer
        // that was passed in.
        EXPECT_EQ(&out, &get_metadata_service()->createScriptObject(out, infoBase_.get(), object))
            << "the navigator answers its out argument";
        return core::query_interface<core::IContext>(out.get());
    }
    // Resolves the name to an index and reads the value there. The checks are EXPECT, since
    // gtest's ASSERT macros need a function returning void, so a failed lookup is reported and the
    // read still goes ahead.
    static core::Value property(core::IContext* context, const core::wstring& name) {
        const int32_t index = context->findProp(name);
        EXPECT_GE(index, 0) << core::to_utf8(name);
        core::GenericValue value;
        EXPECT_TRUE(context->getPropVal(index, value));
        return value;
    }
    // Exceptions thrown by the script method pass through to the caller; the tests for bad
    // arguments and for the missing user depend on that.
    static core::Value call(core::IContext* context, const core::wstring& method, std::vector<core::Value> args = {}) {
        return metadata_test::call_method(context, method, std::move(args));
    }
    // Gives null both for a value that holds no wrapper, such as undefined, and for a wrapper
    // bound to nothing. That is why a dangling list item appears as nullptr in the walked vectors.
    static IMDObject* boundOf(const core::Value& value) {
        auto wrapper = value.getObject<IMDScriptObject>();
        return wrapper ? wrapper->boundObject() : nullptr;
    }
    static std::vector<std::string> propertyNames(core::IContext* context, int32_t language) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < context->getNProps(); ++i) {
            const char16_t* name = context->getPropName(i, language);
            // A null name becomes a visible marker, because a std::string cannot be built from
            // null and dropping it would shift the later positions.
            names.push_back(name != nullptr ? core::to_utf8(name) : "<none>");
        }
        return names;
    }

    core::InterfacePtr<IConfiguration> root_;
    IMDObject* goods_ = nullptr;
    IMDObject* prices_ = nullptr;
    IMDObject* manager_ = nullptr;
    // Held by its base interface, so a test that needs the loggedIn flag must cast it back to
    // LanguageInfoBase.
    core::InterfacePtr<core::IUnknown> infoBase_;
};

TEST_F(ScriptObjectsTest, AWrapperShowsTheClassPropertiesThenTheCollections) {
    auto subsystem = wrap(goods_);
    ASSERT_TRUE(subsystem);
    // Five class properties take indexes 0 to 4 and the one child collection takes 5, so index 6
    // below is the first one out of range.
    EXPECT_EQ(propertyNames(subsystem.get(), 0),
              (std::vector<std::string>{"Name", "Synonym", "Comment", "IncludeHelpInContents", "Help", "Subsystems"}));
    EXPECT_EQ(propertyNames(subsystem.get(), 1),
              (std::vector<std::string>{"Имя", "Синоним", "Комментарий", "ВключатьСправкуВСодержание", "Справка",
                                        "Подсистемы"}));
    EXPECT_EQ(subsystem->getPropName(0, 2), nullptr);
    EXPECT_EQ(subsystem->getPropName(6, 0), nullptr);
    EXPECT_FALSE(subsystem->isPropWritable(0));
    core::GenericValue out;
    EXPECT_FALSE(subsystem->getPropVal(6, out));
    // Index 0 is a valid property, so the refusal comes from its being read-only and not from a
    // bad index.
    EXPECT_FALSE(subsystem->setPropVal(0, core::Value(u"x")));

    auto root = wrap(korvane::md_object_of(root_.get()));
    IMDClass* rootClass = root_->getClass();
    EXPECT_EQ(root->getNProps(), rootClass->propertyCount() + rootClass->childClassCount());
    // Properties fill the indexes from 0 to propertyCount() - 1, so adding 1 means the second
    // child class.
    EXPECT_EQ(root->findProp(u"Subsystems"), rootClass->propertyCount() + 1) << "in the class's child-class order";
    // One lookup serves both languages and ignores case: the lower-case Russian name lands on the
    // same index as the English one.
    EXPECT_EQ(root->findProp(u"подсистемы"), root->findProp(u"Subsystems"));
}

TEST_F(ScriptObjectsTest, PropertyValuesFollowTheirTypes) {
    auto subsystem = wrap(goods_);
    EXPECT_EQ(property(subsystem.get(), u"Name"), core::Value(u"Goods"));
    EXPECT_TRUE(property(subsystem.get(), u"Help").isUndefined()) << "content is not shown";

    // Both languages are stored so that the answer depends on the infobase's "ru" and not on there
    // being a single synonym.
    goods_->setSynonym("ru", u"Товары");
    goods_->setSynonym("en", u"Wares");
    EXPECT_EQ(property(subsystem.get(), u"Synonym"), core::Value(u"Товары")) << "in the infobase's language";

    auto root = wrap(korvane::md_object_of(root_.get()));
    EXPECT_TRUE(property(root.get(), u"DefaultLanguage").isUndefined()) << "an empty reference";
    // An unset reference and a dangling one look the same to a script; only an id that resolves,
    // like that of the language added next, gives a wrapper.
    root_->setPropertyById(property_default_language, reference(deleted_id));
    EXPECT_TRUE(property(root.get(), u"DefaultLanguage").isUndefined()) << "a deleted object";
    IMDObject* english = addLanguage(root_.get());
    root_->setPropertyById(property_default_language, reference(english->id()));
    EXPECT_EQ(boundOf(property(root.get(), u"DefaultLanguage")), english);
    // The root has nothing above it, so Parent answers undefined and does not throw.
    EXPECT_TRUE(call(root.get(), u"Parent").isUndefined());
    EXPECT_EQ(boundOf(call(subsystem.get(), u"Родитель")), md_object_of(root_.get()));
}

// A class that lists the name and the password, and an object of it that stores both as text.
class PasswordClass final : public korvane::testing::MDClassStub {
public:
    int32_t propertyCount() override { return 2; }
    // Each index other than 0 gives the password, which is enough because propertyCount() limits
    // callers to 0 and 1.
    core::GUID propertyId(int32_t index) override { return index == 0 ? md_property::name : property_password; }
};
class PasswordHolder final : public core::Implements<korvane::testing::MDObjectStub<IMDObject>> {
public:
    // The class is a member of the object, so the pointer is good for as long as the holder lives.
    IMDClass* getClass() override { return &class_; }
    void getPropertyById(const core::GUID& id, core::Value& out) override {
        // The holder hands out the password text to anyone who asks by id, so an undefined result
        // in the test can only come from the wrapper.
        out = core::Value(id == property_password ? u"secret" : u"Holder");
    }
    PasswordClass class_;
};

TEST_F(ScriptObjectsTest, ThePasswordIsNamedButNeverRead) {
    auto holder = core::make_object<PasswordHolder, IMDObject>();
    auto wrapper = process_->createObject<IMDScriptObject>(CLSID_MetadataObjectWrapper);
    ASSERT_TRUE(wrapper);
    // The holder is not part of the tree, so the wrapper is created by class id and bound by hand,
    // infobase first and object second.
    wrapper->bind(infoBase_.get(), holder.get());
    auto context = wrapper.query<core::IContext>();
    EXPECT_EQ(propertyNames(context.get(), 0), (std::vector<std::string>{"Name", "Password"}));
    EXPECT_EQ(propertyNames(context.get(), 1), (std::vector<std::string>{"Имя", "Пароль"}));
    EXPECT_EQ(property(context.get(), u"Name"), core::Value(u"Holder"));
    EXPECT_TRUE(property(context.get(), u"Пароль").isUndefined());
}

TEST_F(ScriptObjectsTest, ACollectionFindsChildrenByNameNumberAndValue) {
    // The root's wrapper is a temporary that dies at the end of this statement, so the collection
    // has to work without it.
    auto subsystems =
        property(wrap(korvane::md_object_of(root_.get())).get(), u"Subsystems").getObject<core::IContext>();
    ASSERT_TRUE(subsystems);
    EXPECT_EQ(call(subsystems.get(), u"Count"), core::Value(2));
    EXPECT_EQ(propertyNames(subsystems.get(), 0), (std::vector<std::string>{"Goods", "Prices"}));
    // A child is listed under its own name, which has no Russian form, so language 1 gives null
    // for each of them.
    EXPECT_EQ(propertyNames(subsystems.get(), 1), (std::vector<std::string>{"<none>", "<none>"}));
    // The stored name is "Prices"; the upper-case spelling shows that the search ignores case.
    const core::Value found = call(subsystems.get(), u"Найти", {core::Value(u"PRICES")});
    EXPECT_EQ(boundOf(found), prices_);
    EXPECT_EQ(call(subsystems.get(), u"IndexOf", {found}), core::Value(1)) << "equal by the wrapped object";
    EXPECT_EQ(boundOf(property(subsystems.get(), u"goods")), goods_);
    EXPECT_EQ(boundOf(call(subsystems.get(), u"Get", {core::Value(1)})), prices_) << "Get(Count - 1)";
    EXPECT_TRUE(call(subsystems.get(), u"Find", {core::Value(u"Stock")}).isUndefined());
    // A name is no wrapper, so IndexOf answers -1 even though a child called Goods exists. Find is
    // the method that takes names.
    EXPECT_EQ(call(subsystems.get(), u"IndexOf", {core::Value(u"Goods")}), core::Value(-1));

    auto iterator = subsystems.query<core::IValueEnumerable>()->createEnumerator();
    std::vector<IMDObject*> walked;
    for (core::Value value; iterator->next(value);) walked.push_back(boundOf(value));
    EXPECT_EQ(walked, (std::vector<IMDObject*>{goods_, prices_}));
}

// Goods has no subsystems of its own, yet the property still yields a collection object and not
// undefined.
TEST_F(ScriptObjectsTest, ACollectionWithoutChildrenIsEmptyAndRefusesEveryIndex) {
    auto nested = property(wrap(goods_).get(), u"Subsystems").getObject<core::IContext>();
    ASSERT_TRUE(nested);
    EXPECT_EQ(call(nested.get(), u"Count"), core::Value(0));
    EXPECT_EQ(call(nested.get(), u"IndexOf", {core::Value(u"Goods")}), core::Value(-1));
    EXPECT_TRUE(call(nested.get(), u"Find", {core::Value(u"Goods")}).isUndefined());
    // With a count of 0 even index 0 is one past the end; -1 and 5 cover both sides beyond it.
    for (int index : {0, -1, 5}) {
        try {
            call(nested.get(), u"Get", {core::Value(index)});
            // ADD_FAILURE records the failure without throwing, so it does not end up in the catch
            // below.
            ADD_FAILURE() << "Get(" << index << ") answered";
        } catch (const core::ContextException& e) {
            EXPECT_EQ(e.kind(), core::ContextException::bad_index_kind);
        }
    }
    struct WrongArgument {
        const char16_t* method;
        core::Value argument;
    };
    // Arguments are not converted: the text "0" is no index and the number 1 is no name. The last
    // row passes undefined. IndexOf is more lenient and answers -1 for a foreign value.
    const WrongArgument wrong[] = {{u"Get", core::Value(u"0")}, {u"Find", core::Value(1)}, {u"Get", core::Value()}};
    for (const WrongArgument& w : wrong)
        EXPECT_THROW(call(nested.get(), w.method, {w.argument}), core::ContextException);
}

TEST_F(ScriptObjectsTest, AReferenceListShowsItsObjectsAndCountsDanglingItems) {
    auto list = property(wrap(manager_).get(), u"Subsytems").getObject<core::IContext>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list.query<core::IValue>()->getIType()->getTypeString(0),
              std::u16string_view(u"MetadataObjectPropertyValueCollection"));
    // Unlike a child collection, a reference list does not offer its items as named properties;
    // they are reached by walking it.
    EXPECT_EQ(list->getNProps(), 0);
    EXPECT_EQ(call(list.get(), u"Count"), core::Value(3));
    // This wrapper is newly made, so the match has to be on the object behind it and not on the
    // wrapper itself.
    EXPECT_EQ(call(list.get(), u"Contains", {core::Value(wrap(prices_))}), core::Value(true));
    EXPECT_EQ(call(list.get(), u"Содержит", {core::Value(wrap(korvane::md_object_of(root_.get())))}),
              core::Value(false));
    // An argument that is no metadata object is an error here, while a metadata object outside the
    // list simply gives false.
    EXPECT_THROW(call(list.get(), u"Contains", {core::Value(1)}), core::ContextException);

    auto iterator = list.query<core::IValueEnumerable>()->createEnumerator();
    std::vector<IMDObject*> walked;
    for (core::Value value; iterator->next(value);) walked.push_back(boundOf(value));
    EXPECT_EQ(walked, (std::vector<IMDObject*>{goods_, nullptr, prices_}));
    // From the start, skip(1) passes Goods and leaves the iterator before the dangling item at
    // position 1, where the clone is taken.
    iterator->reset();
    EXPECT_TRUE(iterator->skip(1));
    // clone() fills a raw pointer with a reference that the caller owns, which the release() at
    // the end gives back.
    core::IValueIterator* copy = nullptr;
    ASSERT_EQ(iterator->clone(&copy), core::S_OK);
    core::Value value;
    // Only two items are left, so skipping five fails and leaves the iterator at the end, where
    // next() fails as well.
    EXPECT_FALSE(iterator->skip(5));
    EXPECT_FALSE(iterator->next(value));
    EXPECT_TRUE(iterator->reset());
    ASSERT_TRUE(iterator->next(value));
    EXPECT_EQ(boundOf(value), goods_);
    // The original has since run to the end, been reset and read Goods, yet the clone still stands
    // at position 1 and reads the dangling item.
    ASSERT_TRUE(copy->next(value));
    EXPECT_TRUE(value.isUndefined()) << "the clone goes on from the position it was made at";
    copy->release();
}

TEST_F(ScriptObjectsTest, PresentationAsksTheInfoBaseForItsLanguage) {
    goods_->setSynonym("ru", u"Товары");
    auto subsystem = wrap(goods_);
    EXPECT_EQ(call(subsystem.get(), u"Presentation"), core::Value(u"Товары"));
    core::wstring text;
    EXPECT_TRUE(subsystem.query<core::IValue>()->getString(text));
    EXPECT_EQ(text, u"Товары");

    // The wrapper has already answered twice by now; the change reaches it only because it asks
    // the infobase for the language on each call.
    static_cast<LanguageInfoBase*>(infoBase_.get())->loggedIn = false;
    try {
        call(subsystem.get(), u"Presentation");
        ADD_FAILURE() << "answered without a user";
    } catch (const InfoBaseException& e) {
        EXPECT_EQ(e.code(), 18);
    }
}

// A wrapper that a script keeps after every other holder let the infobase go still reads it: the
// wrappers hold their infobase.
TEST_F(ScriptObjectsTest, AWrapperKeptAfterTheInfoBaseIsLetGoStillReadsIt) {
    goods_->setSynonym("ru", u"Товары");
    auto subsystem = wrap(goods_);
    // Drops the fixture's own reference, so from here the infobase lives only through the one the
    // wrapper holds.
    infoBase_ = nullptr;
    EXPECT_EQ(call(subsystem.get(), u"Presentation"), core::Value(u"Товары"));
}

TEST_F(ScriptObjectsTest, TypeObjectsNameTheirTypesInTwoLanguagesOnly) {
    struct Case {
        core::GUID typeId;
        const char16_t* english;
        const char16_t* russian;
    };
    const Case cases[] = {
        {TYPE_MetadataObjectCollection, u"MetadataObjectCollection", u"КоллекцияОбъектовМетаданных"},
        {TYPE_MetadataObject, u"MetadataObject", u"ОбъектМетаданных"},
        {TYPE_MetadataObjectPropertyValueCollection, u"MetadataObjectPropertyValueCollection",
         u"КоллекцияЗначенийСвойстваОбъектаМетаданных"},
    };
    for (const Case& c : cases) {
        auto type = process_->createObject<core::IType>(c.typeId);
        ASSERT_TRUE(type);
        EXPECT_EQ(std::u16string_view(type->getTypeString(0)), c.english);
        EXPECT_EQ(std::u16string_view(type->getTypeString(1)), c.russian);
        // Languages other than 0 and 1, on either side of the range, give null and not a fallback
        // to English.
        EXPECT_EQ(type->getTypeString(2), nullptr);
        EXPECT_EQ(type->getTypeString(-1), nullptr);
        // Scripts get no constructor for these types, although createIValue() below can still make
        // an empty value from inside the program.
        EXPECT_FALSE(type->hasCtor(0));
        auto value = type->createIValue();
        ASSERT_TRUE(value);
        EXPECT_EQ(*value->getIType()->getTypeID(), c.typeId);
    }
    // An unbound wrapper: no properties, an empty presentation.
    auto unbound = process_->createObject<core::IType>(TYPE_MetadataObject)->createIValue();
    // Starts as non-empty text, so the empty result proves that getString() wrote to it.
    core::wstring text = u"x";
    EXPECT_TRUE(unbound->getString(text));
    EXPECT_EQ(text, u"");
    EXPECT_EQ(core::query_interface<core::IContext>(unbound.get())->getNProps(), 0);
}

// The script vocabulary of the three metadata types, compared whole: names in both languages,
// writability, parameter counts, defaults (none) and return values.
TEST_F(ScriptObjectsTest, EveryTypeAnswersItsWholeTable) {
    auto subsystem = wrap(goods_);
    auto collection =
        property(wrap(korvane::md_object_of(root_.get())).get(), u"Subsystems").getObject<core::IContext>();
    auto references = property(wrap(manager_).get(), u"Subsytems").getObject<core::IContext>();
    // The type object describes its members too, so it can be checked against the same table as a
    // live list without any value at hand.
    auto referencesType = process_->createObject<core::IContextDefBase>(TYPE_MetadataObjectPropertyValueCollection);
    ASSERT_TRUE(subsystem && collection && references && referencesType);
    const char* const referencesTable =
        "M0 Count/Количество 0 ret\n"
        "M1 Contains/Содержит 1 ret\n";
    // In a table, a P line holds the index, the names in both languages and r for read-only; an M
    // line holds the index, the names, the parameter count and ret when a value is returned.
    // "(null)" marks a name missing in that language.
    const struct {
        const char* what;
        core::IContextDefBase* definition;
        const char* table;
    } cases[] = {
        {"a subsystem", subsystem.get(),
         "P0 Name/Имя r\n"
         "P1 Synonym/Синоним r\n"
         "P2 Comment/Комментарий r\n"
         "P3 IncludeHelpInContents/ВключатьСправкуВСодержание r\n"
         "P4 Help/Справка r\n"
         "P5 Subsystems/Подсистемы r\n"
         "M0 Parent/Родитель 0 ret\n"
         "M1 Presentation/Представление 0 ret\n"},
        {"a collection", collection.get(),
         "P0 Goods/(null) r\n"
         "P1 Prices/(null) r\n"
         "M0 Count/Количество 0 ret\n"
         "M1 IndexOf/Индекс 1 ret\n"
         "M2 Find/Найти 1 ret\n"
         "M3 Get/Получить 1 ret\n"},
        {"a reference list", references.get(), referencesTable},
        {"the reference list's type", referencesType.get(), referencesTable},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure message, since the loop would otherwise report the
        // same line for all of them.
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.definition, nullptr);
        EXPECT_EQ(korvane_test::definition_text(*c.definition), c.table);
    }
}

}  // namespace

// The rights catalogue: built-in rights, graphs, the forest of nodes with its id, and the access
// check over the rights tables of roles found through (faked) metadata.
#include "users/rights_catalogue.h"

#include <gtest/gtest.h>

#include "fakes/fake_md_roles.h"
#include "fakes/marked_messages.h"
#include "fakes/md_object_stub.h"
#include "platform/core/language.h"
#include "platform/core/scom_process.h"
#include "platform/host/message_table.h"
#include "users_test_support.h"

namespace {

using core::GUID;
using korvane::IRightsCatalogue;
using korvane::IRightsCheck;
using korvane::RightDescriptor;
using korvane::testing::FakeMDConfiguration;
using users_test::guid_of;
namespace right_ids = korvane::right_ids;

// Serves both as the key of the fixture's graph and as the class id by which nodes, groups and the
// metadata service refer to it.
const GUID graph_key = guid_of(90);

// Each test starts with a catalogue attached to an empty fake configuration and one graph, in
// which View depends on Read and Edit on View. There are no nodes and no roles yet, so a test adds
// what it needs.
class RightsCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        configuration_ = core::InterfacePtr<FakeMDConfiguration>(new FakeMDConfiguration());
        catalogue_ = core::make_object<korvane::RightsCatalogue, IRightsCatalogue>();
        // The same object seen through its second interface: what is entered through catalogue_ is
        // what check_ answers from.
        check_ = core::query_interface<IRightsCheck>(catalogue_.get());
        // Role tables are found through the attached configuration. Without it the catalogue knows
        // no role, and every check on an object with a node fails.
        catalogue_->attach(configuration_.get());
        auto graph = catalogue_->createGraph(graph_key);
        graph->add(core::null_guid, right_ids::read);
        graph->add(right_ids::read, right_ids::view);
        graph->add(right_ids::view, right_ids::edit);
    }

    // The lists are returned by value so that an expectation can compare them whole, order
    // included. An unknown id gives an empty list.
    std::vector<GUID> children(const GUID& id) {
        std::vector<GUID> out;
        catalogue_->childNodes(id, out);
        return out;
    }
    std::vector<GUID> roots() {
        std::vector<GUID> out;
        catalogue_->rootNodes(out);
        return out;
    }
    bool allowed(const GUID& object, const GUID& right, const std::vector<GUID>& roles) {
        return check_->isAllowed(object, right, roles);
    }

    // Members are destroyed in reverse order, so the fixture lets go of the configuration only
    // after the catalogue that is attached to it.
    core::InterfacePtr<FakeMDConfiguration> configuration_;
    core::InterfacePtr<IRightsCatalogue> catalogue_;
    core::InterfacePtr<IRightsCheck> check_;
};

TEST_F(RightsCatalogueTest, KnowsTheThirteenObjectRights) {
    struct Expected {
        GUID id;
        const char16_t* english;
        const char16_t* russian;
        const char16_t* title;
    };
    // The titles are those of the marked messages this test runs with, which answer a message
    // number as M and the number: 517 gives M517. They check which message each right uses, not
    // its wording.
    const Expected expected[] = {
        {right_ids::read, u"Read", u"Чтение", u"M517"},
        {right_ids::addition, u"Addition", u"Добавление", u"M527"},
        {right_ids::update, u"Update", u"Изменение", u"M520"},
        {right_ids::remove, u"Delete", u"Удаление", u"M531"},
        {right_ids::use, u"Use", u"Использование", u"M525"},
        {right_ids::view, u"View", u"Просмотр", u"M5046"},
        {right_ids::interactive_insert, u"InteractiveInsert", u"ИнтерактивноеДобавление", u"M5048"},
        {right_ids::edit, u"Edit", u"Редактирование", u"M5047"},
        {right_ids::interactive_delete, u"InteractiveDelete", u"ИнтерактивноеУдаление", u"M5049"},
        {right_ids::interactive_set_deletion_mark, u"InteractiveSetDeletionMark", u"ИнтерактивнаяПометкаУдаления",
         u"M190"},
        {right_ids::interactive_clear_deletion_mark, u"InteractiveClearDeletionMark",
         u"ИнтерактивноеСнятиеПометкиУдаления", u"M191"},
        {right_ids::interactive_delete_marked, u"InteractiveDeleteMarked", u"ИнтерактивноеУдалениеПомеченных",
         u"M5050"},
        {right_ids::input_by_string, u"InputByString", u"ВводПоСтроке", u"M5065"},
    };
    // The list starts with an id that is no right. The expected size of thirteen shows that
    // rightIds replaces the content and does not append to it.
    std::vector<GUID> ids{guid_of(1)};
    catalogue_->rightIds(ids);
    EXPECT_EQ(std::size(expected), ids.size());
    for (const Expected& e : expected) {
        RightDescriptor right = catalogue_->getRight(e.id);
        EXPECT_EQ(e.id, right.id);
        EXPECT_EQ(core::wstring(e.english), right.names.english);
        EXPECT_EQ(core::wstring(e.russian), right.names.russian);
        EXPECT_EQ(e.title, right.title);  // no line feed: all title
        EXPECT_TRUE(right.description.empty());
    }
    // An unknown right is no error: the descriptor that comes back has a null id, which is what a
    // caller has to test.
    EXPECT_TRUE(core::is_null(catalogue_->getRight(guid_of(1)).id));
}

TEST_F(RightsCatalogueTest, PresentRightsKeepTheirFirstDescriptor) {
    RightDescriptor rights[2];
    rights[0].id = right_ids::read;
    rights[0].title = u"other";
    rights[1].id = guid_of(1);
    rights[1].title = u"new";
    // One call with a known and a new right: the known one is skipped and keeps its title M517,
    // and the new one after it is still entered.
    catalogue_->addRights(rights, 2);
    EXPECT_EQ(u"M517", catalogue_->getRight(right_ids::read).title);
    EXPECT_EQ(u"new", catalogue_->getRight(guid_of(1)).title);
}

TEST_F(RightsCatalogueTest, RealMessagesPartTitleFromDescription) {
    auto previous =
        core::register_message_table([](unsigned, int) -> const char16_t* { return u"Read\nReading\ndata"; });
    // The texts are fetched when the descriptor is built, so the previous table can be put back
    // before the checks. Only the first line feed divides the message; the second stays in the
    // description.
    RightDescriptor parted(right_ids::read, {u"Read", u"Чтение"}, 517);
    core::register_message_table(previous);
    EXPECT_EQ(u"Read", parted.title);
    EXPECT_EQ(u"Reading\ndata", parted.description);
}

// The texts of every right, the thirteen object rights and the Configuration's six, as the host's
// table gives them: the title before the first line feed and the description after it, in English
// and in Russian.
TEST(RightDescriptor, EveryRightHasItsTitleAndDescriptionInBothLanguages) {
    // The message table and the current language belong to the whole process. Both are remembered
    // here and restored before the comparison, so that other tests see the marked messages again.
    auto previous = core::register_message_table(&host::message_text);
    const int language = core::current_language();
    std::string actual;
    for (unsigned id :
         {517, 527, 520, 531, 525, 5046, 5048, 5047, 5049, 190, 191, 5050, 5065, 532, 5052, 5053, 5081, 5084, 5121}) {
        // Each right becomes one line: its number, then title and description in language 0 and
        // again in language 1. All lines go into one text, so a failure shows every differing
        // message at once.
        actual += std::to_string(id);
        for (int lang : {0, 1}) {
            // The language has to be set before the descriptor is built, because the constructor
            // picks the text. The id and the names passed to it have no influence on the title or
            // the description.
            core::set_current_language(lang);
            RightDescriptor right(right_ids::read, {u"x", u"x"}, static_cast<int>(id));
            actual += (lang == 0 ? " " : " | ") + core::to_utf8(right.title) + " | " + core::to_utf8(right.description);
        }
        actual += "\n";
    }
    core::set_current_language(language);
    core::register_message_table(previous);
    EXPECT_EQ(
        actual,
        "517 Read | Reading data | Чтение | Чтение данных\n"
        "527 Addition | Adding objects | Добавление | Добавление объектов\n"
        "520 Update | Changing objects | Изменение | Изменение объектов\n"
        "531 Delete | Deleting objects | Удаление | Удаление объектов\n"
        "525 Use | Using the object | Использование | Использование объекта\n"
        "5046 View | Viewing objects | Просмотр | Просмотр объектов\n"
        "5048 Interactive insert | Adding objects by the user | Интерактивное добавление | Добавление объектов "
        "пользователем\n"
        "5047 Edit | Editing objects by the user | Редактирование | Редактирование объектов пользователем\n"
        "5049 Interactive delete | Deleting objects by the user | Интерактивное удаление | Удаление объектов "
        "пользователем\n"
        "190 Interactive set deletion mark | Marking objects for deletion by the user | Интерактивная пометка удаления "
        "| Пометка объектов на удаление пользователем\n"
        "191 Interactive clear deletion mark | Clearing the deletion mark of objects by the user | Интерактивное "
        "снятие пометки удаления | Снятие пометки удаления объектов пользователем\n"
        "5050 Interactive delete of marked | Deleting objects marked for deletion by the user | Интерактивное удаление "
        "помеченных | Удаление помеченных на удаление объектов пользователем\n"
        "5065 Input by string | Choosing objects by typing a part of their presentation | Ввод по строке | Выбор "
        "объектов вводом части их представления\n"
        "532 Administration | Administering the infobase | Администрирование | Администрирование информационной базы\n"
        "5052 Exclusive mode | Opening the infobase in exclusive mode | Монопольный режим | Открытие информационной "
        "базы в монопольном режиме\n"
        "5053 Active users | Viewing the list of active users | Активные пользователи | Просмотр списка активных "
        "пользователей\n"
        "5081 Event log | Viewing the event log | Журнал регистрации | Просмотр журнала регистрации\n"
        "5084 External connection | Connecting to the infobase from outside | Внешнее соединение | Подключение к "
        "информационной базе извне\n"
        "5121 Automation | Connecting to the application by automation | Automation | Подключение к приложению через "
        "Automation\n");
}

TEST_F(RightsCatalogueTest, NodesFormAForestAndRenewTheId) {
    const GUID id0 = catalogue_->id();
    // Even a descriptor with a null id may be passed here. Only changes to the nodes renew the
    // catalogue's id, which lets a reader of the forest notice that its copy is out of date.
    catalogue_->addRight(RightDescriptor());
    catalogue_->createGraph(guid_of(91));
    EXPECT_EQ(id0, catalogue_->id());  // rights and graphs leave the id

    // The tree is p over s and n, with a and b below n. The ids are chosen so that s (5) sorts
    // after n, a and b although it is entered before them, which keeps order of entry and order of
    // id apart.
    const GUID p = guid_of(1), n = guid_of(2), a = guid_of(3), b = guid_of(4), s = guid_of(5);
    ASSERT_TRUE(catalogue_->addNode(p, core::null_guid, graph_key));
    EXPECT_NE(id0, catalogue_->id());
    catalogue_->addNode(s, p, graph_key);
    catalogue_->addNode(n, p, graph_key);
    catalogue_->addNode(a, n, graph_key);
    catalogue_->addNode(b, n, graph_key);
    // Children are listed in the order they were entered: s before n, although its id is larger.
    EXPECT_EQ((std::vector<GUID>{s, n}), children(p));
    EXPECT_EQ(n, catalogue_->parentNode(a));
    EXPECT_EQ(core::null_guid, catalogue_->parentNode(p));
    EXPECT_EQ(std::vector<GUID>{p}, roots());
    EXPECT_EQ(graph_key, catalogue_->node(a)->graph()->key());

    const GUID id1 = catalogue_->id();
    catalogue_->removeNode(n);  // its children move to its parent, after the others
    EXPECT_NE(id1, catalogue_->id());
    EXPECT_EQ((std::vector<GUID>{s, a, b}), children(p));
    EXPECT_EQ(p, catalogue_->parentNode(b));
    EXPECT_FALSE(catalogue_->node(n));

    catalogue_->removeNode(p);  // a root's children become roots
    // The former children s, a, b are now listed as a, b, s, so roots do not follow the order the
    // children had but that of the ids 3, 4, 5. The same holds for nodeIds below.
    EXPECT_EQ((std::vector<GUID>{a, b, s}), roots());
    std::vector<GUID> all;
    catalogue_->nodeIds(all);
    EXPECT_EQ((std::vector<GUID>{a, b, s}), all);

    const GUID id2 = catalogue_->id();
    catalogue_->removeNode(guid_of(50));  // unknown: nothing happens
    EXPECT_EQ(id2, catalogue_->id());
    EXPECT_TRUE(children(guid_of(50)).empty());
    // A null parent is the answer both for a root and for an unknown object. A caller that must
    // tell them apart has to ask node(), which is empty for the unknown one.
    EXPECT_EQ(core::null_guid, catalogue_->parentNode(guid_of(50)));
}

TEST_F(RightsCatalogueTest, PresentObjectsAndUnknownGraphs) {
    const GUID p = guid_of(1), q = guid_of(2);
    catalogue_->addNode(p, core::null_guid, graph_key);
    // Kept to compare identities below: the node that the catalogue holds must remain this very
    // object, whatever a repeated call returns.
    auto first = catalogue_->addNode(q, p, graph_key);
    // A present object keeps its node and its place; a new node is returned and the catalogue
    // id renewed, under the same parent or another one.
    for (const GUID& parent : {p, core::null_guid}) {
        const GUID id = catalogue_->id();
        auto again = catalogue_->addNode(q, parent, graph_key);
        ASSERT_TRUE(again);
        EXPECT_NE(first, again);
        EXPECT_EQ(q, again->id());
        EXPECT_EQ(first, catalogue_->node(q));
        EXPECT_EQ(std::vector<GUID>{q}, children(p));
        // In the second round the call asked for a null parent, and q still hangs below p: adding
        // a present object again is no way to move it.
        EXPECT_EQ(p, catalogue_->parentNode(q));
        EXPECT_NE(id, catalogue_->id());
    }
    // An unknown graph makes no node and leaves the id.
    const GUID id = catalogue_->id();
    // Once with an object that is present and once with a new one. The result is empty in both
    // cases, so a caller has to test it before use.
    EXPECT_FALSE(catalogue_->addNode(q, core::null_guid, guid_of(91)));
    EXPECT_FALSE(catalogue_->addNode(guid_of(3), core::null_guid, guid_of(92)));
    EXPECT_FALSE(catalogue_->node(guid_of(3)));
    EXPECT_EQ(id, catalogue_->id());

    auto second = catalogue_->createGraph(graph_key);  // a present key keeps its graph
    // The graph returned for a present key is a new, empty one that the catalogue does not use.
    // Rights added to it would not reach the nodes; the node entered below still gets the first
    // graph with its three rights.
    EXPECT_EQ(0, second->count());
    catalogue_->addNode(guid_of(4), core::null_guid, graph_key);
    EXPECT_EQ(3, catalogue_->node(guid_of(4))->graph()->count());
}

// The metadata service of the process, knowing one class: the class of graph_key.
korvane::testing::MDClassStub graph_class(graph_key);
// Everything but the class lookup comes from the stub. The answer points to the static
// graph_class, so the caller gets a class that outlives the service.
class OneClassService final : public core::Implements<korvane::testing::MDServiceStub> {
public:
    korvane::IMDClass* findClass(const GUID& classId) override { return classId == graph_key ? &graph_class : nullptr; }
};
constexpr GUID one_class_service_id = core::make_guid("{5D000000-0000-0000-0000-0000000000C1}");
// What a process needs to make the service itself when it is first asked for: its class id, the
// function that creates it, its kind and the interface it is found under.
const core::SCOM_ClassRecord one_class_service_record = core::make_class_record(
    one_class_service_id, &core::create_instance<OneClassService>, core::class_kind_service, &korvane::IMDService::iid);

// A class's rights group is its graph, found again by the class id, whose class the metadata
// service gives; an entry is a node over the graph of its class id.
TEST_F(RightsCatalogueTest, GroupsAndEntriesAsTheMetadataReachesThem) {
    const auto groups = core::query_interface<korvane::IRightsGroups>(catalogue_.get());
    ASSERT_TRUE(groups);
    core::InterfacePtr<korvane::IRightsGraph> group;
    groups->findGroup(group, graph_key);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->key(), graph_key);
    EXPECT_EQ(group->count(), 3) << "the graph entered under the class id";
    // Filled beforehand, so that the empty result shows findGroup clearing its output when the
    // class has no group. Otherwise a caller would go on with the group of its previous search.
    core::InterfacePtr<korvane::IRightsGraph> none = group;
    groups->findGroup(none, guid_of(93));
    EXPECT_FALSE(none) << "no group of a class that entered none";

    const auto groupClass = core::query_interface<korvane::IRightsGroupClass>(group.get());
    ASSERT_TRUE(groupClass);
    // The class is looked up at each call and not remembered: the same group answers null here and
    // the class a few lines below, once a process with the service is current.
    EXPECT_EQ(groupClass->groupClass(), nullptr) << "no metadata service: no class";
    auto process = core::SCOM_Process::create();
    process->registerClass(one_class_service_record);
    // The service's class is registered before the process becomes current, so the very first
    // lookup can find it.
    core::set_current_process(process.get());
    EXPECT_EQ(groupClass->groupClass(), static_cast<korvane::IMDClass*>(&graph_class));
    process->releaseServices();
    // The current process is reset while the local one still exists, so the tests that follow run
    // without a metadata service again.
    core::set_current_process(nullptr);

    core::InterfacePtr<korvane::IRightsNode> entry;
    groups->enterEntry(entry, guid_of(5), core::null_guid, graph_key);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id(), guid_of(5));
    EXPECT_EQ(entry->graph()->key(), graph_key);
    // The entry is the catalogue's own node and not a copy: both interfaces lead to one forest.
    EXPECT_EQ(catalogue_->node(guid_of(5)).get(), entry.get());
    // The variable still holds the entry of guid_of(5), so the empty result shows that a refused
    // call clears it.
    groups->enterEntry(entry, guid_of(6), core::null_guid, guid_of(93));
    EXPECT_FALSE(entry) << "no graph of that class id: nothing entered";
}

TEST_F(RightsCatalogueTest, AccessCheckOverTheRolesTables) {
    const GUID object = guid_of(10), unknown = guid_of(11);
    const GUID reader = guid_of(20), editor = guid_of(21), fresh = guid_of(22);
    // The object gets its node first, because a table bound to the catalogue gives rights only for
    // objects that have one.
    catalogue_->addNode(object, core::null_guid, graph_key);
    configuration_->addRole(reader).stored->bind(catalogue_.get());
    configuration_->roles[reader]->stored->rightsFor(object)->set(right_ids::read, 1);
    // Denying View spreads to Edit, which depends on it, and leaves Read granted. The reader ends
    // with Read 1, View -1, Edit -1.
    configuration_->roles[reader]->stored->rightsFor(object)->set(right_ids::view, -1);
    configuration_->addRole(editor).stored->bind(catalogue_.get());
    configuration_->roles[editor]->stored->rightsFor(object)->set(right_ids::read, -1);
    // The order of these two calls matters. Denying Read closes all three rights, then granting
    // Edit opens View and Read again, so the editor ends with all of them. The other way round
    // everything would end denied.
    configuration_->roles[editor]->stored->rightsFor(object)->set(right_ids::edit, 1);
    // Neither bound nor given any right: the check has to cope with a stored table that is still
    // empty.
    configuration_->addRole(fresh);

    struct Case {
        const char* what;
        GUID object;
        GUID right;
        std::vector<GUID> roles;
        bool allowed;
    };
    // An object without a node is open to everybody, even without roles, while one with a node is
    // closed until some role grants the right. One granting role is enough, a denial in another
    // does not outweigh it, and a role that cannot be found is passed over without ending the
    // search.
    const Case cases[] = {
        {"an object without a node, no roles", unknown, right_ids::read, {}, true},
        {"an object with a node, no roles", object, right_ids::read, {}, false},
        {"a role that never set a right", object, right_ids::edit, {fresh}, false},
        {"a right outside the object's graph", object, right_ids::use, {editor}, false},
        {"a grant reaches the rights it depends on", object, right_ids::view, {editor}, true},
        {"granted", object, right_ids::read, {reader}, true},
        {"denied", object, right_ids::view, {reader}, false},
        {"denied by one role, granted by another", object, right_ids::view, {reader, editor}, true},
        {"a role the configuration does not have", object, right_ids::read, {guid_of(29)}, false},
        {"an unknown role first", object, right_ids::read, {guid_of(29), reader}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.allowed, allowed(c.object, c.right, c.roles)) << c.what;
    }
}

TEST_F(RightsCatalogueTest, RoleTablesAreOpenedOnceAndResynchronised) {
    const GUID object = guid_of(10), role = guid_of(20);
    catalogue_->addNode(object, core::null_guid, graph_key);
    // The fake stays at hand by reference, because its counter of openings is read again after
    // each step.
    auto& fake = configuration_->addRole(role);
    EXPECT_EQ(fake.stored, catalogue_->roleTable(role));  // found, not yet entered
    EXPECT_EQ(1, fake.opened);
    EXPECT_FALSE(catalogue_->roleTable(guid_of(29)));
    fake.stored->bind(catalogue_.get());
    fake.stored->rightsFor(object)->set(right_ids::edit, 1);
    EXPECT_EQ(1, fake.opened);

    EXPECT_TRUE(allowed(object, right_ids::edit, {role}));
    EXPECT_TRUE(allowed(object, right_ids::edit, {role}));
    // The lookup through roleTable made the first opening and the first check the second. The
    // second check added none, as it used the table already entered.
    EXPECT_EQ(2, fake.opened);  // entered at the first check

    // The table follows changes of the nodes: a new object is closed until the table grants.
    const GUID later = guid_of(12);
    catalogue_->addNode(later, object, graph_key);
    // Edit is granted on the parent object, yet the new child is closed: nodes do not hand grants
    // down, each object has its own rights in the table.
    EXPECT_FALSE(allowed(later, right_ids::edit, {role}));
    auto table = catalogue_->roleTable(role);
    table->rightsFor(later)->set(right_ids::edit, 1);
    EXPECT_TRUE(allowed(later, right_ids::edit, {role}));

    check_->clearRoleTables();  // the stored table is opened again
    // Still allowed after reopening, because the grant was set in the stored table itself. The
    // counter below goes from 2 to 3, one opening for the one clearing.
    EXPECT_TRUE(allowed(later, right_ids::edit, {role}));
    EXPECT_EQ(3, fake.opened);

    catalogue_->detach();  // without a configuration no role is found
    // Clearing follows the detach so that no table entered earlier can go on answering for the
    // role.
    check_->clearRoleTables();
    EXPECT_FALSE(catalogue_->roleTable(role));
    EXPECT_FALSE(allowed(later, right_ids::edit, {role}));
}

TEST_F(RightsCatalogueTest, EnteredTablesReplaceEachOtherByRole) {
    auto first = core::make_object<korvane::RoleRights, korvane::IRoleRights>();
    auto second = core::make_object<korvane::RoleRights, korvane::IRoleRights>();
    // Both tables carry the same role id, and that id, not the table object, is what the catalogue
    // files them under. It is set before the tables are attached.
    first->setRoleId(guid_of(20));
    second->setRoleId(guid_of(20));
    catalogue_->attachRoleTable(first.get());
    catalogue_->attachRoleTable(second.get());
    EXPECT_EQ(second, catalogue_->roleTable(guid_of(20)));
    // The node is entered after both tables were attached, so the rights found below show that
    // bound tables follow later changes of the forest.
    catalogue_->addNode(guid_of(10), core::null_guid, graph_key);
    // The replaced table is no longer the role's, but stays bound to the catalogue.
    EXPECT_TRUE(first->rightsFor(guid_of(10)));
    EXPECT_TRUE(second->rightsFor(guid_of(10)));
}

TEST(RightsCatalogue, TheConfigurationRegistersItsOwnRights) {
    // What the Configuration object does with its catalogue, in its order.
    const GUID configuration = guid_of(1);
    // Neither id is among the thirteen built-in rights, which is why the catalogue counts 15
    // afterwards.
    const GUID own[] = {right_ids::administration, guid_of(2)};
    auto catalogue = core::make_object<korvane::RightsCatalogue, IRightsCatalogue>();
    RightDescriptor rights[2];
    rights[0] = RightDescriptor(own[0], {u"Administration", u"Администрирование"}, 532);
    rights[1] = RightDescriptor(own[1], {u"ExclusiveMode", u"МонопольныйРежим"}, 5052);
    catalogue->addRights(rights, 2);
    // One id plays three parts here: the key of the graph, the object of the node and the class id
    // by which that node finds its graph. The graph has to exist before the node is added, or no
    // node is made.
    auto graph = catalogue->createGraph(configuration);
    // Each right is added without one it depends on, so both are roots, listed in the order of
    // adding. Granting or denying one leaves the other alone.
    for (const GUID& right : own) graph->add(core::null_guid, right);
    catalogue->addNode(configuration, core::null_guid, configuration);

    std::vector<GUID> ids;
    catalogue->rightIds(ids);
    EXPECT_EQ(15u, ids.size());
    std::vector<GUID> roots;
    catalogue->node(configuration)->graph()->roots(roots);
    EXPECT_EQ((std::vector<GUID>{own[0], own[1]}), roots);
    auto check = core::query_interface<IRightsCheck>(catalogue.get());
    // No configuration is attached, so the role cannot be found. The object has a node, so the
    // answer is a denial and not the free access of an object unknown to the catalogue.
    EXPECT_FALSE(check->isAllowed(configuration, right_ids::administration, {guid_of(3)}));
}

TEST(RightsCatalogue, ReleasingLetsGoOfLinkedNodesAndTables) {
    // Under the leak checker: parents and children hold each other, tables are unbound.
    auto table = core::make_object<korvane::RoleRights, korvane::IRoleRights>();
    {
        // Declared inside the block, while the table is declared outside it: the catalogue ends
        // first, and the table has to survive that.
        auto catalogue = core::make_object<korvane::RightsCatalogue, IRightsCatalogue>();
        catalogue->createGraph(graph_key);
        catalogue->addNode(guid_of(1), core::null_guid, graph_key);
        catalogue->addNode(guid_of(2), guid_of(1), graph_key);
        // With three levels the middle node has a parent and a child at once, so links in both
        // directions must be undone when the catalogue goes.
        catalogue->addNode(guid_of(3), guid_of(2), graph_key);
        catalogue->attachRoleTable(table.get());
        // Shows that the table really was bound, without which the empty answer after the block
        // would prove nothing.
        EXPECT_TRUE(table->rightsFor(guid_of(3)));
    }
    EXPECT_FALSE(table->rightsFor(guid_of(2)));  // the catalogue is gone: unbound
}

}  // namespace

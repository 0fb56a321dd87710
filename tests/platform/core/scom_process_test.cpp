// The process object: classes by id and by name, categories, services, types, the current process.
#include "platform/core/scom_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/class_factory.h"

namespace {

using namespace core;

// Exercises the process object as a registry, a creator of objects and a holder of services.
// Static records tie a class id to a creator function and, where given, to names, categories or a
// service interface; the fixture registers five of them in a new process before each test.
// Requests then go through the process by id, name, category or interface, and are judged by
// result code, reference count and number of living objects. The later tests make a process the
// current one, because code that runs during construction reaches it that way, and clear or
// restore it before they end.
class IGreeter : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A0000000-0000-0000-0000-000000000001}");
    virtual int greet() = 0;
};
class IServiceApi : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A0000000-0000-0000-0000-0000000000C1}");
    virtual int answer() = 0;
};
class IOther : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A0000000-0000-0000-0000-000000000099}");
};

constexpr GUID clsid_greeter = make_guid("{B0000000-0000-0000-0000-000000000001}");
constexpr GUID clsid_failing = make_guid("{B0000000-0000-0000-0000-000000000002}");
constexpr GUID clsid_service = make_guid("{B0000000-0000-0000-0000-000000000003}");
constexpr GUID clsid_listed_a = make_guid("{B0000000-0000-0000-0000-00000000000A}");
constexpr GUID clsid_listed_b = make_guid("{B0000000-0000-0000-0000-00000000000B}");
constexpr GUID clsid_unknown = make_guid("{B0000000-0000-0000-0000-0000000000FF}");
constexpr GUID clsid_peer = make_guid("{B0000000-0000-0000-0000-0000000000C2}");
constexpr GUID clsid_self_seeking = make_guid("{B0000000-0000-0000-0000-0000000000C3}");
constexpr GUID category_x = make_guid("{C0000000-0000-0000-0000-00000000000A}");
constexpr GUID category_y = make_guid("{C0000000-0000-0000-0000-00000000000B}");

class Greeter : public Implements<IGreeter> {
public:
    int greet() override { return 42; }
};

class FailingGreeter : public Implements<IGreeter> {
public:
    // Fails when the C++ object already exists, so the creator has to destroy it again;
    // CreateByClassId checks this through the living count.
    HRESULT finalConstruct() override { return E_OUTOFMEMORY; }
    int greet() override { return 0; }
};

// Counts constructions over the whole run, so a test compares it with the value read at its start.
// It is atomic because the threaded test may reach the constructor from several threads.
std::atomic<int> g_services_made{0};

class Service : public Implements<IServiceApi> {
public:
    Service() { ++g_services_made; }
    int answer() override { return 7; }
};

constexpr TermPair greeter_names{u"Test.Greeter", u"Тест.Приветствие"};
// A names function that returns null, as opposed to a record with no names function.
// clsid_listed_b uses the first form and clsid_listed_a the second, so registration meets both.
const char16_t* const* no_names() { return nullptr; }

// The {0, nullptr} entry ends the map, since the map is handed over as a bare pointer without a
// length.
const CategoryMapEntry both_categories[] = {
    {category_implemented, &category_y}, {category_implemented, &category_x}, {0, nullptr}};
const CategoryMapEntry* both_category_map() { return both_categories; }
const CategoryMapEntry only_x[] = {{category_implemented, &category_x}, {0, nullptr}};
const CategoryMapEntry* only_x_map() { return only_x; }

const SCOM_ClassRecord greeter_record =
    make_class_record(clsid_greeter, &create_instance<Greeter>, 0, nullptr, &class_names_of<greeter_names>);
const SCOM_ClassRecord failing_record = make_class_record(clsid_failing, &create_instance<FailingGreeter>);
// The creator works only with an outer object, which the process supplies when it is queried for
// IServiceApi. Asking for this class directly, without an outer, gives E_FAIL.
const SCOM_ClassRecord service_record =
    make_class_record(clsid_service, &create_aggregate_only<Service>, class_kind_service, &IServiceApi::iid);
// Registered before clsid_listed_a although its id is the higher one, so the category test can
// tell registration order from id order.
const SCOM_ClassRecord listed_b_record =
    make_class_record(clsid_listed_b, &create_instance<Greeter>, 1, nullptr, &no_names, &both_category_map);
const SCOM_ClassRecord listed_a_record =
    make_class_record(clsid_listed_a, &create_instance<Greeter>, 0, nullptr, nullptr, &only_x_map);

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = SCOM_Process::create();
        for (const SCOM_ClassRecord* r :
             {&greeter_record, &failing_record, &service_record, &listed_b_record, &listed_a_record})
            ASSERT_EQ(process_->registerClass(*r), S_OK);
        // Taken when the process already exists, so the process itself is one of the objects
        // counted.
        living_ = living_object_count();
    }
    // Pointers local to the test body are gone by now, so dropping the fixture's reference must
    // destroy the process and what it holds. That leaves living_ - 1 objects; a reference that a
    // test forgot to give back shows up here.
    void TearDown() override {
        process_.reset();
        EXPECT_EQ(living_object_count(), living_ - 1) << "objects left over";
    }

    InterfacePtr<SCOM_Process> process_;
    int living_ = 0;
};

// One creation request and its expected result. With nullOut the result pointer is null, and
// E_POINTER is expected even when the class is unknown or lacks its outer object, so that check
// comes before the others.
struct CreateCase {
    const char* what;
    GUID classId;
    GUID iid;
    bool nullOut;
    HRESULT expected;
};

TEST_F(ProcessTest, CreateByClassId) {
    const CreateCase cases[] = {
        {"plain", clsid_greeter, IGreeter::iid, false, S_OK},
        {"as IUnknown", clsid_greeter, IUnknown::iid, false, S_OK},
        {"interface not answered", clsid_greeter, IOther::iid, false, E_NOINTERFACE},
        {"null result pointer", clsid_greeter, IGreeter::iid, true, E_POINTER},
        {"final construction fails", clsid_failing, IGreeter::iid, false, E_OUTOFMEMORY},
        {"service without outer", clsid_service, IServiceApi::iid, false, E_FAIL},
        {"service without outer, null out", clsid_service, IServiceApi::iid, true, E_POINTER},
        {"not registered", clsid_unknown, IUnknown::iid, false, REGDB_E_CLASSNOTREG},
        {"not registered, null out", clsid_unknown, IUnknown::iid, true, E_POINTER},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as a non-null dummy, so a failing call has to clear it for the check below to
        // pass.
        void* out = reinterpret_cast<void*>(0x1);
        HRESULT hr = process_->createObject(c.classId, c.iid, c.nullOut ? nullptr : &out);
        EXPECT_EQ(hr, c.expected);
        if (c.nullOut) continue;
        if (succeeded(hr)) {
            ASSERT_NE(out, nullptr);
            // The caller holds the only reference to a plain object, so this release returns 0 and
            // destroys it, and the living count is back at living_ for the check after it.
            EXPECT_EQ(static_cast<IUnknown*>(out)->release(), 0u);
        } else {
            EXPECT_EQ(out, nullptr);
        }
        EXPECT_EQ(living_object_count(), living_) << "a failed creation left its object alive";
    }
}

TEST_F(ProcessTest, CreateByRegisteredName) {
    struct NameCase {
        const char16_t* name;
        HRESULT expected;
    };
    // Both language names must match whatever the case of their letters, Cyrillic ones included.
    // An empty name gets the same answer as an unknown one.
    const NameCase cases[] = {
        {u"Test.Greeter", S_OK},     {u"Тест.Приветствие", S_OK}, {u"TEST.GREETER", S_OK},
        {u"тест.приветствие", S_OK}, {u"", REGDB_E_CLASSNOTREG},  {u"Test.Missing", REGDB_E_CLASSNOTREG},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(to_utf8(c.name));
        InterfacePtr<IGreeter> greeter;
        EXPECT_EQ(process_->createObjectByName(c.name, nullptr, IGreeter::iid, greeter.putVoid()), c.expected);
        EXPECT_EQ(bool(greeter), c.expected == S_OK);
        if (greeter) {
            EXPECT_EQ(greeter->greet(), 42);
        }
    }
    EXPECT_EQ(process_->classNames(clsid_greeter), (std::vector<wstring>{u"Test.Greeter", u"Тест.Приветствие"}));
    EXPECT_TRUE(process_->classNames(clsid_listed_b).empty());
}

TEST_F(ProcessTest, CategoriesListTheirClassesInRegistrationOrder) {
    EXPECT_EQ(process_->classesOfCategory(category_x), (std::vector<GUID>{clsid_listed_b, clsid_listed_a}));
    EXPECT_EQ(process_->classesOfCategory(category_y), (std::vector<GUID>{clsid_listed_b}));
    // The service interface id acts as a category too, although service_record has no category
    // map.
    EXPECT_EQ(process_->classesOfCategory(IServiceApi::iid), (std::vector<GUID>{clsid_service}));
    EXPECT_TRUE(process_->classesOfCategory(clsid_unknown).empty());
    EXPECT_EQ(process_->registeredClasses(),
              (std::vector<GUID>{clsid_greeter, clsid_failing, clsid_service, clsid_listed_b, clsid_listed_a}));
}

TEST_F(ProcessTest, ProcessAnswersACategoryWithItsOneServiceInstance) {
    int made = g_services_made;
    // The first query creates the service and the second must find it again, so the pointers are
    // equal and the construction counter rises by exactly one.
    auto first = process_.query<IServiceApi>();
    auto second = process_.query<IServiceApi>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->answer(), 7);
    EXPECT_EQ(g_services_made, made + 1);
    EXPECT_TRUE(process_->hasServiceInstance(IServiceApi::iid));
    // The process is the outer object: the service's identity is the process's.
    EXPECT_EQ(first.query<IUnknown>().get(), process_.query<IUnknown>().get());
    // Not a category: nothing, and no object made.
    EXPECT_FALSE(process_.query<IOther>());
    void* out = nullptr;
    EXPECT_EQ(process_->queryInterface(IServiceApi::iid, nullptr), E_POINTER);
    EXPECT_EQ(process_->queryService(IOther::iid, IOther::iid, &out), E_NOINTERFACE);
}

TEST_F(ProcessTest, ServiceReferencesCountOnTheProcess) {
    IUnknown* identity = process_.get();
    // An addRef followed by a release leaves the count as it was, and release returns that count.
    // The tests use this pair to read the number of references.
    identity->addRef();
    uint32_t base = identity->release();
    {
        // The service is aggregated into the process, so its references are counted there: base +
        // 1 while this pointer lives, base + 2 after the extra addRef, and base again once the
        // block ends.
        auto service = process_.query<IServiceApi>();
        identity->addRef();
        EXPECT_EQ(identity->release(), base + 1);
        service->addRef();
        identity->addRef();
        EXPECT_EQ(identity->release(), base + 2);
        service->release();
    }
    identity->addRef();
    EXPECT_EQ(identity->release(), base);
}

TEST_F(ProcessTest, ServiceQueriesFromEightThreadsMakeOneInstanceAndExactCounts) {
    int made = g_services_made;
    IUnknown* identity = process_.get();
    identity->addRef();
    uint32_t base = identity->release();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Eight threads make 2000 queries each, 16000 in all, and the first ones compete to create the
    // service. Just one instance may come of it, and each temporary pointer must give its
    // reference back, or the count would not return to base. Failures go into an atomic counter
    // that is checked after the threads are joined.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                auto service = process_.query<IServiceApi>();
                if (!service || service->answer() != 7) ++failures;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(g_services_made, made + 1);
    identity->addRef();
    EXPECT_EQ(identity->release(), base);
}

TEST_F(ProcessTest, AggregatedCreationThroughTheProcess) {
    auto outer = process_->createObject<IGreeter>(clsid_greeter);
    ASSERT_TRUE(outer);
    // Only IUnknown may be asked for with an outer object.
    void* out = nullptr;
    EXPECT_EQ(process_->createObject(clsid_listed_a, outer.get(), IGreeter::iid, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    // Without an outer object there is nothing to aggregate into, so the result is empty.
    EXPECT_FALSE(process_->createAggregated(clsid_listed_a, nullptr));
    // The result is the inner object's own IUnknown, which does not forward to the outer and so
    // controls the inner's lifetime. The pointers are destroyed in reverse order of declaration:
    // part first, then inner, then outer. Keep that order, because part counts on the outer and
    // points into the inner.
    auto inner = process_->createAggregated(clsid_listed_a, outer.get());
    ASSERT_TRUE(inner);
    // The inner's public interface forwards add-reference and release to the outer.
    InterfacePtr<IGreeter> part;
    ASSERT_EQ(inner->queryInterface(IGreeter::iid, part.putVoid()), S_OK);
    outer->addRef();
    // This count already includes the reference that part holds, so one more addRef through part
    // must show up on the outer as outerCount + 1.
    uint32_t outerCount = outer->release();
    part->addRef();
    outer->addRef();
    EXPECT_EQ(outer->release(), outerCount + 1);
    part->release();
    // ... and query-interface: asking the part for IUnknown answers the outer's identity.
    EXPECT_EQ(part.query<IUnknown>().get(), outer.query<IUnknown>().get());
}

TEST_F(ProcessTest, RevokingAClassRemovesNameCategoriesAndServiceInstance) {
    ASSERT_TRUE(process_.query<IServiceApi>());
    // The temporary pointer from the query is gone, so the instance now lives only through the
    // process. Revoking the class must drop it, which lowers the count by one.
    int living = living_object_count();
    EXPECT_EQ(process_->revokeClass(clsid_service), S_OK);
    EXPECT_EQ(living_object_count(), living - 1) << "the service instance was not released";
    EXPECT_FALSE(process_.query<IServiceApi>());
    EXPECT_EQ(process_->revokeClass(clsid_service), S_FALSE);

    // Category y had only this class while x also lists clsid_listed_a, so one list becomes empty
    // and the other keeps one entry.
    EXPECT_EQ(process_->revokeClass(clsid_listed_b), S_OK);
    EXPECT_EQ(process_->classesOfCategory(category_x), (std::vector<GUID>{clsid_listed_a}));
    EXPECT_TRUE(process_->classesOfCategory(category_y).empty());

    EXPECT_EQ(process_->revokeClass(clsid_greeter), S_OK);
    GUID found;
    EXPECT_FALSE(process_->findClassByName(u"Test.Greeter", found));
    // Registered again, it comes last in the order.
    EXPECT_EQ(process_->registerClass(greeter_record), S_OK);
    EXPECT_EQ(process_->registeredClasses().back(), clsid_greeter);
}

TEST_F(ProcessTest, FirstRegistrationOfAClassIdStays) {
    // Has the class id of greeter_record but another address and creator. The process keeps the
    // address of the record it was given, which is how it tells the two apart when one is revoked.
    const SCOM_ClassRecord impostor = make_class_record(clsid_greeter, &create_instance<Service>);
    EXPECT_EQ(process_->registerClass(impostor), S_FALSE);
    EXPECT_EQ(process_->classRecord(clsid_greeter), &greeter_record);
    // A module revoking its own record leaves another's registration alone.
    EXPECT_EQ(process_->revokeClassRecord(impostor), S_FALSE);
    EXPECT_TRUE(process_->isRegistered(clsid_greeter));
    // A record needs both a class id and a creator; with either one missing, registration must
    // give E_INVALIDARG and not S_OK or S_FALSE.
    SCOM_ClassRecord broken = impostor;
    broken.classId = nullptr;
    EXPECT_EQ(process_->registerClass(broken), E_INVALIDARG);
    broken = make_class_record(clsid_unknown, nullptr);
    EXPECT_EQ(process_->registerClass(broken), E_INVALIDARG);
}

TEST_F(ProcessTest, ClassObjectCreatesThroughTheRecordsCreator) {
    InterfacePtr<IClassFactory> factory;
    ASSERT_EQ(process_->getClassObject(clsid_greeter, IClassFactory::iid, factory.putVoid()), S_OK);
    InterfacePtr<IGreeter> greeter;
    EXPECT_EQ(factory->createInstance(nullptr, IGreeter::iid, greeter.putVoid()), S_OK);
    EXPECT_EQ(greeter->greet(), 42);
    EXPECT_EQ(factory->createInstance(nullptr, IGreeter::iid, nullptr), E_POINTER);
    // The lock count belongs to the module and not to this factory, so it is compared with the
    // value found here and not with zero.
    int locks = module_lock_count();
    EXPECT_EQ(factory->lockServer(true), S_OK);
    EXPECT_EQ(module_lock_count(), locks + 1);
    EXPECT_EQ(factory->lockServer(false), S_OK);
    EXPECT_EQ(module_lock_count(), locks);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(process_->getClassObject(clsid_greeter, IOther::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(process_->getClassObject(clsid_unknown, IClassFactory::iid, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(create_class_object(&create_instance<Greeter>, IClassFactory::iid, nullptr), E_POINTER);
}

// A factory for the type registrations: counts what it made.
class CountingFactory : public Implements<IClassFactory> {
public:
    // A factory is not told which id it was registered under, so the same kind of object comes out
    // for type_id and for value_class. Only the route through the process differs.
    HRESULT createInstance(IUnknown* outer, const GUID& riid, void** out) override {
        ++made;
        return create_instance<Greeter>(outer, riid, out);
    }
    HRESULT lockServer(bool) override { return S_OK; }
    int made = 0;
};

TEST_F(ProcessTest, TypesRegisteredThroughFactories) {
    constexpr GUID type_id = make_guid("{D0000000-0000-0000-0000-000000000001}");
    constexpr GUID value_class = make_guid("{D0000000-0000-0000-0000-000000000002}");
    auto typeFactory = make_object<CountingFactory, IClassFactory>();
    auto valueFactory = make_object<CountingFactory, IClassFactory>();
    // The last argument says whether the id stands for a type object, reached through
    // createTypeObject, or for a class, reached through createObject. As with class records, the
    // first registration of an id stays, even when the second brings another factory.
    EXPECT_EQ(process_->registerType(type_id, typeFactory.get(), true), S_OK);
    EXPECT_EQ(process_->registerType(type_id, valueFactory.get(), true), S_FALSE);
    EXPECT_EQ(process_->registerType(value_class, valueFactory.get(), false), S_OK);
    // The id is already taken, which alone would give S_FALSE, so the null factory must be noticed
    // first.
    EXPECT_EQ(process_->registerType(value_class, nullptr, false), E_POINTER);
    EXPECT_EQ(process_->registerTypeName(type_id, u"Widget"), S_OK);
    // A name stays with the first id that took it, so Widget goes on leading to type_id.
    EXPECT_EQ(process_->registerTypeName(value_class, u"Widget"), S_FALSE);

    InterfacePtr<IGreeter> typeObject;
    EXPECT_EQ(process_->createTypeObject(type_id, IGreeter::iid, typeObject.putVoid()), S_OK);
    EXPECT_TRUE(typeObject);
    // A type registered as a class is created like a class, but is not a type object.
    EXPECT_TRUE(process_->createObject<IGreeter>(value_class));
    void* out = nullptr;
    EXPECT_EQ(process_->createTypeObject(value_class, IGreeter::iid, &out), REGDB_E_CLASSNOTREG);
    GUID found;
    ASSERT_TRUE(process_->findTypeByName(u"Widget", found));
    EXPECT_EQ(found, type_id);

    EXPECT_EQ(process_->revokeTypeName(u"Widget"), S_OK);
    EXPECT_EQ(process_->revokeTypeName(u"Widget"), S_FALSE);
    EXPECT_EQ(process_->revokeType(value_class), S_OK);
    EXPECT_EQ(process_->revokeType(type_id), S_OK);
    EXPECT_EQ(process_->revokeType(type_id), S_FALSE);
    EXPECT_FALSE(process_->createObject<IGreeter>(value_class));
    // revokeType leaves classes registered from records alone
    EXPECT_EQ(process_->revokeType(clsid_greeter), S_FALSE);
    EXPECT_TRUE(process_->isRegistered(clsid_greeter));
}

TEST_F(ProcessTest, LanguageIsTheProcessLanguage) {
    int before = process_->currentLanguage();
    const struct {
        int set;
        int expected;
    } cases[] = {{1, 1}, {0, 0}, {2, 0}, {-1, 0}, {1, 1}, {7, 1}};
    // Only 0 and 1 are accepted; other numbers leave the language as it was, so an expected value
    // can depend on the step before. Setting 2 and then -1 keeps the 0 set earlier, while 7 keeps
    // the 1 set just before it.
    for (const auto& c : cases) {
        process_->setCurrentLanguage(c.set);
        EXPECT_EQ(process_->currentLanguage(), c.expected) << "after setting " << c.set;
    }
    process_->setCurrentLanguage(before);
}

TEST(CurrentProcessTest, CurrentServiceNeedsAProcessAndAService) {
    SCOM_Process* previous = current_process();
    // The current-process slot owns a reference that it gives up when another process takes its
    // place. The extra reference keeps the previous process alive until it is put back at the end.
    if (previous) previous->addRef();
    set_current_process(nullptr);
    EXPECT_FALSE(current_service<IServiceApi>());
    {
        auto process = SCOM_Process::create();
        set_current_process(process.get());
        // A process is current but has no class for the service, so the answer is still empty.
        // Registering the record is enough to make the same call succeed.
        EXPECT_FALSE(current_service<IServiceApi>());
        process->registerClass(service_record);
        auto service = current_service<IServiceApi>();
        ASSERT_TRUE(service);
        EXPECT_EQ(service->answer(), 7);
        service.reset();
        set_current_process(nullptr);
    }
    set_current_process(previous);
    if (previous) previous->release();
}

TEST(CurrentProcessTest, HoldsAReferenceWhileCurrent) {
    SCOM_Process* previous = current_process();
    if (previous) previous->addRef();
    {
        auto process = SCOM_Process::create();
        set_current_process(process.get());
        EXPECT_EQ(current_process(), process.get());
        process->addRef();
        // One reference comes from create and one from being current, which makes 2. After the
        // slot is cleared the same reading gives 1.
        EXPECT_EQ(process->release(), 2u);
        set_current_process(nullptr);
        EXPECT_EQ(current_process(), nullptr);
        process->addRef();
        EXPECT_EQ(process->release(), 1u);
    }
    set_current_process(previous);
    if (previous) previous->release();
}

// Two services whose instances hold each other's interfaces through the process: releasing the
// services breaks the loop so the process can go.
class IPeer : public IUnknown {
public:
    static constexpr GUID iid = make_guid("{A0000000-0000-0000-0000-0000000000C2}");
};
class Peer : public Implements<IPeer> {
public:
    // Asks the process for another service while the process is still making this one, so creating
    // a service must allow nested queries for a different service. The pointer kept here counts on
    // the process, which in turn holds this object.
    HRESULT finalConstruct() override {
        if (SCOM_Process* process = current_process()) held_ = query_interface<IServiceApi>(process);
        return S_OK;
    }

private:
    InterfacePtr<IServiceApi> held_;
};

TEST(ProcessLifetimeTest, ReleasingServicesLetsTheProcessGo) {
    // Declared outside the block so that it outlives the process, which keeps the record's
    // address.
    const SCOM_ClassRecord peer_record =
        make_class_record(clsid_peer, &create_aggregate_only<Peer>, class_kind_service, &IPeer::iid);
    int living = living_object_count();
    {
        auto process = SCOM_Process::create();
        process->registerClass(service_record);
        process->registerClass(peer_record);
        set_current_process(process.get());
        // Asking for IPeer alone also brings the IServiceApi service to life, because Peer fetches
        // it during its construction.
        EXPECT_TRUE(process.query<IPeer>());
        EXPECT_TRUE(process->hasServiceInstance(IServiceApi::iid));
        set_current_process(nullptr);
        // Destroys the Peer instance and with it the pointer that counted on the process. The
        // current slot has already been cleared, so the end of the block drops the last reference.
        process->releaseServices();
        EXPECT_FALSE(process->hasServiceInstance(IPeer::iid));
    }
    EXPECT_EQ(living_object_count(), living);
}

// A service whose construction asks the process for itself gets no instance (and no endless loop).
class SelfSeeking : public Implements<IPeer> {
public:
    // Records how the nested query went and still returns S_OK, so the inner request is refused
    // while the construction itself goes on.
    HRESULT finalConstruct() override {
        if (SCOM_Process* process = current_process()) {
            void* out = nullptr;
            inner_result = process->queryInterface(IPeer::iid, &out);
        }
        return S_OK;
    }
    // Static because the test only gets an IPeer pointer and cannot read the object behind it. It
    // starts as S_OK, so E_FAIL shows that the nested query really ran.
    static inline HRESULT inner_result = S_OK;
};

TEST(ProcessLifetimeTest, ServiceAskingForItselfDuringConstruction) {
    const SCOM_ClassRecord record =
        make_class_record(clsid_self_seeking, &create_aggregate_only<SelfSeeking>, class_kind_service, &IPeer::iid);
    auto process = SCOM_Process::create();
    process->registerClass(record);
    set_current_process(process.get());
    EXPECT_TRUE(process.query<IPeer>());
    EXPECT_EQ(SelfSeeking::inner_result, E_FAIL);
    // SelfSeeking keeps no pointer to the process, so there is no loop to break and
    // releaseServices is not needed.
    set_current_process(nullptr);
}

}  // namespace

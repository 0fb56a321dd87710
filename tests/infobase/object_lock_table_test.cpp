// The object lock table: counts per holder and lock key, transactions, owners, attached objects.
#include "infobase/object_lock_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "support/watched_threads.h"

namespace {

using namespace korvane;

ObjectKey key(uint32_t table, uint8_t last) {
    uint8_t id[16] = {};
    id[15] = last;
    return ObjectKey(table, id);
}

// A record lock whose record exists while `exists` says so; it counts its references.
class FakeRecordLock final : public core::Implements<IRecordLock> {
public:
    explicit FakeRecordLock(bool exists, IObjectLockTable* callBack = nullptr) : exists_(exists), callBack_(callBack) {}
    bool recordExists() override {
        ++asked;
        // A holder's object may call the table while it is asked.
        if (callBack_ != nullptr) {
            std::thread other([&] { callBack_->acquire(key(99, 1), u"k", 7, false); });
            other.join();
        }
        return exists_;
    }
    int asked = 0;

private:
    bool exists_;
    IObjectLockTable* callBack_;
};

core::InterfacePtr<FakeRecordLock> record(bool exists, IObjectLockTable* callBack = nullptr) {
    return core::InterfacePtr<FakeRecordLock>(new FakeRecordLock(exists, callBack));
}

class ObjectLockTableTest : public ::testing::Test {
protected:
    std::pair<int32_t, int32_t> counts(const ObjectKey& k) {
        int32_t held = -1, inTransaction = -1;
        if (!table_->counts(k, held, inTransaction)) return {-1, -1};
        return {held, inTransaction};
    }
    core::InterfacePtr<ObjectLockTable> table_{new ObjectLockTable()};
};

TEST_F(ObjectLockTableTest, AcquireCountsAndReleaseUncounts) {
    const ObjectKey a = key(1, 1);
    EXPECT_EQ(table_->acquire(a, u"L", 10, false), 1);
    EXPECT_EQ(table_->acquire(a, u"L", 10, false), 2);
    // Another owner, or another lock key (letter case counts), is refused and changes no count.
    EXPECT_EQ(table_->acquire(a, u"L", 11, false), 0);
    EXPECT_EQ(table_->acquire(a, u"l", 10, false), 0);
    EXPECT_EQ(counts(a), std::make_pair(2, 0));
    EXPECT_EQ(table_->release(a, u"L", 11), 0);
    EXPECT_EQ(table_->release(a, u"L", 10), 2);
    EXPECT_EQ(table_->release(a, u"L", 10), 1);
    EXPECT_EQ(table_->release(a, u"L", 10), 0);
    EXPECT_EQ(counts(a), std::make_pair(-1, -1));
    // The key is free for anyone now.
    EXPECT_EQ(table_->acquire(a, u"M", 11, false), 1);
}

TEST_F(ObjectLockTableTest, TransactionsCommitAndRollBack) {
    const ObjectKey inside = key(1, 1), both = key(1, 2);
    table_->acquire(inside, u"", 10, true);
    table_->acquire(both, u"", 10, false);
    table_->acquire(both, u"", 10, true);
    // The first release of `both` consumes the in-transaction count.
    EXPECT_EQ(table_->release(both, u"", 10), 2);
    EXPECT_EQ(counts(both), std::make_pair(1, 0));
    table_->acquire(both, u"", 10, true);
    table_->rollbackOwner(10);
    EXPECT_EQ(counts(inside), std::make_pair(-1, -1));
    EXPECT_EQ(table_->release(inside, u"", 10), 0);
    EXPECT_EQ(counts(both), std::make_pair(1, 0));

    table_->acquire(inside, u"", 10, true);
    table_->commitOwner(10);
    table_->rollbackOwner(10);
    EXPECT_EQ(counts(inside), std::make_pair(1, 0));
    EXPECT_EQ(counts(both), std::make_pair(1, 0));
}

TEST_F(ObjectLockTableTest, ReleaseOwnerDropsOnlyThatOwnersLocks) {
    table_->acquire(key(1, 1), u"a", 10, false);
    table_->acquire(key(1, 1), u"a", 10, true);
    table_->acquire(key(2, 1), u"b", 10, false);
    table_->acquire(key(1, 2), u"a", 11, false);
    table_->releaseOwner(10);
    EXPECT_EQ(counts(key(1, 1)).first, -1);
    EXPECT_EQ(counts(key(2, 1)).first, -1);
    EXPECT_EQ(counts(key(1, 2)), std::make_pair(1, 0));
    table_->releaseOwner(12);  // nothing
    table_->dropObject(key(1, 2));
    EXPECT_EQ(counts(key(1, 2)).first, -1);
}

TEST_F(ObjectLockTableTest, ObjectsAreCollectedReplacedAndValidated) {
    auto first = record(true), second = record(true);
    table_->acquire(key(1, 1), u"K", 10, false);
    table_->setObject(key(1, 1), first.get());
    table_->setObject(key(1, 1), second.get());
    table_->setObject(key(1, 9), first.get());  // no such lock: nothing
    std::vector<core::InterfacePtr<IRecordLock>> objects;
    table_->collectObjects(u"K", objects);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].get(), second.get());
    table_->collectObjects(u"None", objects);
    table_->collectObjects(u"K", objects);  // already in the list
    EXPECT_EQ(objects.size(), 1u);
    objects.clear();

    auto yes = record(true), no1 = record(false), no2 = record(false), other = record(false);
    table_->acquire(key(5, 1), u"", 10, false);
    table_->acquire(key(5, 2), u"", 10, false);
    table_->acquire(key(5, 3), u"", 10, false);
    table_->acquire(key(5, 4), u"", 10, false);  // no object yet: stays
    table_->acquire(key(6, 1), u"", 10, false);
    table_->setObject(key(5, 1), yes.get());
    table_->setObject(key(5, 2), no1.get());
    table_->setObject(key(5, 3), no2.get());
    table_->setObject(key(6, 1), other.get());
    table_->validateTable(5);
    EXPECT_EQ(counts(key(5, 1)).first, 1);
    EXPECT_EQ(counts(key(5, 2)).first, -1);
    EXPECT_EQ(counts(key(5, 3)).first, -1);
    EXPECT_EQ(counts(key(5, 4)).first, 1);
    EXPECT_EQ(counts(key(6, 1)).first, 1);
    EXPECT_EQ(other->asked, 0);
}

TEST_F(ObjectLockTableTest, AnObjectThatCallsTheTableWhileAskedDoesNotDeadlock) {
    auto calling = record(false, table_.get());
    table_->acquire(key(3, 1), u"", 10, false);
    table_->setObject(key(3, 1), calling.get());
    table_->validateTable(3);
    EXPECT_EQ(counts(key(3, 1)).first, -1);
    EXPECT_EQ(counts(key(99, 1)).first, 1);
}

// An object whose record is gone: it says so until it is destroyed, when it says it was asked
// after its end (a use after the table let it go).
class CountedRecordLock final : public core::Implements<IRecordLock> {
public:
    explicit CountedRecordLock(std::atomic<int>& late) : late_(late) {}
    ~CountedRecordLock() override { alive_ = false; }
    bool recordExists() override {
        if (!alive_) ++late_;
        return false;
    }

private:
    std::atomic<int>& late_;
    std::atomic<bool> alive_{true};
};

// Holders set and drop the objects of their locks (the table holding the only reference) while
// others collect the objects of the lock key and ask them: a collected object lives until the
// collector lets it go (the sanitizer build sees no use after free).
TEST(ObjectLockTableThreads, CollectedObjectsLiveWhileOtherHoldersDropTheirLocks) {
    core::InterfacePtr<ObjectLockTable> table(new ObjectLockTable());
    std::atomic<int> holding{4}, late{0};
    std::vector<std::function<void()>> works;
    for (int t = 0; t < 4; ++t)
        works.push_back([&, t] {
            for (int round = 0; round < 20000; ++round) {
                const ObjectKey k = key(1, static_cast<uint8_t>(t));
                table->acquire(k, u"K", 10 + t, false);
                table->setObject(k, core::InterfacePtr<IRecordLock>(new CountedRecordLock(late)).get());
                table->dropObject(k);
            }
            --holding;
        });
    for (int t = 0; t < 4; ++t)
        works.push_back([&] {
            while (holding > 0) {
                std::vector<core::InterfacePtr<IRecordLock>> objects;
                table->collectObjects(u"K", objects);
                for (const auto& object : objects)
                    if (object) object->recordExists();
            }
        });
    test_support::run_on_threads(std::move(works), std::chrono::seconds(120));
    EXPECT_EQ(late.load(), 0);
}

}  // namespace

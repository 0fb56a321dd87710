// The column source of a tabular part: its columns, and the metadata-change event turned into
// column changes for its sinks.
#include <gtest/gtest.h>

#include "metadata/classes/tabular/tabular_test_support.h"
#include "platform/core/connection_point.h"
#include "platform/core/event_recipient.h"
#include "platform/core/scom_process.h"

using namespace korvane;

namespace {

// A sink that records each change as (kind, id).
class ColumnSink : public core::Implements<IMDColumnSourceEvents> {
public:
    // A change that concerns no single column may come with a null id. It is stored as a zero
    // GUID, so an expected list can name it as core::GUID{}.
    void onColumnsChanged(int32_t kind, const core::GUID* id) override {
        seen.emplace_back(kind, id != nullptr ? *id : core::GUID{});
    }
    std::vector<std::pair<int32_t, core::GUID>> seen;
};

// Connects a recording sink to the part's column source before each test, so whatever a test
// raises afterwards shows up in the sink's list.
class ColumnSourceTest : public tabular_test::TabularTableTest {
protected:
    void SetUp() override {
        TabularTableTest::SetUp();
        source_ = columnSource();
        sink_ = core::InterfacePtr<ColumnSink>(new ColumnSink());
        core::InterfacePtr<core::IConnectionPoint> point;
        // The sink is attached through the source's connection point, found by the events
        // interface's id, and not through a method of the source itself.
        core::query_interface<core::IConnectionPointContainer>(source_.get())
            ->findConnectionPoint(IMDColumnSourceEvents::iid, point.put());
        ASSERT_TRUE(point);
        uint32_t cookie = 0;
        ASSERT_EQ(core::S_OK, point->advise(static_cast<IMDColumnSourceEvents*>(sink_.get()), &cookie));
    }
    // Both references are dropped before the base class tears down what its own SetUp made, the
    // reverse of the order in which they were taken.
    void TearDown() override {
        source_ = nullptr;
        sink_ = nullptr;
        TabularTableTest::TearDown();
    }
    // Sends the record through the process-wide event instead of calling the source, so the source
    // has to decide by itself whether the change concerns its part. The record lives on this stack
    // frame, and tests read the sink straight after the call, so delivery has to finish inside
    // raise_event.
    static void raise(core::MetadataChangeRecord::Kind kind, IMDObject* object, IMDObject* parent,
                      const core::GUID& property = {}, uint8_t suppressed = 0) {
        core::MetadataChangeRecord record;
        record.suppressed = suppressed;
        record.kind = kind;
        record.object = object;
        record.parent = parent;
        record.property = property;
        core::raise_event(core::metadata_change_event, &record);
    }

    core::InterfacePtr<IMDColumnSource> source_;
    core::InterfacePtr<ColumnSink> sink_;
};

// Marks a property change as one of the type. The same change with md_property::name tells the
// sinks nothing, as the "renamed" case shows.
constexpr core::GUID type_property = core::make_guid("{B1053250-ABE6-11D4-9434-004095E12FC7}");

// Feeds hand-made records to the source and compares what the sink heard. Nothing is really
// removed or retyped; the objects merely serve as the record's subjects.
TEST_F(ColumnSourceTest, ChangesOfTheAttributesReachTheSinks) {
    IMDObject* b = part_->child(CLSID_MDAttribute, 1);
    IMDObject* otherPart = add(owner_, CLSID_MDTabularPart);
    IMDObject* foreign = add(otherPart, CLSID_MDAttribute);
    using Kind = core::MetadataChangeRecord::Kind;
    struct Case {
        const char* name;
        Kind kind;
        IMDObject* object;
        IMDObject* parent;
        core::GUID property;
        uint8_t suppressed;
        std::vector<std::pair<int32_t, core::GUID>> told;
    };
    // The first number of an expected pair is the kind told to the sink: 1 for added, 2 for
    // removed, 0 for retyped, 3 for a change of the whole part, which carries no column id. The
    // last case has the right parent but a tabular part as its child, so matching the parent alone
    // is not enough.
    const Case cases[] = {
        {"added", Kind::child_added, b, part_, {}, 0, {{1, b->id()}}},
        {"removed", Kind::child_removed, b, part_, {}, 0, {{2, b->id()}}},
        {"retyped", Kind::property_changed, b, nullptr, type_property, 0, {{0, b->id()}}},
        {"the owner changed", Kind::whole, part_, nullptr, {}, 0, {{3, core::GUID{}}}},
        {"renamed", Kind::property_changed, b, nullptr, md_property::name, 0, {}},
        {"suppressed", Kind::child_added, b, part_, {}, 1, {}},
        {"under another part", Kind::child_added, foreign, otherPart, {}, 0, {}},
        {"another part retyped", Kind::property_changed, foreign, nullptr, type_property, 0, {}},
        {"another object changed", Kind::whole, owner_, nullptr, {}, 0, {}},
        {"a part added under the owner", Kind::child_added, otherPart, part_, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One sink serves all the cases, so what an earlier case recorded must go first.
        sink_->seen.clear();
        raise(c.kind, c.object, c.parent, c.property, c.suppressed);
        EXPECT_EQ(c.told, sink_->seen);
    }
}

TEST_F(ColumnSourceTest, ANewAttributeWithTheEventTellsTheSinks) {
    IMDObject* d = add(part_, CLSID_MDAttribute);
    EXPECT_EQ(4, source_->columnCount());
    raise(core::MetadataChangeRecord::child_added, d, part_);
    // Exactly one entry, although the attribute was added before the event was raised: adding it
    // told the sink nothing by itself.
    EXPECT_EQ((std::vector<std::pair<int32_t, core::GUID>>{{1, d->id()}}), sink_->seen);
}

TEST_F(ColumnSourceTest, AnUnattachedSourceHasNoColumns) {
    auto source = process_->createObject<IMDColumnSource>(CLSID_MDColumnSource);
    ASSERT_TRUE(source);
    EXPECT_EQ(0, source->columnCount());
    MDColumnInfo info;
    // A marker value: if it is still there after the refused call, the title was not overwritten.
    info.title = u"kept";
    EXPECT_FALSE(source->fillColumnInfo(core::CompositeID(part_->id()), info, u""));
    EXPECT_EQ(u"kept", info.title);
    // The event finds no owner to compare with.
    raise(core::MetadataChangeRecord::whole, part_, nullptr);
}

TEST_F(ColumnSourceTest, OnlyTypedChildrenOfTheColumnClassAreDescribed) {
    MDColumnInfo info;
    info.title = u"kept";
    EXPECT_FALSE(source_->fillColumnInfo(core::CompositeID(core::make_guid("{00000000-0000-0000-0000-0000000000AA}")),
                                         info, u""));
    EXPECT_EQ(u"kept", info.title);
    IMDObject* a = part_->child(CLSID_MDAttribute, 0);
    // The title comes from the synonym in the language asked for, while both name slots hold the
    // attribute's own name, "A".
    a->setSynonym("ru", u"Эй");
    ASSERT_TRUE(source_->fillColumnInfo(core::CompositeID(a->id()), info, u"ru"));
    EXPECT_EQ(u"A", info.names[0]);
    EXPECT_EQ(u"A", info.names[1]);
    EXPECT_EQ(u"Эй", info.title);
    EXPECT_EQ(tabular_test::number_type(), info.type);
}

}  // namespace

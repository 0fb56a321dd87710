// The object class registry's names of a descriptor: read up to the first empty one, and no further
// than a bound, so that a descriptor that never answers an empty name ends the reading.
#include "dataaccess/object_class_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "interfaces/table_source.h"
#include "platform/core/object.h"

using namespace korvane;

namespace {

// A descriptor that answers a name for every index below `count` ("N0", "N1", ...).
class ManyNames final : public core::Implements<ITableSource> {
public:
    explicit ManyNames(int32_t count) : count_(count) {}
    core::wstring name(int32_t i) override {
        return i < count_ ? u"N" + core::ascii_to_wide(std::to_string(i)) : core::wstring();
    }
    void presentation(core::wstring& out, int32_t) override { out = u"many"; }
    core::IUnknown* owner() override { return nullptr; }
    int32_t kind() override { return 0; }
    const ColumnList& columns() override { return columns_; }
    IColumn* columnByName(core::wstring_view) override { return nullptr; }
    IColumn* columnById(const core::CompositeID&) override { return nullptr; }
    const std::vector<core::InterfacePtr<core::IUnknown>>& extra() override { return extra_; }

private:
    int32_t count_;
    ColumnList columns_;
    std::vector<core::InterfacePtr<core::IUnknown>> extra_;
};

TEST(ObjectClassRegistryNames, ADescriptorsNamesAreReadUpToTheFirstEmptyOneAndABound) {
    const struct {
        int32_t count;         // names the descriptor answers
        const char16_t* last;  // the last name the registry knows
        const char16_t* none;  // the first name it does not know
    } cases[] = {
        {2, u"N1", u"N2"},
        {64, u"N63", u"N64"},
        {1000000, u"N63", u"N64"},
    };
    for (const auto& c : cases) {
        core::InterfacePtr<ObjectClassRegistry> registry(new ObjectClassRegistry());
        core::InterfacePtr<ITableSource> source(new ManyNames(c.count));
        registry->addClasses({source}, nullptr, nullptr);
        EXPECT_EQ(registry->classByName(c.last), source.get()) << c.count;
        EXPECT_EQ(registry->classByName(c.none), nullptr) << c.count;
    }
}

}  // namespace

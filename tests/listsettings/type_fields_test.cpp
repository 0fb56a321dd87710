// Paths below a value type: resolution through self-referencing and composite types, with
// thousands of segments, in work that grows with the path's length (not with its branchings).
#include "listsettings/type_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listsettings/list_settings_fixtures.h"
#include "listsettings/module_process_fixture.h"
#include "platform/core/type_ids.h"

namespace {

using namespace core;
using namespace korvane;
using korvane_test::FakeColumn;
using korvane_test::FakeListSource;

const GUID type_a = make_guid("{0A0B0C0D-1111-2222-3333-44445555AAAA}");
const GUID type_b = make_guid("{0A0B0C0D-1111-2222-3333-44445555BBBB}");

// The field sources of the two types, counting how often they are asked for.
class CountingTypeFields final : public Implements<IQueryContext> {
public:
    CountingTypeFields() = default;
    const TableSourceList& classes() override { return none_; }
    ITableSource* findTable(wstring_view) override { return nullptr; }
    void tablesOfType(const GUID& typeId, std::vector<InterfacePtr<ITableNames>>& out) override {
        ++asked;
        for (auto& [id, source] : sources)
            if (id == typeId) out.push_back(source);
    }
    void substituteTypes(const TypeDomainPattern& pattern, TypeDomainPattern& out) override { out = pattern; }

    std::vector<std::pair<GUID, InterfacePtr<ITableNames>>> sources;
    size_t asked = 0;

private:
    TableSourceList none_;
};

// A source whose field Parent has `parent` as its type and whose field Amount is a number.
InterfacePtr<ITableNames> source_with(const TypeDomainPattern& parent, const wstring& name) {
    InterfacePtr<ITableNames> made = make_object<FakeListSource, ITableNames>();
    auto& source = *static_cast<FakeListSource*>(made.get());
    source.columns_.push_back(FakeColumn::make(u"Parent", parent, CompositeID(), name));
    source.columns_.push_back(FakeColumn::make(u"Amount", TypeDomainPattern(type_id_number)));
    return made;
}

std::vector<wstring> path_of(size_t parents) {
    std::vector<wstring> segments{u"Field"};
    for (size_t i = 0; i < parents; ++i) segments.emplace_back(u"Parent");
    segments.emplace_back(u"Amount");
    return segments;
}

using TypeFieldsTest = korvane_test::ModuleProcessTest;

TEST_F(TypeFieldsTest, LongPathsThroughSelfReferencingTypes) {
    const TypeDomainPattern both({type_a, type_b});
    const struct {
        const char* what;
        TypeDomainPattern start;
        size_t parents;
        const char16_t* presentation;
    } cases[] = {
        {"one type, short", TypeDomainPattern(type_a), 2, u"[Parent].[Parent].[Amount]"},
        {"two types of two parents each, sixteen segments", both, 14, nullptr},
        {"one type, thirty thousand segments", TypeDomainPattern(type_a), 30000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InterfacePtr<IQueryContext> made = make_object<CountingTypeFields, IQueryContext>();
        auto& context = *static_cast<CountingTypeFields*>(made.get());
        const TypeDomainPattern parent = c.start.types().size() > 1 ? both : TypeDomainPattern(type_a);
        context.sources.emplace_back(type_a, source_with(parent, u"ParentA"));
        context.sources.emplace_back(type_b, source_with(parent, u"ParentB"));
        TypeFields fields(made.get());
        TypeDomainPattern type;
        wstring presentation;
        const std::vector<wstring> segments = path_of(c.parents);
        ASSERT_TRUE(fields.resolvePath(c.start, segments, 1, type, presentation));
        EXPECT_EQ(type, TypeDomainPattern(type_id_number));
        if (c.presentation != nullptr) {
            EXPECT_EQ(presentation, c.presentation);
        }
        // Each segment asks for the sources of each type it may reach a bounded number of times.
        EXPECT_LE(context.asked, 4 * segments.size());
        // A path whose last segment names nothing resolves to nothing.
        std::vector<wstring> missing = segments;
        missing.back() = u"Missing";
        EXPECT_FALSE(fields.resolvePath(c.start, missing, 1, type, presentation));
    }
}

}  // namespace

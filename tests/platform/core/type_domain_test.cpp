// core::TypeDomain (composite expansion, default values) and type descriptions held as values.
#include "platform/core/type_domain.h"

#include <gtest/gtest.h>

#include "platform/core/type_description_value.h"
#include "platform/core/type_ids.h"

namespace {

using namespace core;

// Ids of this test only, so that the process-wide registry does not meet other tests' entries.
constexpr GUID any_ref = make_guid("{A0000000-0000-0000-0000-000000000001}");
// any_ref stands for ref_a and ref_b. loop_x and loop_y name each other, so expanding either one
// meets a cycle.
constexpr GUID ref_a = make_guid("{A0000000-0000-0000-0000-00000000000A}");
constexpr GUID ref_b = make_guid("{A0000000-0000-0000-0000-00000000000B}");
constexpr GUID loop_x = make_guid("{A0000000-0000-0000-0000-0000000000F1}");
constexpr GUID loop_y = make_guid("{A0000000-0000-0000-0000-0000000000F2}");

class TypeDomainTest : public ::testing::Test {
protected:
    // Composites are kept in a registry shared by the whole process, so each test registers them
    // afresh and TearDown takes them out again.
    void SetUp() override {
        TypeDomain::registerComposite(any_ref, {ref_a, ref_b});
        TypeDomain::registerComposite(loop_x, {ref_a, loop_y});
        TypeDomain::registerComposite(loop_y, {loop_x, ref_b});
    }
    void TearDown() override {
        // One test revokes any_ref itself, so for that id this is a second revoke, of an entry no
        // longer registered.
        for (const GUID& id : {any_ref, loop_x, loop_y}) TypeDomain::revokeComposite(id);
    }
};

std::vector<GUID> ids(const std::vector<Type>& types) {
    std::vector<GUID> out;
    for (const Type& t : types) out.push_back(t.getTypeID());
    return out;
}

TEST_F(TypeDomainTest, CompositesExpandInOrder) {
    struct Case {
        std::vector<GUID> pattern;
        std::vector<GUID> expanded;
    };
    // A type is listed once, at the place where it first turns up. For {string, any_ref, ref_a}
    // the composite already brings ref_a, so the last entry adds nothing. For {ref_b, any_ref} the
    // ref_b in front stays there and the composite adds just ref_a.
    const Case cases[] = {
        {{}, {}},
        {{type_id_number}, {type_id_number}},
        {{any_ref}, {ref_a, ref_b}},
        {{type_id_string, any_ref, ref_a}, {type_id_string, ref_a, ref_b}},
        {{ref_b, any_ref}, {ref_b, ref_a}},
        {{loop_x}, {ref_a, ref_b}},  // x → a, y; y → x (already open), b
    };
    for (const Case& c : cases) {
        TypeDomain domain{TypeDomainPattern(c.pattern)};
        EXPECT_EQ(ids(domain.types()), c.expanded);
        EXPECT_EQ(domain.pattern().types(), c.pattern);  // the description itself is kept
    }
    TypeDomain domain{TypeDomainPattern(any_ref)};
    EXPECT_TRUE(domain.contains(Type(ref_b)));
    // A composite's own id is replaced by its members, so the domain does not contain it.
    EXPECT_FALSE(domain.contains(Type(any_ref)));
    // The domain was built and expanded before the revoke, yet its types follow the registry:
    // any_ref is now an ordinary type that stands for itself.
    TypeDomain::revokeComposite(any_ref);
    EXPECT_EQ(ids(domain.types()), std::vector<GUID>{any_ref});
}

TEST_F(TypeDomainTest, QualifiersAndDefaultValue) {
    TypeDomain number(Type(Type::Number));
    number.setNumericQualifiers(NumericQualifiers(10, 2, true));
    EXPECT_EQ(number.numericQualifiers(), NumericQualifiers(10, 2, true));
    // Expansion must carry the qualifiers over along with the types.
    EXPECT_EQ(number.expandedPattern().numericQualifiers(), NumericQualifiers(10, 2, true));
    EXPECT_EQ(number.defaultValue(), Value(0));
    EXPECT_EQ(TypeDomain(Type(Type::String)).defaultValue(), Value(u""));
    EXPECT_EQ(TypeDomain(Type(Type::Date)).defaultValue(), Value(Date()));
    EXPECT_EQ(TypeDomain().defaultValue(), Value());
    EXPECT_EQ(TypeDomain(TypeDomainPattern(any_ref)).defaultValue(), Value());  // two reference types
}

TEST(TypeDescriptionValueTest, HoldsACopyOfThePattern) {
    TypeDomainPattern p(type_id_number);
    p.setNumericQualifiers(NumericQualifiers(5, 1, false));
    InterfacePtr<ITypeDomainPatternValue> v = create_type_domain_val(p);
    // The pattern is changed after the value was made, so the checks below would see a string type
    // if the value still referred to it.
    p.add(type_id_string);
    EXPECT_EQ(v->pattern().types(), std::vector<GUID>{type_id_number});
    EXPECT_EQ(v->pattern().numericQualifiers(), NumericQualifiers(5, 1, false));

    Value value(v);
    EXPECT_EQ(value.getObject<ITypeDomainPatternValue>().get(), v.get());
    // Two separate objects are equal when their patterns are equal. By now `p` also holds the
    // string type, so a value made from it differs.
    EXPECT_EQ(value, Value(create_type_domain_val(v->pattern())));
    EXPECT_FALSE(value == Value(create_type_domain_val(p)));
    // A number holds no object, so the typed request gives an empty pointer and no error.
    EXPECT_FALSE(Value(3).getObject<ITypeDomainPatternValue>());
}

}  // namespace

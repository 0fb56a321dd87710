// The test process of the restructuring tests: the module's classes, the fake table provider and
// a scripted participant class.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "fakes/fake_restructure.h"
#include "module/module_object.h"
#include "platform/core/scom_process.h"
#include "platform/core/type_domain_pattern.h"
#include "platform/core/type_ids.h"

namespace korvane::testing {

// The catalogue tables and a colour value the configurations of the restructuring tests hold.
inline constexpr core::GUID goods_id = core::make_guid("{22222222-0000-0000-0000-000000000001}");
inline constexpr core::GUID colours_id = core::make_guid("{22222222-0000-0000-0000-000000000002}");
inline constexpr core::GUID red = core::make_guid("{33333333-0000-0000-0000-000000000001}");

// The type domain NUMBER(digits, scale).
inline core::TypeDomainPattern number(uint32_t digits, uint32_t scale) {
    core::TypeDomainPattern p(core::type_id_number);
    p.setNumericQualifiers({digits, scale, false});
    return p;
}

// What the participants of the test process do; reset by each test.
struct ParticipantScript {
    int32_t count = 0;  // participants registered
    std::function<void(LiteralFormatter&)> writeDefinitions;
    std::function<void(IRestructureContext*)> afterCreate;
    std::function<void(IRestructureContext*, int32_t)> beforeCommit;
    std::vector<core::wstring> calls;

    static ParticipantScript& instance() {
        static ParticipantScript script;
        return script;
    }
};

class ScriptedParticipant : public core::Implements<IRestructureParticipant> {
public:
    void attach(IMDObject*, IMDObject*, IRestructureContext* context) override {
        context_ = context;
        ParticipantScript::instance().calls.push_back(u"attach");
    }
    void writeDefinitions(LiteralFormatter& formatter) override {
        auto& s = ParticipantScript::instance();
        s.calls.push_back(u"writeDefinitions");
        if (s.writeDefinitions) s.writeDefinitions(formatter);
    }
    void afterCreate() override {
        auto& s = ParticipantScript::instance();
        s.calls.push_back(u"afterCreate");
        if (s.afterCreate) s.afterCreate(context_);
    }
    void beforeCommit(int32_t argument) override {
        auto& s = ParticipantScript::instance();
        s.calls.push_back(u"beforeCommit");
        if (s.beforeCommit) s.beforeCommit(context_, argument);
    }

private:
    IRestructureContext* context_ = nullptr;  // the driver outlives its participants' calls
};

inline constexpr core::GUID clsid_scripted_participant = core::make_guid("{7A3C2E10-94B1-4F2D-8E6A-1B5C0D9F3E21}");

inline const core::CategoryMapEntry* participant_categories() {
    static const core::CategoryMapEntry map[] = {{core::category_implemented, &IRestructureParticipant::iid},
                                                 {0, nullptr}};
    return map;
}
inline const core::CategoryMapEntry* provider_categories() {
    static const core::CategoryMapEntry map[] = {{core::category_implemented, &ITableSourceProvider::iid},
                                                 {core::category_implemented, &IIndexedAttributeCollector::iid},
                                                 {0, nullptr}};
    return map;
}

// Sets up a process with the module's classes, the table provider and, when asked, the
// participant class; the catalogue and the script start empty.
class RestructureProcess : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = core::SCOM_Process::create();
        for (const core::SCOM_ClassRecord* r : module_object().records()) process_->registerClass(*r);
        static const core::SCOM_ClassRecord provider =
            core::make_class_record(FakeTableProvider::clsid, &core::create_instance<FakeTableProvider>, 1, nullptr,
                                    nullptr, &provider_categories);
        process_->registerClass(provider);
        core::set_current_process(process_.get());
        FakeTableCatalogue::instance() = {};
        ParticipantScript::instance() = {};
    }
    void TearDown() override {
        FakeTableCatalogue::instance() = {};
        ParticipantScript::instance() = {};
        process_->releaseServices();
        core::set_current_process(nullptr);
    }
    void registerParticipant() {
        static const core::SCOM_ClassRecord participant =
            core::make_class_record(clsid_scripted_participant, &core::create_instance<ScriptedParticipant>, 1, nullptr,
                                    nullptr, &participant_categories);
        process_->registerClass(participant);
    }

    core::InterfacePtr<core::SCOM_Process> process_;
};

}  // namespace korvane::testing

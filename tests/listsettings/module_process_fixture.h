// A process with the platform's and the module's classes registered and the host's message table installed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "interfaces/list_settings.h"
#include "module/module_object.h"
#include "platform/core/connection_point.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/messages.h"
#include "platform/core/parameter_exception.h"
#include "platform/core/scom_process.h"
#include "platform/host/message_table.h"
#include "platform/host/platform_classes.h"

namespace korvane_test {

class ModuleProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        process_ = core::SCOM_Process::create();
        core::set_current_process(process_.get());
        host::register_platform_classes(*process_);
        korvane::module_object().registerAll(process_.get());
        host::install_message_table();
    }
    void TearDown() override {
        core::register_message_table(nullptr);
        korvane::module_object().revokeAll(process_.get());
        core::set_current_process(nullptr);
    }
    core::InterfacePtr<core::SCOM_Process> process_;
};

// Runs script method `method` of `object` with the arguments (Undefined ones count as given);
// the result.
inline core::Value script_call(core::IContext& object, int32_t method, std::vector<core::Value> args) {
    std::vector<core::GenericValue> held(args.begin(), args.end());
    std::vector<core::GenericValue*> params;
    for (auto& a : held) params.push_back(&a);
    core::GenericValue result;
    EXPECT_TRUE(object.call(method, &result, params)) << method;
    return result;
}
inline core::Value script_call(core::IContext& object, const char16_t* method, std::vector<core::Value> args) {
    return script_call(object, object.findMethod(method), std::move(args));
}

// The parameter of the value mismatch that a script call raises; -2 for another error or none.
inline int value_mismatch_of(core::IContext& object, int32_t method, std::vector<core::Value> args) {
    try {
        script_call(object, method, std::move(args));
    } catch (const core::ParameterException& e) {
        return e.reason() == core::ParameterException::Reason::ValueMismatch ? e.parameter() : -2;
    }
    return -2;
}

// Connects `sink` to the connection point of `outgoing` of `source`.
inline void advise_sink(core::IUnknown* source, const core::GUID& outgoing, core::IUnknown* sink) {
    core::InterfacePtr<core::IConnectionPointContainer> container =
        core::query_interface<core::IConnectionPointContainer>(source);
    ASSERT_TRUE(container);
    core::InterfacePtr<core::IConnectionPoint> point;
    ASSERT_EQ(container->findConnectionPoint(outgoing, point.put()), core::S_OK);
    uint32_t cookie = 0;
    ASSERT_EQ(point->advise(sink, &cookie), core::S_OK);
}

// A listener that runs its action once, on the first change it hears of (for a filter's items, the
// first removal): a host that changes the list while it is being told of a change.
class ActOnceSink final
    : public core::Implements<korvane::IFilterItemsSink, korvane::IFilterChangeSink, korvane::IOrderSink> {
public:
    ActOnceSink() = default;
    void itemsChanged(const core::CompositeID&, int32_t removed) override {
        if (removed != 0) act();
    }
    void changed() override { act(); }
    void orderChanged() override { act(); }
    std::function<void()> action;

private:
    void act() {
        if (done_ || !action) return;
        done_ = true;
        action();
    }
    bool done_ = false;
};

// Connects an ActOnceSink running `action` to the connection point of `outgoing` of `source`.
inline core::InterfacePtr<core::IUnknown> act_once_on(core::IUnknown* source, const core::GUID& outgoing,
                                                      std::function<void()> action) {
    core::InterfacePtr<korvane::IOrderSink> sink = core::make_object<ActOnceSink, korvane::IOrderSink>();
    static_cast<ActOnceSink*>(sink.get())->action = std::move(action);
    core::InterfacePtr<core::IUnknown> unknown = sink.query<core::IUnknown>();
    advise_sink(source, outgoing, unknown.get());
    return unknown;
}

}  // namespace korvane_test

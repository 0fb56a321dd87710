// A process with the platform's and the module's classes registered and the host's message table installed.
#pragma once

#include <gtest/gtest.h>

#include "module/module_object.h"
#include "platform/core/messages.h"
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

}  // namespace korvane_test

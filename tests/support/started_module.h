// A test that starts a process and loads and starts the real module (mode 0) before each case,
// and stops, unloads and ends them after it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "fakes/marked_messages.h"
#include "platform/core/scom_process.h"
#include "platform/host/process_bootstrap.h"
#include "support/cheap_password_hashes.h"

namespace test_support {

class StartedModuleTest : public ::testing::Test {
protected:
    // `markedTexts`: the marked message table replaces the texts that starting a process installs,
    // for tests that assert message ids.
    explicit StartedModuleTest(bool markedTexts = true) : markedTexts_(markedTexts) {}
    // (Including this header installs the marked texts for the whole test program.)

    void SetUp() override {
        process_ = host::start_process();
        if (markedTexts_) core::register_message_table(&korvane::testing::marked_message);
        module_ = std::make_unique<host::ModuleLibrary>(host::default_module_path());
        module_->callMain(process_.get(), 0);
    }
    void TearDown() override {
        module_->callMain(process_.get(), 1);
        module_.reset();
        host::stop_process(*process_);
    }

    core::InterfacePtr<core::SCOM_Process> process_;
    std::unique_ptr<host::ModuleLibrary> module_;

private:
    bool markedTexts_;
};

}  // namespace test_support

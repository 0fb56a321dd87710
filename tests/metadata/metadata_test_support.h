// Support of the metadata tests: a process with the real module started (so the metadata service
// holds the registered classes), and small tree builders.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "fakes/fake_md_values.h"
#include "fakes/text_storages.h"
#include "infobase/infobase_test_support.h"
#include "interfaces/config_storage.h"
#include "interfaces/infobase.h"
#include "interfaces/infobase_service.h"
#include "interfaces/md_object.h"
#include "interfaces/md_service.h"
#include "platform/core/file.h"
#include "platform/core/generic_value.h"
#include "platform/core/icontext.h"
#include "platform/core/object.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "support/cheap_password_hashes.h"
#include "support/started_module.h"

namespace metadata_test {

using korvane::testing::in_storage;
using korvane::testing::out_storage;

// A started module: the metadata service with the configuration root, its main part and Language.
class MetadataTest : public test_support::StartedModuleTest {
protected:
    korvane::IMDService* service() {
        service_ = core::current_service<korvane::IMDService>();
        return service_.get();
    }
    // A new root (made new and attached).
    core::InterfacePtr<korvane::IConfiguration> newRoot() {
        auto root = process_->createObject<korvane::IConfiguration>(korvane::CLSID_ConfigurationObject);
        root->initNew();
        root->attach();
        return root;
    }
    // The saved text of a root holding a chain of `levels` (at least 1) subsystems, each under
    // the one before: the text of a root with a chain of two, the first one's opening repeated.
    core::wstring subsystemChainText(int32_t levels) {
        const auto first = [](korvane::IMDObject* parent) { return parent->child(korvane::CLSID_MDSubsystem, 0); };
        const auto saved = [](korvane::IMDObject* object) {
            auto storage = out_storage();
            core::query_interface<core::ISerializableObject>(object)->save(storage.get());
            return storage->text();
        };
        auto two = newRoot();
        korvane::IMDObject* top = korvane::md_object_of(two.get());
        for (korvane::IMDObject* parent = top; parent != nullptr && levels > 0;) {
            auto next = md_create_object(service(), korvane::CLSID_MDSubsystem);
            parent->addChild(next.get());
            parent = parent == top ? next.get() : nullptr;
        }
        const core::wstring rootText = saved(top);
        const core::wstring firstText = saved(first(top));
        const core::wstring secondText = saved(first(first(top)));
        const size_t inFirst = firstText.find(secondText);
        const size_t inRoot = rootText.find(firstText);
        EXPECT_NE(inFirst, core::wstring::npos);
        EXPECT_NE(inRoot, core::wstring::npos);
        if (levels < 1 || inFirst == core::wstring::npos || inRoot == core::wstring::npos) return {};
        const core::wstring opening = firstText.substr(0, inFirst);
        const core::wstring closing = firstText.substr(inFirst + secondText.size());
        core::wstring text = rootText.substr(0, inRoot);
        for (int32_t i = 1; i < levels; ++i) text += opening;
        text += secondText;
        for (int32_t i = 1; i < levels; ++i) text += closing;
        return text + rootText.substr(inRoot + firstText.size());
    }
    // A new Language added under the root; the root keeps it.
    korvane::IMDObject* addLanguage(korvane::IConfiguration* root) {
        auto language = md_create_object(service(), korvane::CLSID_MDLanguage);
        root->addChild(language.get());
        return language.get();
    }
    void TearDown() override {
        service_ = nullptr;
        StartedModuleTest::TearDown();
    }

private:
    core::InterfacePtr<korvane::IMDService> service_;
};

// A new object of the class, added under the parent (which keeps it) and then named (adding gives
// an object a name of its own).
inline korvane::IMDObject* add_named(korvane::IMDService* service, korvane::IMDObject* parent,
                                     const core::GUID& classId, const core::wstring& name) {
    auto object = md_create_object(service, classId);
    object->initNew();
    parent->addChild(object.get());
    object->setName(name);
    return object.get();
}

// Calls the script method of that name (either language) with the arguments; the result, undefined
// for a procedure. Fails the test when there is no such method or the call answers false.
inline core::Value call_method(core::IContext* context, const core::wstring& method,
                               std::vector<core::Value> args = {}) {
    const int32_t index = context->findMethod(method);
    EXPECT_GE(index, 0) << core::to_utf8(method);
    std::vector<core::GenericValue> values(args.begin(), args.end());
    std::vector<core::GenericValue*> params;
    for (core::GenericValue& value : values) params.push_back(&value);
    core::GenericValue result;
    EXPECT_TRUE(context->call(index, &result, params)) << core::to_utf8(method);
    return result;
}

// A file infobase in the folder, connected through the process's infobase service: mode 2 creates
// it (English locale), 0 opens it.
inline core::InterfacePtr<korvane::IInfoBase> connect_file_infobase(const std::string& folder, int32_t mode) {
    auto service = core::current_service<korvane::IInfoBaseService>();
    core::InterfacePtr<core::IUnknown> infoBase;
    infoBase = service->connect(infobase_test::file_string(folder, mode == 2 ? u"Locale=en_US" : u""), mode, u"");
    return core::query_interface<korvane::IInfoBase>(infoBase.get());
}

// Opens the configuration storage of an infobase with an open configuration for writing, lets
// `fill` add to its root, saves and commits, and opens the infobase's configuration again.
inline void save_configuration(korvane::IInfoBase* infoBase,
                               const std::function<void(korvane::IConfiguration&)>& fill) {
    auto writer = core::current_process()->createObject<korvane::IConfigStorage>(korvane::CLSID_ConfigStorage);
    ASSERT_TRUE(writer);
    writer->open(infoBase->configStorage()->configUrl(), 2, 0, infoBase->configStorage()->saveUrl());
    auto root = core::query_interface<korvane::IConfiguration>(writer->metadata().get());
    ASSERT_TRUE(root);
    fill(*root);
    writer->saveAll(true);
    writer->commitNew();
    writer = nullptr;
    infoBase->closeConfiguration();
    infoBase->openConfiguration();
}

// A started module, and roots whose content store records what it is asked.
class ValuesTest : public MetadataTest {
protected:
    void SetUp() override {
        MetadataTest::SetUp();
        store_ =
            core::InterfacePtr<korvane::testing::RecordingContentStore>(new korvane::testing::RecordingContentStore());
    }
    void TearDown() override {
        store_ = nullptr;
        MetadataTest::TearDown();
    }
    // A new root whose content store is `store()`.
    core::InterfacePtr<korvane::IConfiguration> storedRoot() {
        auto root = newRoot();
        root->setContentStorage(store_.get());
        return root;
    }
    // A new object of the class added under the parent; the parent keeps it.
    korvane::IMDObject* add(korvane::IMDObject* parent, const core::GUID& classId) {
        auto object = md_create_object(service(), classId);
        parent->addChild(object.get());
        return object.get();
    }
    korvane::testing::RecordingContentStore& store() { return *store_; }

private:
    core::InterfacePtr<korvane::testing::RecordingContentStore> store_;
};

}  // namespace metadata_test

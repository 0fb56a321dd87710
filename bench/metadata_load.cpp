// Loading a saved configuration: a root with 10,000 languages, and one with 10,000 top-level objects
// (common modules, roles and subsystems nested three deep), are each saved as one inline block; the
// program then loads and attaches each again and again, and reads the same text with the core's
// list reader alone (every item parsed, nothing built). It prints the objects per second and the
// ratio of the two times (ours / reader alone) for each.
#include <chrono>
#include <cstdio>
#include <string>

#include "interfaces/md_object.h"
#include "interfaces/md_service.h"
#include "platform/core/file.h"
#include "platform/core/list_in_stream.h"
#include "platform/core/persistence_storage.h"
#include "platform/core/scom_process.h"
#include "platform/core/serializable_object.h"
#include "platform/core/uuid.h"
#include "platform/host/process_bootstrap.h"

namespace {

constexpr int object_count = 10000;
constexpr int rounds = 5;

class TextOutStorage final : public core::Implements<core::IOutPersistenceStorage> {
public:
    core::ListOutStream& stream() override { return out_; }
    core::InterfacePtr<core::IFile> newBinaryObject() override { return core::create_memory_file(); }
    const core::wstring& text() const { return out_.text(); }

private:
    core::ListOutStream out_;
};

class TextInStorage final : public core::Implements<core::IInPersistenceStorage> {
public:
    explicit TextInStorage(core::wstring text) : in_(std::move(text)) {}
    core::ListInStream& stream() override { return in_; }
    core::InterfacePtr<core::IFile> nextBinaryObject() override { return nullptr; }

private:
    core::ListInStream in_;
};

// The saved text of a root with `object_count` languages (named and coded without the default
// rules, which compare each new name with every sibling).
core::wstring saved_configuration(core::SCOM_Process& process) {
    using namespace korvane;
    auto root = process.createObject<IConfiguration>(CLSID_ConfigurationObject);
    root->initNew();
    auto service = core::current_service<IMDService>();
    for (int i = 0; i < object_count; ++i) {
        auto language = md_create_object(service, CLSID_MDLanguage);
        language->setId(core::create_UUID());
        language->setName(u"Language" + core::ascii_to_wide(std::to_string(i)));
        language->setSynonym("en", u"Language number " + core::ascii_to_wide(std::to_string(i)));
        core::query_interface<ILanguageObject>(language.get())
            ->setLanguageCode(u"l" + core::ascii_to_wide(std::to_string(i)));
        root->insertChild(-1, language.get());
    }
    core::InterfacePtr<TextOutStorage> out(new TextOutStorage());
    core::query_interface<core::ISerializableObject>(root.get())->save(out.get());
    return out->text();
}

korvane::IMDObject* named(korvane::IMDObject* object, const char* kind, int i) {
    object->setId(core::create_UUID());
    object->setName(core::ascii_to_wide(kind) + core::ascii_to_wide(std::to_string(i)));
    object->setSynonym("en", core::ascii_to_wide(kind) + u" number " + core::ascii_to_wide(std::to_string(i)));
    return object;
}

// The saved text of a root with 3,000 common modules, 3,001 roles and 1,333 subsystems, each with
// one nested subsystem holding one more: 10,000 objects.
core::wstring saved_top_level_configuration(core::SCOM_Process& process) {
    using namespace korvane;
    auto root = process.createObject<IConfiguration>(CLSID_ConfigurationObject);
    root->initNew();
    auto service = core::current_service<IMDService>();
    for (int i = 0; i < 3000; ++i) {
        auto module = md_create_object(service, CLSID_MDCommonModule);
        root->insertChild(-1, named(module.get(), "Module", i));
    }
    for (int i = 0; i < 3001; ++i) {
        auto role = md_create_object(service, CLSID_MDRole);
        root->insertChild(-1, named(role.get(), "Role", i));
    }
    for (int i = 0; i < 1333; ++i) {
        auto top = md_create_object(service, CLSID_MDSubsystem);
        auto middle = md_create_object(service, CLSID_MDSubsystem);
        auto bottom = md_create_object(service, CLSID_MDSubsystem);
        middle->insertChild(-1, named(bottom.get(), "Bottom", i));
        top->insertChild(-1, named(middle.get(), "Middle", i));
        root->insertChild(-1, named(top.get(), "Subsystem", i));
    }
    core::InterfacePtr<TextOutStorage> out(new TextOutStorage());
    core::query_interface<core::ISerializableObject>(root.get())->save(out.get());
    return out->text();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Timing {
    double ours = 0;
    double reader = 0;
};

// Loads and attaches the text into new roots, `rounds` times, beside the reader alone; `loaded`
// tells whether a root holds what was saved.
template <class Check>
Timing time_loads(core::SCOM_Process& process, const core::wstring& text, Check loaded) {
    Timing timing;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        auto root = process.createObject<korvane::IConfiguration>(korvane::CLSID_ConfigurationObject);
        core::InterfacePtr<TextInStorage> in(new TextInStorage(text));
        core::query_interface<core::ISerializableObject>(root.get())->load(in.get());
        root->attach();
        timing.ours += seconds_since(start);
        if (!loaded(root.get())) std::fprintf(stderr, "lost objects\n");

        start = std::chrono::steady_clock::now();
        core::ListInStream plain(text);
        plain.skipItem();
        timing.reader += seconds_since(start);
    }
    return timing;
}

void print(const char* name, const Timing& timing) {
    std::printf("%s\n", name);
    std::printf("  load and attach: %.0f objects/s\n", object_count * rounds / timing.ours);
    std::printf("  reader alone:    %.0f objects/s\n", object_count * rounds / timing.reader);
    std::printf("  ratio ours / reader alone: %.2f (target <= 4)\n", timing.ours / timing.reader);
}

}  // namespace

int main() {
    using namespace korvane;
    auto process = host::start_process();
    Timing languages;
    Timing topLevel;
    {
        host::ModuleLibrary module(KORVANE_MODULE_PATH);
        module.callMain(process.get(), 0);
        languages = time_loads(*process, saved_configuration(*process),
                               [](IConfiguration* root) { return root->childCount(CLSID_MDLanguage) == object_count; });
        topLevel = time_loads(*process, saved_top_level_configuration(*process), [](IConfiguration* root) {
            core::InterfacePtr<IMDObject> top(root->child(CLSID_MDSubsystem, 0));
            IMDObject* middle = top ? top->child(CLSID_MDSubsystem, 0) : nullptr;
            return root->childCount(CLSID_MDCommonModule) == 3000 && root->childCount(CLSID_MDRole) == 3001 &&
                   root->childCount(CLSID_MDSubsystem) == 1333 && middle && middle->childCount(CLSID_MDSubsystem) == 1;
        });
        module.callMain(process.get(), 1);
    }
    host::stop_process(*process);
    print("10,000 languages", languages);
    print("10,000 common modules, roles and nested subsystems", topLevel);
    return 0;
}

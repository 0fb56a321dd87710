// Loading a saved configuration: a root with 10,000 languages is saved as one inline block; the
// program then loads and attaches it again and again, and reads the same text with the core's list
// reader alone (every item parsed, nothing built). It prints the objects per second and the ratio
// of the two times (ours / reader alone).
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
        auto language = service->createObject(CLSID_MDLanguage);
        language->setId(core::create_UUID());
        language->setName(u"Language" + core::ascii_to_wide(std::to_string(i)));
        language->setSynonym("en", u"Language number " + core::ascii_to_wide(std::to_string(i)));
        core::query_interface<ILanguageObject>(language.get())->setLanguageCode(u"l" + core::ascii_to_wide(std::to_string(i)));
        root->insertChild(-1, language.get());
    }
    core::InterfacePtr<TextOutStorage> out(new TextOutStorage());
    core::query_interface<core::ISerializableObject>(root.get())->save(out.get());
    return out->text();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    auto process = host::start_process();
    double ours = 0;
    double reader = 0;
    {
        host::ModuleLibrary module(KORVANE_MODULE_PATH);
        module.callMain(process.get(), 0);
        const core::wstring text = saved_configuration(*process);
        for (int round = 0; round < rounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            auto root = process->createObject<korvane::IConfiguration>(korvane::CLSID_ConfigurationObject);
            core::InterfacePtr<TextInStorage> in(new TextInStorage(text));
            core::query_interface<core::ISerializableObject>(root.get())->load(in.get());
            root->attach();
            ours += seconds_since(start);
            if (root->childCount(korvane::CLSID_MDLanguage) != object_count) std::fprintf(stderr, "lost objects\n");

            start = std::chrono::steady_clock::now();
            core::ListInStream plain(text);
            plain.skipItem();
            reader += seconds_since(start);
        }
        module.callMain(process.get(), 1);
    }
    host::stop_process(*process);
    std::printf("load and attach: %.0f objects/s\n", object_count * rounds / ours);
    std::printf("reader alone:    %.0f objects/s\n", object_count * rounds / reader);
    std::printf("ratio ours / reader alone: %.2f (target <= 4)\n", ours / reader);
    return 0;
}

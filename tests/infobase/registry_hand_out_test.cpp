// What the open-files registries hand out (a shared file found open, a storage found by name) stays
// whole for its taker when another thread's last close or release comes right after the registry
// let go of its lock: the taking thread is held at the step "registry.handed-out" until the other
// thread has ended, then uses what it was handed (the sanitizer build sees any use after free).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <string>
#include <thread>

#include "infobase/url_file_storage.h"
#include "infobase/url_file_storage_aliases.h"
#include "interfaces/alias_file_storage.h"
#include "interfaces/engine_file_storage.h"
#include "interfaces/url_file_storage.h"
#include "module/module_instance.h"
#include "platform/core/step_points.h"
#include "platform/core/text.h"
#include "storage_test_data_file.h"
#include "support/watched_threads.h"

using namespace korvane;

namespace {

// An alias for the step name the registries themselves announce, so the strcmp in the observer
// follows any renaming of it.
constexpr const char* hand_out_step = registry_handed_out_step;
constexpr int32_t hand_out_mode =
    storage_mode_read | storage_mode_write | storage_mode_share_read | storage_mode_share_write;

// The one thread held at the step, once, until the other thread's close has ended.
struct StepHold {
    // Starts as the id of no thread, so the observer holds nobody until the taker has stored its
    // own id here.
    std::atomic<std::thread::id> thread{};
    std::atomic<bool> reached{false};
    // Each latch serves once and in one direction: the taker opens atStep for the closer, the
    // closer opens closed for the taker. A latch must not be counted below zero, so every path
    // counts each of them down exactly once.
    std::latch atStep{1}, closed{1};

    // True the first time; the thread that comes second is not held.
    bool reach() { return !reached.exchange(true); }
};

// The observer is a plain function without a context argument, so the current hold reaches it
// through this global. Only one case can run at a time.
std::atomic<StepHold*> step_hold{nullptr};

// Returns at once unless a hold is set, the step is the hand-out step and the caller is the taker.
// The thread check matters when the closer passes the same step: held there, it would wait for a
// latch that only it can open.
void hold_at_hand_out(const char* step) {
    StepHold* hold = step_hold.load();
    if (hold == nullptr || std::strcmp(step, hand_out_step) != 0 || hold->thread.load() != std::this_thread::get_id())
        return;
    // The taker may pass the step again later, for example inside a nested lookup. It then goes
    // straight on, which also keeps atStep from being counted down twice.
    if (!hold->reach()) return;
    hold->atStep.count_down();
    hold->closed.wait();
}

// Switches the observer on for one scope. The hold is published before the observer is set and
// withdrawn after it is cleared, and it must outlive this object because only its address is kept.
class ObserverSet {
public:
    explicit ObserverSet(StepHold& hold) {
        step_hold = &hold;
        core::set_step_observer(&hold_at_hand_out);
    }
    ~ObserverSet() {
        core::set_step_observer(nullptr);
        step_hold = nullptr;
    }
};

// Runs `handOut` on a thread of its own, held right after the registry let go of its lock while
// another thread runs `lastClose`; then what `use` makes of the object handed out ("null": none).
template <class T>
std::string used_after_last_close(const std::function<core::InterfacePtr<T>()>& handOut,
                                  const std::function<void()>& lastClose, const std::function<std::string(T&)>& use) {
    // Declared outside the observer's block, so it is destroyed only after the observer is gone.
    StepHold hold;
    std::string answer = "not run";
    bool held = false;
    {
        const ObserverSet observer(hold);
        test_support::run_on_threads({[&] {
                                          // Must come before handOut(), or the observer would not
                                          // recognise this thread and the step would pass without
                                          // a hold.
                                          hold.thread = std::this_thread::get_id();
                                          core::InterfacePtr<T> handed;
                                          try {
                                              handed = handOut();
                                          } catch (...) {
                                              // If the hand-out threw before the step, the closer
                                              // is still waiting and has to be let go. If it threw
                                              // after the step, reach() returns false and atStep,
                                              // already at zero, is left alone.
                                              if (hold.reach()) hold.atStep.count_down();
                                              throw;
                                          }
                                          // Not held at the step: the other thread is let go all the same, and the case
                                          // fails.
                                          held = !hold.reach();
                                          if (!held) hold.atStep.count_down();
                                          // After a hold this returns at once, since closed was
                                          // already awaited inside the step. Without one it makes
                                          // the thread wait here, so the object is still used only
                                          // after the last close.
                                          hold.closed.wait();
                                          answer = handed ? use(*handed) : "null";
                                      },
                                      [&] {
                                          hold.atStep.wait();
                                          try {
                                              lastClose();
                                          } catch (...) {
                                              // A failed close must also open the latch, otherwise
                                              // the taker would wait for it until the time limit.
                                              hold.closed.count_down();
                                              throw;
                                          }
                                          hold.closed.count_down();
                                      }},
                                     std::chrono::seconds(120));
    }
    // Without the hold the close did not fall right behind the registry's unlock, so a matching
    // answer alone would prove nothing.
    EXPECT_TRUE(held) << "the hand-out passed no step " << hand_out_step;
    return answer;
}

// Works for both shared file interfaces, as it needs only size() and readAt(). The text is cut to
// the count that readAt() returns, so a short read shows as missing text and not as trailing zero
// characters.
template <class File>
std::string hand_out_text(File& file) {
    std::string text(static_cast<size_t>(file.size()), '\0');
    text.resize(file.readAt(0, text.data(), static_cast<uint32_t>(text.size())));
    return text;
}

std::string hand_out_disk_text(const std::filesystem::path& path) {
    // A missing file gives a different answer from an empty one.
    if (!std::filesystem::exists(path)) return "<none>";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each run folds what it saw into one string: the object's own answer, the stored bytes and
// whether the registry still knows it. A mismatch then shows all of them together.
struct HandOutCase {
    const char* name;
    std::function<std::string()> run;
    const char* expected;
};

const HandOutCase hand_out_cases[] = {
    {"a data-file storage's shared file found open, then closed for the last time",
     [] {
         infobase_test::DataFile data;
         const auto registry = url_file_storage();
         IEngineConnection& engine = *data.adapter();
         {
             // Only the local pointer ends with this block. The file stays open in the registry
             // until the matching close(), so findOpen() below can still find it.
             const auto opened = registry->open(u"kept.txt", true, hand_out_mode, engine, u"Params");
             opened->writeAt(0, "kept bytes", 10);
         }
         // There is one open and one close: the file that findOpen() hands out needs no close of
         // its own.
         const std::string used = used_after_last_close<ISharedEngineFile>(
             [&] { return registry->findOpen(u"kept.txt", u"Params", engine); },
             [&] { registry->close(u"kept.txt", u"Params", hand_out_mode, engine); },
             [](ISharedEngineFile& file) { return core::to_utf8(file.path()) + " " + hand_out_text(file); });
         return used + ", stored " + data.stored(u"Params", u"kept.txt") +
                (registry->findOpen(u"kept.txt", u"Params", engine) ? ", open" : ", forgotten");
     },
     "kept.txt kept bytes, stored kept bytes, forgotten"},
    {"an alias storages' shared file found open, then closed for the last time",
     [] {
         infobase_test::TempDir dir;
         // The file starts empty, so the bytes found on disk at the end can only have come through
         // the shared file.
         std::ofstream(dir.path() / "kept.txt", std::ios::binary) << "";
         const auto registry = url_file_storage_aliases();
         const core::URL real = core::URL::fromNativePath(dir.file("kept.txt"));
         {
             // The registry finds the file by its real URL, while path() gives back the name
             // passed as the last argument.
             const auto opened = registry->open(real, hand_out_mode, u"kept.txt");
             opened->writeAt(0, "kept bytes", 10);
         }
         const std::string used = used_after_last_close<ISharedAliasFile>(
             [&] { return registry->findOpen(real); }, [&] { registry->close(real, hand_out_mode); },
             [](ISharedAliasFile& file) { return core::to_utf8(file.path()) + " " + hand_out_text(file); });
         return used + ", on disk " + hand_out_disk_text(dir.path() / "kept.txt") +
                (registry->findOpen(real) ? ", open" : ", forgotten");
     },
     "kept.txt kept bytes, on disk kept bytes, forgotten"},
    {"an engine storage found by name, then released by its other holder",
     [] {
         infobase_test::DataFile data;
         // Not const, because the closing thread drops this reference. The pointer handed to the
         // taker is then the one left in the test.
         auto storage = create_module_instance<IEngineFileStorageInit>(CLSID_EngineFileStorage);
         storage->init(u"Lodrix", u"HandedOut", u"HandedOut", data.adapter());
         const auto registry = url_file_storage();
         const std::string used = used_after_last_close<IMountedStorage>(
             [&] { return registry->storageByName(u"handedout"); }, [&] { storage = nullptr; },
             [](IMountedStorage& found) { return core::to_utf8(found.key()); });
         // The taker's pointer was local to its thread function, so both references of the test
         // are gone when the name is looked up again.
         return used + (registry->storageByName(u"HandedOut") ? ", listed" : ", gone");
     },
     "Lodrix/HandedOut/HandedOut, gone"},
    {"an alias storage found by name, then released by its other holder",
     [] {
         infobase_test::TempDir dir;
         auto storage = create_module_instance<IAliasFileStorageInit>(CLSID_AliasFileStorage);
         // The three names form the key in this order, and the lookup goes by the third one alone.
         storage->init(u"Alias", u"H1", u"HandedOutAlias", dir.url());
         const auto registry = url_file_storage_aliases();
         const std::string used = used_after_last_close<IMountedStorage>(
             [&] { return registry->storageByName(u"handedoutalias"); }, [&] { storage = nullptr; },
             [](IMountedStorage& found) { return core::to_utf8(found.key()); });
         return used + (registry->storageByName(u"HandedOutAlias") ? ", listed" : ", gone");
     },
     "Alias/H1/HandedOutAlias, gone"},
};

TEST(RegistryHandOuts, OutliveAnotherThreadsLastCloseRightAfterTheRegistryLetsGo) {
    for (const HandOutCase& c : hand_out_cases) {
        SCOPED_TRACE(c.name);
        // A wrong answer does not stop the loop, so the remaining cases still run.
        EXPECT_EQ(c.run(), c.expected);
    }
}

}  // namespace

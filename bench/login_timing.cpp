// A log-in that names nobody against one that names a user with a wrong password: both must cost
// one password hash check, so that the delay of the answer does not tell which names exist.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/password_hash.h"
#include "users/user_login.h"

namespace {

std::vector<korvane::InfoBaseUser> users() {
    korvane::InfoBaseUser bob;
    bob.id = core::make_guid("{5B0E53A2-7F3C-4C0B-9A61-2E8D4C6F1B08}");
    bob.name = u"bob";
    // Hashed as every save hashes (the interactive cost).
    bob.password = core::ascii_to_wide(core::hash_password(u"SECRET"));
    bob.passwordForm = korvane::InfoBaseUser::password_argon2id;
    return {bob};
}

void BM_LogInWrongPassword(benchmark::State& state) {
    const auto list = users();
    for (auto _ : state) benchmark::DoNotOptimize(korvane::find_login_user(list, u"bob", u"guess", {}));
}
BENCHMARK(BM_LogInWrongPassword)->Unit(benchmark::kMillisecond);

void BM_LogInUnknownName(benchmark::State& state) {
    const auto list = users();
    for (auto _ : state) benchmark::DoNotOptimize(korvane::find_login_user(list, u"alice", u"guess", {}));
}
BENCHMARK(BM_LogInUnknownName)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

#!/usr/bin/env bash
# The injection and kill sweeps whole: every change a child is killed at, every call made to fail,
# every byte of the stored rights damaged, every write of the journal full. CI runs them at a
# stride (tests/support/test_shard.h). Needs strace and a built build/ci (or the build folder given).
set -euo pipefail
build="${1:-build/ci}"
sweeps='AFullDiskOrAnIoErrorInAFailedBatch|CrashSafetyTest|InfoBaseCrashTest|EventLogIoErrors'
sweeps+='|OneFileConfigurationKilledAtRandom|StoredConfigurationDamageTest|IbtoolFaultMessagesTest'
KORVANE_WHOLE_SWEEPS=1 KORVANE_TAKEN_BACK_STRIDE=1 KORVANE_RIGHTS_SWEEP=full \
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 0 -R "$sweeps"

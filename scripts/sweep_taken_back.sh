#!/usr/bin/env bash
# The whole sweep of the test ABatchTakenBackFromItsSchemaStatementSaysWhatStays: a full disk at
# every write of the journal (CI runs every eighth). Needs strace and a built build/ci (or the
# build folder given).
set -euo pipefail
build="${1:-build/ci}"
KORVANE_TAKEN_BACK_STRIDE=1 "$build/bin/test_host" \
    --gtest_filter='IbtoolFaultMessagesTest.ABatchTakenBackFromItsSchemaStatementSaysWhatStays'

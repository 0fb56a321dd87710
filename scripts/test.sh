#!/usr/bin/env bash
# Builds once with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# The benchmarks build in Release and are not part of CI (bench/README.md). Line tables only
# (-g1): the sanitizers' reports name files and lines; the build is smaller and faster.
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_WERROR=ON -DKORVANE_FUZZ=ON \
      -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
cmake --build build/ci
# The longest tests start first: a fresh build directory takes the recorded times of an earlier run
# (ctest keeps its own once it has run).
costs=build/ci/Testing/Temporary/CTestCostData.txt
if [ ! -f "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  cp tests/test_costs.txt "$costs"
fi
jobs=$(nproc)
ctest --test-dir build/ci --output-on-failure -j "$jobs" --timeout 600

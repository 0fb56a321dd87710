#!/usr/bin/env bash
# Builds the system (release) and runs the main job: the bootstrap program, then ibtool on a demo
# infobase in a temporary directory (scripts/demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF
cmake --build build/release
./build/release/bin/k5boot
bash scripts/demo.sh build/release/bin

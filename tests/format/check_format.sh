#!/usr/bin/env bash
# Checks that every C and C++ source file of the repository is laid out as .clang-format says.
# Usage: check_format.sh SOURCE_DIR. Prints each file that differs with the command that lays it out.
set -euo pipefail
root=${1:?source folder}
cd "$root"
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed (scripts/deps.sh installs it)" >&2
  exit 1
fi
files=$(git ls-files -- '*.cpp' '*.h' '*.c' 2>/dev/null || find src tests bench fuzz -name '*.cpp' -o -name '*.h' -o -name '*.c')
bad=$(printf '%s\n' $files | xargs -P "$(nproc)" -n 40 clang-format --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "These files are not laid out as .clang-format says; lay them out with: clang-format -i FILE"
  echo "$bad"
  exit 1
fi
echo "every source file is laid out as .clang-format says"

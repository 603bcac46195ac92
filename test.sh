#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the optimised
# build, then the AddressSanitizer/UBSan build. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps
jobs=$(nproc 2>/dev/null || echo 2)
for preset in default asan; do
  echo "==> ${preset}: configure, build, test"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

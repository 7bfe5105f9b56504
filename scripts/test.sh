#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tests run on a build where a warning fails the build.
QUARVIK_WERROR=ON bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build --output-on-failure -j "$jobs" -LE '^(qgis|postgis)'
bash scripts/test-qgis.sh
QUARVIK_BUILT=1 bash scripts/test-postgis.sh
# The same suite built with clang, warnings as errors.
bash scripts/test-clang.sh build-clang
# The Windows part: the library and its suites cross-built and run under Wine.
bash scripts/test-windows.sh build-win
# The same suite once more on a build with address and undefined-behaviour
# sanitizers.
bash scripts/test-sanitizers.sh
# Every fuzz target at once for a minute (clang, libFuzzer, sanitizers on).
bash scripts/fuzz.sh 60

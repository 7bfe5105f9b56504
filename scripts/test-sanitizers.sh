#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer
# (g++, its own folder build-sanitizers) and runs the whole native test suite
# on that build: every test program, and every program the tests start,
# instrumented. Any memory error, leak or undefined behaviour fails the run.
# (The QGIS host's suites run in scripts/test-qgis.sh, the Windows build's
# under Wine in scripts/test-windows.sh; neither is instrumented here.)
set -euo pipefail
cd "$(dirname "$0")/.."

# The compiler's sanitizer run-times come with g++ (libasan, libubsan).
packages=(g++ cmake)
. scripts/packages.sh
install_packages "${packages[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
# The preset sanitizers (CMakePresets.json) has the flags.
cmake --preset sanitizers >/dev/null
cmake --build build-sanitizers -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-sanitizers --output-on-failure -j "$jobs"

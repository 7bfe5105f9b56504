#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The suite built a second time with clang, every warning an error
# (-Wall -Wextra -Wpedantic), and run: the tree stays free of what only one
# of the two compilers finds. Installs clang when missing (as root).
#
#   bash scripts/test-clang.sh [BUILD_DIR]   (default: build-clang)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-clang}

packages=(clang)
. scripts/packages.sh
install_packages "${packages[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset clang -B "$build" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE '^qgis'

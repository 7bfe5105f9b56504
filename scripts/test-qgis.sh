#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The QGIS host and plug-in: installs QGIS 3.22 (libqgis-dev, qgis, xvfb)
# when missing (as root, through apt-get, without recommends), builds
# ./build with QUARVIK_QGIS=ON and runs the QGIS tests: offscreen (CTest
# label qgis) and the real qgis under Xvfb (label qgis-app).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(libqgis-dev qgis xvfb python3)
. scripts/packages.sh
install_packages "${packages[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset qgis >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" -L '^qgis'

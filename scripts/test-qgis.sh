#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The QGIS host and plug-in: installs QGIS 3.22 (libqgis-dev, qgis, xvfb)
# when missing (as root, through apt-get, without recommends), builds
# ./build with QUARVIK_QGIS=ON and runs the QGIS tests: offscreen (CTest
# label qgis) and the real qgis under Xvfb (label qgis-app).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(libqgis-dev qgis xvfb xauth python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
    || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them as root: apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVIK_QGIS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" -L '^qgis'

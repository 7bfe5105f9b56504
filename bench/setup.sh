#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the whole-process benchmarks (bench/compare.sh) need beyond
# the build's own packages: hyperfine, GNU time and ogr2ogr. As root through
# apt-get; as another user it names the packages and stops. The test run
# does not need them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null

packages=(hyperfine time gdal-bin)
. scripts/packages.sh
install_packages "${packages[@]}"

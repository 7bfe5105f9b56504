#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what a fresh Debian machine lacks (as root, through apt-get; as
# another user it names the packages and stops) and builds the project into
# ./build. `setup.sh PRESET TARGET...` builds only those targets with that
# preset of CMakePresets.json instead (the demo: `setup.sh demo quarvik2005`
# into ./build-demo).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libgdal-dev libicu-dev nlohmann-json3-dev libsimdjson-dev libcli11-dev libxml2-dev
          libsqlite3-dev imagemagick)
. scripts/packages.sh
install_packages "${packages[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
# QUARVIK_WERROR=ON in the environment makes every warning an error (the test
# script and CI build that way): the preset werror, else default
# (CMakePresets.json).
preset=default
[ "${QUARVIK_WERROR:-OFF}" = ON ] && preset=werror
targets=()
if [ $# -gt 0 ]; then
  preset=$1
  shift
  for target in "$@"; do targets+=(--target "$target"); done
fi
# The folder the preset builds into (its binaryDir).
build_dir=build
[ "$preset" = demo ] && build_dir=build-demo
cmake --preset "$preset" >/dev/null
cmake --build "$build_dir" -j "$jobs" "${targets[@]}"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tests of layers from a spatial database (CTest label "postgis"): installs
# PostgreSQL 15 with PostGIS 3 and GDAL's tools when missing, builds, and runs
# them; each test starts its own server in a temporary folder on a Unix
# socket and stops it afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/postgis.sh install
[ -n "${QUARVIK_BUILT:-}" ] || bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build --output-on-failure -j "$jobs" -L postgis

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up and builds what the demo needs (scripts/setup.sh with the preset
# demo: the program, its library and the sample receiver, into ./build-demo,
# so the test build in ./build is never touched), then runs the demo:
# `quarvik2005 demo` in a fresh sandbox. Arguments go to quarvik2005 before
# the command, e.g. `bash scripts/demo.sh --json` or `--locale da_DK`.
set -euo pipefail
cd "$(dirname "$0")/.."
# The build's output goes to standard error: standard output is the demo's
# (with --json one JSON object a line).
bash scripts/setup.sh demo quarvik2005 >&2
program=build-demo/apps/quarvik2005/quarvik2005
if [ ! -x "$program" ]; then
  echo "The build did not produce $program." >&2
  exit 1
fi
exec "$program" "$@" demo

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets (clang, QUARVIK_FUZZ=ON, its own folder
# build-fuzz) and runs every target at once for SECONDS seconds each
# (default 60) on its seed corpus from fuzz/corpus/. A crash, a sanitizer
# report, a broken property or an input slower than 25 s fails the run; the
# input is kept in build-fuzz/artifacts/. Prints each target's executions and
# coverage (libFuzzer's edge count) and writes them to
# build-fuzz/fuzz-summary.txt.
#   usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

packages=(clang libfuzzer-14-dev cmake make pkg-config libgdal-dev libicu-dev
          nlohmann-json3-dev libsimdjson-dev libcli11-dev libxml2-dev libsqlite3-dev
          libpq-dev)
. scripts/packages.sh
install_packages "${packages[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset fuzz >/dev/null
cmake --build build-fuzz -j "$jobs" --target quarvik_fuzzers >/dev/null

targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(numeric_text profile_file registry_store map_document map_source
           parameter_file hotlink section_geometry document_round_trip)
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
out=build-fuzz/run
rm -rf "$out"
mkdir -p "$out" build-fuzz/artifacts
pids=()
for t in "${targets[@]}"; do
  # The corpus grows in build-fuzz/corpus/; the committed seeds stay as
  # they are.
  mkdir -p "build-fuzz/corpus/$t"
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
  "build-fuzz/fuzz/${t}_fuzzer" -max_total_time="$seconds" -timeout=25 \
    -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$t-" \
    "build-fuzz/corpus/$t" "${seeds[@]}" >"$out/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
summary=build-fuzz/fuzz-summary.txt
printf '%-22s %12s %8s %8s  %s\n' target executions cov ft outcome | tee "$summary"
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  log="$out/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  ft=$( (grep -o 'ft: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  outcome=ok
  if ((status != 0)); then
    outcome="FAILED (exit $status), see $log"
    failed=1
  fi
  printf '%-22s %12s %8s %8s  %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" \
    "$outcome" | tee -a "$summary"
done
if ((failed)); then
  for t in "${targets[@]}"; do
    grep -E 'PROPERTY FAILED|ERROR: |SUMMARY: |Test unit written' \
      "$out/$t.log" >&2 || true
  done
  exit 1
fi

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A map of many layers: whole-process times of the hotlink and of `layers`
# on a map of N feature layers (default 10,000) whose parameter files lie in
# one folder under names in another letter case than the layers' (each
# "LAYER00001.LQP" for the layer "Layer00001"), measured with hyperfine.
#
#   bench/large_map.sh [--layers N] [--runs N] [--work DIR] [--program PATH]
#
# Every layer but the last shows a point away from the press; the last one's
# boring lies under it, so the hotlink searches every layer, looking up each
# parameter file, and hands off the last. Prints: command, median seconds,
# slowest run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
layers=10000
runs=3
work="${TMPDIR:-/tmp}/quarvik-large-map"
program="$root/build/apps/quarvik2005/quarvik2005"
while (($#)); do
  case "$1" in
    --layers) layers=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
command -v hyperfine >/dev/null || { echo "needs hyperfine (bench/setup.sh)" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/root/Work" "$work/root/bin" "$work/data"
printf '#!/bin/sh\nexit 0\n' > "$work/root/bin/Tondrake.Exe"
chmod +x "$work/root/bin/Tondrake.Exe"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"Path"="%s"\r\n' \
  "$work/root" > "$work/store.reg"
point() {  # point X Y: a data set of one boring
  printf '{"type": "FeatureCollection", "features": [{"type": "Feature", "id": 1, "properties": {"com": "C1", "job": "J1"}, "geometry": {"type": "Point", "coordinates": [%s, %s]}}]}\n' "$1" "$2"
}
point 900 900 > "$work/data/away.geojson"
point 100 100 > "$work/data/borings.geojson"
awk -v n="$layers" -v data="$work/data" 'BEGIN {
  printf "{\"device\": {\"width\": 1000, \"height\": 1000}, \"maps\": [{\"name\": \"Layers\", \"extent\": [0, 0, 1000, 1000], \"layers\": [" > "/dev/stdout";
  for (i = 1; i <= n; i++) {
    name = sprintf("Layer%05d", i);
    source = (i == n) ? "data/borings.geojson" : "data/away.geojson";
    printf "%s{\"name\": \"%s\", \"source\": \"%s\"}", (i > 1 ? ", " : ""), name, source;
    file = data "/" toupper(name) ".LQP";
    printf "SQLDetail=\"com=&com and job=&job\"\r\nDB=\"BoreDB\"\r\nFormPage=\"1\"\r\nFormRelation=\"0\"\r\n" > file;
    close(file);
  }
  print "]}]}";
}' > "$work/map.json"

# Each command checked once before it is timed.
hotlink="'$program' -q --map map.json --registry store.reg hotlink --at 100 100"
report="'$program' -q --map map.json --registry store.reg layers"
(cd "$work" && eval "$hotlink" | grep -q "handed off: Kalvex") ||
  { echo "the hotlink did not hand off" >&2; exit 1; }
(cd "$work" && eval "$report" | grep -q "parameter file: .*LAYER$(printf %05d "$layers").LQP") ||
  { echo "layers did not find the last parameter file" >&2; exit 1; }

printf '%-10s %10s %10s\n' command median max
for command in hotlink report; do
  hyperfine --runs "$runs" --warmup 0 --style none \
    --export-json "$work/result.json" "cd '$work' && ${!command} > /dev/null" \
    >/dev/null
  awk -v command="$command" '
    /"median"/ { gsub(/[",]/, ""); median = $2 }
    /"max"/ { gsub(/[",]/, ""); max = $2 }
    END { printf "%-10s %10.2f %10.2f\n", command, median, max }' \
    "$work/result.json"
done
